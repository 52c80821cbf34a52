// What the engine dialog tests share: the application offscreen, the engine fixture
// and a way to act inside a dialog that runs modally.
#pragma once

#include <QApplication>
#include <QTimer>
#include <functional>

#include "engines/engine_fixture.h"

namespace zh::test {

inline QApplication& EngineDialogApp() {
  static int argc = 1;
  static char name[] = "engines_ui_tests";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* app = qApp ? static_cast<QApplication*>(qApp) : new QApplication(argc, argv);
  return *app;
}

// Runs `act` on the modal dialog of type T once it is up.
template <class T>
void WhenModal(std::function<void(T&)> act) {
  QTimer::singleShot(0, [act] {
    auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    act(*dialog);
  });
}

class EngineDialogTest : public EngineTest {
 protected:
  EngineDialogTest() { EngineDialogApp(); }
};

}  // namespace zh::test
