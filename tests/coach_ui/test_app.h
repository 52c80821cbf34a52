// The one QApplication of these tests, made on first use.
#pragma once

#include <QApplication>

namespace zh::test {

inline QApplication& CoachTestApp() {
  static int argc = 1;
  static char name[] = "coach_ui_tests";
  static char* argv[] = {name, nullptr};
  // Never destroyed: Qt's own globals are gone by the time static objects are, and a
  // program started in a test leaves cached pixmaps that the last clean-up would reach.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

}  // namespace zh::test
