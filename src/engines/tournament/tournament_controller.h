// Plays the games of engine matches: one game at a time between two engine objects of
// the pool, through the game manager's own roads, noting where each engine left its
// book and how deep it searched.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/rules/eval_value.h"
#include "core/rules/material_watch.h"
#include "core/rules/move.h"
#include "database/game/game_item.h"
#include "engines/device_manager.h"
#include "engines/game/game_views.h"
#include "engines/time_control.h"

namespace zh {

class Database;
class EngineManager;
class GameCursor;
class GameManager;
class TQGame;
class ChessEngine;
struct Board;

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
  // The match's stop button: the running game ends too.
  virtual void PressStop() { Stop(); }
  virtual bool StopRequested() const = 0;
  // The engines as the match uses them: player names, the level type of the first,
  // the second's settings copied from the first, whether both use the same books.
  virtual std::string PlayerName(int engine) const = 0;
  virtual int LevelType(int engine) const = 0;
  virtual void CopySettings(int from, int to) = 0;
  virtual bool SameBooks(int a, int b) const = 0;
  virtual void ResetTimeTables() = 0;
  // A tournament's next start position onto the cursor's game: the stored game's own
  // start (a set-up position too) and its moves; a game that cannot be set up is
  // said and the initial position taken. False when the tournament has none.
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
  // The start position that SetUpNextStart plays next (0: the first one read).
  virtual void SetNextStart(int index) { (void)index; }
  // Plays game `number` of a match of the current engine object against the device
  // opponent, the engine on the game manager's engine side; answers the result code
  // (3 when the game ended without one). `continuing`: the game goes on from the
  // board's moves. `rebel` marks an opponent of the "Rebel" family. After a game that
  // did not continue the board's, the device is reset, and first told to save the
  // game when `saveGame` is set.
  virtual int PlayDeviceGame(GameManager& game, int number, bool continuing, bool rebel, bool saveGame) {
    (void)game, (void)number, (void)continuing, (void)rebel, (void)saveGame;
    return kNoResult;
  }
  int32_t gameCounter = 0;
};

// The engine tournament that the controller holds: it plays its next game against
// the human participant, stops on the stop command and writes its file.
class HeldTournament {
 public:
  virtual ~HeldTournament() = default;
  virtual void StartNextGame() = 0;
  virtual void RequestStop() = 0;
  virtual bool Write() = 0;
  // The tournament's dialog, which may play it; false when it was cancelled.
  virtual bool RunDialog() { return false; }
};

// Which file dialog asks for a tournament file: an existing file, or a name to save
// under (a new tournament).
enum class TournamentFileDialog { kOpen, kSave };

// Makes the tournament of a file (its defaults, then the file's values).
using TournamentOpener = std::function<std::unique_ptr<HeldTournament>(const std::string& path)>;

// What the controller reads of the engine that has just moved.
struct MoverReport {
  bool fromBook = false;
  int16_t depth = 0;       // of its last search; 0 or less: none
  bool hasScore = false;
  int16_t score = 0;       // comparable value of its last search
  Move expected;           // the reply it expected
  int32_t moveTime = 0;    // the time it used for the move, hundredths
};

// The time a device opponent gets for one move, in milliseconds, from the first
// period of the engine's time control: a whole-game control time x 5, one move
// time x 300, else time / moves x 150; modes 3 and 4 add increment x 200.
int64_t DeviceMoveTimeoutMs(const TimePeriod& period);
// The result a device game gets when the device's move does not come: from the last
// score as White sees it, 400 or more White wins (2), -400 or less Black wins (0),
// exactly 0 a draw (1), else no result (3).
int DeviceTimeoutResult(int32_t whiteScore);
// A score given from the side to move made White's.
inline int32_t WhiteScore(int32_t moverScore, bool blackMoved) { return blackMoved ? -moverScore : moverScore; }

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
  DeviceManager* Devices() const { return devices_; }

  bool IsRunning() const override { return running_ != 0; }
  void SetRunningGame(uint8_t running) override { runningGame_ = running; }
  uint8_t RunningGame() const { return runningGame_; }
  void EngineMoved(const GameCursor& cursor) override;
  // The rated game answers the game's rated-game calls (null: none runs).
  void SetRatedGame(TournamentState* rated) { rated_ = rated; }
  bool IsRatedGame() const override { return rated_ != nullptr && rated_->IsRatedGame(); }
  void RatedGameFinished() override {
    if (rated_ != nullptr) rated_->RatedGameFinished();
  }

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
  int PlayDeviceGame(GameManager& game, int number, bool continuing, bool rebel, bool saveGame) override;
  bool RebelOpponent() const { return rebel_ != 0; }
  // The pauses after a device game: before the device hears of its end, and after it
  // was told to save the game. A stop of the match or of the program ends them.
  static constexpr uint32_t kDeviceEndPauseMs = 1500;
  static constexpr uint32_t kDeviceSaveWaitMs = 10000;
  int LoadStartPositions(Database& database) override;
  void SetNextStart(int index) override { nextStart_ = index > 0 ? static_cast<size_t>(index) : 0; }

  // Engine callbacks while a game runs: the side to move resigns; a draw offer that
  // the engine of the side to move accepts ends the game drawn.
  int32_t OnEngineResigns(std::intptr_t engine);
  int32_t OnEngineOffersDraw(std::intptr_t engine);
  int Result() const { return result_; }
  // The game manager has played an engine move of this game.
  void OnMovePlayed(GameManager& game) { game_ = &game; }
  void SetResult(int code) { result_ = code; }

  // The move that led to the game's current ply, as the game loop handles it: the
  // endgame knowledge (not in set-up games), the book plies, the expected-move
  // comment, the depth statistics, the evaluation swing and the material. Answers
  // false when the game has ended here.
  bool NoteMove(GameManager& game, const MoverReport& report, bool twoEngines);
  // Marks the critical position of the game (after the game loop).
  void MarkCriticalPosition(GameManager& game);
  // Cancels the searches of both engines and lets 200 ms of events run.
  void StopEngines();
  // The adjudication command: the proposal from the material, the user's choice as
  // the result, "adjud." at the current move after a confirmed choice.
  int32_t Adjudicate(std::intptr_t = 0);
  // The adjudication command of a device game: no proposal, the chosen result set and
  // "adjud." attached; the devices' events wait while the question is open.
  int32_t AdjudicateDeviceGame(GameManager& game);
  // The stop command: engines stopped, the series and the tournament told.
  int32_t OnStopButton(std::intptr_t = 0);
  void PressStop() override { OnStopButton(); }
  void ResetMaterialWatch(const Board& board) { materialWatch_.Reset(board); }
  const MaterialWatch& Material() const { return materialWatch_; }
  MaterialWatch& Material() { return materialWatch_; }

  // Series of games with the same opening: the next game of the opening database
  // replaces the current game (its moves become the set-up start); with no game in
  // the database the start position stays. Game numbers wrap after the last one.
  void StartSeries() { gameInPair_ = 0, running_ = 1; }
  void StopSeries() { running_ = 0; }
  void LoadNextOpening(Database& openings, GameManager& game);
  int GameInPair() const { return gameInPair_; }
  void GetBookExitPlies(int16_t& white, int16_t& black) const { white = bookPly_[0], black = bookPly_[1]; }

  // The engine tournament held: opened from a file (the settings keep its path),
  // continued with the next game against the human participant.
  void SetTournamentOpener(TournamentOpener opener) { opener_ = std::move(opener); }
  // The file dialog of tournament files started at `path` (its extension made
  // ".trn"); the chosen path, empty when cancelled.
  static std::string ChooseTournamentFile(const std::string& path, TournamentFileDialog dialog);
  // Asks for the file from the one the settings keep, then opens it.
  bool OpenTournament(TournamentFileDialog dialog);
  // Opens the tournament of `path`, runs its dialog and writes its file. Refused
  // while the held tournament plays or a rated game runs, which may still hold it.
  bool OpenTournament(const std::string& path);
  // The file the settings keep ("default.trn" in the user's folder when none).
  static std::string KeptTournamentFile();
  void PlayNextGame();
  HeldTournament* Tournament() const { return tournament_.get(); }
  void SetTournament(std::unique_ptr<HeldTournament> tournament) { tournament_ = std::move(tournament); }

  // Both engines ponder ("Permanent brain").
  uint8_t ponder = 0;
  // Called before each engine move of a game with the side to move (0 white): a
  // tournament whose two players share one engine hands it to the mover here.
  std::function<void(int side)> beforeEngineMove;
  // The endgame consultation (tests replace it).
  std::function<bool(const Position&, EvalValue&)> endgameConsult;
  // Counters of the time hand-overs and pondering starts of the last game.
  int timeHandOvers = 0;
  int ponderStarts = 0;
  int linkBindings = 0;

  // The longest wait for one engine move.
  uint32_t moveDeadlineMs = 600000;
  int32_t value = 0;

 private:
  // Waits for the move that leaves `ply`, the end of the game or a stop; the watched
  // engine's end or silence ends the game without a result and stops the match.
  bool WaitForMove(GameManager& game, int ply, int32_t watched, const std::string& name, bool device);

  // The device match: the engine's score after its move at `ply`, the time-out's log
  // lines and result, the book-exit score in the game.
  void NoteDeviceScore(const ChessEngine& engine, int ply, bool engineIsBlack);
  void DeviceTimeout(GameManager& game, int number, const ChessEngine& engine);
  void MarkBookExitScore(GameManager& game);
  // The end of a device game that did not continue the board's: a pause, the save
  // command and its wait when asked for, then the reset.
  void EndDeviceGame(GameManager& game, bool saveGame);
  void BindEngineLinks(ChessEngine* white, ChessEngine* black);
  void RestoreEngineLinks();
  void ResetMoveNotes();
  // The mover's report read from its engine object.
  static MoverReport ReportOf(const ChessEngine& engine, int ply);
  void StartMover(GameManager& game, ChessEngine* mover, ChessEngine* other, bool twoEngines);

  EngineManager* manager_ = nullptr;
  MaterialWatch materialWatch_;
  int32_t gameInPair_ = 0;
  int16_t bookPly_[2] = {0, 0};
  int32_t result_ = kNoResult;
  Move expected_;
  int32_t largestSwing_ = 0;
  int32_t swingPly_ = -1;
  bool havePrevScore_ = false;
  int32_t prevScore_ = 0;
  int32_t notedTime_ = 0;
  ChessEngine* linked_[2] = {nullptr, nullptr};
  CallbackLink savedDraw_[2], savedResign_[2];
  std::unique_ptr<HeldTournament> tournament_;
  TournamentOpener opener_;
  uint8_t tournamentBusy_ = 0;
  int16_t deviceBookExitPly_ = -1;
  EvalValue deviceBookExitScore_{kEvalNone, 0, 0};
  EvalValue deviceLastScore_{kEvalNone, 0, 0};
  DeviceManager* devices_ = nullptr;
  GameManager* game_ = nullptr;
  TournamentState* rated_ = nullptr;
  uint8_t rebel_ = 0;
  // The device was reset at the end of the last game.
  uint8_t deviceReset_ = 0;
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
