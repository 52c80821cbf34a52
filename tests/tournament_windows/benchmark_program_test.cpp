// The benchmark in the running program with the real ZelkoHome2 module in quick mode:
// Ctrl+Shift+M ends the move-list tutor and opens the dialog, whose runs show times,
// marks, the mean of the marks and their spread, the run count and a node rate; Stop
// loads the engine afresh, closing while it runs stops first, and a missing module
// gives its error without a dialog. The game's windows keep nothing of its searches.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <cstdlib>

#include "core/temp_dir.h"
#include "engines/engine_instance.h"
#include "engines/engine_table.h"
#include "gamewindow/command_registry.h"
#include "engines/eval_watch.h"
#include "gamewindow/ui/centered_text.h"
#include "gamewindow/ui/eval_profile_window.h"
#include "gamewindow/ui/game_window.h"
#include "gamewindow/ui/message_window.h"
#include "gamewindow/ui/panes.h"
#include "gamewindow/ui/search_display_window.h"
#include "gamewindow_ui/program_play_support.h"
#include "tournament/ui/benchmark_dialog.h"
#include "tournament/ui/tournament_commands.h"
#include "tournament_windows/window_support.h"

namespace zh::test {
namespace {

bool Matches(const QString& text, const char* pattern) {
  return QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(text).hasMatch();
}

TEST(BenchmarkProgram, QuickRunsOfTheRealModuleAreShownStoppedAndClosed) {
  ProgramPlay p;
  InstallEngineTournaments();
  p.Run([&] {
    RealTimeTicks clock(p.services.ticks);
    EngineManager& engines = *EngineManager::Current();
    const int32_t hash = engines.Table().DefaultHashKb();
    p.Playing().moveListTutor = true;
    QString title, lastRun, mean, runs, rate, newSeriesShown = "unset";
    bool runningControls = true, stoppedControls = false, closedRunning = true;
    int32_t idBeforeStop = 0, idAfterStop = 0;
    OnNextModal<ModalZELKOMARK>([&](ModalZELKOMARK& d) {
      title = d.windowTitle();
      d.BoxAt(ModalZELKOMARK::kQuick)->setChecked(true);
      d.ButtonAt(ModalZELKOMARK::kStart)->click();
      runningControls = d.ButtonAt(ModalZELKOMARK::kStart)->isEnabled() ||
                        d.ButtonAt(ModalZELKOMARK::kClose)->isEnabled() || d.BoxAt(ModalZELKOMARK::kQuick)->isEnabled();
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
      while (d.ValueAt(ModalZELKOMARK::kRuns)->text() != "2" && std::chrono::steady_clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      EXPECT_EQ(d.ValueAt(ModalZELKOMARK::kRuns)->text(), "2");
      lastRun = d.ValueAt(ModalZELKOMARK::kLastRun)->text();
      mean = d.ValueAt(ModalZELKOMARK::kMeanMark)->text();
      runs = d.ValueAt(ModalZELKOMARK::kRuns)->text();
      rate = d.ValueAt(ModalZELKOMARK::kNodeRate)->text();
      ChessEngine* engine = engines.Engine();
      idBeforeStop = engine && engine->Slots[1] ? engine->Slots[1]->Id() : 0;
      d.ButtonAt(ModalZELKOMARK::kStop)->click();
      engine = engines.Engine();
      idAfterStop = engine && engine->Slots[1] ? engine->Slots[1]->Id() : 0;
      stoppedControls = d.ButtonAt(ModalZELKOMARK::kStart)->isEnabled() && d.ButtonAt(ModalZELKOMARK::kClose)->isEnabled() &&
                        !d.ButtonAt(ModalZELKOMARK::kStop)->isEnabled();
      // Started again and closed at once: the runs stop before the dialog goes. The
      // other depth box begins a new series, so the quick runs' figures go.
      d.BoxAt(ModalZELKOMARK::kDeep)->setChecked(!d.BoxAt(ModalZELKOMARK::kDeep)->isChecked());
      d.ButtonAt(ModalZELKOMARK::kStart)->click();
      for (int line :
           {ModalZELKOMARK::kLastRun, ModalZELKOMARK::kMeanMark, ModalZELKOMARK::kRuns, ModalZELKOMARK::kNodeRate})
        newSeriesShown += d.ValueAt(line)->text();
      d.reject();
      closedRunning = d.Running();
    });
    QTest::keyClick(p.window, Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(p.Playing().moveListTutor);
    // Afterwards the game's display: no line of the benchmark's positions in the search
    // display, no word of its engine's unloading below the board.
    SrchDisplWindow& display = *p.window->SearchDisplay();
    EXPECT_EQ(display.Model().Texts().fixed, "");
    EXPECT_EQ(display.LineList().Count(), 0);
    EXPECT_EQ(display.ScrollList().Count(), 0);
    EXPECT_EQ(display.Model().BoardLine().Count(), 0);
    const std::string below = p.window->BelowBoard().Messages().Line().Text().toStdString();
    EXPECT_EQ(below.find("nload"), std::string::npos) << below;
    // Nor a bar of its searches in the game's evaluation profile.
    const EvalHistory& history = p.window->Profile()->Model().History();
    int bars = 0;
    for (int ply = 0; ply < EvalHistory::kPlies; ++ply) bars += history.GetItem(ply).kind != kEvalNone;
    EXPECT_EQ(bars, 0);
    EXPECT_EQ(title, "ZelkoMark (hash = " + QString::number(hash) + "kB)");
    EXPECT_FALSE(runningControls);
    // Seconds with a tenth, or the milliseconds of a run under a tenth: never "0.0".
    EXPECT_TRUE(Matches(lastRun, R"((\d+\.\d|0\.0\d\d|<0\.001)   \(\d+\))")) << lastRun.toStdString();
    EXPECT_FALSE(lastRun.startsWith("0.0 ")) << lastRun.toStdString();
    EXPECT_TRUE(Matches(mean, R"(\d+ \+- \d+)")) << mean.toStdString();
    // Quick runs take a few milliseconds and still get a mark. Of two runs the mean
    // lies halfway between their marks, the spread half their distance: the last
    // run's mark is the mean plus or minus the spread.
    const int lastMark = lastRun.section('(', 1).chopped(1).toInt();
    const int meanMark = mean.section(' ', 0, 0).toInt(), spread = mean.section(' ', 2, 2).toInt();
    EXPECT_GT(lastMark, 0) << lastRun.toStdString();
    EXPECT_GT(meanMark, 0) << mean.toStdString();
    EXPECT_LE(std::abs(std::abs(lastMark - meanMark) - spread), 1) << lastRun.toStdString() << " " << mean.toStdString();
    EXPECT_EQ(runs, "2");
    EXPECT_TRUE(Matches(rate, R"([1-9]\d* kN/s)")) << rate.toStdString();
    EXPECT_TRUE(stoppedControls);
    EXPECT_NE(idBeforeStop, 0);
    EXPECT_NE(idAfterStop, 0);
    EXPECT_NE(idAfterStop, idBeforeStop);
    EXPECT_FALSE(closedRunning);
    EXPECT_EQ(newSeriesShown.toStdString(), "unset");

    // Without the module in the program or engines folder: its error and no dialog.
    TempDir empty;
    AppSettings& settings = Settings();
    const std::string folder = settings.programFolder, enginesFolder = engines.EnginesFolder();
    settings.programFolder = empty.Path().string();
    engines.SetEnginesFolder(empty.Path().string());
    const size_t before = p.services.calls.size();
    EXPECT_FALSE(RunBenchmark(p.window, engines));
    settings.programFolder = folder;
    engines.SetEnginesFolder(enginesFolder);
    ASSERT_GT(p.services.calls.size(), before);
    EXPECT_EQ(p.services.calls.back(), "ErrorBox: Could not load\n" + (empty.Path() / "ZelkoHome2.eng").string());
  });
  p.app.reset();
  CommandRegistry::Program().Clear();
  SetTournamentWindows(nullptr, nullptr);
  SetGameWindowFactory(nullptr);
  SetClockPanelFactory(nullptr);
  SetWorkWindowShell(nullptr);
}

}  // namespace
}  // namespace zh::test
