/*
 * Draws two money fields and the labels above them. SetAccount hands each NumberWindow its number
 * and colour, which the field keeps and paints inside its frame. The display places the fields
 * when it is resized and paints the labels from the same FieldTop, so the two stay aligned.
 */
#include "gamewindow/ui/serious_mode_display.h"

#include <QPainter>
#include <utility>

#include "shell/message_ids.h"
#include "shell/gui_tables.h"
#include "widgets/frames.h"
#include "core/services.h"

namespace zh {

namespace {

QFont ArialFont(int pixels, bool bold) {
  QFont font(QString::fromUtf8(DisplayFace("Arial")));
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

}  // namespace

QFont SeriousTouchBoxFont() {
  QFont font(QString::fromUtf8(DisplayFace("Times")));
  font.setPixelSize(18);
  return font;
}

NumberWindow::NumberWindow(QWidget* parent)
    : QWidget(parent), frame_(std::make_unique<WindowFrame3DPal>(kFrameWidth, QRect(), true)) {
  setFont(ArialFont(20, false));
}

NumberWindow::~NumberWindow() = default;

void NumberWindow::SetNumber(int32_t number, const QColor& colour) {
  number_ = number;
  colour_ = colour;
  update();
}

// The sign follows the dollar mark: -5 reads "$-5".
QString NumberWindow::Text() const { return QStringLiteral("$") + QString::number(number_); }

void NumberWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The frame takes the current size at every paint, so the field needs no resize handler.
  frame_->SetRect(rect());
  frame_->Draw(painter);
  painter.setPen(colour_);
  painter.setFont(font());
  painter.drawText(frame_->Inner(), Qt::AlignCenter, Text());
}

SeriousModeDisplay::SeriousModeDisplay(QWidget* parent)
    : QWidget(parent), balance_(new NumberWindow(this)), stake_(new NumberWindow(this)) {
  SetAccount(0, 1);
  // A child hidden explicitly does not appear together with its parent; it has to be shown by its
  // own call.
  hide();
}

void SeriousModeDisplay::SetAccount(int32_t balance, int32_t stake) {
  balance_->SetNumber(balance, NamedQColor(balance < 0 ? kLightRed : kLightGreen));
  stake_->SetNumber(stake, NamedQColor(kLightGreen));
}

void SeriousModeDisplay::resizeEvent(QResizeEvent*) {
  // A height of 100 gives (100 - 72) / 2 + 20 = 34, and the labels then start at 14.
  const int top = FieldTop(height());
  balance_->setGeometry(kBalanceX, top, kFieldWidth, kFieldHeight);
  stake_->setGeometry(kStakeX, top, kFieldWidth, kFieldHeight);
}

// The labels above the fields.
void SeriousModeDisplay::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(ArialFont(14, true));
  painter.setPen(palette().color(QPalette::WindowText));
  const int labelTop = FieldTop(height()) - 20;
  for (auto [x, id] : {std::pair{kBalanceX, int{msg::M_RG_BALANCE}}, std::pair{kStakeX, int{msg::M_RG_STAKE}}})
    painter.drawText(QRect(x, labelTop, kFieldWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromStdString(GetMessageText(id)) + QLatin1Char(':'));
}

}  // namespace zh
