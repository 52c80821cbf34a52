/*
 * Two modal dialogs list the rows of SelectorRows and return the answer as the result of exec: a
 * row number, or -1 for none, since 0 is a valid row. LineListBox turns keys and clicks into
 * callback links that LineSelector binds to its own handlers. MoveSelector takes its answer from
 * four buttons and sets flag bits on top of the row to tell which was pressed. In both, the list
 * must be filled before the user can choose, as the answer is read from its current row.
 */
#include "gamewindow/ui/selectors.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "shell/gui_tables.h"
#include "shell/message_ids.h"

namespace zh {

namespace {

void Fill(LineListBox& list, const GameCursor& cursor, NotationFormatter& formatter) {
  for (const std::string& row : SelectorRows(cursor, formatter)) list.addItem(QString::fromStdString(row));
  // The last row starts as the current one. An empty list keeps no current row, and currentRow
  // then gives -1.
  if (list.count() > 0) list.setCurrentRow(list.count() - 1);
}

QString Text(int id) { return QString::fromStdString(GetMessageText(id)); }

// Dialog units of the dialog's font to pixels: a quarter of the average character
// width across, an eighth of the line height down.
QRect Pixels(const DialogUnitRect& r, const QFontMetrics& m) {
  const int cx = m.averageCharWidth();
  const int cy = m.height();
  // Each product is formed before the division, so only the final fraction is lost: with a
  // character width of 7, 50 units across give 350 / 4 = 87 pixels.
  return QRect(r.x * cx / 4, r.y * cy / 8, r.width * cx / 4, r.height * cy / 8);
}

}  // namespace

LineListBox::LineListBox(QWidget* parent) : QListWidget(parent) {
  connect(this, &QListWidget::itemClicked, this, [this] { OnSelection(); });
  connect(this, &QListWidget::itemDoubleClicked, this, [this] { OnSelection(); });
}

void LineListBox::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Down:
    case Qt::Key_Up:
      // Set before the base class moves the row and cleared by OnSelection below, so a cursor key
      // changes the row without answering the dialog.
      cursorMoved_ = 1;
      QListWidget::keyPressEvent(event);
      OnSelection();
      return;
    case Qt::Key_Left:
      if (leftLink.IsSet()) {
        leftLink.Call(reinterpret_cast<std::intptr_t>(this));
        return;
      }
      // Without a link the key gets the list's normal handling.
      break;
    case Qt::Key_Right:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (rightLink.IsSet()) {
        rightLink.Call(reinterpret_cast<std::intptr_t>(this));
        return;
      }
      break;
    default:
      break;
  }
  QListWidget::keyPressEvent(event);
}

void LineListBox::OnSelection() {
  if (cursorMoved_) {
    cursorMoved_ = 0;
    return;
  }
  selectLink.Call(reinterpret_cast<std::intptr_t>(this));
}

// ---- LineSelector ----

LineSelector::LineSelector(QWidget* parent, const GameCursor& cursor, NotationFormatter& formatter)
    : QDialog(parent), list_(new LineListBox(this)) {
  setWindowTitle(Text(msg::M_CHOOSE_LINE));
  setFixedSize(310, 140);
  list_->setGeometry(10, 10, 290, 120);
  list_->setFont(QFont(QString::fromUtf8(DisplayFace("Courier New"))));
  list_->leftLink = CallbackLink::Bind<LineSelector, &LineSelector::OnLeft>(this);
  list_->rightLink = CallbackLink::Bind<LineSelector, &LineSelector::OnChoose>(this);
  // A mouse click thus answers like Right or Enter. It takes rightLink as it stands now, so
  // rightLink must be bound first.
  list_->selectLink = list_->rightLink;
  Fill(*list_, cursor, formatter);
  list_->setFocus();
}

int32_t LineSelector::OnLeft(std::intptr_t) {
  done(-1);
  return 0;
}

int32_t LineSelector::OnChoose(std::intptr_t) {
  done(list_->currentRow());
  return 0;
}

// ---- MoveSelector ----

MoveSelector::MoveSelector(QWidget* parent, const GameCursor& cursor, NotationFormatter& formatter)
    : QDialog(parent), list_(new LineListBox(this)), label_(new QLabel(Text(msg::M_LINES_LABEL), this)) {
  setWindowTitle(Text(msg::M_NEW_MOVE));
  const int texts[4] = {msg::M_NEW_VARIATION, msg::M_OVERWRITE_LINE, msg::M_INSERT_MOVE, msg::M_CANCEL};
  const int bits[3] = {0, kSelectorSecondChoice, kSelectorThirdChoice};
  for (int i = 0; i < 4; ++i) {
    buttons_[i] = new QPushButton(Text(texts[i]), this);
    // QDialog makes its push buttons auto-default, and Enter in the list would then press one of
    // them.
    buttons_[i]->setAutoDefault(false);
    // Cancel has no entry in bits, so it is connected apart and ends with -1.
    if (i < 3)
      connect(buttons_[i], &QPushButton::clicked, this, [this, b = bits[i]] { Choose(b); });
    else
      connect(buttons_[i], &QPushButton::clicked, this, [this] { done(-1); });
  }
  QFont listFont(QString::fromUtf8(DisplayFace("Courier New")));
  listFont.setPixelSize(14);
  list_->setFont(listFont);
  Fill(*list_, cursor, formatter);
  Place();
  list_->setFocus();
}

void MoveSelector::Choose(int bits) {
  const int row = list_->currentRow();
  // The first button adds 0, so row 2 comes back as plain 2; the other two set their flag on it.
  done(row < 0 ? -1 : row | bits);
}

void MoveSelector::Place() {
  // The units follow the dialog's own font, not the 14-pixel font given to the list.
  const QFontMetrics m(font());
  // The output size enters the layout in dialog units: measured in pixels it would
  // push the buttons past the dialog's right edge whenever a unit is not one pixel.
  const MoveSelectorLayout l = LayOutMoveSelector(kMoveSelectorWidth, kMoveSelectorHeight);
  setFixedSize(Pixels(l.dialog, m).size());
  list_->setGeometry(Pixels(l.list, m));
  label_->setGeometry(Pixels(l.label, m));
  for (int i = 0; i < 4; ++i) buttons_[i]->setGeometry(Pixels(l.buttons[i], m));
}

}  // namespace zh
