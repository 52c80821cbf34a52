// The speed of the computer, measured with the program's own engine module: it is
// loaded into the current engine object, searches fixed positions to a fixed depth
// again and again, and each run gives a time, a mark, their mean and spread, and the
// node rate. The session paces the runs on an 800 ms timer and keeps what a display
// shows; the dialog only shows it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/rules/position.h"
#include "core/services.h"
#include "engines/search_params.h"

namespace zh {

class ChessEngine;
class EngineInstance;
class EngineManager;
class EvalWatch;

// The level of a benchmark search: one engine, no book, to `depth`.
SearchParams BenchmarkLevel(int16_t depth);

class BenchmarkSession;

struct MarkSummary {
  int32_t mean = 0;
  int32_t spread = 0;
};

class EngineBenchmark {
 public:
  static constexpr const char* kModuleName = "ZelkoHome2.eng";

  // Saves the current engine object's query settings and silences the game's
  // evaluation watch: the benchmark's positions are not the game's, and their scores
  // do not go into its evaluation profile. `programFolder` empty: the program folder
  // of the settings.
  explicit EngineBenchmark(EngineManager& engines, const std::string& programFolder = {});
  // Gives the engine manager its engine callback, the engine object its settings and
  // the evaluation watch its voice back.
  ~EngineBenchmark();
  EngineBenchmark(const EngineBenchmark&) = delete;
  EngineBenchmark& operator=(const EngineBenchmark&) = delete;

  // Prepare and Load; the session of the runs, or none when the module could not be
  // loaded.
  std::unique_ptr<BenchmarkSession> Run(std::function<void()> onUpdate = {});
  // The default hash size taken, every engine unloaded.
  void Prepare();
  // 0, or 1 when the module could not be loaded ("Could not load\n" and its path).
  int Load();
  // A fresh engine after a stop.
  int Reload();
  // The loaded engine starts with an empty hash table.
  void ClearHash();
  // Searches the position; `onDone` is called when the search has ended.
  bool RunPosition(const Position& position, int16_t depth, CallbackLink onDone);
  // kN/s of the last search (nodes per millisecond); 0 when no time passed.
  int64_t NodesPerMs() const;

  const std::string& ModulePath() const { return modulePath_; }
  int32_t HashKb() const { return hashKb_; }
  EngineInstance* Instance() const { return instance_; }
  int32_t ElapsedMs() const { return elapsedMs_; }
  int64_t Nodes() const { return nodes_; }
  ChessEngine* Engine() const;

  // The engine's search ended (the engine manager's client link).
  int32_t OnSearchDone(std::intptr_t engine);

 private:
  void StartSearch(const Position& position, int16_t depth);
  void RestoreCallback();

  EngineManager& engines_;
  std::string modulePath_;
  int32_t hashKb_ = 0;
  EngineInstance* instance_ = nullptr;
  int32_t instanceId_ = 0;
  CallbackLink onDone_;
  CallbackLink savedClient_;
  bool callbackSaved_ = false;
  uint32_t startTick_ = 0;
  int32_t elapsedMs_ = 0;
  int64_t nodes_ = 0;
  EvalWatch* silencedWatch_ = nullptr;
  bool watchWasDisabled_ = false;
};

// The runs of one benchmark: three warm-ups on positions 2, 1 and 0, then the measured
// position again and again; of the measured runs every second is stored.
class BenchmarkSession {
 public:
  static constexpr int32_t kPauseMs = 800;
  static constexpr size_t kMaxTimes = 1000;
  static constexpr int32_t kDeepMark = 70312;
  static constexpr int32_t kDeeperMark = 226000;

  // `onUpdate` is called after each stored run.
  BenchmarkSession(EngineBenchmark& benchmark, std::function<void()> onUpdate = {});
  BenchmarkSession(const BenchmarkSession&) = delete;
  BenchmarkSession& operator=(const BenchmarkSession&) = delete;

  // The built-in position of a warm-up counter (below 0: the measured one).
  static Position BuiltInPosition(int counter);
  static const char* PieceList(int counter);

  // A start under other settings (quick mode or the box) than the stored runs' begins
  // a new series: their times are of another depth and mark, and a mean over both
  // would mix them.
  void Start();
  // No further run starts; the engine is loaded afresh.
  void Stop();

  // Quick mode searches the measured position to depth 4; the check box chooses
  // depth 10 (set) or 11.
  bool quickMode = false;
  bool checkBox = true;

  int WarmUpCounter() const { return counter_; }
  bool SkipNext() const { return skipNext_; }
  bool Stopped() const { return stopped_; }
  bool Running() const { return running_; }
  const std::vector<int32_t>& Times() const { return times_; }
  int16_t DepthOf(int counter) const;

  // The mark of a run of `ms`: the constant of the check box over the time in tenths
  // of a second, rounded; 0 for a run that took no measurable time.
  static int32_t MarkOf(int32_t ms, bool checkBox);
  // The mean of the runs' marks and their spread about it, both rounded.
  static MarkSummary Summarise(const std::vector<int32_t>& times, bool checkBox);
  // The time in seconds rounded to tenths and its mark: "1.6   (4394)".
  static std::string TimeText(int32_t ms, bool checkBox);
  int32_t Mark(int32_t ms) const { return MarkOf(ms, checkBox); }
  std::string LastTimeText() const { return times_.empty() ? std::string() : TimeText(times_.back(), checkBox); }
  int32_t MeanMark() const;
  int32_t Spread() const;
  std::string NodeRateText() const;

 private:
  void OnTimer();
  int32_t OnSearchDone(std::intptr_t);

  EngineBenchmark& benchmark_;
  std::function<void()> onUpdate_;
  std::unique_ptr<Timer> timer_;
  int16_t counter_ = 2;
  bool skipNext_ = true;
  bool stopped_ = false;
  bool running_ = false;
  std::vector<int32_t> times_;
  // The settings under which `times_` were measured.
  bool timesQuick_ = false;
  bool timesChecked_ = true;
};

}  // namespace zh
