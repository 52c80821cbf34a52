#include "analysis/jobs/engine_session.h"

#include <limits>

#include "analysis/jobs/analysis_host.h"
#include "engines/chess_engine.h"
#include "engines/engine_instance.h"
#include "engines/engine_lending.h"
#include "engines/engine_table.h"
#include "engines/engine_wait.h"

namespace zh {

namespace {

// The level record of a job: mate depth 99, slot 1, the default position slot, no
// book and no pondering.
SearchParams JobLevel(int32_t type, int16_t depth) { return SearchParams{depth, 99, type, 1, kNoSlot, 0, 0, 1}; }

// Queued reports drain without waiting for new ones.
constexpr int kDrainPasses = 4;

}  // namespace

bool JobShouldStop(const bool& stopRequested, StopTarget& job) {
  if (stopRequested) return true;
  if (!ProcessShouldStop()) return false;
  job.Stop();
  return true;
}

EngineSession::EngineSession(ChessEngine& engine) : engine_(engine) {}

EngineSession::~EngineSession() { Restore(); }

void EngineSession::Save() {
  if (saved_) return;
  engine_.CancelSearch();
  savedMainLine_ = engine_.MainLineLink;
  savedDepth_ = engine_.DepthLink;
  engine_.MainLineLink.Clear();
  engine_.DepthLink.Clear();
  savedParams_ = engine_.Params;
  savedAutoControl_ = engine_.AutoControl;
  savedLines_ = engine_.NumberOfMainlines;
  savedBook_ = engine_.Book;
  saved_ = true;
  ++gJobsHoldingEngine;
}

void EngineSession::Restore() {
  if (!saved_) return;
  saved_ = false;
  --gJobsHoldingEngine;
  engine_.Book = savedBook_;
  engine_.SetNumberOfMainlines(savedLines_);
  engine_.Params = savedParams_;
  engine_.AutoControl = savedAutoControl_;
  engine_.DepthLink = savedDepth_;
  engine_.MainLineLink = savedMainLine_;
}

void EngineSession::SetLevel(int32_t value, bool byDepth, int16_t lines) {
  byDepth_ = byDepth;
  lines_ = lines;
  if (byDepth) {
    engine_.SetSearchParams(JobLevel(kLevelFixedDepth, static_cast<int16_t>(value)));
  } else {
    engine_.SetSearchParams(JobLevel(kLevelFixedTime, 3));
    engine_.SetTimePerMove(value);
    seconds_ = value;
  }
  engine_.SetNumberOfMainlines(lines);
}

void EngineSession::SetGame(const GameCursor& cursor) { engine_.SetGame(cursor); }

void EngineSession::SetPosition(const Position& position) { engine_.SetPosition(position); }

int32_t EngineSession::OnSearchDone(std::intptr_t) {
  if (!done_) engineTime_ += std::chrono::steady_clock::now() - started_;
  done_ = true;
  return 0;
}

SessionResult EngineSession::SearchAndWait(const std::function<bool()>& stopRequested) {
  const auto entered = std::chrono::steady_clock::now();
  SessionResult result = SearchAndRead(stopRequested);
  sessionTime_ += std::chrono::steady_clock::now() - entered;
  return result;
}

SessionResult EngineSession::SearchAndRead(const std::function<bool()>& stopRequested) {
  SessionResult result;
  if (stopRequested && stopRequested()) {
    result.end = SearchEnd::kStopped;
    return result;
  }
  EngineInstance* active = engine_.GetActiveInstance();
  if (active == nullptr) {
    result.end = SearchEnd::kEngineGone;
    return result;
  }
  const int32_t watched = active->Id();
  const CallbackLink old = engine_.MoveReadyLink;
  engine_.MoveReadyLink = CallbackLink::Bind<EngineSession, &EngineSession::OnSearchDone>(this);
  done_ = false;
  ++searches_;
  started_ = std::chrono::steady_clock::now();
  if (!engine_.StartSearch()) {
    engine_.MoveReadyLink = old;
    result.end = SearchEnd::kEngineGone;
    return result;
  }
  result.end = Wait(stopRequested, watched);
  engine_.MoveReadyLink = old;
  if (result.end == SearchEnd::kDone) ReadResult(result);
  return result;
}

SearchEnd EngineSession::Wait(const std::function<bool()>& stopRequested, int32_t watched) {
  // A search ends with its done report; one that resigned or was ended otherwise
  // without it shows as the engine object no longer searching.
  auto ended = [&] { return done_ || (!engine_.Searching && !engine_.Verifying); };
  // Every search the engine was sent has ended and none of the ends was taken as this
  // one's (counted as a cancelled search's): no end will come for it, whatever its level.
  auto unheard = [&] {
    EngineTable* table = EngineTable::Current();
    const EngineInstance* instance = table != nullptr ? table->FindById(watched) : nullptr;
    return !done_ && !engine_.Verifying && instance != nullptr && instance->SearchesOutstanding() == 0;
  };
  auto stopped = [&] { return stopRequested && stopRequested(); };
  auto gone = [&] {
    EngineTable* table = EngineTable::Current();
    return table != nullptr && table->HasHostGone(watched);
  };
  // The engine is watched here, not by the wait: a search that passes its bound is
  // stopped first and only then called silent.
  const uint64_t deadline = !byDepth_          ? DeadlineIn(static_cast<uint32_t>(seconds_) * 1000 + kTimeMarginMs)
                            : depthBoundMs_ > 0 ? DeadlineIn(depthBoundMs_)
                                                : std::numeric_limits<uint64_t>::max();
  const WaitEnd end = WaitUntil([&] { return gone() || ended() || stopped() || unheard(); }, deadline, 0);
  if (gone()) return SearchEnd::kEngineGone;
  if (!ended() && unheard()) {
    // The job ends on it: the user hears why, as of an engine that does not stop.
    if (EngineTable* table = EngineTable::Current())
      if (EngineInstance* instance = table->FindById(watched)) instance->ReportNoAnswer();
    return SearchEnd::kNoAnswer;
  }
  if (end == WaitEnd::kDeadline) return StopAndWait(watched);
  if (end == WaitEnd::kQuit || !ended()) {
    const SearchEnd after = StopAndWait(watched);
    return after == SearchEnd::kDone ? SearchEnd::kStopped : after;
  }
  // Reports queued behind the end run before the result is read.
  for (int i = 0; i < kDrainPasses; ++i) RunPendingEvents();
  return gone() ? SearchEnd::kEngineGone : SearchEnd::kDone;
}

SearchEnd EngineSession::StopAndWait(int32_t watched) {
  engine_.StopSearch();
  switch (WaitUntil([&] { return done_ || (!engine_.Searching && !engine_.Verifying); },
                    DeadlineIn(ChessEngine::kUnbindWaitMs), watched)) {
    case WaitEnd::kMet:
      return SearchEnd::kDone;
    case WaitEnd::kHostGone:
      return SearchEnd::kEngineGone;
    default:
      return SearchEnd::kNoAnswer;
  }
}

void EngineSession::ReadResult(SessionResult& result) {
  EvalValue value;
  int16_t depth = 0;
  engine_.GetScore(value, &depth);
  result.depth = depth;
  result.nodes = std::max<int64_t>(engine_.GetNodeCount(), 0);
  engine_.GetMainLine(result.line);
  result.line.value = value;
  if (lines_ > 1) engine_.GetEvaluatedLines(result.lines);
}

}  // namespace zh
