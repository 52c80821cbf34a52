// The engine controller of the game: owns the engine table, the loaded books and the
// pool of engine objects, holds the engine object that plays against the user, runs
// both chess clocks on a 1000 ms timer, starts the engine's move and hands the move
// to its client when the search is done.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/rules/move.h"
#include "core/services.h"
#include "engines/chess_engine.h"
#include "engines/engine_pool.h"
#include "engines/time_control.h"

namespace zh {

class BookManager;
class EngineInstance;
class EngineTable;
class GameCursor;
class LoadedBooks;

// The default module of a folder: the "*.eng" file whose name begins with the product
// word and carries the highest number after it; empty when there is none.
std::string FindDefaultModule(const std::string& folder);

class EngineManager final : public EngineManagerNotice {
 public:
  static constexpr int32_t kTickMs = 1000;
  static constexpr int32_t kCountUpBudget = 0x7FFFFFFF;
  static constexpr int16_t kMaxLines = 126;
  static constexpr int16_t kMaxLevel = 99;
  // A move that has run longer than this (hundredths) is told to the commentator.
  static constexpr int32_t kCommentAfter = 1200;
  // Whose flag fell, as the time-over link is told.
  static constexpr std::intptr_t kFlagOfSideToMove = 0;
  static constexpr std::intptr_t kFlagOfSideNotToMove = 1;

  // `window`: the report inbox's token for the engines the manager loads. Makes the
  // engine table (its hash size from `physicalKb`, 0: ask the system), the book list
  // and the pool when none exists yet.
  explicit EngineManager(int32_t window, std::unique_ptr<LoadedBooks> books = nullptr, uint64_t physicalKb = 0);
  ~EngineManager() override;
  EngineManager(const EngineManager&) = delete;
  EngineManager& operator=(const EngineManager&) = delete;

  // The manager of the program, or null.
  static EngineManager* Current();

  EngineTable& Table() { return *table_; }
  EnginePool& Pool() { return *pool_; }
  LoadedBooks& Books() { return *books_; }
  ChessEngine* Engine() const { return engine_; }
  void SetEngine(ChessEngine* engine) { engine_ = engine; }

  // The folder the default modules are looked for in (the engines folder unless set).
  void SetEnginesFolder(std::string folder) { enginesFolder_ = std::move(folder); }
  std::string EnginesFolder() const;
  int32_t Window() const { return window_; }

  // Start-up: the engine object, its settings, the default engine and book.
  // `defaultBook`: the settings' default book (empty: none).
  void LoadDefaultEngine(std::string_view defaultBook = {});
  // The setup of the user's own engine object (the one made at start-up, else the
  // current one) into Z5.ini (at close): a match or tournament that has made its own
  // engine object current leaves the user's engine and level as they were.
  void SaveSetup();
  // The engine object made at start-up for the user's games; null before.
  ChessEngine* UserEngine() const;
  // At close: the engine objects let go of their engines, the table ends them all.
  void ReleaseAll();

  // The engine is to move in the cursor's game. When no move can come (no engine is
  // loaded to search it) the clock stands and NoMoveLink is called.
  void StartEngineMove(const GameCursor& cursor);
  // The engine's move did not go into the game (the user cancelled where it would go):
  // the clocks and the time record are as they were before the engine was asked, and
  // they stand, since the engine will not move. True when a clock ran then (it runs
  // again when its side is to move once more).
  bool EngineMoveRefused();
  // No side will move for now (the engine was asked and will not answer): the clock
  // stands and no side shows as running until a side is to move again.
  void StandClock();
  bool IsStanding() const { return standing_; }
  Move GetEngineMove() const;
  // The engine object's move is ready: a tick, the clock paused, the client called.
  int32_t OnMoveReady(std::intptr_t engine);
  // The engine has moved at `ply`; the user's clock starts.
  void SwitchClock(int ply);
  // New game; `side` 1 when black moves first. The clocks count as the level says.
  void ResetClocks(int side);
  void TimeControlChanged();
  // Before a new level is set: notes the clock's kind and each side's time used.
  void BeginLevelChange();
  // A new level for the game at `ply`: the clock counts down at a clock level (the new
  // level's time) and up at any other (from each side's time used), from that ply. The
  // game's record, sides and books stay.
  void LevelChanged(int ply);
  // The side (0 white, 1 black) whose time a clock level with the time record `clock`
  // would find used up at the running ply, its running move's time included; -1: none
  // (also where no flag falls: a level that counts up, analysis, a decided game).
  int SideOutOfTimeUnder(const TimeControl& clock) const;
  // The game is back at `ply` from the ply after it: that ply's clock runs on from the
  // time the taken-back move had used.
  void TakeBackClock(int ply);
  // The game is back at `ply` (a take-back, or a game that goes on from before its
  // end): the clock is set at the start of that ply's move and both clocks show each
  // side's time there, at a clock level the time left, else the time used. With `run`
  // the clock of the side to move runs from there; else it stands.
  void ClockBackToPly(int ply, bool run = false);
  // The game is taken back to `ply` from its end: every second a side has used stays
  // charged to it. The record ends before `ply`, and the times of the moves taken back
  // and of the move the clock was counting are added to each side's last move kept
  // (a side without one starts its next move with them). `run` 1: the side to move's
  // clock runs; 0: it stands until that side is asked to move; -1: it runs when it
  // ran before.
  void TakeBackKeepingTime(int ply, int run);
  // Draws both clocks as they stand (a clock window made after the last reset), the
  // running side marked; the clock neither resumes nor pauses.
  void ShowClocks();
  void PauseClock();
  // A box or dialog that the program raises holds the clock while it is up: no clock
  // runs under it, whatever asks to resume one meanwhile (a box raised over it, an
  // engine's move), and the last release resumes the clock only when it ran at the
  // first hold or was asked to resume since. Holds nest.
  void HoldClock();
  void ReleaseClock();
  bool IsClockHeld() const { return holds_ > 0; }
  // A decided game: the clock stops and no side's clock shows as running any more.
  void StopClockAtGameEnd();
  void ResumeClock();
  void PauseByUser();
  void ResumeByUser();
  void StopEngine();
  // A query (threat, hint) borrows the engine: its search's end answers the query and
  // leaves the clock of the side to move running.
  void SetQueryClient(bool on) { queryClient_ = on; }
  void StartPondering();
  void OnClockTick();

  // Observers of the engine objects' depth and current-move reports.
  void AddInfoListener(CallbackLink listener);
  void RemoveInfoListener(CallbackLink listener);
  // The search display's handlers, copied into every engine object.
  void SetSearchStartedLink(CallbackLink link);
  void SetMainLineLink(CallbackLink link);
  void SetNodesLink(CallbackLink link);
  // Binds the manager's links into an engine object (move ready, info, display).
  void BindLinks(ChessEngine& engine);

  // The number of main lines plus `delta`, accepted from 1 to 126.
  bool AdjustLineCount(int delta);
  // The engine object's level, its search depth, plus `delta`, accepted from 1 to
  // kMaxLevel; a running search starts again on the new level.
  bool AdjustLevel(int delta);
  // The table's playing engines (not endgame-table engines).
  std::vector<EngineInstance*> PlayingEngines() const;
  bool SelectEngine(int index);
  bool NextEngine();
  int32_t GetEngineRating() const;
  bool CheckSlotEnginesOption() const;
  // The start-result handler bound into every engine loaded with the setup.
  int32_t OnEngineNameChanged(std::intptr_t);

  // Loads a module into the table and lets it start; null when it could not be loaded
  // or refused to start (said in an error box, and nothing of it stays).
  EngineInstance* LoadModule(const std::string& path);

  // Clock state, in hundredths; the elapsed time of the running move.
  int32_t Elapsed() const;
  int32_t TotalA() const { return totalA_; }
  int32_t TotalB() const { return totalB_; }
  int32_t Budget() const { return budget_; }
  int Ply() const { return ply_; }
  bool IsPaused() const { return paused_; }
  bool IsPausedByUser() const { return userPause_; }
  bool IsEngineThinking() const { return engineThinking_; }
  // The engine was asked for its move at `ply` of the game and has not moved yet.
  bool IsEngineThinkingAt(int ply) const { return engine_ != nullptr && engineThinking_ && ply_ == ply; }
  bool IsCountUp() const { return countUp_; }
  // The game's first ply is black's (its clocks swap their plies).
  bool BlackMovesFirst() const { return startOffset_ == 1; }

  // Client links: time over, called with the side whose flag fell (kFlagOfSideToMove
  // or kFlagOfSideNotToMove; nonzero answer: pause the clock); then, each called with
  // the manager's engine object (or the manager), the engine's move, the playing
  // engine's host gone during its move, and whether the game records the ply's time.
  CallbackLink TimeOverLink;
  CallbackLink ClientLink;
  CallbackLink HostGoneLink;
  CallbackLink RecordTimeLink;
  // The engine was asked to move and no move will come (no engine is loaded).
  CallbackLink NoMoveLink;

  // EngineManagerNotice.
  bool TimeControlChanged(ChessEngine& engine) override;
  void ReleaseInstance(EngineInstance* instance) override;

 private:
  uint32_t Now() const;
  // The clock of ply p: the first when (offset + p) is even.
  int ClockOf(int ply) const { return ((startOffset_ + ply) & 1) == 0 ? 0 : 1; }
  void MarkSide();
  int32_t BudgetFor(int ply) const;
  // The engine object's level counts the clock up: it is no clock level.
  bool LevelCountsUp() const { return engine_ != nullptr && engine_->Params.SearchType >= 3; }
  // The clock at the start of `ply`'s move, of the kind the level says: its budget, or
  // the totals that each side had used by then.
  void SetClockAt(int ply);
  void TotalsFromRecord(int ply);
  // A move's clock starts: the time a take-back kept for its side starts it.
  void StartWithKeptTime();
  // A level's clock kind from the engine object; `wasCountUp` the kind before;
  // `levelChange`: the totals noted by BeginLevelChange are each side's time used.
  void ApplyClockKind(bool wasCountUp, bool levelChange);
  // Both clocks as they stand: the other side's after its last move, the running one's.
  void DrawBoth();
  // The clock of the side not to move, as its last move left it.
  void DrawOther();
  void FlagSideNotToMove();
  // Both clocks as they stand at `ply`: the other side's first, then the side to move.
  void DrawClocksAt(int ply);
  void Tick();
  int32_t InfoRelay(std::intptr_t engine);
  int32_t HostGone(std::intptr_t engineId);
  void WatchPlayingHost();

  std::unique_ptr<EngineTable> ownTable_;
  std::unique_ptr<LoadedBooks> ownBooks_;
  std::unique_ptr<EnginePool> ownPool_;
  EngineTable* table_ = nullptr;
  LoadedBooks* books_ = nullptr;
  EnginePool* pool_ = nullptr;
  ChessEngine* engine_ = nullptr;
  ChessEngine* userEngine_ = nullptr;
  int32_t window_ = 0;
  std::string enginesFolder_;

  int32_t totalA_ = 0, totalB_ = 0;
  uint32_t startTick_ = 0, pauseTick_ = 0;
  int32_t budget_ = kCountUpBudget;
  int ply_ = 0;
  uint16_t startOffset_ = 0;
  bool engineThinking_ = false;
  bool tickBusy_ = false;
  bool paused_ = false;
  bool userPause_ = false;
  int holds_ = 0;
  // Whether the clock is to run when the last hold ends.
  bool runAfterHold_ = false;
  bool queryClient_ = false;
  bool countUp_ = true;
  bool standing_ = false;
  bool ended_ = false;  // the game is decided: its clocks stand as it left them
  // A take-back's kept time of a side (by its plies' parity) that has no move left in
  // the record to carry it: it starts that side's next move.
  int32_t keptTime_[2] = {0, 0};
  // The ply whose move's time so far a take-back has set: asked to move there, the
  // side goes on with it.
  int keptAt_ = -1;
  bool levelChangeWasCountUp_ = true;
  bool levelChanging_ = false;
  int32_t levelChangeA_ = 0, levelChangeB_ = 0;
  // The time record before a level change, whose used times the new level keeps.
  std::unique_ptr<TimeControl> recordBeforeLevelChange_;
  // The clock as the engine's move found it, given back when the move is refused.
  struct ClockState {
    int32_t totalA = 0, totalB = 0, budget = 0;
    uint32_t startTick = 0, pauseTick = 0, at = 0;
    int ply = 0;
    bool engineThinking = false, paused = false, countUp = true, standing = false, valid = false;
  };
  ClockState beforeEngineMove_;
  std::unique_ptr<TimeControl> recordBeforeEngineMove_;
  std::vector<CallbackLink> infoListeners_;
  CallbackLink searchStartedLink_, mainLineLink_, nodesLink_;
  std::unique_ptr<Timer> timer_;
  EngineInstance* watched_ = nullptr;  // the playing engine whose host we watch
  size_t lastChosen_ = 0;
  EngineManager* previous_ = nullptr;
};

}  // namespace zh
