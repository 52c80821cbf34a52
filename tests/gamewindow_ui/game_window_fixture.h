// A game window over the build's resource bundle and tool bitmaps, with recording
// services, fake timers, a game manager and a recording work-window shell.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "shell/app_params.h"
#include "shell/playing_params.h"
#include "widgets/bitmap_manager.h"
#include "board/d3/d3_settings.h"
#include "shell/palette_table.h"
#include "board/ui/d3/d3_board_win.h"
#include "board_ui/board_ui_support.h"
#include "engines/game/game_manager.h"
#include "gamewindow/ui/game_window.h"
#include "gamewindow/work_window_shell.h"
#include "support/fake_timers.h"
#include "support/recording_services.h"

namespace zh::test {

// Records what the windows ask of the application.
struct RecordingShell : WorkWindowShell {
  bool engineBusy = false;
  bool jobRunning = false;
  std::vector<std::string> calls;
  bool IsEngineBusy() const override { return engineBusy; }
  void RequestEngineStop() override { calls.push_back("engine stop"); }
  bool IsJobRunning() const override { return jobRunning; }
  void StopJob() override { calls.push_back("stop job"); }
  bool shutdownRefused = false;
  bool ShutdownEngines() override {
    calls.push_back("shutdown engines");
    return !shutdownRefused;
  }
  void RemoveMessageHook() override { calls.push_back("remove hook"); }
  void MinimiseFrame() override { calls.push_back("minimise"); }
};

// Runs `act` on the next modal dialog once it shows.
inline void OnNextModal(std::function<void(QWidget&)> act) {
  QTimer::singleShot(0, [act] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return OnNextModal(act);
    act(*modal);
  });
}

// The scale factor the run was started with.
inline int Scale() {
  return qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? qEnvironmentVariableIntValue("QT_SCALE_FACTOR") : 1;
}

// Runs this test program again on one test, which must pass, off screen with the
// variables of `extra` added to its environment.
inline void ExpectPassInChild(const QString& test, const std::vector<std::pair<QString, QString>>& extra) {
  QProcess run;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  for (const auto& [name, value] : extra) env.insert(name, value);
  run.setProcessEnvironment(env);
  run.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=" + test});
  ASSERT_TRUE(run.waitForFinished(120000));
  const QByteArray out = run.readAllStandardOutput();
  EXPECT_EQ(run.exitCode(), 0) << out.toStdString();
  EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
}

// Runs this test program again at scale factor two on one test, which must pass.
inline void ExpectPassAtScaleTwo(const QString& test) { ExpectPassInChild(test, {{"QT_SCALE_FACTOR", "2"}}); }

// What a game window needs besides its game: the settings, the tool bitmaps, the 3D
// settings and a recording shell, as the program sets them up.
struct GameWindowParts {
  ShellEnvironment environment;
  std::unique_ptr<AppParams> app;
  PlayingParams playing;
  std::unique_ptr<BitmapManager> bitmaps;
  d3::D3Settings d3settings;
  RecordingShell shell;

  GameWindowParts() {
    ResetPaletteTable();
    TQWorkWindow::ResetWindowCount();
    d3::SetTheD3Settings(&d3settings);
    d3::D3BoardWin::SetScreenSize(QSize(1280, 1024));
    app = std::make_unique<AppParams>(environment);
    app->boardColors = BoardColors(1);
    app->boardColors.texture = 0;
    bitmaps = std::make_unique<BitmapManager>(65536, ZH_OUTPUT_DIR);
  }
  ~GameWindowParts() {
    d3::SetTheD3Settings(nullptr);
    ResetPaletteTable();
  }

  WorkWindowSetup WindowSetup(int screenClass = 2, int colourCount = 1 << 24) {
    WorkWindowSetup setup;
    setup.screenClass = screenClass;
    setup.colourCount = colourCount;
    setup.settingsFrameWidth = app->frameThick;
    setup.bitmaps = bitmaps.get();
    setup.shell = &shell;
    return setup;
  }
};

struct GameWindowFixture : ::testing::Test, GameWindowParts {
  RecordingServices services;
  FakeTimers timers{services.ticks};
  GameManager game;
  QWidget frame;
  std::unique_ptr<GameWindow> window;
  GameWindowLinks links;

  GameWindowFixture() {
    links.app = app.get();
    links.playing = &playing;
    links.pieces = &Cache();
    links.game = &game;
  }
  ~GameWindowFixture() override { window.reset(); }

  GameWindow& Make(QSize size, int screenClass = 2, int colourCount = 1 << 24) {
    window.reset();
    TQWorkWindow::ResetWindowCount();  // each window made here is the first one
    frame.resize(size);
    window = std::make_unique<GameWindow>(&frame, WindowSetup(screenClass, colourCount), links);
    window->setGeometry(QRect(QPoint(0, 0), size));
    frame.show();
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&frame));
    return *window;
  }
};

}  // namespace zh::test
