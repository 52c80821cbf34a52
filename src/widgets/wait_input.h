// While the application waits (wait pointer, user input locked), a few places must
// still take the user's input: whatever lets the user stop the running job. A widget
// that holds such a place implements this gate; the wait lets an input event through
// when the first gate among the target and its parents says so.
#pragma once

class QEvent;
class QWidget;

namespace zh {

class WaitInputGate {
 public:
  // True when `event` (mouse, key or wheel), sent to `target` (the gate's widget or one
  // of its children), is to reach it during a wait.
  virtual bool TakesInputDuringWait(const QWidget& target, const QEvent& event) const = 0;

 protected:
  ~WaitInputGate() = default;
};

// The answer of the first gate among `target` and its parents; false without one.
bool GateTakesInputDuringWait(const QWidget& target, const QEvent& event);

}  // namespace zh
