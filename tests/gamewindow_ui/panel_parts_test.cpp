// The real parts of the right-hand panel inside the game window: the clock, the
// status window, the search display with its profile, the measures the panel lays
// out with, the window as engine control and the game manager see it, a grab of the
// whole window with every part showing, and the program's start-up making them all.
#include <QPointer>
#include <QScreen>

#include "shell/shell_hooks.h"
#include "app/temp_folder.h"
#include "widgets/bmp_button.h"
#include "widgets/touch_box.h"
#include "program/zelko_app.h"
#include "coach/live_commentator.h"
#include "database/game/game_cursor.h"
#include "database/game_test_util.h"
#include "engines/chess_engine.h"
#include "engines/engine_manager.h"
#include "engines/engine_pool.h"
#include "engines/engine_views.h"
#include "gamewindow/clock_model.h"
#include "gamewindow/command_registry.h"
#include "gamewindow/game_modes.h"
#include "gamewindow/fake_search_reports.h"
#include "gamewindow/ui/clock_window.h"
#include "gamewindow/ui/eval_profile_window.h"
#include "program/game_window_startup.h"
#include "gamewindow/ui/message_window.h"
#include "gamewindow/ui/notation_window.h"
#include "gamewindow/ui/panes.h"
#include "gamewindow/ui/search_display_window.h"
#include "gamewindow/ui/status_window.h"
#include "gamewindow_ui/game_window_fixture.h"
#include "gamewindow_ui/start_up_support.h"

namespace zh::test {
namespace {


QRect InWindow(const QWidget& part, const QWidget& window) {
  return QRect(part.mapTo(&window, QPoint(0, 0)), part.size());
}

// The device pixels of `rect` (window coordinates) that differ between two grabs.
int ChangedPixels(const QImage& before, const QImage& after, const QRect& rect) {
  const int s = Scale();
  int changed = 0;
  for (int y = rect.top() * s; y < (rect.bottom() + 1) * s; ++y)
    for (int x = rect.left() * s; x < (rect.right() + 1) * s; ++x)
      if (before.pixel(x, y) != after.pixel(x, y)) ++changed;
  return changed;
}

Move M(int from, int to, const char* text) {
  Move m = Move::FromSquares(from, to);
  m.text = text;
  return m;
}
constexpr int Sq(char file, int rank) { return (file - 'a') * 8 + rank - 1; }

struct StopTarget {
  int calls = 0;
  int32_t OnStop(std::intptr_t) { return ++calls, 0; }
};

struct PanelPartsTest : GameWindowFixture {
  CommandRegistry registry;
  std::vector<int> ran;
  std::vector<int> levels;

  PanelPartsTest() {
    SearchFlags() = {};
    links.registry = &registry;
    for (int id : {38, 39, 44, 75, 79, 81}) registry.Register(id, [this, id] { return ran.push_back(id), true; });
    links.adjustLevel = [this](int delta) { levels.push_back(delta); };
  }
  ~PanelPartsTest() override { SearchFlags() = {}; }
};

TEST_F(PanelPartsTest, ThePanelHoldsTheRealPartsAndInstallsThem) {
  GameWindow& w = Make({1280, 1024});
  RightAreaWindow& panel = w.RightArea();
  ASSERT_TRUE(w.Status() && w.SearchDisplay() && w.Profile());
  auto* digital = dynamic_cast<DigitalChessClockWindow*>(panel.Clock());
  ASSERT_TRUE(digital);  // "ForceDigital" is on by default
  EXPECT_EQ(w.ClockWindow(), digital);
  EXPECT_EQ(panel.PaneWindow(RightAreaWindow::kStatusPane), w.Status());
  EXPECT_EQ(panel.PaneWindow(RightAreaWindow::kSearchPane), w.SearchDisplay());
  EXPECT_EQ(w.SearchDisplay()->ProfileWidget(), w.Profile());
  EXPECT_EQ(CurrentChessClock(), digital);
  EXPECT_EQ(CurrentEngineViews().clock, digital);
  EXPECT_EQ(CurrentEngineViews().search, w.SearchDisplay());
  EXPECT_EQ(EvalProfile(), w.Profile());
  EXPECT_EQ(&GameWindowDisplay(), &w.View());
  EXPECT_EQ(SrchDisplWindow::Current(), w.SearchDisplay());
  // A new clock starts with both times over and no side running.
  EXPECT_EQ(digital->WhiteTime(), -1);
  EXPECT_EQ(digital->RunningSide(), ChessClock::kNoSide);
  for (QWidget* part : {panel.Clock(), static_cast<QWidget*>(w.Status()), static_cast<QWidget*>(w.SearchDisplay())})
    EXPECT_TRUE(part->isVisible());

  // The bitmap clock takes the digital one's place, state and current role.
  ClockDisplay().ShowCountUp(0, 12'300);
  ClockDisplay().ShowCountUp(1, 45'600);
  ClockDisplay().MarkSide(1);
  QPointer<QWidget> old = panel.Clock();
  app->forceDigital = false;
  panel.Relayout();
  auto* bitmap = dynamic_cast<BMPChessClockWindow*>(panel.Clock());
  ASSERT_TRUE(bitmap);
  EXPECT_TRUE(old.isNull());
  EXPECT_EQ(CurrentChessClock(), bitmap);
  EXPECT_EQ(CurrentEngineViews().clock, bitmap);
  EXPECT_EQ(bitmap->WhiteTime(), 12'300);
  EXPECT_EQ(bitmap->BlackTime(), 45'600);
  EXPECT_FALSE(bitmap->IsRemainingMode());
  EXPECT_EQ(bitmap->RunningSide(), 1);
  // Its right button opens the clock and level dialog.
  QTest::mouseClick(bitmap, Qt::RightButton);
  EXPECT_EQ(ran, std::vector<int>{38});
  // The status window's opens the start-up dialog.
  QTest::mouseClick(w.Status(), Qt::RightButton);
  EXPECT_EQ(ran, (std::vector<int>{38, 75}));
}

TEST_F(PanelPartsTest, ThePanelLaysOutOverThePartsOwnSizes) {
  for (const bool digital : {true, false}) {
    app->forceDigital = digital;
    GameWindow& w = Make({1280, 1024});
    RightAreaWindow& panel = w.RightArea();
    const PanelLayout& l = panel.Layout();
    const int b2 = 2 * panel.PaneBorder();
    auto* clock = dynamic_cast<ChessClock*>(panel.Clock());
    ASSERT_TRUE(clock);
    // The clock sits in a frame of its fitting size, and the size of its window is
    // what it fits itself to.
    ASSERT_TRUE(l.clock.visible);
    const PaneSize fitted = clock->GetFittingSize({l.clock.rect.width - b2, l.clock.rect.height - b2});
    EXPECT_EQ(fitted.width, l.clock.rect.width - b2) << digital;
    EXPECT_EQ(panel.Clock()->size(), QSize(l.clock.rect.width - b2, l.clock.rect.height - b2)) << digital;
    // The status window beside it gets the size it needs.
    ASSERT_TRUE(l.status.visible) << digital;
    const PaneSize need = w.Status()->GetNeededSize({l.status.rect.width - b2, l.clockLimit - b2});
    EXPECT_EQ(l.status.rect.width, need.width + b2) << digital;
    EXPECT_EQ(l.status.rect.height, need.height + b2) << digital;
    // The search display is not squeezed below its minimum.
    ASSERT_TRUE(l.search.visible);
    EXPECT_GE(w.SearchDisplay()->height(), w.SearchDisplay()->GetMinimumSize().height());
    EXPECT_FALSE(l.clock.rect.Overlaps(l.status.rect));
    EXPECT_FALSE(l.notation.rect.Overlaps(l.search.rect));
  }
  // A panel too low for the search display's minimum hides it.
  GameWindow& w = Make({1280, 1024});
  RightAreaWindow& panel = w.RightArea();
  panel.resize(panel.width(), 420);
  EXPECT_LT(panel.height() - panel.Layout().topBand - kNotationMinHeight,
            w.SearchDisplay()->GetMinimumSize().height() + 2 * panel.PaneBorder());
  EXPECT_FALSE(w.SearchDisplay()->isVisible());
  EXPECT_FALSE(w.View().IsSearchDisplayVisible());
}

TEST_F(PanelPartsTest, TheSearchDisplaysLinksReachTheWindow) {
  GameWindow& w = Make({1280, 1024});
  SrchDisplWindow& d = *w.SearchDisplay();
  // The engine menu's items 2 to 5: load engine, parameters, open tree, book options.
  for (int item = 2; item <= 5; ++item) d.RunEngineMenu(item);
  EXPECT_EQ(ran, (std::vector<int>{39, 44, 81, 79}));
  d.PressLevel(1);
  d.PressLevel(-1);
  EXPECT_EQ(levels, (std::vector<int>{1, -1}));
  // The shell's stop link (the mate solver's) is the stop button's.
  StopTarget target;
  w.SetSearchStopLink(CallbackLink::Bind<StopTarget, &StopTarget::OnStop>(&target));
  d.PressStop();
  EXPECT_EQ(target.calls, 1);
  EXPECT_EQ(w.SearchStopLink().IsSet(), true);
}

// With an engine object the mode switches reach the search display's level buttons
// and the status window's level text.
struct PanelPartsEngineTest : PanelPartsTest {
  EngineManager engines{0, nullptr, 1 << 20};
  ChessEngine* engine = nullptr;
  PanelPartsEngineTest() {
    engine = engines.Pool().GetSession(engines.Pool().CreateSession());
    engines.SetEngine(engine);
    links.engines = &engines;
  }
  ~PanelPartsEngineTest() override { window.reset(); }
};

TEST_F(PanelPartsEngineTest, ModeSwitchesReachTheLevelButtonsAndTheLevelText) {
  GameWindow& w = Make({1280, 1024});
  SrchDisplWindow& d = *w.SearchDisplay();
  EXPECT_FALSE(d.LevelUpButton().isVisible());
  w.Status()->SetTimeControlText("none");
  w.Modes().StartEngineAnalysis();
  EXPECT_TRUE(d.LevelUpButton().isVisible());
  EXPECT_TRUE(d.LevelDownButton().isVisible());
  EXPECT_EQ(w.Status()->TimeControlText().toStdString(), engine->DescribeLevel());
  w.Modes().ResumeEngineOpponent();
  EXPECT_FALSE(d.LevelUpButton().isVisible());
  EXPECT_FALSE(d.LevelDownButton().isVisible());
  // The engine's name (none without a loaded engine) reaches the search display.
  d.SetNameText("stale");
  w.View().ShowEngineName();
  EXPECT_EQ(d.NameLine().Text().toStdString(), engine->GetPlayerEngineName());
}

TEST_F(PanelPartsTest, TheViewReachesTheParts) {
  GameWindow& w = Make({1280, 1024});
  GameWindowView& view = GameWindowDisplay();
  ASSERT_EQ(&view, &w.View());
  view.ShowLevelText("40/2h");
  EXPECT_EQ(w.Status()->TimeControlText(), "40/2h");
  view.SetSearchDisplayStyle(true);
  EXPECT_TRUE(SearchFlags().threat);
  view.SetSearchDisplayStyle(false);
  EXPECT_FALSE(SearchFlags().threat);
  EXPECT_FALSE(view.IsAnalysisPaused());
  SearchFlags().analysisHalted = true;
  EXPECT_TRUE(view.IsAnalysisPaused());
  SearchFlags().analysisHalted = false;
  EXPECT_TRUE(view.IsSearchDisplayVisible());
  view.SetEvalPlyCount(7);
  view.SetEngineSideOnProfile(1);
  view.ShowEvalPly(5, false);
  EXPECT_EQ(w.Profile()->Model().PlyCount(), 7);
  EXPECT_EQ(w.Profile()->Model().EngineSide(), 1u);
  EXPECT_EQ(w.Profile()->Model().SelectedPly(), 5);
  // A hint's frozen display, and the shell's freeze with and without the stop.
  view.FreezeSearchDisplay(true);
  EXPECT_TRUE(SearchFlags().frozen);
  view.FreezeSearchDisplay(false);
  EXPECT_FALSE(SearchFlags().frozen);
  w.FreezeSearchDisplay(false);
  EXPECT_TRUE(SearchFlags().frozen);
  EXPECT_FALSE(SearchFlags().stopWhileFrozen);
  w.ThawSearchDisplay();
  EXPECT_FALSE(SearchFlags().frozen);
  EXPECT_TRUE(SearchFlags().stopWhileFrozen);
  // The game manager's message line and its moves reach the window.
  game.ShowMessageLine("From the game");
  EXPECT_EQ(w.MessageLine(), "From the game");
  view.ShowMessageLine("From the engine");
  EXPECT_EQ(w.MessageLine(), "From the engine");
  Enter(game.Cursor(), "e2e4 e7e5 g1f3");
  game.UpdateViews(false);
  EXPECT_EQ(w.Profile()->Model().SelectedPly(), 3);
}

TEST_F(PanelPartsTest, AClickOnTheProfileMovesTheGame) {
  app->evalProf = true;
  GameWindow& w = Make({1280, 1024});
  Enter(game.Cursor(), "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6");
  game.UpdateViews(false);
  EvalProfileWindow& profile = *w.Profile();
  ASSERT_TRUE(profile.isVisible());
  const PaneSize size{profile.width(), profile.height()};
  int x = 0;
  while (x < size.width && profile.Model().ClickedPly(size, x) != 2) ++x;
  ASSERT_LT(x, size.width);
  QTest::mouseClick(&profile, Qt::LeftButton, {}, QPoint(x, profile.height() / 2));
  EXPECT_EQ(game.Cursor().Ply(), 2);
  // Its menu's last command hides the band.
  profile.RunMenuCommand(EvalProfileWindow::kHide);
  EXPECT_FALSE(profile.isVisible());
  EXPECT_FALSE(app->evalProf);
}

// Every part of the panel and the message line shows its contents where the layout
// put it: each rectangle changes between the empty window and the fixture game.
TEST_F(PanelPartsTest, AGrabOfTheWholeWindowShowsEveryPart) {
  playing.scrollInfo = false;
  GameWindow& w = Make({1280, 1024});
  const QImage before = w.grab().toImage();
  ASSERT_EQ(before.size(), QSize(1280, 1024) * Scale());

  Enter(game.Cursor(), "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6");
  game.UpdateViews(true);
  ClockDisplay().ShowCountdown(0, 29'900);
  ClockDisplay().ShowCountdown(1, 17'500);
  ClockDisplay().MarkSide(0);
  FakeReports engine;
  SrchDisplWindow& d = *w.SearchDisplay();
  d.SearchStartFrom(engine);
  engine.stats = SearchStats{12, 30, 45'000};
  engine.line = Variation();
  engine.line->Append(M(Sq('e', 1), Sq('g', 1), "O-O"));
  engine.line->Append(M(Sq('f', 8), Sq('e', 7), "Be7"));
  d.MainLineFrom(engine);
  w.ShowMessageLine("The fixture game");
  const QImage after = w.grab().toImage();
  after.save(QString::fromStdString(::testing::TempDir() + "whole_game_window_" + std::to_string(Scale()) + ".png"));

  auto* clock = dynamic_cast<DigitalChessClockWindow*>(w.ClockWindow());
  ASSERT_TRUE(clock);
  struct Probe {
    const char* part;
    QRect rect;
  };
  const Probe probes[] = {
      {"white clock digits", InWindow(clock->WhiteDigits(), w)},
      {"black clock digits", InWindow(clock->BlackDigits(), w)},
      {"notation rows", InWindow(*w.Notation(), w)},
      {"search display rows", InWindow(d.FixedText(), w)},
      {"message line", InWindow(w.BelowBoard().Messages().Line(), w)},
  };
  for (const Probe& p : probes) {
    ASSERT_TRUE(p.rect.isValid() && QRect(QPoint(), w.size()).contains(p.rect)) << p.part;
    // Enough changed pixels for a few glyphs, at any scale.
    EXPECT_GT(ChangedPixels(before, after, p.rect), 40 * Scale() * Scale()) << p.part;
  }
  // Nothing but the parts changed: the touch box and the board's top left stay.
  EXPECT_EQ(ChangedPixels(before, after, InWindow(w.MainTouchBox(), w)), 0);
}

// Started again at twice the scale, the grab finds every part.
TEST_F(PanelPartsTest, TheWholeWindowGrabHoldsAtScaleTwo) {
  if (Scale() != 1) GTEST_SKIP() << "already scaled";
  ExpectPassAtScaleTwo("PanelPartsTest.AGrabOfTheWholeWindowShowsEveryPart");
}

TEST(GameWindowStartUp, ThePanelsPartsAreMadeAndInstalledAsTheEngineViews) {
  ConfigFolder config;
  RecordingServices services;
  InstallGameWindowFactories();
  AppStartOptions options = StartOptions(config, services, QSize(1280, 1024));
  std::unique_ptr<ZelkoApp> app;
  bool checked = false;
  options.runEventLoop = [&] {
    auto* window = dynamic_cast<GameWindow*>(app->GameWindow());
    EXPECT_TRUE(window);
    if (window) {
      window->resize(1280, 1024);
      RightAreaWindow& panel = window->RightArea();
      EXPECT_TRUE(window->ClockWindow());
      EXPECT_TRUE(window->Status());
      EXPECT_TRUE(window->SearchDisplay());
      EXPECT_TRUE(window->Profile());
      EXPECT_TRUE(window->Notation());
      EXPECT_EQ(panel.Clock(), window->ClockWindow());
      EXPECT_EQ(panel.PaneWindow(RightAreaWindow::kStatusPane), window->Status());
      EXPECT_EQ(panel.PaneWindow(RightAreaWindow::kNotationPane), window->Notation());
      EXPECT_EQ(panel.PaneWindow(RightAreaWindow::kSearchPane), window->SearchDisplay());
      EXPECT_EQ(CurrentChessClock(), window->ClockWindow());
      EXPECT_EQ(CurrentEngineViews().clock, window->ClockWindow());
      EXPECT_EQ(CurrentEngineViews().search, window->SearchDisplay());
      EXPECT_EQ(CurrentEngineViews().profile, window->Profile());
      EXPECT_EQ(CurrentEngineViews().gameWindow, &window->View());
      // The live commentator reads the scores the profile keeps.
      EXPECT_TRUE(LiveCommentator::Current());
      if (LiveCommentator::Current() && window->Profile()) {
        EXPECT_EQ(LiveCommentator::Current()->Evals(), &window->Profile()->Model().History());
      }
      // The game manager reaches the window's message line through its view.
      EXPECT_TRUE(app->Games());
      if (app->Games()) {
        app->Games()->ShowMessageLine("Started");
        EXPECT_EQ(window->MessageLine(), "Started");
      }
      checked = true;
    }
    return app->Frame()->close() ? 0 : 1;
  };
  app = std::make_unique<ZelkoApp>(options);
  EXPECT_EQ(app->Main({QString(ZH_DATA_DIR) + "/../ZelkoHome"}), 0);
  EXPECT_TRUE(checked);
  app.reset();
  // Nothing of the window stays installed.
  EXPECT_EQ(CurrentEngineViews().gameWindow, nullptr);
  EXPECT_EQ(CurrentEngineViews().search, nullptr);
  EXPECT_EQ(CurrentEngineViews().profile, nullptr);
  EXPECT_EQ(CurrentChessClock(), nullptr);
}

}  // namespace
}  // namespace zh::test
