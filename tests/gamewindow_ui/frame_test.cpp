#include <QScreen>

#include "app/temp_folder.h"
#include "shell/shell_hooks.h"
#include "app/ui/app_window.h"
#include "program/frame_geometry.h"
#include "app/ui/message_log.h"
#include "widgets/touch_box.h"
#include "program/zelko_app.h"
#include "gamewindow/ui/centered_text.h"
#include "gamewindow/ui/clock_window.h"
#include "gamewindow/ui/panes.h"
#include "program/game_window_startup.h"
#include "gamewindow_ui/game_window_fixture.h"
#include "gamewindow_ui/start_up_support.h"

namespace zh::test {
namespace {

struct StubOwner : FrameOwner {
  bool IsLoopRunning() const override { return true; }
  bool PrepareClose() override { return true; }
  QWidget* CurrentWorkWindow() override { return nullptr; }
  void SetGameRefreshFlag() override {}
  int64_t PhysicalMemoryKb() override { return 0; }
};

using FrameTest = GameWindowFixture;

TEST_F(FrameTest, AResizedFrameLaysTheGameWindowOutAgain) {
  StubOwner owner;
  AppWindow appFrame(owner);
  appFrame.resize(1280, 1024);
  WorkWindowSetup setup;
  setup.bitmaps = bitmaps.get();
  setup.shell = &shell;
  auto* w = new GameWindow(&appFrame, setup, links);
  w->setGeometry(appFrame.rect());
  appFrame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&appFrame));
  EXPECT_TRUE(w->RightArea().isVisible());
  appFrame.resize(700, 420);
  EXPECT_EQ(w->geometry(), QRect(0, 0, 700, 420));
  EXPECT_FALSE(w->RightArea().isVisible());
  EXPECT_EQ(w->MainTouchBox().geometry().bottom(), 420 - 1 - w->FrameBorder());
  appFrame.resize(1100, 900);
  EXPECT_EQ(w->geometry(), QRect(0, 0, 1100, 900));
  EXPECT_TRUE(w->RightArea().isVisible());
  EXPECT_EQ(w->RightArea().x(), w->BoardWidget()->geometry().right() + 1 + 9);
}

TEST(FrameGeometry, ReturnsAtTheNextStartUnlessOffEveryScreen) {
  ConfigFolder config;
  StubOwner owner;
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  {
    AppWindow first(owner);
    first.setGeometry(screen.x() + 40, screen.y() + 30, 500, 400);
    first.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&first));
    SaveFrameGeometry(first);
  }
  AppWindow next(owner);
  next.resize(300, 200);
  ASSERT_TRUE(LoadFrameGeometry(next));
  EXPECT_EQ(next.geometry().size(), QSize(500, 400));
  EXPECT_EQ(next.geometry().topLeft(), QPoint(screen.x() + 40, screen.y() + 30));

  // A block whose window lay off every screen is ignored; so is anything else.
  QWidget far;
  far.setGeometry(screen.right() + 5000, screen.bottom() + 5000, 300, 200);
  const QByteArray off = far.saveGeometry();
  ASSERT_TRUE(SavedNormalGeometry(off).has_value());
  EXPECT_FALSE(screen.intersects(*SavedNormalGeometry(off)));
  AppWindow third(owner);
  third.resize(320, 240);
  EXPECT_FALSE(RestoreFrameGeometry(third, off));
  EXPECT_EQ(third.size(), QSize(320, 240));
  EXPECT_FALSE(RestoreFrameGeometry(third, QByteArray("not a geometry")));
  EXPECT_FALSE(RestoreFrameGeometry(third, QByteArray()));
  EXPECT_FALSE(SavedNormalGeometry(off.left(10)).has_value());
}

TEST(ClockPanelFactory, TheApplicationsPanelIsTheDisplayPanel) {
  InstallGameWindowFactories();
  ZelkoApp app;
  QWidget parent;
  app.ShowClockPanel("0:10", &parent);
  ClockPanel* panel = app.CurrentClockPanel();
  ASSERT_TRUE(panel);
  auto* shown = dynamic_cast<Panel*>(panel->Widget());
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->TextWindow().Text(), "0:10");
  EXPECT_EQ(shown->TextWindow().font().pixelSize(), 16);
  EXPECT_TRUE(shown->isVisible());
  app.ShowClockPanel("0:09");
  EXPECT_EQ(app.CurrentClockPanel(), panel);
  EXPECT_EQ(shown->TextWindow().Text(), "0:09");
  app.SetClockPanelValues(3, 4);
  EXPECT_EQ(shown->Value(0), 3);
  EXPECT_EQ(shown->Value(1), 4);
  int ends = 0;
  shown->SetCloseLink(CallbackLink(&ends, [](void* e, std::intptr_t) { return ++*static_cast<int*>(e), 7; }));
  EXPECT_EQ(app.CloseClockPanel(), 7);
  EXPECT_EQ(app.CurrentClockPanel(), nullptr);
  EXPECT_EQ(app.CloseClockPanel(), 0);
  EXPECT_EQ(ends, 1);
  SetGameWindowFactory(nullptr);
  SetClockPanelFactory(nullptr);
  SetWorkWindowShell(nullptr);
}

}  // namespace
}  // namespace zh::test

namespace zh::test {
namespace {

// The program's start-up with the game window's factories installed, run twice: the
// second start finds the frame where the first one left it.
TEST(GameWindowStartUp, TheStageMakesTheGameWindowAndTheFrameKeepsItsPlace) {
  ConfigFolder config;
  RecordingServices services;
  InstallGameWindowFactories();
  AppStartOptions options = StartOptions(config, services, QSize(1024, 768));
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  const QRect placed(screen.x() + 40, screen.y() + 60, 700, 520);
  std::unique_ptr<ZelkoApp> app;
  bool checked = false;
  options.runEventLoop = [&] {
    auto* window = dynamic_cast<GameWindow*>(app->GameWindow());
    EXPECT_TRUE(window);
    if (window) {
      EXPECT_EQ(&GameHost(), window);
      EXPECT_EQ(&GameWindowHook(), window);
      EXPECT_TRUE(window->Board());
      // The frame's size rules the game window and its layout.
      app->Frame()->setGeometry(placed);
      EXPECT_EQ(window->size(), placed.size());
      EXPECT_EQ(window->MainTouchBox().geometry().bottom(), window->InnerRect().bottom());
      checked = true;
    }
    return app->Frame()->close() ? 0 : 1;
  };
  app = std::make_unique<ZelkoApp>(options);
  EXPECT_EQ(app->Main({QString(ZH_DATA_DIR) + "/../ZelkoHome"}), 0);
  EXPECT_TRUE(checked);
  EXPECT_NE(&GameHost(), nullptr);
  app.reset();

  QRect restored;
  options.runEventLoop = [&] {
    restored = app->Frame()->geometry();
    return app->Frame()->close() ? 0 : 1;
  };
  app = std::make_unique<ZelkoApp>(options);
  EXPECT_EQ(app->Main({QString(ZH_DATA_DIR) + "/../ZelkoHome"}), 0);
  EXPECT_EQ(restored, placed);
  app.reset();
  SetGameWindowFactory(nullptr);
  SetClockPanelFactory(nullptr);
  SetWorkWindowShell(nullptr);
}

// The game manager resets the clocks before the game window exists: the window's first
// clock still shows what a new game shows, not "time over". Every resource bitmap that
// the start asks for is in the bundle: the log has no "not found" line.
TEST(GameWindowStartUp, TheClocksBeforeTheFirstMoveShowWhatANewGameShows) {
  ConfigFolder config;
  RecordingServices services;
  InstallGameWindowFactories();
  AppStartOptions options = StartOptions(config, services, QSize(1024, 768));
  std::unique_ptr<ZelkoApp> app;
  QStringList atStart, afterNewGame, logLines;
  auto texts = [](ChessClock* clock) {
    auto* digital = dynamic_cast<DigitalChessClockWindow*>(clock);
    if (!digital) return QStringList{};
    return QStringList{digital->WhiteDigits().TextWindow().Text(), digital->BlackDigits().TextWindow().Text()};
  };
  options.runEventLoop = [&] {
    auto* window = dynamic_cast<GameWindow*>(app->GameWindow());
    auto* clock = window ? dynamic_cast<ChessClock*>(window->RightArea().Clock()) : nullptr;
    EXPECT_TRUE(clock);
    if (clock) {
      EXPECT_NE(clock->WhiteTime(), ClockView::kTimeOver);
      EXPECT_NE(clock->BlackTime(), ClockView::kTimeOver);
      atStart = texts(clock);
      if (MessageLogWindow* log = app->Log() ? app->Log()->Window() : nullptr)
        for (int i = 0; i < log->Lines().rowCount(); ++i) logLines << log->Lines().Line(i);
      window->OnMenuCommand(2);  // new game
      afterNewGame = texts(clock);
    }
    return app->Frame()->close() ? 0 : 1;
  };
  app = std::make_unique<ZelkoApp>(options);
  EXPECT_EQ(app->Main({QString(ZH_DATA_DIR) + "/../ZelkoHome"}), 0);
  // The default level counts up: both clocks at nought.
  EXPECT_EQ(atStart, (QStringList{"0:00:00", "0:00:00"}));
  EXPECT_EQ(atStart, afterNewGame);
  app.reset();
  for (const QString& line : logLines) EXPECT_FALSE(line.contains("not found")) << line.toStdString();
  for (const std::string& line : services.CallsStartingWith("Log: "))
    EXPECT_EQ(line.find("not found"), std::string::npos) << line;
  SetGameWindowFactory(nullptr);
  SetClockPanelFactory(nullptr);
  SetWorkWindowShell(nullptr);
}

}  // namespace
}  // namespace zh::test
