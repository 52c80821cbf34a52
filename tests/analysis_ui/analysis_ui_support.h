// What the analysis dialogs' tests share: the program's message texts for a dialog
// made alone, and a run of the program with the analysis dialogs installed as its
// start-up installs them.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QSize>
#include <QTimer>
#include <functional>

#include "analysis/ui/analysis_dialogs.h"
#include "app/message_file.h"
#include "app/shell_hooks.h"
#include "app_ui/qt_app.h"
#include "core/services.h"
#include "gamewindow_ui/start_up_support.h"

namespace zh::test {

// A dialog test with the program's message file.
class WithProgramTexts : public ::testing::Test {
 protected:
  WithProgramTexts() { TestApp(); }
  ShellTexts texts_{ZH_DATA_DIR, 0};
  Services installed_ = [this] {
    Services s;
    s.texts = &texts_;
    return s;
  }();
  ScopedServices guard_{installed_};
};

// Runs `act` on the next modal dialog of type T once it shows.
template <class T>
void OnNextDialog(std::function<void(T&)> act) {
  QTimer::singleShot(0, [act] {
    if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) return act(*dialog);
    OnNextDialog<T>(act);
  });
}

// One run of the program with the analysis dialogs; `inLoop` stands for the event loop.
inline void RunProgramWithAnalysisDialogs(const std::function<void(ZelkoApp&)>& inLoop) {
  ConfigFolder config;
  RecordingServices services;
  ShellHooks hooks;
  InstallAnalysisDialogs(hooks);
  ScopedHooks installed(hooks);
  RunProgramOnce(StartOptions(config, services, QSize(1280, 1024)), inLoop);
}

}  // namespace zh::test
