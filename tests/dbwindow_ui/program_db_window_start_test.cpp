// The database window in the program's own event loop: it is made behind the game
// window after the game window's first paint, and F12 pressed on the game window
// before that brings it up all the same.
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "dbwindow/ui/db_window_startup.h"
#include "dbwindow_ui/db_window_support.h"
#include "gamewindow_ui/start_up_support.h"
#include "program/game_window_startup.h"
#include "program/zelko_app.h"

namespace zh::test {
namespace {

int Created(const ZelkoApp& app, const std::string& name) {
  return static_cast<int>(std::ranges::count(app.Trace(), "create " + name));
}

// One start of the program with both work windows, run by its own event loop. `first`
// runs on the loop's first turn, `made` on the turn after the database window was
// made; the frame closes after `made`.
void RunInOwnLoop(AppStartOptions options, const std::function<void(ZelkoApp&)>& first,
                  const std::function<void(ZelkoApp&)>& made) {
  InstallGameWindowFactories();
  InstallDatabaseWindow();
  std::unique_ptr<ZelkoApp> app;
  options.trace = [&](const std::string& event) {
    // The last service of the start: a call posted now runs on the loop's first turn.
    if (event == "create Chatter") QTimer::singleShot(0, [&] { first(*app); });
    if (event == "create DBWindow")
      QTimer::singleShot(0, [&] {
        made(*app);
        app->Frame()->close();
      });
  };
  app = std::make_unique<ZelkoApp>(options);
  EXPECT_EQ(app->Main({QString(ZH_DATA_DIR) + "/../ZelkoHome"}), 0);
  EXPECT_EQ(Created(*app, "DBWindow"), 1);
  app.reset();
  SetDBWindowFactory(nullptr);
  SetTestSetFactories(nullptr, nullptr);
  SetGameWindowFactory(nullptr);
  SetClockPanelFactory(nullptr);
  SetWorkWindowShell(nullptr);
}

TEST(ProgramDbWindowStart, MadeBehindTheGameWindowAfterItsFirstPaint) {
  ConfigFolder config;
  RecordingServices services;
  bool madeAtFirstTurn = true;
  RunInOwnLoop(
      StartOptions(config, services, QSize(1280, 1024)),
      [&](ZelkoApp& app) { madeAtFirstTurn = Created(app, "DBWindow") > 0; },
      [&](ZelkoApp& app) {
        auto* window = ProgramDBWindow(app);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        // The user's default database, made at this first start, is open in it.
        EXPECT_NE(window->GetDatabase(), nullptr);
        // Behind the game window, which keeps the keys.
        const QObjectList& order = app.Frame()->children();
        EXPECT_LT(order.indexOf(window), order.indexOf(app.GameWindow()));
        EXPECT_EQ(app.CurrentWorkWindow(), app.GameWindow());
        EXPECT_EQ(app.Frame()->focusWidget(), app.GameWindow());
      });
  EXPECT_FALSE(madeAtFirstTurn);
}

TEST(ProgramDbWindowStart, F12BeforeTheWindowIsMadeShowsIt) {
  ConfigFolder config;
  RecordingServices services;
  bool madeBeforeKey = true;
  QWidget* shown = nullptr;
  RunInOwnLoop(
      StartOptions(config, services, QSize(1280, 1024)),
      [&](ZelkoApp& app) {
        madeBeforeKey = Created(app, "DBWindow") > 0;
        QTest::keyClick(app.GameWindow(), Qt::Key_F12);
        shown = app.CurrentWorkWindow();
      },
      [&](ZelkoApp& app) {
        auto* window = ProgramDBWindow(app);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(shown, window);
        EXPECT_TRUE(window->isVisible());
        EXPECT_NE(window->GetDatabase(), nullptr);
      });
  EXPECT_FALSE(madeBeforeKey);
}

// Alt+F4 in the database window closes the program, as the frame's close box does: the
// key used to report the database window closed and leave everything standing.
TEST(ProgramDbWindowStart, AltF4InTheDatabaseWindowClosesTheProgram) {
  ConfigFolder config;
  RecordingServices services;
  bool frameOpenAfterKey = true;
  RunInOwnLoop(
      StartOptions(config, services, QSize(1280, 1024)), [](ZelkoApp&) {},
      [&](ZelkoApp& app) {
        auto* window = ProgramDBWindow(app);
        ASSERT_NE(window, nullptr);
        QTest::keyClick(app.GameWindow(), Qt::Key_F12);
        ASSERT_EQ(app.CurrentWorkWindow(), window);
        const size_t boxes = services.CallsStartingWith("ErrorBox").size();
        QTest::keyClick(window, Qt::Key_F4, Qt::AltModifier);
        frameOpenAfterKey = app.Frame()->isVisible();
        EXPECT_EQ(services.CallsStartingWith("ErrorBox").size(), boxes) << ::testing::PrintToString(services.calls);
      });
  EXPECT_FALSE(frameOpenAfterKey);
}

}  // namespace
}  // namespace zh::test
