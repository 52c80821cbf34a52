// Plays the games of engine matches: one game at a time between two engine objects of
// the pool, through the game manager's own roads, noting where each engine left its
// book and how deep it searched.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "database/game/game_item.h"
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
  int32_t gameCounter = 0;
};

class TournamentController final : public TournamentRunner {
 public:
  TournamentController() = default;
  explicit TournamentController(EngineManager* manager) : manager_(manager) {}
  ~TournamentController() override;
  TournamentController(const TournamentController&) = delete;
  TournamentController& operator=(const TournamentController&) = delete;
  void Attach(EngineManager* manager) { manager_ = manager; }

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
  // The start positions of a tournament: the main lines of every game of the
  // database, used in turn. Answers how many were read.
  int LoadStartPositions(Database& database);

  // The longest wait for one engine move.
  uint32_t moveDeadlineMs = 600000;
  int32_t value = 0;

 private:
  EngineManager* manager_ = nullptr;
  GameManager* game_ = nullptr;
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
