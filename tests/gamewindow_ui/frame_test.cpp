/*
 * Checks the main frame from a single resize up to whole program starts. The pure geometry
 * functions are tested with made-up screens, then saving and loading through the settings file,
 * then ZelkoApp running Main with an event loop replaced by a callback that inspects the windows
 * and closes the frame. InstallGameWindowFactories sets program-wide hooks, so the tests that call
 * it set them back to null at their end. A ConfigFolder is created before anything reads or writes
 * the settings.
 */
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/temp_folder.h"
#include "core/toolbox/profile_file.h"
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

// Agrees to every close and reports a running loop, so the frame is never held back.
// CurrentWorkWindow stays null even when a test puts a GameWindow into the frame, so the frame
// cannot find that window through its owner.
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
  // The frame owns the window as its Qt parent and deletes it; owner is declared before the frame
  // and so outlives both.
  auto* w = new GameWindow(&appFrame, setup, links);
  w->setGeometry(appFrame.rect());
  appFrame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&appFrame));
  EXPECT_TRUE(w->RightArea().isVisible());
  // At this size there is no room for the right area: it is hidden, and the larger size further
  // down brings it back.
  appFrame.resize(700, 420);
  EXPECT_EQ(w->geometry(), QRect(0, 0, 700, 420));
  EXPECT_FALSE(w->RightArea().isVisible());
  // QRect::bottom() is the last row inside the rectangle, hence 420 - 1 before the border is taken
  // off.
  EXPECT_EQ(w->MainTouchBox().geometry().bottom(), 420 - 1 - w->FrameBorder());
  appFrame.resize(1100, 900);
  EXPECT_EQ(w->geometry(), QRect(0, 0, 1100, 900));
  EXPECT_TRUE(w->RightArea().isVisible());
  // right() is the board's last column, so + 1 gives the first column beside it, and a gap of 9
  // pixels follows.
  EXPECT_EQ(w->RightArea().x(), w->BoardWidget()->geometry().right() + 1 + 9);
}

// The place kept is the place set again, moved onto the screen it meets most where it
// no longer lies on it; a place off every screen, or no place, is no place.
TEST(FrameGeometry, APlaceComesBackOnTheScreenItMeetsMost) {
  const std::vector<QRect> one{QRect(0, 0, 1600, 1000)};
  // The second screen adjoins the first: column 1599 is the last of one, column 1600 the first of
  // the other.
  const std::vector<QRect> two{QRect(0, 0, 1600, 1000), QRect(1600, 0, 1280, 1024)};
  struct Case {
    const char* what;
    QRect saved;
    // Null stands for an empty list of screens.
    const std::vector<QRect>* areas;
    // Empty where the saved place has to be refused rather than moved.
    std::optional<QRect> restored;
  };
  // The size is kept if it fits and the place is shifted just far enough. Bottom right corner:
  // 1500 + 500 passes 1600 by 400, so x becomes 1100; 900 + 400 passes 1000 by 300, so y becomes
  // 600. Mostly on the second screen: columns 1500 to 2299 share 100 with the first screen and 700
  // with the second, so x moves to 1600. A place starting at 1600 touches a single 1600-wide
  // screen without sharing a pixel, and counts as off it.
  const Case cases[] = {
      {"the whole screen", QRect(0, 0, 1600, 1000), &one, QRect(0, 0, 1600, 1000)},
      {"a frame pushed down comes back up", QRect(0, 20, 1600, 1000), &one, QRect(0, 0, 1600, 1000)},
      {"inside", QRect(40, 30, 500, 400), &one, QRect(40, 30, 500, 400)},
      {"over the top left corner", QRect(-100, -50, 500, 400), &one, QRect(0, 0, 500, 400)},
      {"over the bottom right corner", QRect(1500, 900, 500, 400), &one, QRect(1100, 600, 500, 400)},
      {"larger than the screen", QRect(-10, 0, 2000, 1200), &one, QRect(0, 0, 1600, 1000)},
      {"off the screen", QRect(5000, 5000, 300, 200), &one, std::nullopt},
      {"just beside the screen", QRect(1600, 0, 300, 200), &one, std::nullopt},
      {"on the second screen", QRect(1700, 100, 800, 600), &two, QRect(1700, 100, 800, 600)},
      {"mostly on the second screen", QRect(1500, 100, 800, 600), &two, QRect(1600, 100, 800, 600)},
      {"no screen", QRect(0, 0, 300, 200), nullptr, std::nullopt},
  };
  const std::vector<QRect> none;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FitOnScreen(c.saved, c.areas ? *c.areas : none), c.restored);
  }
  // The settings text: four whole numbers, the size positive.
  EXPECT_EQ(ParseFrameRect(FrameRectText(QRect(-8, -30, 1616, 1046))), QRect(-8, -30, 1616, 1046));
  // Extra blanks before, between and after the numbers are accepted.
  EXPECT_EQ(ParseFrameRect(" 0 20  1600 1000 "), QRect(0, 20, 1600, 1000));
  // Too few or too many numbers, a width of zero, a negative height or a word among the numbers
  // make the whole text invalid; no part of it is used.
  for (const char* bad : {"", "0 0 1600", "0 0 1600 1000 7", "0 0 0 1000", "0 0 1600 -1", "x 0 1600 1000",
                          "AdnQywADAAAAAAAAAAAAAAAGPwAAA+c="})
    EXPECT_EQ(ParseFrameRect(bad), std::nullopt) << bad;
}

TEST(FrameGeometry, SavedInTheSettingsAndSetAgainAsItWas) {
  ConfigFolder config;
  StubOwner owner;
  const std::vector<QRect> screen{QRect(0, 0, 1600, 1000)};
  {
    // The block ends this frame's life before the settings are read back and the next frame is
    // made.
    AppWindow first(owner);
    first.setGeometry(40, 10, 700, 500);
    first.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&first));
    SaveFrameGeometry(first);
  }
  ProfileFile file;
  ASSERT_TRUE(file.OpenDefault());
  file.SelectGroup(kFrameGeometryGroup);
  // The order is x, y, width, height.
  EXPECT_EQ(file.ReadText(kFramePlaceKey), "40 10 700 500");
  AppWindow next(owner);
  // A size unlike the saved one, so the geometry checked below can only come from the settings.
  next.resize(300, 200);
  ASSERT_TRUE(LoadFrameGeometry(next, screen));
  EXPECT_EQ(next.geometry(), QRect(40, 10, 700, 500));
  EXPECT_FALSE(next.isMaximized());
  // A maximised frame keeps its state beside its normal place.
  AppWindow third(owner);
  ASSERT_TRUE(RestoreFramePlace(third, FramePlace{QRect(40, 30, 500, 400), true}, screen));
  EXPECT_TRUE(third.windowState().testFlag(Qt::WindowMaximized));
  // A place that meets no screen is reported as false, so the caller can tell that nothing was
  // restored.
  EXPECT_FALSE(RestoreFramePlace(third, FramePlace{QRect(5000, 30, 500, 400), false}, screen));
}

TEST(ClockPanelFactory, TheApplicationsPanelIsTheDisplayPanel) {
  // Needed before ShowClockPanel: the factory installed here supplies the Panel that the cast
  // below expects.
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
  // A second call reuses the panel and only changes its text, so the pointer in shown stays valid.
  app.ShowClockPanel("0:09");
  EXPECT_EQ(app.CurrentClockPanel(), panel);
  EXPECT_EQ(shown->TextWindow().Text(), "0:09");
  app.SetClockPanelValues(3, 4);
  EXPECT_EQ(shown->Value(0), 3);
  EXPECT_EQ(shown->Value(1), 4);
  int ends = 0;
  // The lambda captures nothing, so the counter travels as the link's void pointer. The comma
  // expression first raises the counter, then returns 7.
  shown->SetCloseLink(CallbackLink(&ends, [](void* e, std::intptr_t) { return ++*static_cast<int*>(e), 7; }));
  // Closing hands back the link's result. The second close finds no panel, returns 0 and does not
  // run the link again, so ends stays at 1.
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
  // Placed relative to the real primary screen, whose available area need not start at 0, 0.
  const QRect placed(screen.x() + 40, screen.y() + 60, 700, 520);
  std::unique_ptr<ZelkoApp> app;
  // Set inside the callback, so the test also fails if Main never runs the loop or the window is
  // of another type.
  bool checked = false;
  // app is captured by reference because it is still empty here; it is filled before Main runs the
  // callback.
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
    // A refused close becomes exit code 1, which the check on Main's result reports.
    return app->Frame()->close() ? 0 : 1;
  };
  app = std::make_unique<ZelkoApp>(options);
  EXPECT_EQ(app->Main({QString(ZH_DATA_DIR) + "/../ZelkoHome"}), 0);
  EXPECT_TRUE(checked);
  EXPECT_NE(&GameHost(), nullptr);
  app.reset();

  QRect restored;
  // The second start only reads the geometry. The callback has to be replaced before the next
  // ZelkoApp is built from the options.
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

// A frame close to the top of the screen is where the user left it at every later
// start, and saved so; a place saved lower than the screen allows comes back onto it.
TEST(GameWindowStartUp, TheFrameStaysWhereTheUserLeftIt) {
  ConfigFolder config;
  RecordingServices services;
  InstallGameWindowFactories();
  const QRect placed(40, 10, 1200, 900);
  AppStartOptions options = StartOptions(config, services, QSize(1600, 1000));
  std::unique_ptr<ZelkoApp> app;
  std::vector<QRect> shown;
  std::vector<std::string> saved;
  // Only the first start moves the frame; the other two show and save what they find. A shift of a
  // few pixels at each start would appear in the second or third entry.
  for (int start = 1; start <= 3; ++start) {
    options.runEventLoop = [&] {
      if (start == 1) app->Frame()->setGeometry(placed);
      shown.push_back(app->Frame()->geometry());
      return app->Frame()->close() ? 0 : 1;
    };
    app = std::make_unique<ZelkoApp>(options);
    EXPECT_EQ(app->Main({QString(ZH_DATA_DIR) + "/../ZelkoHome"}), 0);
    // The program is gone before the file is opened, so the text read is what this start finally
    // left behind.
    app.reset();
    ProfileFile file;
    ASSERT_TRUE(file.OpenDefault());
    file.SelectGroup(kFrameGeometryGroup);
    // A missing key becomes "none", which fails the comparison below instead of reading an empty
    // optional.
    saved.push_back(file.ReadText(kFramePlaceKey).value_or("none"));
  }
  EXPECT_EQ(shown, std::vector<QRect>(3, placed));
  EXPECT_EQ(saved, std::vector<std::string>(3, "40 10 1200 900"));

  // The place that the frame's earlier keeping left after a start that pushed it down.
  {
    ProfileFile file;
    ASSERT_TRUE(file.OpenDefault());
    file.SelectGroup(kFrameGeometryGroup);
    // 120 + 900 = 1020 passes the screen height of 1000 by 20, so the next start has to lift the
    // frame to y = 100. Width and x already fit and stay.
    file.WriteText(kFramePlaceKey, "40 120 1200 900");
    // The changed place has to be in the file before the next start reads it.
    file.Flush();
  }
  options.runEventLoop = [&] {
    shown.push_back(app->Frame()->geometry());
    return app->Frame()->close() ? 0 : 1;
  };
  app = std::make_unique<ZelkoApp>(options);
  EXPECT_EQ(app->Main({QString(ZH_DATA_DIR) + "/../ZelkoHome"}), 0);
  app.reset();
  EXPECT_EQ(shown.back(), QRect(40, 100, 1200, 900));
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
  // Gives an empty list for a null or non-digital clock, which then fails the comparison with the
  // two expected texts.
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
      // Taken before the new game command, which resets the clocks and would hide a wrong first
      // display.
      atStart = texts(clock);
      // The lines are copied while the log window exists; they are checked after the app has been
      // destroyed.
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
  // Log lines that went through the services are recorded there, so they are searched as well as
  // those of the log window.
  for (const std::string& line : services.CallsStartingWith("Log: "))
    EXPECT_EQ(line.find("not found"), std::string::npos) << line;
  SetGameWindowFactory(nullptr);
  SetClockPanelFactory(nullptr);
  SetWorkWindowShell(nullptr);
}

}  // namespace
}  // namespace zh::test
