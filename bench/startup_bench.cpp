// The program's start-up off screen, from its first step to the shown game window,
// beside the same machine's time to make and show an empty QMainWindow of the same
// size; both windows get one pass of the event loop, which paints them. The program
// starts as a returning user's would: the settings folder (with the engine saved at
// the last exit) stays between iterations, the logon is off, the real engines folder,
// books and data of the build are used. "x empty window" is the start-up's time over
// the empty window's; each step of the start-up that took 1 ms or more shows as a
// counter of its own (milliseconds, the mean over the iterations).
//
// Build with the release preset and run build/release/bin/startup_bench.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMainWindow>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "analysis/ui/analysis_dialogs.h"
#include "shell/shell_hooks.h"
#include "program/zelko_app.h"
#include "books/ui/book_commands.h"
#include "coach/move_commentator_patterns.h"
#include "coach/ui/move_tutor_window.h"
#include "coach/ui/sound_hooks.h"
#include "engines/ui/adjudication_dialog.h"
#include "program/game_window_startup.h"
#include "gamewindow/ui/save_dialog.h"
#include "text/ui/text_startup.h"
#include "tournament/ui/elo_list_commands.h"
#include "tournament/ui/rated_game_program.h"

namespace zh {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr QSize kScreen(1600, 1000);

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The settings folder of a user who has started the program before and asked for no
// logon; the program's own exit keeps it up to date between iterations.
const fs::path& ConfigFolder() {
  static const fs::path folder = [] {
    const fs::path f = fs::temp_directory_path() / "zh-startup-bench";
    fs::remove_all(f);
    fs::create_directories(f / "zelkohome");
    std::ofstream(f / "zelkohome" / "Z5.ini") << "[General]\nLife=5\nDoLogon=1\nHardware=2\n";
    setenv("XDG_CONFIG_HOME", f.c_str(), 1);
    return f;
  }();
  return folder;
}

// The hooks and windows the program installs before its start, as its main does.
struct ProgramInstalls {
  SoundHooks sound;
  ScopedCoachMoveCommentary commentary;
  SaveDialogAsker saveDialog;
  DialogAdjudicationAsker adjudication;
  ShellHooks hooks;
  std::unique_ptr<ScopedHooks> installed;
  ProgramInstalls() {
    hooks.coach = &sound;
    hooks.attributes = &saveDialog;
    hooks.adjudication = &adjudication;
    InstallAnalysisDialogs(hooks);
    installed = std::make_unique<ScopedHooks>(hooks);
    InstallGameWindowFactories();
    InstallTournamentWindows();
    InstallBookDialogs();
    InstallRatedGameWindows(&sound);
    InstallMoveTutorPane();
    InstallTextWindows();
  }
};

// One start: the milliseconds to the shown and painted game window; the trace's
// steps are added to `steps`.
double StartOnce(std::map<std::string, double>& steps) {
  AppStartOptions options;
  options.screenSize = kScreen;
  options.startupTrace = [&steps](std::string_view line) {
    // "start-up <n> <name>: <ms> ms"
    const size_t colon = line.rfind(": ");
    if (colon == std::string_view::npos || line.find(" after ") != std::string_view::npos) return;
    steps[std::string(line.substr(9, colon - 9))] += std::atof(std::string(line.substr(colon + 2)).c_str());
  };
  Clock::time_point start;
  double shown = 0;
  std::unique_ptr<ZelkoApp> app;
  options.runEventLoop = [&] {
    QApplication::processEvents();
    shown = MsSince(start);
    return app->Frame()->close() ? 0 : 1;
  };
  app = std::make_unique<ZelkoApp>(options);
  start = Clock::now();
  if (app->Main({QString(ZH_BIN_DIR "/ZelkoHome")}) != 0) std::abort();
  return shown;
}

double EmptyWindowOnce() {
  const Clock::time_point start = Clock::now();
  QMainWindow window;
  window.resize(kScreen);
  window.show();
  QApplication::processEvents();
  return MsSince(start);
}

void StartToShownGameWindow(benchmark::State& state) {
  ConfigFolder();
  ProgramInstalls installs;
  std::map<std::string, double> steps, warmUp;
  StartOnce(warmUp);  // the first start makes the user's book copy and settings
  EmptyWindowOnce();
  double program = 0, empty = 0;
  for (auto _ : state) {
    const double ms = StartOnce(steps);
    program += ms;
    empty += EmptyWindowOnce();
    state.SetIterationTime(ms / 1000);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["empty window ms"] = empty / n;
  state.counters["x empty window"] = program / empty;
  for (const auto& [name, ms] : steps)
    if (ms / n >= 1) state.counters[name] = ms / n;
}
BENCHMARK(StartToShownGameWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace
}  // namespace zh

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  zh::ChooseVideoBackend();
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
