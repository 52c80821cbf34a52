/*
 * Builds the OK/Cancel dialog and a list dialog on top of it, and runs the latter as one blocking
 * call that returns a position. RunListChoice adds the lines first, then widens the list to fit
 * the longest, then waits for OK, a double click or Cancel. In the list dialog the button
 * positions follow from the dialog's size, so a resize goes through Layout.
 */
#include "widgets/dialogs.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <algorithm>

#include "shell/message_ids.h"
#include "widgets/frames.h"
#include "core/services.h"

namespace zh {
namespace {

constexpr int kDialogFace = 8;
constexpr int kListMargins = 58;    // the list's left and right distance to the dialog's edges
constexpr int kScreenMargin = 40;   // kept free at the screen's sides

// A message text with its '~' mnemonic as Qt's '&'.
QString ButtonText(int id) {
  return QString::fromStdString(GetMessageText(id)).replace('~', '&');
}

}  // namespace

OkCancelDialog::OkCancelDialog(QWidget* parent, const QString& caption)
    : QDialog(parent), ok_(new QPushButton(this)), cancel_(new QPushButton(this)) {
  setModal(true);
  setWindowTitle(caption);
  FillBackground(*this, kDialogFace);
  ok_->setText(ButtonText(msg::M_WIDGET_OK));
  cancel_->setText(ButtonText(msg::M_WIDGET_CANCEL));
  ok_->setGeometry(20, 140, 120, 30);
  cancel_->setGeometry(160, 140, 120, 30);
  ok_->setDefault(true);
  ok_->setAutoDefault(true);
  // A focused auto-default button would take over as default; with this off, Enter still answers
  // OK when Cancel has the focus.
  cancel_->setAutoDefault(false);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  resize(300, 200);
}

ListDialog::ListDialog(QWidget* parent, const QString& caption, int lines, int width)
    : OkCancelDialog(parent, caption), list_(new QListWidget(this)) {
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setFrameShape(QFrame::NoFrame);
  const int lineHeight = list_->fontMetrics().height();
  list_->setGeometry(28, 26, width, lines * lineHeight);
  connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
  // With 16 lines of 15 pixels the height is 240 + 120 + 52 = 412.
  resize(width + kListMargins, lines * lineHeight + 4 * OkButton().height() + 52);
  // Qt holds back the resize event of a hidden widget until it is shown, so the buttons are placed
  // here too.
  Layout();
  list_->show();
  list_->setFocus();
}

void ListDialog::AddLine(const QString& text) {
  list_->addItem(text);
  if (list_->count() == 1) list_->setCurrentRow(0);
}

void ListDialog::WidenToLines(int most) {
  const int needed = list_->sizeHintForColumn(0) + 2 * list_->frameWidth() +
                     list_->verticalScrollBar()->sizeHint().width();
  // The upper bound is raised to the present width because std::clamp needs low <= high, and the
  // list never shrinks. At width 350, a need of 500 with most 900 gives 500, while most 300 leaves
  // 350.
  const int width = std::clamp(needed, list_->width(), std::max(list_->width(), most));
  if (width == list_->width()) return;
  list_->resize(width, list_->height());
  resize(width + kListMargins, height());
}

int ListDialog::SelectedLine() const { return list_->currentRow(); }

void ListDialog::resizeEvent(QResizeEvent* event) {
  OkCancelDialog::resizeEvent(event);
  Layout();
}

void ListDialog::Layout() {
  // Three equal gaps around two buttons of 120: a width of 408 gives 56, with OK at 56 and Cancel
  // at 232.
  const int g = (width() - 240) / 3;
  OkButton().move(g, height() - 60);
  CancelButton().move(2 * g + 120, height() - 60);
}

void ListDialog::paintEvent(QPaintEvent* event) {
  OkCancelDialog::paintEvent(event);
  QPainter painter(this);
  // Drawn outwards from the list, since the list widget covers its own rectangle.
  DrawBevel(painter, list_->geometry(), 5, false, kSideAll, false);
}

int32_t RunListChoice(QWidget* parent, std::string_view title, const std::vector<std::string>& lines) {
  if (lines.empty()) return -1;
  class ListDialog dialog(parent, QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())), 16, 350);
  for (const std::string& line : lines) dialog.AddLine(QString::fromStdString(line));
  // Long lines (a database's full path) widen the list rather than being cut.
  const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
  if (screen) dialog.WidenToLines(screen->availableGeometry().width() - kListMargins - kScreenMargin);
  if (dialog.exec() != QDialog::Accepted) return -1;
  return dialog.SelectedLine();
}

}  // namespace zh
