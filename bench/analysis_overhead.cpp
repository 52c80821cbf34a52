// The blunder check over a 60-ply game at a fixed depth, with the program's engine at
// depth 6 and with the table engine (whose searches take almost nothing). Each search
// is timed by the engine session from its start to its search-done report; the rest
// of a run is the job's own time: walking, writing, waiting and dispatching.
// Counters: overhead_ratio (job time over engine time), job_ms_per_ply (of it
// session_ms_per_ply in the searches' set-up and read-out) and engine_ms_per_ply.
// The event pump sleeps until a report wakes it, as the program's event loop does.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <unistd.h>

#include "analysis/jobs/analysis_host.h"
#include "analysis/jobs/blunder_check.h"
#include "analysis/analysis_params.h"
#include "program/engine_hooks.h"
#include "app/report_inbox.h"
#include "shell/shell_hooks.h"
#include "core/rules/movelist.h"
#include "database/game/game_cursor.h"
#include "engines/chess_engine.h"
#include "engines/engine_entry.h"
#include "engines/engine_instance.h"
#include "engines/engine_manager.h"
#include "engines/engine_pool.h"
#include "engines/engine_table.h"
#include "engines/engine_wait.h"
#include "engines/game/game_manager.h"
#include "support/recording_services.h"

namespace zh {
namespace {

constexpr int kPlies = 60;

// A pump that blocks until a report is posted (or the slice ends), with the core
// clock on real time.
class Program {
 public:
  Program() : inbox([this] { Wake(); }) {
    token = inbox.InstallEngineCallback();
    services.waitScript = [this](int32_t ms) {
      {
        std::unique_lock lock(mutex);
        if (!woken) wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return woken; });
        woken = false;
      }
      inbox.Drain();
      services.ticks = Now();
      services.calls.clear();
    };
    services.ticks = Now();
    pool.CreateSession();
    manager = std::make_unique<EngineManager>(token);
    manager->SetEngine(pool.GetSession(0));
    game.settings.enginePlays = 0;
  }
  ~Program() {
    pool.GetSession(0)->Shutdown();
    manager.reset();
    table.ReleaseAll();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!table.AllGone() && std::chrono::steady_clock::now() < end) {
      inbox.Drain();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  static uint64_t Now() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
  }
  void Wake() {
    std::lock_guard lock(mutex);
    woken = true;
    wake.notify_one();
  }

  bool Attach(const std::string& path) {
    int32_t error = 0;
    const int index = table.LoadEngine(token, path, error);
    if (index < 0) return false;
    EngineInstance* instance = table.GetInstance(index);
    const int32_t id = instance->Id();
    WaitUntil([&] { return instance->StartResultReceived() && !instance->GetName().empty(); }, DeadlineIn(20000), id);
    pool.GetSession(0)->AttachEngine(instance);
    return pool.GetSession(0)->GetActiveInstance() == instance;
  }

  // The same 60 plies each time: a fixed choice among the legal moves.
  void NewGame() {
    game.NewGame();
    GameCursor& cursor = game.Cursor();
    for (int ply = 0; ply < kPlies; ++ply) {
      MoveList legal;
      const int count = legal.GenerateLegal(cursor.GetPosition());
      if (count == 0) break;
      const MoveCode& m = legal.At((ply * 37 + 11) % count);
      cursor.AddMove(m.from, m.to, m.promotion, 2);
    }
  }

  test::RecordingServices services;
  std::mutex mutex;
  std::condition_variable wake;
  bool woken = false;
  ReportInbox inbox;
  int32_t token = 0;
  EngineTable table{8ull << 20};
  EngineHooks hooks{table};
  ScopedHooks scopedHooks{ShellHooks{.game = &hooks}};
  EnginePool pool;
  std::unique_ptr<EngineManager> manager;
  GameManager game;
  AnalysisHost host;
};

void RunCheck(benchmark::State& state, const std::string& module) {
  Program program;
  if (!program.Attach(module)) {
    state.SkipWithError(("cannot load " + module).c_str());
    return;
  }
  BlunderCheckParams params;
  params.doPly = true;
  params.plyDepth = 6;
  params.thresh = 60;
  params.variations = false;
  double total = 0, engine = 0, session = 0, plies = 0;
  for (auto _ : state) {
    state.PauseTiming();
    program.NewGame();
    BlunderCheck check(program.game, *program.manager, params, program.host);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    bool found = false;
    check.Run(found, EngineSpec());
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    engine += std::chrono::duration<double>(check.EngineTime()).count();
    session += std::chrono::duration<double>(check.SessionTime()).count();
    plies += check.SearchCount();
  }
  state.counters["overhead_ratio"] = engine > 0 ? (total - engine) / engine : 0;
  state.counters["job_ms_per_ply"] = plies > 0 ? 1000 * (total - engine) / plies : 0;
  state.counters["engine_ms_per_ply"] = plies > 0 ? 1000 * engine / plies : 0;
  // Of the job's own time, what its searches spend before their start and after their
  // report (setting up, reading the result, letting queued reports drain).
  state.counters["session_ms_per_ply"] = plies > 0 ? 1000 * (session - engine) / plies : 0;
  state.counters["searches"] = plies / static_cast<double>(state.iterations());
}

void BM_BlunderCheckZelkoHome2(benchmark::State& state) { RunCheck(state, ZH_ZELKOHOME2_MODULE); }

void BM_BlunderCheckTableEngine(benchmark::State& state) {
  // A copy of its own: the table and the search log lie beside it.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("zh_analysis_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::filesystem::path module = folder / "TableA.eng";
  std::filesystem::copy_file(std::filesystem::path(ZH_TABLE_FOLDER) / "TableA.eng", module,
                             std::filesystem::copy_options::overwrite_existing);
  RunCheck(state, module.string());
  std::filesystem::remove_all(folder);
}

BENCHMARK(BM_BlunderCheckZelkoHome2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BlunderCheckTableEngine)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace zh

BENCHMARK_MAIN();
