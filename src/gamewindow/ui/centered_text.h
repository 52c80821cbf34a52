// A window that shows one text centred and word-wrapped, in a smaller font while the
// text does not fit; the digit field and the modeless text panel build on it.
#pragma once

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

#include "shell/ui/clock_panel.h"
#include "core/services.h"

namespace zh {

class WindowFrame3DPal;

class CenteredText : public QWidget {
 public:
  CenteredText(QWidget* parent, bool border);
  ~CenteredText() override;

  // A changed text is shown at once; the same text again changes nothing.
  virtual void SetText(const QString& text);
  const QString& Text() const { return text_; }
  // Called with the window when the right button goes down.
  void SetClickLink(CallbackLink link) { clickLink_ = link; }
  void SetMargin(int margin) { margin_ = margin; }
  int Margin() const { return margin_; }
  void SetCentreHorizontally(bool on) { centreHorizontally_ = on; }
  // A line wider than the window loses its start to an ellipsis instead of both ends
  // (a file path keeps its folder and name).
  void SetElideStart(bool on) { elideStart_ = on; }
  void SetTextColor(const QColor& colour);
  // The font height at which the wrapped text would fill the window.
  int GetFittingFontHeight() const;

  // What the last paint drew: its lines, their tops and the font; and the paint count.
  bool FontReduced() const { return fontReduced_; }
  const std::vector<QString>& DrawnLines() const { return drawnLines_; }
  const std::vector<int>& DrawnTops() const { return drawnTops_; }
  const QFont& DrawnFont() const { return drawnFont_; }
  int PaintCount() const { return paintCount_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  std::vector<QString> Wrap(const QFont& font) const;

  QString text_;
  CallbackLink clickLink_;
  int margin_ = 0;
  bool centreHorizontally_ = true;
  bool elideStart_ = false;
  bool fontReduced_ = false;
  QFont savedFont_;
  QFont drawnFont_;
  std::vector<QString> drawnLines_;
  std::vector<int> drawnTops_;
  int paintCount_ = 0;
};

// A framed black field with one line of large digits: a digital clock.
class Digits : public QWidget {
 public:
  static constexpr int kFrameWidth = 3;
  static constexpr int kDigitColour = 11;  // light cyan
  static constexpr int kOverColour = 12;   // light red

  explicit Digits(QWidget* parent);
  ~Digits() override;
  void SetColor(const QColor& colour);
  // The text in light red when `over`, else in the remembered colour.
  void SetTime(const QString& text, bool over);
  void Redraw();
  void SetClickLink(CallbackLink link);
  CenteredText& TextWindow() { return *text_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::unique_ptr<WindowFrame3DPal> frame_;
  CenteredText* text_;
  QColor colour_;
};

// A modeless box with one large centred text (the clock panel of the engine queries).
class Panel : public QDialog, public ClockPanel {
 public:
  static constexpr int kBackgroundColour = 25;

  Panel(QWidget* parent, const QFont& font);
  void SetText(const QString& text) { text_->SetText(text); }
  // The application's clock panel.
  QWidget* Widget() override { return this; }
  void ShowValue(const QString& value) override { SetText(value); }
  void SetValues(int32_t first, int32_t second) override { values_[0] = first, values_[1] = second; }
  // Calls the close link once and clears it; its answer.
  int32_t End() override;
  // Called once with the panel when it closes.
  void SetCloseLink(CallbackLink link) { closeLink_ = link; }
  CenteredText& TextWindow() { return *text_; }
  int32_t Value(int i) const { return values_[i & 1]; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // Esc: the box closes as by its close button.
  void reject() override;
  // Other keys go to the window the box stands over (F2 there says that the hint is
  // still being found).
  void keyPressEvent(QKeyEvent* event) override;

 private:
  CenteredText* text_;
  CallbackLink closeLink_;
  int32_t values_[2] = {0, 0};
};

}  // namespace zh
