/*
 * Connects game window commands to the analysis jobs. For four of them a dialog function collects
 * the parameters and returns whether to go on, and it is registered together with a function that
 * runs the job; each of the two looks up the running program afresh. A run takes a snapshot of the
 * game first, so that what the job wrote is noticed when the function leaves. The full-game
 * analysis also keeps the database window suspended from its dialog to the end of the run.
 */
#include "analysis/ui/analysis_jobs_install.h"

#include <memory>
#include <string>

#include "analysis/jobs/analysis_start.h"
#include "analysis/jobs/blunder_check.h"
#include "analysis/jobs/corr_analysis.h"
#include "analysis/testsets/test_set_runner.h"
#include "analysis/ui/blunder_dialog.h"
#include "analysis/ui/comparative_dialog.h"
#include "analysis/ui/corr_analysis_dialog.h"
#include "analysis/ui/game_analysis_dialog.h"
#include "analysis/ui/game_window_job_host.h"
#include "analysis/analysis_params.h"
#include "shell/app_params.h"
#include "shell/shell_hooks.h"
#include "shell/ui/app_shell.h"
#include "shell/ui/window_factories.h"
#include "database/database_manager.h"
#include "database/game/game_cursor.h"
#include "database/pgn/pgn_writer.h"
#include "database/shown_database.h"
#include "engines/engine_entry.h"
#include "engines/engine_manager.h"
#include "engines/game/game_manager.h"
#include "gamewindow/command_registry.h"
#include "gamewindow/ui/game_window.h"

namespace zh {
namespace {

enum Command { kComparative = 15, kTestSet = 48, kGameAnalysis = 95, kBlunderCheck = 96, kCorrAnalysis = 97 };

// What a job works on; empty parts mean the program is not up.
struct Program {
  // Members are initialised in the order they are declared, so `app` has to stay ahead of `game`,
  // which is read from it.
  AppShell* app = AppShell::Instance();
  GameWindow* window = GameWindow::Current();
  GameManager* game = app != nullptr ? app->Games() : nullptr;
  EngineManager* engines = EngineManager::Current();
  bool Ready() const { return app != nullptr && window != nullptr && game != nullptr && engines != nullptr; }
};

// The standard key a missing openings key is made from, as the database window's Key
// makes it.
int OpeningsKeyKind(AppShell& app) { return app.App() != nullptr && app.App()->ckoType == 1 ? 1 : 0; }

// Notes what the game looks like before a job and, afterwards, marks it changed when
// the job wrote into it, so that it is kept before another game replaces it.
class JobChanges {
 public:
  explicit JobChanges(GameManager& game) : game_(game), before_(RenderPgnGame(game.Game())) {}
  ~JobChanges() {
    // Comparing the rendered PGN text finds what the job wrote without the job having to report
    // it. Doing so in the destructor covers every return from the run function.
    if (RenderPgnGame(game_.Game()) != before_) game_.MarkChangedByJob();
  }
  JobChanges(const JobChanges&) = delete;
  JobChanges& operator=(const JobChanges&) = delete;

 private:
  GameManager& game_;
  const std::string before_;
};

bool GameAnalysisDialog() {
  const Program p;
  if (!p.Ready() || p.app->Analysis() == nullptr) return false;
  // The database window lets go of its files until the job has ended.
  DbWindowHook().SuspendDatabase();
  AnalysisParams& params = *p.app->Analysis();
  // Two plies make one move number: ply 0 gives 1 and ply 9 gives 5.
  params.internalShort = static_cast<int16_t>(p.game->Cursor().Ply() / 2 + 1);
  // After OK the database stays suspended, because GameAnalysisRun resumes it. A cancelled dialog
  // has no run to do that, so it is resumed here.
  if (RunAnalysisDialog(p.window, params, false)) return true;
  DbWindowHook().ResumeDatabase();
  return false;
}

void GameAnalysisRun() {
  const Program p;
  if (p.Ready()) {
    AnalysisContext context{*p.game, *p.engines, ProgramJobHost(), &p.window->View(), CurrentDatabaseManager()};
    context.openingsKeyKind = OpeningsKeyKind(*p.app);
    const JobChanges changes(*p.game);
    StartGameAnalysis(context, *p.app->Analysis(), {});
  }
  // This stands outside the test so that the suspension ends even when the program is no longer
  // up. By now the inner block has closed, and `changes` has already compared the game.
  DbWindowHook().ResumeDatabase();
}

bool BlunderCheckDialog() {
  const Program p;
  return p.Ready() && p.app->BlunderParams() != nullptr &&
         RunBlunderCheckDialog(p.window, *p.app->BlunderParams(), false);
}

bool ComparativeDialog() {
  const Program p;
  return p.Ready() && p.app->BlunderParams() != nullptr &&
         RunComparativeAnalysisDialog(p.window, *p.app->BlunderParams(), false);
}

// The window holds the long-job slot for both checks; they run inside it.
void CheckRun(bool comparative) {
  const Program p;
  if (!p.Ready()) return;
  // Declared ahead of the check, so it is destroyed after it and sees the game as the check left
  // it.
  const JobChanges changes(*p.game);
  BlunderCheck check(*p.game, *p.engines, *p.app->BlunderParams(), ProgramJobHost());
  bool found = false;
  if (comparative)
    check.RunComparative(found);
  else
    check.Run(found, EngineSpec());
}

bool CorrAnalysisDialog() {
  const Program p;
  return p.Ready() && p.app->CorrParams() != nullptr && RunCorrAnalysisDialog(p.window, *p.app->CorrParams());
}

void CorrAnalysisRun() {
  const Program p;
  if (!p.Ready()) return;
  const JobChanges changes(*p.game);
  CorrAnalysis job(*p.game, *p.engines, *p.app->CorrParams(), ProgramJobHost());
  job.Run();
}

bool RunTestSet() {
  AppShell* app = AppShell::Instance();
  if (app == nullptr || app->TestSets() == nullptr) return false;
  app->TestSets()->Run();
  return true;
}

}  // namespace

AnalysisHost& ProgramJobHost() {
  // Built on the first call and shared by all the jobs from then on.
  static GameWindowJobHost host;
  return host;
}

void InstallAnalysisJobs() {
  CommandRegistry& registry = CommandRegistry::Program();
  registry.RegisterJob(kGameAnalysis, {GameAnalysisDialog, GameAnalysisRun});
  // The blunder check and the comparative analysis share one run function and differ only in the
  // flag their lambdas pass.
  registry.RegisterJob(kBlunderCheck, {BlunderCheckDialog, [] { CheckRun(false); }});
  registry.RegisterJob(kComparative, {ComparativeDialog, [] { CheckRun(true); }});
  registry.RegisterJob(kCorrAnalysis, {CorrAnalysisDialog, CorrAnalysisRun});
  registry.Register(kTestSet, RunTestSet);
  SetTestSetFactories([](AppShell&) { return std::make_unique<ProgramTestSetView>(); }, nullptr);
}

}  // namespace zh
