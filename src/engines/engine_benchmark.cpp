/*
 * Times an engine on fixed positions. Run unloads the engines, loads the benchmark module and
 * returns a session for the caller to start. Each timer tick posts a new game to the engine and
 * searches one position; the end of the search comes back through EngineBenchmark::OnSearchDone to
 * the session, which starts the timer again. Positions 2, 1 and 0 come first, then the measured
 * one repeatedly, with every second run of it recorded. The session holds a reference to the
 * benchmark, which must outlive it.
 */
#include "engines/engine_benchmark.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "shell/message_ids.h"
#include "core/rules/board.h"
#include "core/rules/fen.h"
#include "engines/chess_engine.h"
#include "engines/engine_instance.h"
#include "engines/engine_manager.h"
#include "engines/engine_table.h"
#include "engines/engine_unload.h"
#include "engines/engine_wait.h"
#include "engines/eval_watch.h"

namespace zh {
namespace {

constexpr int kReloadEvents = 300;
constexpr int16_t kWarmUpDepth = 6, kQuickDepth = 4, kCheckedDepth = 10, kUncheckedDepth = 11;
constexpr uint8_t kAllCastling = 15;

// The warm-up positions 0 to 2 (white to move) and the measured one (black to move).
constexpr const char* kWarmUps[3] = {
    "wKb1,Qf6,Rd3,Nc3,Bb4,Pa2,b2,c2,e4,g2,h2/bKg8,Qh6,Rf8,a8,Bc6,Pa6,e6,f7,g6",
    "wKg1,Qe2,Ra1,d4,Nc3,Bc4,e5,Pa2,f2,g2,h2/bKg8,Qb4,Ra8,f8,Nf6,Be7,c8,Pa6,b7,f7,g7,h7",
    "wKh3,Qf3,Ra1,Ng3,Bf4,Pd2,f2,g2,h4/bKg7,Qb8,Re8,Nf6,Be7,Pc7,f7,g6,h7",
};
constexpr const char* kMeasured =
    "wKg2,Qe2,Ra1,e1,Nc4,g3,Bc2,Pb2,c3,d5,e4,f3,g4/bKg7,Qc5,Rb8,h8,Nf6,Bd7,f4,Pa6,a5,d6,e5,f7,g6";

uint32_t Now() { return static_cast<uint32_t>(Clock().TicksMs()); }

}  // namespace

SearchParams BenchmarkLevel(int16_t depth) {
  return SearchParams{depth, 99, kLevelFixedDepth, 1, kNoSlot, 0, 1, 1};
}

EngineBenchmark::EngineBenchmark(EngineManager& engines, const std::string& programFolder) : engines_(engines) {
  if (ChessEngine* engine = Engine()) engine->SaveQueryParams();
  if (EvalWatch* watch = EvalWatch::Current()) {
    silencedWatch_ = watch;
    watchWasDisabled_ = watch->IsDisabled();
    watch->SetDisabled(true);
  }
  const std::string folder = programFolder.empty() ? Settings().programFolder : programFolder;
  modulePath_ = (std::filesystem::path(folder) / kModuleName).string();
}

EngineBenchmark::~EngineBenchmark() {
  // The watch gets its former state back only while it is still the current one, so the pointer is
  // not used once another has replaced it.
  if (silencedWatch_ != nullptr && EvalWatch::Current() == silencedWatch_) silencedWatch_->SetDisabled(watchWasDisabled_);
  RestoreCallback();
  if (ChessEngine* engine = Engine(); engine != nullptr && engine->QuerySaved) engine->RestoreQueryParams();
}

ChessEngine* EngineBenchmark::Engine() const { return engines_.Engine(); }

void EngineBenchmark::RestoreCallback() {
  if (!callbackSaved_) return;
  engines_.ClientLink = savedClient_;
  callbackSaved_ = false;
}

std::unique_ptr<BenchmarkSession> EngineBenchmark::Run(std::function<void()> onUpdate) {
  Prepare();
  if (Load() != 0) return nullptr;
  return std::make_unique<BenchmarkSession>(*this, std::move(onUpdate));
}

void EngineBenchmark::Prepare() {
  EngineTable& table = engines_.Table();
  hashKb_ = table.DefaultHashKb();
  UnloadAllEngines(table, &engines_.Pool());
  // With both fields cleared, RunPosition answers false until a Load succeeds, and the unloaded
  // instance is not used again.
  instance_ = nullptr;
  instanceId_ = 0;
}

int EngineBenchmark::Load() {
  EngineTable& table = engines_.Table();
  const int32_t defaultHash = table.DefaultHashKb();
  // The benchmark's hash size is the default only during LoadEngine. It is put back before the
  // result is looked at, so a failed load leaves the table's default unchanged.
  table.SetDefaultHashKb(hashKb_);
  int32_t error = 0;
  const int index = table.LoadEngine(engines_.Window(), modulePath_, error);
  table.SetDefaultHashKb(defaultHash);
  EngineInstance* instance = index >= 0 ? table.GetInstance(index) : nullptr;
  if (instance != nullptr) {
    // The id is kept across the wait and the instance looked up again by it, because the old
    // pointer may no longer hold afterwards. An engine whose host has gone counts as not loaded.
    const int32_t id = instance->Id();
    WaitForEnginesReady(table, id);
    instance = table.HasHostGone(id) ? nullptr : table.FindById(id);
  }
  if (instance == nullptr) {
    ErrorBox(GetMessageText(msg::M_BENCH_COULD_NOT_LOAD) + modulePath_);
    return 1;
  }
  instance_ = instance;
  instanceId_ = instance->Id();
  engines_.Pool().OfferInstance(instance);
  return 0;
}

int EngineBenchmark::Reload() {
  if (ChessEngine* engine = Engine()) engine->CancelSearch();
  // Pending events get 300 rounds to be handled between the cancel and the unload.
  for (int i = 0; i < kReloadEvents; ++i) RunPendingEvents();
  Prepare();
  return Load();
}

void EngineBenchmark::ClearHash() {
  instance_ = instanceId_ != 0 ? engines_.Table().FindById(instanceId_) : nullptr;
  if (instance_ != nullptr) instance_->PostNewGame();
}

bool EngineBenchmark::RunPosition(const Position& position, int16_t depth, CallbackLink onDone) {
  ChessEngine* engine = Engine();
  instance_ = instanceId_ != 0 ? engines_.Table().FindById(instanceId_) : nullptr;
  if (engine == nullptr || instance_ == nullptr) return false;
  engine->CancelSearch();
  engine->AttachEngine(instance_);
  onDone_ = onDone;
  StartSearch(position, depth);
  return true;
}

void EngineBenchmark::StartSearch(const Position& position, int16_t depth) {
  ChessEngine& engine = *Engine();
  // Saved only once: a second search begun before the first has ended would otherwise save this
  // object's own link, and the former one would be lost.
  if (!callbackSaved_) {
    savedClient_ = engines_.ClientLink;
    callbackSaved_ = true;
  }
  engines_.ClientLink = CallbackLink::Bind<EngineBenchmark, &EngineBenchmark::OnSearchDone>(this);
  engines_.BindLinks(engine);
  engine.SetSearchParams(BenchmarkLevel(depth));
  engine.SetPosition(position);
  // Taken after the engine is attached and set up, so that this work does not count as search
  // time.
  startTick_ = Now();
  engine.StartSearch();
}

int32_t EngineBenchmark::OnSearchDone(std::intptr_t) {
  RestoreCallback();
  // Unsigned subtraction stays right when the 32-bit tick count wraps: from 4294967290 to 10 is 16
  // ms.
  elapsedMs_ = static_cast<int32_t>(Now() - startTick_);
  ChessEngine* engine = Engine();
  nodes_ = engine != nullptr ? engine->GetNodeCount() : 0;
  return onDone_.Call(0);
}

// Nodes per millisecond equal thousands per second: 1,500,000 nodes in 1,000 ms give 1500. A time
// of 0 gives 0 and avoids the division.
int64_t EngineBenchmark::NodesPerMs() const { return elapsedMs_ > 0 ? nodes_ / elapsedMs_ : 0; }

// ---- the session ----

BenchmarkSession::BenchmarkSession(EngineBenchmark& benchmark, std::function<void()> onUpdate)
    : benchmark_(benchmark), onUpdate_(std::move(onUpdate)), timer_(Timers().MakeTimer([this] { OnTimer(); })) {}

const char* BenchmarkSession::PieceList(int counter) {
  return counter >= 0 && counter <= 2 ? kWarmUps[counter] : kMeasured;
}

Position BenchmarkSession::BuiltInPosition(int counter) {
  Board board{};
  ParsePieceList(board, PieceList(counter));
  Position position;
  position.Set(board, counter >= 0 ? 0 : 1, 0, kAllCastling);
  return position;
}

int16_t BenchmarkSession::DepthOf(int counter) const {
  if (counter >= 0) return kWarmUpDepth;
  if (quickMode) return kQuickDepth;
  return checkBox ? kCheckedDepth : kUncheckedDepth;
}

void BenchmarkSession::Start() {
  // Times of different depths do not belong in one average, so a changed mode drops them; an
  // unchanged one keeps adding to the earlier times.
  if (quickMode != timesQuick_ || checkBox != timesChecked_) times_.clear();
  timesQuick_ = quickMode;
  timesChecked_ = checkBox;
  skipNext_ = true;
  stopped_ = false;
  counter_ = 2;
  running_ = true;
  if (timer_) timer_->Start(kPauseMs);
}

void BenchmarkSession::Stop() {
  // Set before Reload, which runs pending events: a search that ends there then starts no timer.
  stopped_ = true;
  running_ = false;
  if (timer_) timer_->Stop();
  benchmark_.Reload();
}

void BenchmarkSession::OnTimer() {
  if (stopped_) return;
  benchmark_.ClearHash();
  // When the search cannot start, no OnSearchDone follows to start the timer again, so the
  // sequence ends here.
  if (!benchmark_.RunPosition(BuiltInPosition(counter_), DepthOf(counter_),
                              CallbackLink::Bind<BenchmarkSession, &BenchmarkSession::OnSearchDone>(this)))
    running_ = false;
}

// Three searches take the counter from 2 to -1, where it stays. From then on skipNext_ alternates:
// one run of the measured position is passed over and the next is recorded.
int32_t BenchmarkSession::OnSearchDone(std::intptr_t) {
  if (counter_ >= 0) {
    --counter_;
  } else if (skipNext_) {
    skipNext_ = false;
  } else {
    if (times_.size() < kMaxTimes) times_.push_back(benchmark_.ElapsedMs());
    if (onUpdate_) onUpdate_();
    skipNext_ = true;
  }
  if (!stopped_ && timer_) timer_->Start(kPauseMs);
  return 0;
}

int32_t BenchmarkSession::MarkOf(int32_t ms, bool checkBox) {
  // The constant over the time in tenths of a second, taken exactly and rounded.
  if (ms <= 0) return 0;
  // Scaling the constant by 100 avoids rounding the time first, and adding ms / 2 rounds to the
  // nearest. A constant of 500 at 1,650 ms would give (50000 + 825) / 1650 = 30.
  const int64_t scaled = int64_t{checkBox ? kDeepMark : kDeeperMark} * 100;
  return static_cast<int32_t>((scaled + ms / 2) / ms);
}

std::string BenchmarkSession::TimeText(int32_t ms, bool checkBox) {
  const std::string mark = "   (" + std::to_string(MarkOf(ms, checkBox)) + ")";
  // A run under a tenth of a second shows its milliseconds ("0.004"), one that took
  // less than a millisecond "<0.001": a tenth would read 0.0 for either.
  if (ms < 1) return "<0.001" + mark;
  if (ms < 100) return std::string(ms < 10 ? "0.00" : "0.0") + std::to_string(ms) + mark;
  // Rounded to tenths as a whole, so 1,650 ms shows 1.7 and 1,950 ms 2.0.
  const int32_t tenths = (ms + 50) / 100;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + mark;
}

// Averages the marks, not the times, and takes the root of their mean squared deviation as the
// spread: marks 30 and 34 give mean 32 and spread 2.
MarkSummary BenchmarkSession::Summarise(const std::vector<int32_t>& times, bool checkBox) {
  if (times.empty()) return {};
  const double n = static_cast<double>(times.size());
  double sum = 0;
  for (int32_t t : times) sum += MarkOf(t, checkBox);
  const double mean = sum / n;
  double squares = 0;
  for (int32_t t : times) squares += (MarkOf(t, checkBox) - mean) * (MarkOf(t, checkBox) - mean);
  return {static_cast<int32_t>(std::lround(mean)), static_cast<int32_t>(std::lround(std::sqrt(squares / n)))};
}

int32_t BenchmarkSession::MeanMark() const { return Summarise(times_, checkBox).mean; }

int32_t BenchmarkSession::Spread() const { return Summarise(times_, checkBox).spread; }

std::string BenchmarkSession::NodeRateText() const { return std::to_string(benchmark_.NodesPerMs()) + " kN/s"; }

}  // namespace zh
