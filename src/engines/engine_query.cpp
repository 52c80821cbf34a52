/*
 * Borrows the engine manager's current engine object for searches outside the running game.
 * EngineProbe hooks the engine's move-ready link and, in its synchronous calls, waits in
 * WaitForEngine; EngineQuery hooks the manager's client link and reports through its result
 * handler, and Run wraps that in the same wait. An ordinary search saves the parameters, sets the
 * level, hands over the position or game, starts, reads the lines and restores. The waits process
 * events, so a stop or a search end can change an object's state while its own call is still on
 * the stack.
 */
#include "engines/engine_query.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "shell/message_ids.h"
#include "database/game/game_cursor.h"
#include "engines/chess_engine.h"
#include "engines/engine_instance.h"
#include "engines/engine_manager.h"
#include "engines/engine_table.h"
#include "engines/engine_wait.h"
#include "engines/eval_watch.h"

namespace zh {
namespace {

constexpr uint64_t kStopAnswerMs = 5000;
// What a timed query may take beyond its time before it is stopped.
constexpr uint32_t kQueryMarginMs = 200;
constexpr int32_t kQuitDelayMs = 10;
constexpr uint32_t kQuitPauseMs = 100;
constexpr int kQuitRounds = 30;
constexpr int kBurst = 10;

EngineProbe*& CurrentProbe() {
  static EngineProbe* probe = nullptr;
  return probe;
}

std::function<void()>& QuitHandler() {
  static std::function<void()> handler;
  return handler;
}

ChessEngine* BorrowedEngine() {
  EngineManager* manager = EngineManager::Current();
  return manager != nullptr ? manager->Engine() : nullptr;
}

// These four fields decide whether a kept answer can be reused; a difference anywhere else in
// Position does not force a new search.
bool SamePosition(const Position& a, const Position& b) {
  return std::memcmp(a.board.squares, b.board.squares, sizeof a.board.squares) == 0 && a.side == b.side &&
         a.castling == b.castling && a.epFile == b.epFile;
}

// The main line and its score as line 0, or the evaluated lines; false when none.
bool ReadLines(ChessEngine& engine, int16_t lines, EvaluatedVariation& result) {
  result = EvaluatedVariation();
  if (lines >= 2) {
    std::vector<EvaluatedVariation> evaluated;
    // Fewer than two evaluated lines count as no list, and the main line is read instead; a caller
    // that asked for several lines may therefore get one.
    if (engine.GetEvaluatedLines(evaluated) && evaluated.size() >= 2) {
      for (const EvaluatedVariation& line : evaluated) result.AddLine(EvaluatedLine{line, line.value});
      static_cast<Variation&>(result) = evaluated[0];
      result.value = evaluated[0].value;
      return true;
    }
  }
  Variation main;
  if (!engine.GetMainLine(main)) return false;
  EvalValue score{kEvalNone, 0, 0};
  engine.GetScore(score);
  result.AddLine(EvaluatedLine{main, score});
  static_cast<Variation&>(result) = main;
  result.value = score;
  return true;
}

}  // namespace

void SetQuitHandler(std::function<void()> handler) { QuitHandler() = std::move(handler); }

void QuitLater() {
  // The timer deletes itself after its one call.
  auto* holder = new std::unique_ptr<Timer>();
  *holder = Timers().MakeTimer([holder] {
    // Taking ownership first frees the holder and its timer when the call returns, whether or not
    // a handler is installed. The handler is looked up only now, so one set during the delay is
    // used.
    std::unique_ptr<std::unique_ptr<Timer>> owned(holder);
    if (QuitHandler()) QuitHandler()();
  });
  (*holder)->Start(kQuitDelayMs);
}

QueryEnd WaitForEngine(ChessEngine& engine, const std::function<bool()>& condition,
                       const std::function<bool()>& stopped, int64_t maxRounds, uint64_t deadline) {
  EngineInstance* active = engine.GetActiveInstance();
  // The id is kept and the instance looked up by it again when needed, because events run in this
  // loop may remove the instance. An id of 0 means no instance, and the checks that need one are
  // skipped.
  const int32_t id = active != nullptr ? active->Id() : 0;
  int64_t rounds = 0;
  uint64_t stopDeadline = 0;
  for (;;) {
    EngineTable* table = EngineTable::Current();
    // First: an engine whose host went also stops searching, without an answer. The
    // instance has said "Engine stopped".
    if (id != 0 && table != nullptr && table->HasHostGone(id)) return QueryEnd::kHostGone;
    // Every search the engine was sent has ended, and none of the ends was taken as this
    // search's own (it was cancelled, or an end came late and was counted as an older
    // search's): no end will come for it, though the engine no longer searches.
    if (engine.SearchDropped) return QueryEnd::kNoAnswer;
    // This stands before the quit and stop tests, so a search that ended in the same round as a
    // stop request counts as answered; callers that care must look at their own stop flags.
    if (condition()) return QueryEnd::kAnswered;
    if (ApplicationFlags().quitRequested) return QueryEnd::kQuit;
    if (stopped && stopped()) return QueryEnd::kStopped;
    if (engine.Searching && engine.PostCount <= 0) return QueryEnd::kNoAnswer;
    // The same seen from the engine itself, whatever the engine object counted.
    if (engine.Searching && !engine.Verifying && id != 0 && table != nullptr) {
      const EngineInstance* instance = table->FindById(id);
      if (instance != nullptr && instance->SearchesOutstanding() == 0) return QueryEnd::kNoAnswer;
    }
    // With `maxRounds` 3 the stop goes out in the fourth round. A set `stopDeadline`
    // short-circuits the test, so the stop is sent once, and the loop goes on because the stopped
    // engine may still answer with what it has.
    if (stopDeadline == 0 && (++rounds > maxRounds || Clock().TicksMs() >= deadline)) {
      engine.StopSearch();
      stopDeadline = DeadlineIn(kStopAnswerMs);
    }
    if (stopDeadline != 0 && Clock().TicksMs() >= stopDeadline) {
      EngineInstance* instance = table != nullptr && id != 0 ? table->FindById(id) : nullptr;
      if (instance != nullptr) instance->ReportNoAnswer();
      return QueryEnd::kNoAnswer;
    }
    App().WaitForEvents(kWaitSliceMs);
  }
}

// Only kProbe and kQueryDepth use `depth`; the others carry a fixed 3, and for kQueryTime the time
// itself is set later by Begin through SetTimePerMove.
SearchParams QueryLevel(QueryUse use, int16_t depth) {
  switch (use) {
    case QueryUse::kProbe:
      return SearchParams{depth, 99, kLevelFixedDepth, 1, kNoSlot, 0, 0, 1};
    case QueryUse::kTutor:
      // Three plies, then the search ends and its handler hears of it: an analysis
      // level would search on, and its end would call no one.
      return SearchParams{3, 99, kLevelFixedDepth, 1, kNoSlot, 0, 0, 1};
    case QueryUse::kQueryTime:
      return SearchParams{3, 99, kLevelFixedTime, 1, kNoSlot, 0, 1, 1};
    case QueryUse::kQueryDepth:
      return SearchParams{depth, 99, kLevelFixedDepth, 1, kNoSlot, 0, 1, 1};
    case QueryUse::kQueryOther:
    default:
      return SearchParams{3, 99, kLevelFixedDepth, 1, kNoSlot, 0, 1, 1};
  }
}

QueryUse QueryUseOfKind(int kind) {
  return kind == 0 ? QueryUse::kQueryTime : kind == 1 ? QueryUse::kQueryDepth : QueryUse::kQueryOther;
}

// ---- probe ----

EngineProbe::EngineProbe() : previous_(CurrentProbe()) { CurrentProbe() = this; }

EngineProbe::~EngineProbe() {
  // The pointer is compared with the manager's engine before use, since the borrowed object may
  // have been replaced or deleted while the search ran.
  if (searching_ && engine_ != nullptr && BorrowedEngine() == engine_) GiveBack(*engine_);
  if (CurrentProbe() == this) CurrentProbe() = previous_;
}

EngineProbe* EngineProbe::Current() { return CurrentProbe(); }

bool EngineProbe::Prepare(ChessEngine& engine, const SearchParams& level, int16_t lines) {
  // A handler left from an earlier tutor search must not be called by the end of this one;
  // StartTutor therefore sets its own only after Prepare.
  resultHandler_.Clear();
  engine.SaveQueryParams();
  searching_ = true;
  engine_ = &engine;
  lines_ = lines;
  savedMoveReady_ = engine.MoveReadyLink;
  engine.MoveReadyLink = CallbackLink::Bind<EngineProbe, &EngineProbe::OnMoveReady>(this);
  engine.SetSearchParams(level);
  engine.SetNumberOfMainlines(lines);
  return true;
}

int32_t EngineProbe::OnMoveReady(std::intptr_t) {
  searching_ = false;
  // The handler is copied and cleared before the call: it then runs once, and it may start another
  // tutor search whose handler would otherwise be wiped on return.
  const CallbackLink handler = resultHandler_;
  resultHandler_.Clear();
  handler.Call(reinterpret_cast<std::intptr_t>(this));
  return 0;
}

void EngineProbe::GiveBack(ChessEngine& engine) {
  engine.MoveReadyLink = savedMoveReady_;
  engine.RestoreQueryParams();
  searching_ = false;
}

bool EngineProbe::Wait(ChessEngine& engine) {
  stopRequested_ = aborted_ = false;
  ApplicationFlags().queryRunning = 1;
  engine.StartSearch();
  lastEnd_ = WaitForEngine(
      engine, [&] { return !searching_ || !engine.Searching; }, [this] { return stopRequested_ || aborted_; },
      RoundBound);
  ApplicationFlags().queryRunning = 0;
  if (lastEnd_ == QueryEnd::kQuit) {
    engine.CancelSearch();
    // Works off waiting input before the question appears, so that a key already pressed does not
    // answer it; the bound is 1000 bursts of 10, that is 10000 event runs.
    for (int burst = 0; burst < 1000 && App().IsInputPending(); ++burst)
      for (int i = 0; i < kBurst; ++i) RunPendingEvents();
    if (AskOkCancel(GetMessageText(msg::M_QUIT_QUESTION))) QuitLater();
  }
  return lastEnd_ == QueryEnd::kAnswered;
}

void EngineProbe::ReadResult(ChessEngine& engine, int16_t lines, EvaluatedVariation& result) {
  ReadLines(engine, lines, result);
}

int GameMoveNumberOf(const GameCursor& cursor, const Position& position) {
  if (position.side != cursor.GetPosition().side) return ThreatMoveNumber(cursor);
  return cursor.GetStartRecord().MoveNumberAt(cursor.Ply());
}

bool EngineProbe::ProbePosition(const Position& position, int16_t depth, int16_t lines, EvaluatedVariation& result,
                                int moveNumber) {
  ChessEngine* engine = BorrowedEngine();
  if (engine == nullptr) return false;
  Prepare(*engine, QueryLevel(QueryUse::kProbe, depth), lines);
  engine->SetPosition(position, moveNumber);
  // Stop and Abort clear `searching_`, which the wait takes for the awaited end, so `answered` can
  // be true after a stop; hence the separate IsStopped test.
  const bool answered = Wait(*engine);
  if (IsStopped()) return false;  // Stop and Abort gave the engine back already
  if (answered) ReadResult(*engine, lines, result);
  GiveBack(*engine);
  return answered;
}

bool EngineProbe::ProbeGame(const GameCursor& cursor, int16_t depth, int16_t lines, EvaluatedVariation& result) {
  ChessEngine* engine = BorrowedEngine();
  if (engine == nullptr) return false;
  Prepare(*engine, QueryLevel(QueryUse::kProbe, depth), lines);
  engine->SetGame(cursor);
  const bool answered = Wait(*engine);
  if (IsStopped()) return false;
  if (answered) ReadResult(*engine, lines, result);
  GiveBack(*engine);
  return answered;
}

bool EngineProbe::StartTutor(const GameCursor& cursor, int16_t lines, CallbackLink handler) {
  ChessEngine* engine = BorrowedEngine();
  if (engine == nullptr) return false;
  Prepare(*engine, QueryLevel(QueryUse::kTutor, 3), lines);
  resultHandler_ = handler;
  engine->SetGame(cursor);
  stopRequested_ = aborted_ = false;
  return engine->StartSearch();
}

void EngineProbe::Stop() {
  stopRequested_ = true;
  if (searching_ && engine_ != nullptr) GiveBack(*engine_);
}

void EngineProbe::Abort() {
  aborted_ = true;
  searching_ = false;
  if (engine_ != nullptr) engine_->MoveReadyLink = savedMoveReady_;
}

// ---- query ----

EngineQuery::EngineQuery() = default;

EngineQuery::~EngineQuery() {
  if (running_) GiveBack();
}

bool EngineQuery::IsStopped() const { return stop_ || cancelled_ || ApplicationFlags().quitRequested != 0; }

// The reference points into the stored result, so it must not be kept across the next query.
const EvaluatedLine& EngineQuery::GetLine(int n) {
  static const EvaluatedLine kEmpty{Variation(), EvalValue{kEvalNone, 0, 0}};
  if (!result_ || n < 0 || n >= result_->LineCount()) return kEmpty;
  return result_->LineAt(n);
}

void EngineQuery::ClearResult() { *result_ = EvaluatedVariation(); }

void EngineQuery::Start(const Position& position, int16_t lines, int16_t value, int16_t kind, int threatMove) {
  done_ = false;
  if (RestartCounter < 2) RestartCounter = 0;
  if (!result_) result_ = std::make_unique<EvaluatedVariation>();
  if (!position_) position_ = std::make_unique<Position>();
  // What does the side that has just moved threaten?
  Position switched = position;
  // The move is passed to the other side. An en passant capture belonged to the side that was to
  // move, so it is dropped.
  switched.side = position.side == 1 ? 0 : 1;
  switched.epFile = 0;
  if (switched.IsOpponentInCheck()) {
    // The side to move is in check: nothing to ask, and nothing kept to answer with.
    ClearResult();
    hasKey_ = false;
    ResultHandler.Call(reinterpret_cast<std::intptr_t>(this));
    return;
  }
  const Key key{lines, value, kind};
  // The same question about the same position is answered from the kept lines, inside this call. A
  // caller must therefore be ready for its handler to run before Start returns.
  if (hasKey_ && key == key_ && SamePosition(switched, *position_)) {
    ResultHandler.Call(reinterpret_cast<std::intptr_t>(this));
    return;
  }
  ChessEngine* engine = BorrowedEngine();
  // No handler is called on this path, so Run sees neither an answer nor a running search and
  // returns false.
  if (engine == nullptr) return;
  hasKey_ = true;
  key_ = key;
  *position_ = switched;
  Begin(QueryLevel(QueryUseOfKind(kind), value), lines, value, kind);
  engine_->SetPosition(switched, threatMove);
  Launch();
}

void EngineQuery::StartFromGame(const GameCursor& cursor, int16_t lines, int16_t value, int16_t kind) {
  done_ = false;
  if (RestartCounter < 2) RestartCounter = 0;
  if (!result_) result_ = std::make_unique<EvaluatedVariation>();
  if (!position_) position_ = std::make_unique<Position>();
  ChessEngine* engine = BorrowedEngine();
  if (engine == nullptr) return;
  // Unlike Start, this searches even when the question is the same. The key is still recorded,
  // since OnDone takes the number of lines from it and a later Start compares with it.
  hasKey_ = true;
  key_ = Key{lines, value, kind};
  *position_ = cursor.GetPosition();
  Begin(QueryLevel(QueryUseOfKind(kind), value), lines, value, kind);
  engine_->SetGame(cursor);
  Launch();
}

void EngineQuery::Begin(const SearchParams& level, int16_t lines, int16_t value, int16_t kind) {
  engine_ = BorrowedEngine();
  // From 2 up, the search is cancelled and no parameters are saved again; a 2 then drops to 1,
  // which makes OnDone cancel instead of restore. An ordinary query goes from 0 to -1 and takes
  // the save and restore path.
  if (RestartCounter >= 2)
    engine_->CancelSearch();
  else
    engine_->SaveQueryParams();
  RestartCounter -= 1;
  engine_->SetSearchParams(level);
  engine_->SetNumberOfMainlines(lines);
  if (kind == 0) engine_->SetTimePerMove(value);
}

void EngineQuery::Launch() {
  EngineManager* manager = EngineManager::Current();
  savedClient_ = manager->ClientLink;
  manager->ClientLink = CallbackLink::Bind<EngineQuery, &EngineQuery::OnDone>(this);
  manager->SetQueryClient(true);
  // Neither a draw offer nor a resignation comes from a query.
  savedDrawOffer_ = engine_->DrawOfferLink;
  savedResign_ = engine_->ResignLink;
  engine_->DrawOfferLink.Clear();
  engine_->ResignLink.Clear();
  if (EvalWatch* watch = EvalWatch::Current()) watch->SetQueryRunning(true);
  // Set before the search starts, so an end reported from within StartSearch leaves it false
  // afterwards.
  running_ = true;
  engine_->StartSearch();
}

void EngineQuery::GiveBack() {
  if (EngineManager* manager = EngineManager::Current()) {
    manager->ClientLink = savedClient_;
    manager->SetQueryClient(false);
  }
  if (engine_ != nullptr) {
    engine_->DrawOfferLink = savedDrawOffer_;
    engine_->ResignLink = savedResign_;
  }
  running_ = false;
  if (EvalWatch* watch = EvalWatch::Current()) watch->SetQueryRunning(false);
}

int32_t EngineQuery::OnDone(std::intptr_t) {
  running_ = false;
  const bool read = ReadLines(*engine_, key_.lines, *result_);
  if (RestartCounter > 0)
    engine_->CancelSearch();
  else
    engine_->RestoreQueryParams();
  RestartCounter = 0;
  // The links are back in place before the handler runs, so it can start a new query that saves
  // the right ones. Without lines the handler is not called, and Run then returns false.
  GiveBack();
  if (read) ResultHandler.Call(reinterpret_cast<std::intptr_t>(this));
  return 0;
}

int32_t EngineQuery::MarkDone(std::intptr_t) {
  done_ = true;
  return 0;
}

void EngineQuery::Stop() {
  stop_ = true;
  if (!running_) return;
  engine_->RestoreQueryParams();
  GiveBack();
}

bool EngineQuery::Run(const Position& position, int16_t lines, int16_t value, int16_t kind) {
  const CallbackLink saved = ResultHandler;
  // The caller's handler is set aside for the length of the call, so Run learns of an answer
  // through `done_` and the caller's handler stays silent.
  ResultHandler = CallbackLink::Bind<EngineQuery, &EngineQuery::MarkDone>(this);
  ApplicationFlags().queryRunning = 1;
  Start(position, lines, value, kind);
  lastEnd_ = QueryEnd::kAnswered;
  if (!done_ && running_) {
    stop_ = cancelled_ = false;
    ChessEngine& engine = *engine_;
    // A timed query ends when its time is up: the engine is stopped and answers with
    // what it found (its own time keeping may give it more than the time asked for).
    const uint64_t deadline =
        kind == 0 ? DeadlineIn(static_cast<uint32_t>(std::max<int16_t>(value, 1)) * 1000 + kQueryMarginMs) : UINT64_MAX;
    // For kind 0 a `value` of 5 puts the deadline 5200 ms away; 0 or less is taken as one second,
    // which gives 1200 ms.
    lastEnd_ = WaitForEngine(
        engine, [&] { return done_ || !running_ || !engine.Searching; }, [this] { return stop_ || cancelled_; },
        RoundBound, deadline);
    if (running_) {
      // Ended early: the engine gets its level and links back as after an answer, and
      // the same question is asked again next time.
      engine.RestoreQueryParams();
      RestartCounter = 0;
      hasKey_ = false;
      GiveBack();
    }
  }
  ApplicationFlags().queryRunning = 0;
  ResultHandler = saved;
  // Unlike a probe's wait, this asks no question: the search is cancelled, pending events get a
  // pause and 30 runs, and quitting is left to the timer.
  if (lastEnd_ == QueryEnd::kQuit) {
    if (engine_ != nullptr) engine_->CancelSearch();
    std::this_thread::sleep_for(std::chrono::milliseconds(kQuitPauseMs));
    for (int i = 0; i < kQuitRounds; ++i) RunPendingEvents();
    QuitLater();
  }
  return done_;
}

}  // namespace zh
