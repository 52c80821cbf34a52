// The rated-game display of the right-hand panel: the user's balance and the game's
// stake, each in a framed field as "$" and the number.
#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>
#include <cstdint>
#include <memory>

namespace zh {

class WindowFrame3DPal;

// The font of the serious touch box's text cells: "Times" at 18 pixels.
QFont SeriousTouchBoxFont();

// A framed field that draws "$" and its number centred in its area.
class NumberWindow : public QWidget {
 public:
  static constexpr int kFrameWidth = 2;

  explicit NumberWindow(QWidget* parent);
  ~NumberWindow() override;
  void SetNumber(int32_t number, const QColor& colour);
  int32_t Number() const { return number_; }
  QString Text() const;
  const QColor& Colour() const { return colour_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::unique_ptr<WindowFrame3DPal> frame_;
  int32_t number_ = 0;
  QColor colour_;
};

class SeriousModeDisplay : public QWidget {
 public:
  static constexpr int kFieldWidth = 100;
  static constexpr int kFieldHeight = 42;
  static constexpr int kBalanceX = 20;
  static constexpr int kStakeX = 135;
  static constexpr int kLightGreen = 10;
  static constexpr int kLightRed = 12;

  explicit SeriousModeDisplay(QWidget* parent);
  // The balance in light red when negative, else light green; the stake in light green.
  void SetAccount(int32_t balance, int32_t stake);
  const NumberWindow& Balance() const { return *balance_; }
  const NumberWindow& Stake() const { return *stake_; }
  // The fields' top for the display's height.
  static int FieldTop(int height) { return (height - 72) / 2 + 20; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  NumberWindow* balance_;
  NumberWindow* stake_;
};

}  // namespace zh
