/*
 * An event filter on the application object sees key presses before their receivers do and runs
 * the callback on the stop combination.
 */
#include "program/stop_key.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace zh {

StopKey::StopKey(std::function<void()> pressed) : pressed_(std::move(pressed)) {
  QCoreApplication::instance()->installEventFilter(this);
}

StopKey::~StopKey() { QCoreApplication::instance()->removeEventFilter(this); }

bool StopKey::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (QKeySequence(key->keyCombination()) == Sequence()) {
      if (pressed_) pressed_();
      // The press goes no further, even when no callback is set.
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace zh
