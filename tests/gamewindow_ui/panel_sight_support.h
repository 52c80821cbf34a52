// Whether a dialog over the game window leaves the clocks and the notation's title in
// sight, as the user sees them on the screen.
#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>
#include <string>

#include "app/ui/list_window.h"
#include "gamewindow/ui/game_window.h"
#include "gamewindow/ui/panes.h"

namespace zh::test {

// The parts of the panel that `dialog` covers, or that are not shown; empty when both
// are in sight.
inline std::string CoveredPanelParts(const QWidget& dialog, GameWindow& window) {
  const QRect box(dialog.mapToGlobal(QPoint(0, 0)), dialog.size());
  std::string covered;
  auto check = [&](const std::string& name, const QWidget* part) {
    if (part == nullptr || !part->isVisible())
      covered += name + " not shown; ";
    else if (QRect(part->mapToGlobal(QPoint(0, 0)), part->size()).intersects(box))
      covered += name + " covered; ";
  };
  RightAreaWindow& panel = window.RightArea();
  check("the clocks", panel.Clock());
  const auto* notation = dynamic_cast<const ListWindow*>(panel.PaneWindow(RightAreaWindow::kNotationPane));
  check("the notation's title", notation != nullptr ? notation->TitleWindow() : nullptr);
  return covered;
}

}  // namespace zh::test
