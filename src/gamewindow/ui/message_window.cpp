/*
 * Shows messages either as one centred line or as a numbered list, both of them children that
 * exist all the time, with the list mode deciding which is visible and which one new text goes to.
 * The newest window registers itself as the current one and as the message line view, and
 * withdraws on destruction. A click on the line runs the options callback if there is one.
 * Resizing and a new font face both end in the same refitting of the line's font.
 */
#include "gamewindow/ui/message_window.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <QResizeEvent>

#include "gamewindow/ui/centered_text.h"

namespace zh {

namespace {
MessageWindow* current = nullptr;
constexpr int kLineMargin = 10;
}  // namespace

NoFocusListBox::NoFocusListBox(QWidget* owner) : QListWidget(owner), owner_(owner) {}

void NoFocusListBox::focusInEvent(QFocusEvent* event) {
  QListWidget::focusInEvent(event);
  // The list hands the focus straight on with the same reason, so the keyboard stays with the
  // owner.
  if (owner_) owner_->setFocus(event->reason());
}

MessageWindow::MessageWindow(QWidget* parent, std::function<void()> optionsRequest)
    : QWidget(parent),
      list_(new NoFocusListBox(this)),
      line_(new CenteredText(this, false)),
      optionsRequest_(std::move(optionsRequest)) {
  current = this;
  SetMessageLineView(this);
  line_->SetClickLink(CallbackLink::Bind<MessageWindow, &MessageWindow::OnLineClick>(this));
  line_->SetMargin(kLineMargin);
  list_->hide();
  line_->show();
}

MessageWindow::~MessageWindow() {
  // Each registration is withdrawn only if it is still this window's, so destroying an older
  // window leaves a newer one registered.
  if (current == this) current = nullptr;
  if (CurrentMessageLineView() == this) SetMessageLineView(nullptr);
}

MessageWindow* MessageWindow::Current() { return current; }

int32_t MessageWindow::OnLineClick(std::intptr_t) {
  if (optionsRequest_) optionsRequest_();
  return 0;
}

void MessageWindow::AddMessage(std::string_view text) {
  const QString q = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  if (listMode_ != 1) {
    line_->SetText(q);
    return;
  }
  // Only list mode advances the count; messages shown on the line take no number.
  ++count_;
  list_->addItem(QString::fromStdString(NumberedMessage(count_, text)));
  list_->setCurrentRow(list_->count() - 1);
  list_->scrollToBottom();
}

void MessageWindow::Clear() {
  list_->clear();
  line_->SetText(QString());
}

void MessageWindow::SetListMode(bool on) {
  listMode_ = on ? 1 : 0;
  list_->setVisible(on);
  line_->setVisible(!on);
}

void MessageWindow::SetFontFace(const QString& face) {
  face_ = face;
  FitLineFont();
}

QSize MessageWindow::GetMinimumSize(QSize size) {
  const PaneSize least = MessageMinimumSize({size.width(), size.height()});
  return {least.width, least.height};
}

// Accepting the press keeps Qt from passing it on to the parent widget.
void MessageWindow::mousePressEvent(QMouseEvent* event) { event->accept(); }

void MessageWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  list_->setGeometry(rect());
  const PaneRect r = MessageLineRect({width(), height()});
  line_->setGeometry(r.x, r.y, r.width, r.height);
  // Must follow the setGeometry() above, because the font is fitted to the line as it then stands.
  FitLineFont();
}

void MessageWindow::FitLineFont() {
  QFont font(face_);
  font.setPixelSize(MessageFontHeight({width(), height()}, line_->GetFittingFontHeight()));
  line_->setFont(font);
  line_->update();
}

}  // namespace zh
