// A 6-pixel drag bar between two parts of the right-hand panel. It shows a resize
// cursor, follows the mouse vertically within its parent and reports its new top on
// release; the panel stores that as an absolute position.
#pragma once

#include <QWidget>
#include <functional>

namespace zh {

class PanelSplitter final : public QWidget {
 public:
  PanelSplitter(QWidget* parent, std::function<void(int position)> moved);
  bool IsDragging() const { return dragging_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  int Clamp(int top) const;

  std::function<void(int)> moved_;
  bool dragging_ = false;
  int grabOffset_ = 0;
};

}  // namespace zh
