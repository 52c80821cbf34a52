// The program's start-up for the game window's tests: the user's settings folder in a
// temporary folder, and start options over recording services.
#pragma once

#include <gtest/gtest.h>

#include <QSize>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "app/temp_folder.h"
#include "program/zelko_app.h"
#include "program/game_window_startup.h"
#include "gamewindow/work_window_shell.h"
#include "support/recording_services.h"

namespace zh::test {

// The user's settings folder in a temporary folder for the test's lifetime.
struct ConfigFolder {
  TempFolder folder;
  std::string old;
  bool had = false;
  ConfigFolder() {
    const char* value = std::getenv("XDG_CONFIG_HOME");
    had = value != nullptr;
    old = value ? value : "";
    setenv("XDG_CONFIG_HOME", folder.path().c_str(), 1);
  }
  ~ConfigFolder() {
    if (had)
      setenv("XDG_CONFIG_HOME", old.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
  }
};

// A start on a screen of `screen` without a default opening book, without a logon and
// with an engines folder in the settings folder; the pump advances the clock.
inline AppStartOptions StartOptions(const ConfigFolder& config, RecordingServices& services, QSize screen) {
  AppStartOptions options;
  options.screenSize = screen;
  options.colourCount = 0;
  options.physicalMemoryKb = 524288;
  options.defaultBook.emplace();  // no default opening book
  options.enginesFolder = config.folder / "Engines";
  options.boxes = &services;
  options.clock = &services;
  options.pump = [&services] { services.ticks += 100; };
  options.logon = [] { return false; };
  return options;
}

// One run of the program with the game window's factories: `inLoop` stands for the
// event loop, then the frame closes. Nothing of the game window stays installed.
inline void RunProgramOnce(AppStartOptions options, const std::function<void(ZelkoApp&)>& inLoop) {
  InstallGameWindowFactories();
  std::unique_ptr<ZelkoApp> app;
  bool ran = false;
  options.runEventLoop = [&] {
    inLoop(*app);
    ran = true;
    return app->Frame()->close() ? 0 : 1;
  };
  app = std::make_unique<ZelkoApp>(options);
  EXPECT_EQ(app->Main({QString(ZH_DATA_DIR) + "/../ZelkoHome"}), 0);
  EXPECT_TRUE(ran);
  app.reset();
  SetGameWindowFactory(nullptr);
  SetClockPanelFactory(nullptr);
  SetWorkWindowShell(nullptr);
}

}  // namespace zh::test
