// The window that shows the medals of a 16-bit value: each set medal a box in its
// colour with a bevelled border, side by side across the window (rows of eight); with
// none, a line that says so.
#pragma once

#include <QWidget>
#include <cstdint>

class QPainter;

namespace zh {

// Draws the medals of `bits` inside `rect`.
void DrawMedals(QPainter& painter, const QRect& rect, uint16_t bits);

class AttrWindow final : public QWidget {
  Q_OBJECT

 public:
  explicit AttrWindow(QWidget* parent = nullptr, uint16_t value = 0);

  uint16_t Value() const { return value_; }
  void SetValue(uint16_t value);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  uint16_t value_;
};

}  // namespace zh
