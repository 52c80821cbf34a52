#include "gamewindow/ui/centered_text.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QMetaObject>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <string>
#include <vector>

#include "shell/gui_tables.h"
#include "widgets/frames.h"
#include "gamewindow/centered_text_layout.h"

namespace zh {

namespace {

int FontHeight(const QFont& font) {
  return font.pixelSize() > 0 ? font.pixelSize() : QFontMetrics(font).height();
}

QFont WithHeight(const QFont& font, int height) {
  QFont copy = font;
  copy.setPixelSize(std::max(height, 1));
  return copy;
}

}  // namespace

CenteredText::CenteredText(QWidget* parent, bool border) : QWidget(parent) {
  if (border) setContentsMargins(1, 1, 1, 1);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

CenteredText::~CenteredText() = default;

void CenteredText::SetText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  update();
}

void CenteredText::SetTextColor(const QColor& colour) {
  QPalette p = palette();
  p.setColor(QPalette::WindowText, colour);
  setPalette(p);
  update();
}

std::vector<QString> CenteredText::Wrap(const QFont& font) const {
  const QFontMetrics metrics(font);
  const std::string text = text_.toStdString();
  int perLine = CharsPerLine(static_cast<int>(text_.size()), metrics.horizontalAdvance(text_), width(), margin_);
  std::vector<QString> lines;
  auto wrap = [&] {
    lines.clear();
    for (const std::string& line : WrapWords(text, perLine)) lines.push_back(QString::fromStdString(line));
  };
  wrap();
  // The characters per line are an average: a line of wide letters can still be wider
  // than the window, and centred it would lose both its ends. Shorter lines until each
  // fits with a pixel to spare at either side (a single word wider than the window
  // stays as it is; a window that elides keeps its lines).
  const int room = width() - 2 * margin_ - 2;
  auto overflows = [&] {
    return std::any_of(lines.begin(), lines.end(), [&](const QString& line) {
      return line.contains(' ') && metrics.horizontalAdvance(line) > room;
    });
  };
  while (!elideStart_ && perLine > 1 && overflows()) {
    --perLine;
    wrap();
  }
  return lines;
}

int CenteredText::GetFittingFontHeight() const {
  const auto lines = Wrap(font());
  return LinesFontHeight(static_cast<int>(lines.size()), height(), kFittingLineFactor);
}

void CenteredText::paintEvent(QPaintEvent*) {
  ++paintCount_;
  QPainter painter(this);
  // The lines are wrapped in the window's own font, so that a reduced font does not
  // change the wrapping that chose it.
  drawnLines_ = Wrap(font());
  const int fitting = LinesFontHeight(static_cast<int>(drawnLines_.size()), height(), kPaintLineFactor);
  const int own = FontHeight(font());
  const FontChoice choice =
      ChooseFont(fontReduced_ ? FontHeight(drawnFont_) : own, fontReduced_, own, fitting);
  if (choice.reduced && !fontReduced_) savedFont_ = font();
  fontReduced_ = choice.reduced;
  drawnFont_ = choice.reduced ? WithHeight(savedFont_, choice.height) : font();
  drawnTops_.clear();
  if (drawnLines_.empty()) return;
  painter.setFont(drawnFont_);
  painter.setPen(palette().color(QPalette::WindowText));
  const QFontMetrics metrics(drawnFont_);
  drawnTops_ = LineTops(static_cast<int>(drawnLines_.size()), metrics.height(), height());
  const int room = width() - 2 * margin_;
  for (size_t i = 0; i < drawnLines_.size(); ++i) {
    if (elideStart_ && metrics.horizontalAdvance(drawnLines_[i]) > room)
      drawnLines_[i] = metrics.elidedText(drawnLines_[i], Qt::ElideLeft, room);
    const int w = metrics.horizontalAdvance(drawnLines_[i]);
    const int x = centreHorizontally_ ? margin_ + (room - w) / 2 : margin_;
    painter.drawText(x, drawnTops_[i] + metrics.ascent(), drawnLines_[i]);
  }
}

void CenteredText::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton && clickLink_.IsSet())
    clickLink_.Call(reinterpret_cast<std::intptr_t>(this));
  QWidget::mousePressEvent(event);
}

// ---- Digits ----

Digits::Digits(QWidget* parent)
    : QWidget(parent),
      frame_(std::make_unique<WindowFrame3DPal>(kFrameWidth, QRect())),
      text_(new CenteredText(this, false)),
      colour_(NamedQColor(kDigitColour)) {
  text_->setAutoFillBackground(true);
  FillBackground(*text_, 0);
  text_->SetTextColor(colour_);
}

Digits::~Digits() = default;

void Digits::SetColor(const QColor& colour) {
  colour_ = colour;
  text_->SetTextColor(colour);
}

void Digits::SetTime(const QString& text, bool over) {
  text_->SetTextColor(over ? NamedQColor(kOverColour) : colour_);
  text_->SetText(text);
}

void Digits::Redraw() {
  text_->SetText(text_->Text());
  text_->update();
}

void Digits::SetClickLink(CallbackLink link) { text_->SetClickLink(link); }

void Digits::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  frame_->Draw(painter);
}

void Digits::resizeEvent(QResizeEvent*) {
  frame_->SetRect(rect());
  text_->setGeometry(frame_->Inner());
  QFont digitsFont(QString::fromUtf8(DisplayFace("Arial")));
  digitsFont.setPixelSize(std::max(1, static_cast<int>(0.65 * (height() - 2 * kFrameWidth))));
  text_->setFont(digitsFont);
  text_->SetTextColor(colour_);
}

// ---- Panel ----

Panel::Panel(QWidget* parent, const QFont& font) : QDialog(parent), text_(new CenteredText(this, true)) {
  setModal(false);
  setAutoFillBackground(true);
  FillBackground(*this, kBackgroundColour);
  text_->setFont(font);
  text_->setAttribute(Qt::WA_TranslucentBackground);
  resize(350, 200);
}

void Panel::resizeEvent(QResizeEvent*) {
  const int w = width() * 3 / 4;
  text_->setGeometry((width() - w) / 2, (height() - 100) / 2, w, 100);
}

int32_t Panel::End() {
  const CallbackLink link = closeLink_;
  closeLink_.Clear();
  return link.Call(reinterpret_cast<std::intptr_t>(static_cast<QDialog*>(this)));
}

void Panel::closeEvent(QCloseEvent* event) {
  End();
  QDialog::closeEvent(event);
}

void Panel::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape || parentWidget() == nullptr) return QDialog::keyPressEvent(event);
  QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text(), event->isAutoRepeat(),
                 static_cast<ushort>(event->count()));
  QCoreApplication::sendEvent(parentWidget(), &copy);
}

// The close link ends what the box stands for (a query's search), which may close the
// panel for good: it runs once the key's event is over.
void Panel::reject() {
  QDialog::reject();
  // A close has called the link already (its close event rejects as well).
  if (closeLink_.IsSet()) QMetaObject::invokeMethod(this, [this] { End(); }, Qt::QueuedConnection);
}

}  // namespace zh
