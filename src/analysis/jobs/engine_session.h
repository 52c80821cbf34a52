// An analysis job's hold on the current engine object: the engine's settings saved
// and given back, the job's own level, and searches that the job waits for itself.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/rules/variation.h"
#include "core/services.h"
#include "engines/search_params.h"
#include "engines/time_control.h"

namespace zh {

class BookManager;
class ChessEngine;
class GameCursor;
class StopTarget;
struct Position;

// Why a search wait ended.
enum class SearchEnd {
  kDone,        // the engine reported the end of its search
  kStopped,     // the job was stopped (or the program is to quit)
  kEngineGone,  // no engine, or its host ended
  kNoAnswer,    // the engine did not end its search within the bound after a stop
};

struct SessionResult {
  SearchEnd end = SearchEnd::kDone;
  EvaluatedVariation line;                 // the main line with its evaluation (white's view)
  std::vector<EvaluatedVariation> lines;   // the evaluated lines, when more than one was asked for
  int64_t nodes = 0;
  int16_t depth = 0;
  // The search ended with a line to judge by.
  bool HasLine() const { return end == SearchEnd::kDone && line.Count() > 0; }
};

// What a job's engine waits poll: its own stop request, else the long job's. The stop
// key leaves its question to these polls; a Yes (or a stop of the long job) stops the
// job through `job`'s Stop, as its Stop button does.
bool JobShouldStop(const bool& stopRequested, StopTarget& job);

class EngineSession {
 public:
  // A timed search is stopped when its time and this are up; the engine then
  // reports what it found. The engine's own time keeping may give a search of a fixed
  // time more than that time.
  static constexpr uint32_t kTimeMarginMs = 200;

  explicit EngineSession(ChessEngine& engine);
  ~EngineSession();
  EngineSession(const EngineSession&) = delete;
  EngineSession& operator=(const EngineSession&) = delete;

  ChessEngine& Engine() { return engine_; }
  // Cancels the engine's search and keeps its report links (cleared), level, line
  // count and book; Restore gives them back in the reverse order. Restore without
  // Save, or twice, does nothing.
  void Save();
  void Restore();
  bool IsSaved() const { return saved_; }

  // The job's level: fixed depth `value` or `value` seconds per move, `lines` lines.
  void SetLevel(int32_t value, bool byDepth, int16_t lines);
  // The time a search to a fixed depth may take before it is stopped (0: no bound).
  void SetDepthBound(uint32_t ms) { depthBoundMs_ = ms; }
  void SetGame(const GameCursor& cursor);
  void SetPosition(const Position& position);

  // Starts a search with the session's own search-done link and waits for its end;
  // `stopRequested` is the job's stop. The old link is back when it returns.
  SessionResult SearchAndWait(const std::function<bool()>& stopRequested);

  // Searches started, the time from each start to its search-done report, and the
  // whole time spent in SearchAndWait.
  int32_t SearchCount() const { return searches_; }
  std::chrono::nanoseconds EngineTime() const { return engineTime_; }
  std::chrono::nanoseconds SessionTime() const { return sessionTime_; }

 private:
  SessionResult SearchAndRead(const std::function<bool()>& stopRequested);
  int32_t OnSearchDone(std::intptr_t engine);
  SearchEnd Wait(const std::function<bool()>& stopRequested, int32_t watched);
  SearchEnd StopAndWait(int32_t watched);
  void ReadResult(SessionResult& result);

  ChessEngine& engine_;
  bool saved_ = false;
  CallbackLink savedMainLine_, savedDepth_;
  SearchParams savedParams_;
  // The user's time per move, which a job's level in seconds writes over.
  TimePeriod savedAutoControl_;
  int16_t savedLines_ = 1;
  BookManager* savedBook_ = nullptr;

  bool byDepth_ = true;
  int32_t seconds_ = 0;
  uint32_t depthBoundMs_ = 0;
  int16_t lines_ = 1;
  bool done_ = false;
  int32_t searches_ = 0;
  std::chrono::steady_clock::time_point started_;
  std::chrono::nanoseconds engineTime_{0};
  std::chrono::nanoseconds sessionTime_{0};
};

}  // namespace zh
