// The chess clock windows of the right-hand panel: a digital clock with two digit
// fields and a bitmap clock that draws a two-dial chess clock with computed hands.
// The panel makes one of them, copies the old one's state into it and makes it the
// current clock.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "gamewindow/clock_model.h"

namespace zh {

class Digits;
class TimeControl;
class WindowFrame3DPal;

class ChessClockWindow : public QWidget, public ChessClock {
 public:
  explicit ChessClockWindow(QWidget* parent);
  ~ChessClockWindow() override;

  // The right button: the game window's clock or levels dialog.
  std::function<void()> rightClick;
  // The per-ply time table a left click shifts; the current engine's by default.
  std::function<TimeControl*()> timeTable;

  // A left click in the upper half gives 30 seconds more to every budget, in the lower
  // half 30 seconds less, and says "+" or "-" on the message line.
  void ShiftTimeTable(bool more);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
};

class DigitalChessClockWindow : public ChessClockWindow {
 public:
  explicit DigitalChessClockWindow(QWidget* parent);
  ~DigitalChessClockWindow() override;

  void SetWhiteRemaining(int32_t time) override { Show(kWhite, time, true); }
  void SetBlackRemaining(int32_t time) override { Show(kBlack, time, true); }
  void SetWhiteElapsed(int32_t time) override { Show(kWhite, time, false); }
  void SetBlackElapsed(int32_t time) override { Show(kBlack, time, false); }
  void SetRunningSide(int32_t side) override;
  PaneSize GetFittingSize(PaneSize wanted) const override {
    return DigitalClockFittingSize(wanted);
  }

  Digits& WhiteDigits() { return *digits_[0]; }
  Digits& BlackDigits() { return *digits_[1]; }
  QWidget& WhiteSquare() { return *squares_[0]; }
  QWidget& BlackSquare() { return *squares_[1]; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Show(int side, int32_t time, bool remaining);
  int32_t OnDigitsClick(std::intptr_t);

  std::array<Digits*, 2> digits_{};
  std::array<QWidget*, 2> squares_{};
  std::array<std::unique_ptr<WindowFrame3DPal>, 2> frames_;
  std::array<int, 2> colours_{kClockWaitingColour, kClockWaitingColour};
};

class BMPChessClockWindow : public ChessClockWindow {
 public:
  static constexpr int kClockSize = 380;

  // Face and levers come from the program's bitmap manager; null images (no manager)
  // give plain grey pictures of the drawn sizes.
  explicit BMPChessClockWindow(QWidget* parent);
  ~BMPChessClockWindow() override;

  void SetWhiteRemaining(int32_t time) override { Show(kWhite, time, true); }
  void SetBlackRemaining(int32_t time) override { Show(kBlack, time, true); }
  void SetWhiteElapsed(int32_t time) override { Show(kWhite, time, false); }
  void SetBlackElapsed(int32_t time) override { Show(kBlack, time, false); }
  void SetRunningSide(int32_t side) override;
  PaneSize GetFittingSize(PaneSize wanted) const override;

  const BitmapClockGeometry& Geometry() const { return geometry_; }
  const ClockHand& Hand(int i) const { return geometry_.hands[static_cast<size_t>(i)]; }
  int Indicator(int side) const { return indicators_[static_cast<size_t>(side & 1)]; }
  // How often a time redrew its dial.
  int DialDraws() const { return dialDraws_; }
  const QImage& Device() const { return device_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Show(int side, int32_t time, bool remaining);
  void DrawFace();
  void DrawIndicator(int side, int state);
  void DrawHand(QPainter& painter, const ClockHand& hand) const;

  QImage face_;
  std::array<QImage, 2> levers_;
  QImage device_;
  BitmapClockGeometry geometry_;
  std::array<PanePoint, 2> leverAt_{};  // lever 1 and lever 2
  std::array<int, 2> indicators_{kIndicatorIdle, kIndicatorIdle};
  std::array<DrawnClockTime, 2> drawn_{};
  int dialDraws_ = 0;
};

}  // namespace zh
