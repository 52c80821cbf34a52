#include "widgets/wait_input.h"

#include <QWidget>

namespace zh {

bool GateTakesInputDuringWait(const QWidget& target, const QEvent& event) {
  for (const QWidget* w = &target; w; w = w->parentWidget()) {
    if (const auto* gate = dynamic_cast<const WaitInputGate*>(w)) return gate->TakesInputDuringWait(target, event);
    if (w->isWindow()) break;  // a window's gates are its own
  }
  return false;
}

}  // namespace zh
