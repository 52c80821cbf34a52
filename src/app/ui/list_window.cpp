/*
 * Shows a scrolling list whose rows a subclass draws, with an optional title, bottom window and
 * horizontal bar. Keys, mouse, wheel and scroll bars all act on rules_, which holds the position,
 * cursor and inverted rows. Commit then compares rules_ with shown_, the state last put on the
 * screen, and updates only what differs, so a change to rules_ has to be followed by Commit.
 * Painting runs from the rows area through DrawLines to the subclass's DrawRow. Until the first
 * resize event sets ready_, layout, Commit and thumb updates do nothing.
 */
#include "app/ui/list_window.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>

#include "shell/gui_tables.h"
#include "app/ui/key_map.h"
#include "widgets/frames.h"

namespace zh {
namespace {

constexpr int kBackgroundColour = 8;
constexpr int kRowFontColour = 7;
// Qt's angle delta for one notch of an ordinary mouse wheel.
constexpr int kWheelNotch = 120;
constexpr int kWheelLines = 3;
constexpr int kSeparatorHeight = 2;  // a 3D line: shadow over highlight

// The same bits that ToKeyCode adds to key codes, so rules_ sees modifiers in one form from mouse
// and keyboard.
int ModifierBits(Qt::KeyboardModifiers modifiers) {
  int bits = 0;
  if (modifiers & Qt::ShiftModifier) bits |= key::kShift;
  if (modifiers & Qt::ControlModifier) bits |= key::kCtrl;
  if (modifiers & Qt::AltModifier) bits |= key::kAlt;
  return bits;
}

// Buttons other than right and middle count as left.
MouseButton ButtonOf(Qt::MouseButton button) {
  if (button == Qt::RightButton) return MouseButton::kRight;
  if (button == Qt::MiddleButton) return MouseButton::kMiddle;
  return MouseButton::kLeft;
}

// Flips the pixels already painted, so it has to come after the row's drawing; a second call on
// the same area restores it. The painter's mode is put back for whatever is drawn next.
void Invert(QPainter& painter, const QRect& rect) {
  const auto mode = painter.compositionMode();
  painter.setCompositionMode(QPainter::RasterOp_NotDestination);
  painter.fillRect(rect, Qt::black);
  painter.setCompositionMode(mode);
}

}  // namespace

// The rows area: paints the damaged rows and hands its input to the list.
class ListWindow::LineWindow final : public QWidget {
 public:
  explicit LineWindow(ListWindow& list) : QWidget(&list), list_(list) {
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the background before a paint event, so paintEvent has to fill the whole
    // damaged area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    const QRect damaged = event->rect();
    painter.fillRect(damaged, list_.background_);
    const int rh = std::max(1, list_.rowHeight_);
    const int first = std::max(0, damaged.top() / rh);
    // `end` is one past the last damaged row. With rows of 20 pixels and damage from y 30 to 69,
    // first is 1 and end is 69 / 20 + 1 = 4, so rows 1 to 3 are drawn.
    const int end = std::min(list_.rules_.VisibleRows(), damaged.bottom() / rh + 1);
    if (first < end) list_.DrawLines(painter, first, end);
  }
  void keyPressEvent(QKeyEvent* event) override {
    // A key the list has no use for goes to the base class, which leaves it to the parent widget.
    if (!list_.KeyInput(ToKeyCode(event->key(), event->modifiers()))) QWidget::keyPressEvent(event);
  }
  void mousePressEvent(QMouseEvent* event) override { Press(event, false); }
  void mouseDoubleClickEvent(QMouseEvent* event) override { Press(event, true); }
  void mouseMoveEvent(QMouseEvent* event) override {
    const QPoint p = event->position().toPoint();
    list_.rules_.MouseMove(p.x(), p.y(), event->buttons() & Qt::LeftButton, ModifierBits(event->modifiers()));
    list_.Commit();
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    const QPoint p = event->position().toPoint();
    list_.rules_.MouseUp(p.x(), p.y(), ButtonOf(event->button()), ModifierBits(event->modifiers()));
    list_.Commit();
  }
  void wheelEvent(QWheelEvent* event) override {
    // Fine wheels and touchpads send parts of a notch, so the rest is carried over: three events
    // of 50 add up to 150, which scrolls one notch of three lines and keeps 30. Division rounds
    // towards zero, so it works alike in both directions.
    list_.wheelRest_ += event->angleDelta().y();
    const int notches = list_.wheelRest_ / kWheelNotch;
    list_.wheelRest_ -= notches * kWheelNotch;
    for (int i = 0; i < std::abs(notches) * kWheelLines; ++i) {
      if (notches > 0)
        list_.rules_.LineUp();
      else
        list_.rules_.LineDown();
    }
    list_.Commit();
    event->accept();
  }

 private:
  void Press(QMouseEvent* event, bool doubleClick) {
    setFocus(Qt::MouseFocusReason);
    const QPoint p = event->position().toPoint();
    list_.rules_.MouseDown(p.x(), p.y(), ButtonOf(event->button()), ModifierBits(event->modifiers()),
                           doubleClick);
    list_.Commit();
  }

  ListWindow& list_;
};

ListTitleWindow::ListTitleWindow(QWidget* parent) : QWidget(parent) {}

void ListTitleWindow::paintEvent(QPaintEvent*) {
  if (!list_) return;
  QPainter painter(this);
  painter.fillRect(rect(), list_->Background());
  painter.setFont(font());
  // The title starts at the list's first visible column, so it moves sideways with the rows.
  list_->PaintTitle(painter, 0, list_->Rules().FirstColumn());
}

ListWindow::ListWindow(QWidget* parent, int mode, const QFont& font)
    : QWidget(parent), rules_(*this, mode) {
  lines_ = new LineWindow(*this);
  vbar_ = new QScrollBar(Qt::Vertical, this);
  // The bar runs over a fixed range instead of the row count; rules_ converts between thumb
  // position and row.
  vbar_->setRange(0, kThumbRange);
  connect(vbar_, &QScrollBar::actionTriggered, this, [this](int action) { OnVerticalAction(action); });
  connect(vbar_, &QScrollBar::sliderReleased, this, [this] {
    rules_.ThumbReleased();
    Commit();
  });
  // hbar_ and corner_ are made together or not at all, so a test of hbar_ covers both.
  if (mode & list_mode::kHorizontalBar) {
    hbar_ = new QScrollBar(Qt::Horizontal, this);
    connect(hbar_, &QScrollBar::actionTriggered, this, [this](int action) { OnHorizontalAction(action); });
    corner_ = new QWidget(this);
  }
  // The colour and the font are set last because both calls reach into the child windows made
  // above.
  SetBackgroundColor(kBackgroundColour);
  SetListFont(font);
  // Focus given to the list goes to its rows area, which takes the keys.
  setFocusProxy(lines_);
}

ListWindow::~ListWindow() = default;

QWidget* ListWindow::Rows() const { return lines_; }

QRect ListWindow::RowRect(int visibleRow) const {
  return QRect(0, visibleRow * rowHeight_, lines_->width(), rowHeight_);
}

void ListWindow::SetListFont(const QFont& font) {
  listFont_ = font;
  const QFontMetrics metrics(font);
  charWidth_ = std::max(1, metrics.averageCharWidth());
  charHeight_ = std::max(1, metrics.height());
  // At least 1, since the row height is used as a divisor.
  rowHeight_ = std::max(1, metrics.lineSpacing() + extraSpacing_);
  const QColor text = Qt::black;
  auto make = [&](bool bold, bool italic, bool underline, QColor colour) {
    RowFont f{font, colour};
    f.font.setBold(bold);
    f.font.setItalic(italic);
    f.font.setUnderline(underline);
    return f;
  };
  // Fonts 0 and 5 are bold and 3 is not, whatever the list's font; 1, 2 and 4 keep its weight.
  // Only font 1 has a colour of its own.
  rowFonts_[0] = make(true, false, false, text);
  rowFonts_[1] = make(font.bold(), false, false, NamedQColor(kRowFontColour));
  rowFonts_[2] = make(font.bold(), true, false, text);
  rowFonts_[3] = make(false, false, false, text);
  rowFonts_[4] = make(font.bold(), false, true, text);
  rowFonts_[5] = make(true, false, true, text);
  lines_->setFont(font);
  if (title_) title_->SetListFont(font);
  // The row height may have changed, and with it the number of visible rows.
  Relayout();
}

QSize ListWindow::GetDefaultSize() const { return QSize(60 * charWidth_, 20 * rowHeight_); }

void ListWindow::SetExtraRowSpacing(int pixels) {
  extraSpacing_ = std::max(0, pixels);
  // The row height is worked out in SetListFont, so the same font is set again.
  SetListFont(listFont_);
}

void ListWindow::SetTitleWindow(ListTitleWindow* title) {
  // The old title loses its link to the list and from then on paints nothing.
  if (title_ && title_ != title) title_->AttachList(nullptr);
  title_ = title;
  if (title_) {
    title_->setParent(this);
    title_->AttachList(this);
    title_->SetListFont(listFont_);
    // Needed because setParent hides a widget.
    title_->show();
  }
  Relayout();
}

void ListWindow::SetBottomWindow(QWidget* bottom, int height) {
  bottom_ = bottom;
  bottomHeight_ = bottom ? std::max(0, height) : 0;
  if (bottom_) {
    bottom_->setParent(this);
    bottom_->show();
  }
  Relayout();
}

void ListWindow::SetTitleSeparator(bool on) {
  titleSeparator_ = on;
  Relayout();
  update();
}

// Draws only the separator lines, in the strips that Relayout leaves free between the child
// windows.
void ListWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  for (const QRect& line : {titleLine_, bottomLine_})
    if (!line.isEmpty()) DrawBevel(painter, line, 1, false, kSideTop | kSideBottom, true);
}

void ListWindow::SetBackgroundColor(int colour) {
  background_ = NamedQColor(colour);
  FillBackground(*this, colour);
  FillBackground(*lines_, colour);
  if (corner_) FillBackground(*corner_, colour);
  update();
  lines_->update();
}

void ListWindow::resizeEvent(QResizeEvent*) {
  // The subclass is complete once events arrive; before that its rows cannot be asked.
  ready_ = true;
  Relayout();
}

// Collects the sizes, lets LayOutList divide the area, places the child windows and tells rules_
// how much is visible. Whatever changes the font, title, bottom window or row spacing has to end
// up here.
void ListWindow::Relayout() {
  if (!ready_) return;
  ListLayoutInput in;
  in.width = width();
  in.height = height();
  in.rowHeight = rowHeight_;
  in.charWidth = charWidth_;
  in.mode = rules_.Mode();
  in.hasTitle = title_ != nullptr;
  in.titleOwnRows = title_ ? title_->TitleRows() : 1;
  in.bottomHeight = bottomHeight_;
  const ListLayout layout = LayOutList(in);

  // With a horizontal bar, the vertical one stops short by a bar's size to leave the corner square
  // free.
  vbar_->setGeometry(width() - kListBarSize, 0, kListBarSize, height() - (hbar_ ? kListBarSize : 0));
  // The separators take the last pixels of the title's rows and the gap above the
  // bottom window.
  const int titleHeight = layout.titleRows * rowHeight_;
  const bool titleShown = title_ && layout.titleRows > 0;
  const bool titleLineWanted = titleShown && titleSeparator_ && !title_->DrawsOwnSeparator();
  // The line is taken from the title's own height: a title of one 20-pixel row keeps 18 for its
  // window, and the line covers the last 2. The rows below don't move.
  const int titleLine = titleLineWanted ? std::min(kSeparatorHeight, titleHeight) : 0;
  titleLine_ = titleLine ? QRect(0, layout.titleY + titleHeight - titleLine, layout.rowsWidth, titleLine) : QRect();
  bottomLine_ = bottom_ ? QRect(0, height() - bottomHeight_ - kSeparatorHeight, layout.rowsWidth, kSeparatorHeight)
                        : QRect();
  if (title_) {
    title_->setGeometry(0, layout.titleY, layout.rowsWidth, titleHeight - titleLine);
    title_->setVisible(layout.titleRows > 0);
  }
  // Without a horizontal bar, the rows end at the separator above the bottom window if there is
  // one; otherwise they end at hbarY.
  const int rowsEnd = bottom_ && !hbar_ ? bottomLine_.top() : layout.hbarY;
  lines_->setGeometry(0, layout.rowsY, layout.rowsWidth, std::max(0, rowsEnd - layout.rowsY));
  if (hbar_) {
    hbar_->setGeometry(0, layout.hbarY, layout.rowsWidth, kListBarSize);
    corner_->setGeometry(layout.rowsWidth, layout.hbarY, kListBarSize, kListBarSize);
    hbar_->setRange(0, std::max(0, GetColumnCount()));
    hbar_->setPageStep(std::max(layout.visibleColumns / 2, 1));
  }
  if (bottom_) bottom_->setGeometry(0, height() - bottomHeight_, layout.rowsWidth, bottomHeight_);
  // One row less than a full page, but at least 1.
  vbar_->setPageStep(std::max(layout.visibleRows - 1, 1));
  // Has to come before Commit, which takes the number of visible rows from rules_.
  rules_.SetGeometry(layout.visibleRows, rowHeight_, layout.visibleColumns, charWidth_);
  Commit();
}

bool ListWindow::KeyInput(int code) {
  const bool used = rules_.KeyInput(code);
  // Commits whether or not the key was used; with nothing changed no row is repainted.
  Commit();
  return used;
}

void ListWindow::keyPressEvent(QKeyEvent* event) {
  if (!KeyInput(ToKeyCode(event->key(), event->modifiers()))) QWidget::keyPressEvent(event);
}

void ListWindow::ScrollToTop() {
  rules_.ScrollToTop();
  Commit();
}

void ListWindow::ScrollToEnd() {
  rules_.ScrollToEnd();
  Commit();
}

void ListWindow::SelectAll() {
  rules_.SelectAll();
  Commit();
}

void ListWindow::GoTo(int64_t row, int32_t columnOrX) {
  rules_.GoTo(row, columnOrX);
  Commit();
}

void ListWindow::Reset() {
  rules_.Reset();
  Commit();
}

// Takes visible row numbers, `end` exclusive, and clips them to the rows on view; an empty range
// does nothing.
void ListWindow::InvalidateLines(int first, int end) {
  first = std::max(first, 0);
  end = std::min(end, rules_.VisibleRows());
  if (first < end) lines_->update(QRect(0, first * rowHeight_, lines_->width(), (end - first) * rowHeight_));
}

void ListWindow::HideCursor() {
  rules_.SetCursorShown(false);
  Commit();
}

void ListWindow::ShowCursor() {
  rules_.SetCursorShown(true);
  Commit();
}

void ListWindow::UpdateScrollBar() { SetThumbs(); }

// Repaints the rows and the title whatever changed, and leaves rules_ and shown_ alone. Either of
// the two low bits of `flags` also updates the scroll bars.
void ListWindow::Refresh(int flags) {
  lines_->update();
  if (title_) title_->update();
  if (flags & 3) SetThumbs();
}

void ListWindow::SetDrawingSuspended(bool on) {
  suspended_ = on;
  // DrawLines paints no rows while suspended, so they are all repainted once drawing resumes.
  if (!on) lines_->update();
}

QRect ListWindow::CursorCellRect(int visibleRow) {
  QRect cell = GetCellRect(rules_.CursorRow(), rules_.CursorX());
  // A cell without a size gets a cursor one average character wide. From the cell itself only left
  // edge and width count; top and height are always those of the row.
  if (cell.isEmpty()) cell = QRect(rules_.CursorX(), 0, charWidth_, rowHeight_);
  cell.moveTop(visibleRow * rowHeight_);
  cell.setHeight(rowHeight_);
  return cell;
}

// Draws the visible rows from `first` up to, not including, `end`. The first non-zero result of
// DrawRow stops the loop and is returned; 0 means that the loop ran through or that drawing is
// suspended.
int ListWindow::DrawLines(QPainter& painter, int first, int end) {
  if (suspended_) return 0;
  const int64_t count = GetRowCount();
  const int64_t top = rules_.TopRow();
  for (int i = first; i < end; ++i) {
    const QRect rect = RowRect(i);
    painter.fillRect(rect, background_);
    const int64_t row = top + i;
    // Rows past the end of the list show only the background.
    if (row >= count) continue;
    RowBounds bounds;
    // Keeps the pen, font or clipping DrawRow sets from reaching the inversion below and the next
    // row.
    painter.save();
    const int result = DrawRow(painter, row, rect.topLeft(), rules_.FirstColumn(), bounds);
    painter.restore();
    if (result != 0) return result;
    if (rules_.RowInverted(row)) {
      QRect inverted = rect;
      // DrawRow can narrow the inversion to a strip through `bounds`; without a valid strip the
      // whole row is inverted.
      if (bounds.left >= 0 && bounds.right > bounds.left)
        inverted = QRect(bounds.left, rect.top(), bounds.right - bounds.left, rect.height());
      Invert(painter, inverted);
    }
    // Inside an inverted row the cursor cell is flipped a second time and so stands out in its
    // normal colours.
    if (CursorCellMode() && rules_.CursorShown() && row == rules_.CursorRow()) Invert(painter, CursorCellRect(i));
  }
  return 0;
}

void ListWindow::SetThumbs() {
  if (!ready_) return;
  // While this is set, the two action handlers return at once, so moving a thumb here can't scroll
  // the list.
  settingThumbs_ = true;
  // A thumb the user is holding is left where it is.
  if (!vbar_->isSliderDown()) vbar_->setValue(rules_.Thumb());
  if (hbar_ && !hbar_->isSliderDown()) {
    // The number of columns may have changed since the last layout, so the range is set again
    // before the value.
    hbar_->setRange(0, std::max(0, GetColumnCount()));
    hbar_->setValue(rules_.FirstColumn());
  }
  settingThumbs_ = false;
}

void ListWindow::OnVerticalAction(int action) {
  if (settingThumbs_) return;
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
      rules_.LineDown();
      break;
    case QAbstractSlider::SliderSingleStepSub:
      rules_.LineUp();
      break;
    case QAbstractSlider::SliderPageStepAdd:
      rules_.PageDown();
      break;
    case QAbstractSlider::SliderPageStepSub:
      rules_.PageUp();
      break;
    case QAbstractSlider::SliderMove:
      // Qt sends this signal after moving sliderPosition but before updating value, so value would
      // still be the old place.
      rules_.ThumbDrag(vbar_->sliderPosition());
      break;
    case QAbstractSlider::SliderToMinimum:
      // A jump to either end is treated as a drag there followed by letting go.
      rules_.ThumbDrag(0);
      rules_.ThumbReleased();
      break;
    case QAbstractSlider::SliderToMaximum:
      rules_.ThumbDrag(kThumbRange);
      rules_.ThumbReleased();
      break;
    default:
      break;
  }
  Commit();
}

void ListWindow::OnHorizontalAction(int) {
  if (settingThumbs_) return;
  // The kind of action doesn't matter: Qt has already worked it into sliderPosition.
  rules_.HorizontalTo(hbar_->sliderPosition());
  Commit();
}

// Brings the screen in line with rules_: finds what changed since the last call, repaints or
// scrolls that part, stores the new state in shown_, sets the thumbs and reports a moved cursor.
void ListWindow::Commit() {
  if (!ready_) return;
  const ListRedraw redraw = rules_.TakeRedraw();
  const int visible = rules_.VisibleRows();
  const int64_t top = rules_.TopRow();
  const bool columnsMoved = shown_.firstColumn != rules_.FirstColumn();
  const bool cursorMoved = shown_.cursor != rules_.CursorRow() || shown_.cursorColumn != rules_.CursorColumn() ||
                           shown_.cursorX != rules_.CursorX() || shown_.cursorShown != rules_.CursorShown();
  std::vector<char> inverted(visible);
  for (int i = 0; i < visible; ++i) inverted[i] = rules_.RowInverted(top + i);

  // Nothing on the screen can be reused on the first call, after a sideways scroll or when the
  // number of visible rows has changed.
  if (!shown_.valid || redraw == ListRedraw::kAll || columnsMoved ||
      static_cast<int>(shown_.inverted.size()) != visible) {
    lines_->update();
  } else if (redraw == ListRedraw::kFirstRow) {
    lines_->update(RowRect(0));
  } else {
    const int64_t delta = top - shown_.top;
    // After a jump of a page or more no row stays in view, so shifting pixels would gain nothing.
    if (delta != 0 && (std::abs(delta) >= visible || suspended_)) {
      lines_->update();
    } else {
      if (delta != 0)
        lines_->scroll(0, static_cast<int>(-delta * rowHeight_), QRect(0, 0, lines_->width(), visible * rowHeight_));
      for (int i = 0; i < visible; ++i) {
        // The place where row i stood before the scroll. When the top goes from 10 to 12, delta is
        // 2: the pixels move up two rows, and row 0 now shows what was at 2. It is repainted only
        // if its inversion changed; rows that were out of view are exposed by the scroll, and Qt
        // repaints those.
        const int64_t old = i + delta;
        if (old >= 0 && old < visible && shown_.inverted[old] != inverted[i]) lines_->update(RowRect(i));
      }
      if (CursorCellMode() && cursorMoved) {
        // Both places are counted from the new top because the old cursor cell has moved along
        // with the scrolled pixels. Its row must be repainted to remove the cursor there.
        const int64_t oldRow = shown_.cursor - top, newRow = rules_.CursorRow() - top;
        if (oldRow >= 0 && oldRow < visible) lines_->update(RowRect(static_cast<int>(oldRow)));
        if (newRow >= 0 && newRow < visible) lines_->update(RowRect(static_cast<int>(newRow)));
      }
    }
  }
  if (columnsMoved && title_) title_->update();

  // Stored before the cursor is reported below: if a handler moves the cursor again, the nested
  // Commit compares with this state and not with the outdated one.
  shown_.valid = true;
  shown_.top = top;
  shown_.firstColumn = rules_.FirstColumn();
  shown_.cursor = rules_.CursorRow();
  shown_.cursorColumn = rules_.CursorColumn();
  shown_.cursorX = rules_.CursorX();
  shown_.cursorShown = rules_.CursorShown();
  shown_.inverted = std::move(inverted);
  SetThumbs();
  // Moves of a hidden cursor aren't reported, but showing it again is, since that counts as a
  // change. The second argument is the x position in cell mode and the column otherwise.
  if (cursorMoved && rules_.CursorShown()) {
    CursorMoved(rules_.CursorRow(), CursorCellMode() ? rules_.CursorX() : rules_.CursorColumn(), false);
    cursorLink.Call(reinterpret_cast<std::intptr_t>(this));
  }
}

}  // namespace zh
