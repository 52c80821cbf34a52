// The touch box with the window's title in a framed panel beside its buttons.
#pragma once

#include <QString>
#include <memory>

#include "widgets/touch_box.h"

namespace zh {

class CenteredText;
class WindowFrame3DPal;

class TitledTouchBox : public TouchBox {
 public:
  static constexpr int kTitleFrame = 3;

  TitledTouchBox(QWidget* parent, int screenClass);
  ~TitledTouchBox() override;
  void SetTitle(const QString& title);
  CenteredText& Title() { return *title_; }
  // The framed panel; empty while no title shows.
  QRect TitlePanel() const { return panel_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  int screenClass_;
  CenteredText* title_;
  std::unique_ptr<WindowFrame3DPal> frame_;
  QRect panel_;
  int16_t word_ = 0;
};

}  // namespace zh
