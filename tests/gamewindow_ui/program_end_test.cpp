// The program ends when its window closes, whatever other windows of it are open: the
// internal messages window and the technical messages stay on the screen until then,
// and the event loop of the real start-up (QApplication::exec) must not wait for them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "app/ui/app_window.h"
#include "app/ui/message_log.h"
#include "app/ui/work_window_frame.h"
#include "gamewindow/ui/tq_work_window.h"
#include "gamewindow_ui/start_up_support.h"
#include "program/zelko_app.h"

namespace zh::test {
namespace {

// Runs the program with its own event loop; once the loop runs, the two message
// windows are shown and `close` closes the program's window as the user does. Answers
// whether the loop ended by itself; a loop that waits on is ended after a long while
// by hiding the windows left, and the test fails.
bool EndsWhenClosed(const std::function<void(ZelkoApp&)>& close) {
  // The game window is the program's first work window, as at a real start, also when
  // a program ran before in this process.
  TQWorkWindow::ResetWindowCount();
  ConfigFolder config;
  RecordingServices services;
  InstallGameWindowFactories();
  AppStartOptions options = StartOptions(config, services, QSize(1024, 768));
  std::unique_ptr<ZelkoApp> app;
  bool closed = false, endedByItself = true, dumpShown = false, logShown = false;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (closed || !app || !app->IsLoopRunning()) return;
    closed = true;
    poll.stop();
    DumpWindow* dump = AddDumpText("internal check");
    dumpShown = dump && dump->isVisible();
    app->Log()->AddLine("a technical message");
    logShown = app->Log()->Window() && app->Log()->Window()->isVisible();
    close(*app);
  });
  poll.start();
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [&] {
    endedByItself = false;
    for (QWidget* top : QApplication::topLevelWidgets()) top->hide();
    QCoreApplication::exit(0);
  });
  watchdog.start(60000);
  app = std::make_unique<ZelkoApp>(options);
  EXPECT_EQ(app->Main({QString(ZH_DATA_DIR) + "/../ZelkoHome"}), 0);
  app.reset();
  SetGameWindowFactory(nullptr);
  SetClockPanelFactory(nullptr);
  SetWorkWindowShell(nullptr);
  EXPECT_TRUE(closed);
  EXPECT_TRUE(dumpShown);
  EXPECT_TRUE(logShown);
  return endedByItself;
}

TEST(ProgramEnd, ClosingTheGameWindowEndsTheProgramWithOtherWindowsOpen) {
  // The game window's close box.
  EXPECT_TRUE(EndsWhenClosed([](ZelkoApp& app) { app.GameWindow()->close(); }));
  // The frame's close (Alt+F4 on it, or the window manager's close).
  EXPECT_TRUE(EndsWhenClosed([](ZelkoApp& app) { app.Frame()->close(); }));
}

}  // namespace
}  // namespace zh::test
