// The one QApplication of these tests, made on first use and kept to the end.
#pragma once

#include <QApplication>

namespace zh::test {

inline QApplication& CoachTestApp() {
  static int argc = 1;
  static char name[] = "coach_ui_tests";
  static char* argv[] = {name, nullptr};
  // Never destroyed: the program's windows leave routines behind that the end of a
  // destroyed application would run on freed state.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

}  // namespace zh::test
