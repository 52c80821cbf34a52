// The tree pane's title pane (column titles, the totals of the position, the button
// of the panel's change link; a click sorts by the column) and its bottom pane (the
// selected row's results as text and bars).
#pragma once

#include <QWidget>

namespace zh {

class TreeNotaWindow;
class TouchButton;

class TreeTopWindow final : public QWidget {
 public:
  static constexpr int kButtonSize = 26;
  static constexpr int kButtonBitmap = 1045, kButtonPressedBitmap = 1046;

  explicit TreeTopWindow(TreeNotaWindow& owner);
  TouchButton& Button() { return *button_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  int32_t OnButton(std::intptr_t);

  TreeNotaWindow& owner_;
  TouchButton* button_;
};

class TreeBottomWindow final : public QWidget {
 public:
  static constexpr int kBarOrigin = 3;
  static constexpr int kFrameBitmap = 520;

  explicit TreeBottomWindow(TreeNotaWindow& owner);
  int BarLength() const { return width() * 2 / 5; }
  int BarHeight() const { return (height() - 6) / 3; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TreeNotaWindow& owner_;
};

}  // namespace zh
