// Plays the games of engine matches: one game at a time between two engine objects of
// the pool, through the game manager's own roads, noting where each engine left its
// book and how deep it searched.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "database/game/game_item.h"
#include "engines/device_manager.h"
#include "engines/game/game_views.h"

namespace zh {

class Database;
class EngineManager;
class GameCursor;
class GameManager;
class TQGame;

// What the game manager's match loop asks of the controller.
class TournamentRunner : public TournamentState {
 public:
  // Begins and ends a match; the value is the match's tournament value.
  virtual void Begin(int value) = 0;
  virtual void End() = 0;
  virtual void ResetStatistics() = 0;
  virtual void NoteStartBoard(const GameCursor& cursor) = 0;
  virtual void SetNewGame() = 0;
  // Plays one game between the pool's engine objects (white, black); answers the
  // result code (3 when the game ended without one).
  virtual int PlayEngineGame(GameManager& game, int white, int black) = 0;
  // The ply of the first move each side made out of its book (0 white, 1 black),
  // and its average search depth in tenths of a ply.
  virtual int BookExitPly(int side) const = 0;
  virtual int AverageDepthTenths(int side) const = 0;
  // The stop of the match after the current game.
  virtual void Stop() = 0;
  virtual bool StopRequested() const = 0;
  // The engines as the match uses them: player names, the level type of the first,
  // the second's settings copied from the first, whether both use the same books.
  virtual std::string PlayerName(int engine) const = 0;
  virtual int LevelType(int engine) const = 0;
  virtual void CopySettings(int from, int to) = 0;
  virtual bool SameBooks(int a, int b) const = 0;
  virtual void ResetTimeTables() = 0;
  // A tournament's next start position played onto the cursor's empty game; false
  // when the tournament has none.
  virtual bool SetUpNextStart(GameCursor& cursor) {
    (void)cursor;
    return false;
  }
  // The start positions of a tournament: the main lines of every game of the
  // database, used in turn. Answers how many were read.
  virtual int LoadStartPositions(Database& database) {
    (void)database;
    return 0;
  }
  // Plays game `number` of a match of the current engine object against the device
  // opponent, the engine on the game manager's engine side; answers the result code
  // (3 when the game ended without one). `rebel` marks an opponent of the "Rebel"
  // family, `timed` a match on the clock.
  virtual int PlayDeviceGame(GameManager& game, int number, bool continuing, bool rebel, bool timed) {
    (void)game, (void)number, (void)continuing, (void)rebel, (void)timed;
    return kNoResult;
  }
  int32_t gameCounter = 0;
};

class TournamentController final : public TournamentRunner, public DeviceMatchRunner {
 public:
  TournamentController() = default;
  explicit TournamentController(EngineManager* manager) : manager_(manager) {}
  ~TournamentController() override;
  TournamentController(const TournamentController&) = delete;
  TournamentController& operator=(const TournamentController&) = delete;
  void Attach(EngineManager* manager) { manager_ = manager; }
  // The device manager that carries the moves of device matches.
  void AttachDevices(DeviceManager* devices) { devices_ = devices; }

  bool IsRunning() const override { return running_ != 0; }
  void SetRunningGame(uint8_t running) override { runningGame_ = running; }
  uint8_t RunningGame() const { return runningGame_; }
  void EngineMoved(const GameCursor& cursor) override;

  void Begin(int value) override;
  void End() override;
  void ResetStatistics() override;
  void NoteStartBoard(const GameCursor& cursor) override;
  void SetNewGame() override { newGame_ = 1; }
  int PlayEngineGame(GameManager& game, int white, int black) override;
  int BookExitPly(int side) const override { return bookExit_[side & 1]; }
  int AverageDepthTenths(int side) const override;
  void Stop() override { stopRequested_ = 1; }
  bool StopRequested() const override { return stopRequested_ != 0; }
  std::string PlayerName(int engine) const override;
  int LevelType(int engine) const override;
  void CopySettings(int from, int to) override;
  bool SameBooks(int a, int b) const override;
  void ResetTimeTables() override;
  bool SetUpNextStart(GameCursor& cursor) override;
  int PlayDeviceGame(GameManager& game, int number, bool continuing, bool rebel, bool timed) override;
  bool RebelOpponent() const { return rebel_ != 0; }
  int LoadStartPositions(Database& database) override;

  // The longest wait for one engine move.
  uint32_t moveDeadlineMs = 600000;
  int32_t value = 0;

 private:
  // Waits for the move that leaves `ply`, the end of the game or a stop; the watched
  // engine's end or silence ends the game without a result and stops the match.
  bool WaitForMove(GameManager& game, int ply, int32_t watched, const std::string& name, bool device);

  EngineManager* manager_ = nullptr;
  DeviceManager* devices_ = nullptr;
  GameManager* game_ = nullptr;
  uint8_t rebel_ = 0;
  uint8_t timed_ = 0;
  int engines_[2] = {-1, -1};
  uint8_t running_ = 0;
  uint8_t runningGame_ = 0;
  uint8_t stopRequested_ = 0;
  uint8_t newGame_ = 0;
  int startPly_ = 0;
  int bookExit_[2] = {0, 0};
  int64_t depthSum_[2] = {0, 0};
  int32_t depthCount_[2] = {0, 0};
  std::vector<std::unique_ptr<TQGame>> starts_;
  size_t nextStart_ = 0;
};

}  // namespace zh
