// The program started as the user starts it, with ZelkoHome2 as its engine, and the
// game played on its window: the real engine host, engine manager and game manager,
// moves dragged and keys pressed with QTest. Engine reports come in as the program's
// events; the recording clock moves on with real time.
#pragma once

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "shell/app_params.h"
#include "shell/playing_params.h"
#include "shell/shell_hooks.h"
#include "program/zelko_app.h"
#include "board/ui/board_window_2d.h"
#include "engines/chess_engine.h"
#include "engines/engine_manager.h"
#include "engines/game/game_manager.h"
#include "engines/search_params.h"
#include "gamewindow/ui/game_window.h"
#include "program/game_window_startup.h"
#include "gamewindow_ui/play_support.h"
#include "gamewindow_ui/start_up_support.h"
#include "support/test_paths.h"

namespace zh::test {

// What the screen shows of `widget`: the part of its window's backing store that was
// last flushed, which a widget whose updates are off leaves as it was.
inline QImage OnScreen(QWidget& widget) {
  QWidget* top = widget.window();
  const QPoint at = widget.mapTo(top, QPoint(0, 0));
  return top->screen()
      ->grabWindow(top->winId(), at.x(), at.y(), widget.width(), widget.height())
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}

// The default tree of the data folder, copied into `folder` (a settings folder): the
// program writes into a tree it edits. The copy's tree file.
inline std::string CopyDefaultTree(const std::filesystem::path& folder) {
  for (const char* ext : {".ctg", ".ctb", ".cto"})
    std::filesystem::copy_file(std::string(ZH_DATA_DIR) + "/General" + ext, folder / (std::string("General") + ext));
  return (folder / "General.ctg").string();
}

class ProgramPlay {
 public:
  ProgramPlay() {
    ApplicationFlags().quitRequested = 0;
    const std::filesystem::path engines = config.folder / "Engines";
    std::filesystem::create_directories(engines);
    std::filesystem::copy_file(ZH_ZELKOHOME2_MODULE, engines / "ZelkoHome2.eng");
    InstallGameWindowFactories();
    options = StartOptions(config, services, QSize(1280, 1024));
    options.pump = [this] { Step(); };
  }

  // Runs the program; `body` plays once the window is up, then the frame closes. A
  // second run starts again over the same settings folder.
  void Run(const std::function<void()>& body) {
    app.reset();
    ApplicationFlags().quitRequested = 0;
    bool ran = false;
    options.runEventLoop = [&] {
      window = dynamic_cast<GameWindow*>(app->GameWindow());
      game = app->Games();
      engine = EngineManager::Current() ? EngineManager::Current()->Engine() : nullptr;
      board = window ? dynamic_cast<BoardWindow2D*>(window->Board()) : nullptr;
      EXPECT_TRUE(window && game && engine && board);
      if (window && game && engine && board) {
        window->resize(1280, 1024);
        startLevel = engine->GameParams;
        // Fixed depth 2 without thinking on the user's time: quick replies.
        const SearchParams quick{2, 99, kLevelFixedDepth, 1, kNoSlot, 0, 0, 1};
        engine->SetSearchParams(quick);
        engine->GameParams = quick;
        body();
        ran = true;
      }
      engine = nullptr;
      return app->Frame()->close() ? 0 : 1;
    };
    app = std::make_unique<ZelkoApp>(options);
    EXPECT_EQ(app->Main({QString(ZH_DATA_DIR) + "/../ZelkoHome"}), 0);
    EXPECT_TRUE(ran);
  }

  // Events and engine reports for a moment; the recording clock follows real time.
  void Step() {
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    QCoreApplication::processEvents();
    services.ticks += static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
  }

  bool Wait(const std::function<bool()>& condition, std::chrono::seconds bound = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
      if (std::chrono::steady_clock::now() > end) return false;
      Step();
    }
    return true;
  }

  // The engine has answered: the game is at `ply` and no search of the game runs.
  bool WaitForPly(int ply) {
    return Wait([&] { return game->Cursor().Ply() == ply && !game->IsEngineToMove(); });
  }

  void Drag(const char* from, const char* to) { DragMove(*board, Sq(from), Sq(to)); }
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(window, key, modifiers);
  }
  void SyncSettings() { window->SyncGameSettings(); }
  PlayingParams& Playing() { return *app->Playing(); }

  static int Sq(const char* name) { return (name[0] - 'a') * 8 + (name[1] - '1'); }

  // The level that the program started with, before the quick one.
  SearchParams startLevel;
  ConfigFolder config;
  RecordingServices services;
  AppStartOptions options;
  std::unique_ptr<ZelkoApp> app;
  GameWindow* window = nullptr;
  GameManager* game = nullptr;
  ChessEngine* engine = nullptr;
  BoardWindow2D* board = nullptr;
};

}  // namespace zh::test
