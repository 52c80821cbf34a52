// The modeless clock panel that engine queries show over the work window, as the
// application reaches it; the game window's subsystem supplies it.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace zh {

class ClockPanel {
 public:
  virtual ~ClockPanel() = default;
  virtual QWidget* Widget() = 0;
  // The value of its clock window.
  virtual void ShowValue(const QString& value) = 0;
  virtual void SetValues(int32_t first, int32_t second) = 0;
  // The end slot: its close link's answer (0 without one).
  virtual int32_t End() = 0;
};

// Makes the panel over a parent in the stored face (empty: the default serif face) at
// a pixel height.
using ClockPanelFactory =
    std::function<std::unique_ptr<ClockPanel>(QWidget* parent, const std::string& storedFace, int height)>;

}  // namespace zh
