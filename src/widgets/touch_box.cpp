/*
 * Implements a strip of touch cells, a single button that repeats while held, and a number field
 * built from two such buttons. TouchBox owns its cells, and Layout gives them positions that
 * painting, hit testing and tool tips then share, so changes to cells, ends or rows must run it
 * again. Mouse events move a cell between states 0 (normal), 1 (highlighted) and 2 (pressed), and
 * a release on the pressed cell calls the click link. TouchNumericBox binds the press and repeat
 * links of its buttons to its own steps and reports them through its change link.
 */
#include "widgets/touch_box.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>

#include "widgets/frames.h"

namespace zh {
namespace {

QColor Grey16(int level) {
  // Keeps the high byte of a 16-bit level: 12000 gives 46 and 24000 gives 93.
  const int v = level >> 8;
  return QColor(v, v, v);
}

}  // namespace

// ---------------------------------------------------------------- cells

bool Location::HitTest(QPoint, QSize) const { return false; }
void Location::Paint(QPainter&, const TouchBox&) const {}

bool Location::Inside(QPoint p, QSize cell) const {
  // Both edges belong to the cell: with x = 10 and a width of 20, the points 10 to 29 are inside.
  return p.x() >= x && p.y() >= y && p.x() <= x + cell.width() - 1 && p.y() <= y + cell.height() - 1;
}

void Location::PaintShadow(QPainter& painter, int width, int height, bool pressed) const {
  for (int i = 0; i < 2; ++i) {
    const QColor colour = pressed ? NamedQColor(i == 0 ? 7 : 8) : Grey16(i == 0 ? 12000 : 24000);
    // Two lines under the cell, the second one pixel lower and further right. For x = 0 and width
    // 30 they run from 1 to 30 and from 2 to 31; in the last cell of a row both stop at 29, the
    // cell's own right edge.
    const int end = lastInRow ? x + width - 1 : x + width + i;
    DrawPixelLine(painter, QPoint(x + 1 + i, y + height + i), QPoint(end, y + height + i), colour);
  }
}

BMPLocation::BMPLocation(int id, const QImage& normal, const QImage& highlighted, const QImage& pressed)
    : id_(id) {
  SetBitmaps(normal, highlighted, pressed);
}

void BMPLocation::SetBitmaps(const QImage& normal, const QImage& highlighted, const QImage& pressed) {
  looks_[0] = normal;
  looks_[1] = highlighted;
  looks_[2] = pressed;
}

void BMPLocation::Paint(QPainter& painter, const TouchBox& box) const {
  // The clamp keeps an unexpected state from indexing outside the three looks.
  painter.drawImage(x, y, looks_[std::clamp(state, 0, 2)]);
  PaintShadow(painter, box.CellSize().width(), box.CellSize().height(), state == 2);
}

void TextLocation::Paint(QPainter& painter, const TouchBox& box) const {
  const QRect cell(x, y, box.CellSize().width(), box.CellSize().height());
  painter.fillRect(cell, NamedQColor(8));
  DrawBevel(painter, cell, 1, state != 2, kSideAll, true);
  painter.setPen(state == 1 ? NamedQColor(12) : QColor(Qt::black));
  painter.drawText(cell.translated(state == 2 ? QPoint(0, 1) : QPoint()), Qt::AlignCenter, text_);
}

void DeadBMPLocation::Paint(QPainter& painter, const TouchBox&) const {
  painter.drawImage(x, y, picture_);
  // The shadow follows this picture's own size, not the box's shared cell size.
  PaintShadow(painter, picture_.width(), picture_.height(), false);
}

// ---------------------------------------------------------------- TouchBox

TouchBox::TouchBox(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  FillBackground(*this, 8);
  setAutoFillBackground(true);
}

TouchBox::~TouchBox() = default;

void TouchBox::Add(std::unique_ptr<Location> cell) {
  // The box takes ownership, and the order of adding is the order on screen.
  cells_.push_back(std::move(cell));
  Layout();
}

void TouchBox::AddBitmapCell(int id, const QImage& normal, const QImage& highlighted, const QImage& pressed) {
  // The shared size must grow before Add, whose Layout call uses it. The normal picture alone
  // counts, so the other two looks should be no larger.
  widest_ = std::max(widest_, normal.width());
  tallest_ = std::max(tallest_, normal.height());
  Add(std::make_unique<BMPLocation>(id, normal, highlighted, pressed));
}

bool TouchBox::ReplaceBitmaps(int id, const QImage& normal, const QImage& highlighted, const QImage& pressed) {
  for (auto& cell : cells_)
    if (BMPLocation* b = cell->AsBitmapCell(); b && b->Id() == id) {
      // Just the pictures change: widest_, tallest_ and the layout stay, so replacements should
      // have the old size.
      b->SetBitmaps(normal, highlighted, pressed);
      update();
      return true;
    }
  return false;
}

// A text cell takes the box's cell size, grown to hold its text in the box's font with
// room for the bevel around it.
void TouchBox::AddTextCell(int id, const QString& text) {
  constexpr int kTextPadding = 8;
  const QFontMetrics metrics(font());
  // A text 50 pixels wide asks for 50 + 2 * 8 = 66.
  widest_ = std::max(widest_, metrics.horizontalAdvance(text) + 2 * kTextPadding);
  tallest_ = std::max(tallest_, metrics.height() + kTextPadding);
  Add(std::make_unique<TextLocation>(id, text));
}
void TouchBox::AddGap() { Add(std::make_unique<SkipLocation>()); }
void TouchBox::AddPictureCell(const QImage& picture) { Add(std::make_unique<DeadBMPLocation>(picture)); }

void TouchBox::SetEnds(const QImage& left, const QImage& right) {
  leftEnd_ = left;
  rightEnd_ = right;
  Layout();
}

bool TouchBox::RemoveCell(int id) {
  const auto it = std::find_if(cells_.begin(), cells_.end(), [id](const auto& cell) { return cell->Id() == id; });
  if (it == cells_.end()) return false;
  cells_.erase(it);
  // Both are indexes into cells_, which shift after an erase, so they are dropped along with a
  // press in progress; its release then calls nothing.
  highlighted_ = pressed_ = -1;
  pressing_ = false;
  Layout();
  update();
  return true;
}

void TouchBox::AddCell(int cell, const QImage& normal, const QImage& highlighted, const QImage& pressed) {
  AddBitmapCell(cell, normal, highlighted, pressed);
}

void TouchBox::ReplaceCell(int cell, const QImage& normal, const QImage& highlighted, const QImage& pressed) {
  ReplaceBitmaps(cell, normal, highlighted, pressed);
}

void TouchBox::SetRows(int rows) {
  // Layout divides by the row count, so it must stay at least 1.
  rows_ = std::max(1, rows);
  Layout();
}

void TouchBox::FitToWidth(int width) {
  // 0 turns fitting off, and Layout goes back to the number of rows set by SetRows.
  fitWidth_ = std::max(0, width);
  Layout();
}

// Places the cells in one of two ways, by a width to fit or by a number of rows, then works out
// the total size. It reads the margins, so Place sets them before calling it.
void TouchBox::Layout() {
  const int x0 = leftMargin_ + (leftEnd_.isNull() ? 0 : leftEnd_.width());
  int total = 0;
  for (auto& cell : cells_) {
    // Set before Width() is read, so that each cell sees the current widest_ in this pass.
    cell->sharedWidth = widest_;
    total += cell->Width();
  }
  int rowWidth = total / rows_;
  int x = x0, y = topMargin_, placed = 0;
  if (fitWidth_ > 0 && !cells_.empty()) {
    // As few rows as the width allows, the cells shared out evenly over them; a cell
    // wider than the whole width stands alone in its row.
    const int ends = (leftEnd_.isNull() ? 0 : leftEnd_.width()) + (rightEnd_.isNull() ? 0 : rightEnd_.width());
    // With a fit width of 212 and no end pictures the room is 200. Five cells of 60 need two rows,
    // as the fourth would reach 240, and (5 + 2 - 1) / 2 = 3 cells go in each full row, giving 3
    // and 2.
    const int room = std::max(1, fitWidth_ - 12 - ends);
    int rows = 1;
    for (int used = 0; const auto& cell : cells_) {
      // The test for used > 0 keeps a cell wider than the room from counting an empty row before
      // it.
      if (used > 0 && used + cell->Width() > room) ++rows, used = 0;
      used += cell->Width();
    }
    const size_t perRow = (cells_.size() + static_cast<size_t>(rows) - 1) / static_cast<size_t>(rows);
    rowWidth = 0;
    for (size_t i = 0; i < cells_.size(); ++i) {
      Location& cell = *cells_[i];
      // The second test is needed because cells can differ in width, so that perRow of them may
      // not fit the room.
      if (i > 0 && (i % perRow == 0 || placed + cell.Width() > room)) {
        x = x0;
        y += tallest_ + 6;
        placed = 0;
      }
      cell.x = x;
      cell.y = y;
      x += cell.Width();
      placed += cell.Width();
      rowWidth = std::max(rowWidth, placed);
      cell.lastInRow = i + 1 == cells_.size() || (i + 1) % perRow == 0;
    }
  } else {
    for (size_t i = 0; i < cells_.size(); ++i) {
      Location& cell = *cells_[i];
      cell.x = x;
      cell.y = y;
      cell.lastInRow = i + 1 == cells_.size();
      x += cell.Width();
      placed += cell.Width();
      // Breaks when one more cell of the widest size would pass the row's share. Four cells of 50
      // in two rows have a share of 100: after the second, 100 + 50 is too much and the third
      // starts a new row.
      if (rows_ >= 2 && i + 1 < cells_.size() && placed + widest_ > rowWidth) {
        x = x0;
        y += tallest_ + 6;
        placed = 0;
      }
    }
  }
  const int rightWidth = rightEnd_.isNull() ? 0 : rightEnd_.width();
  rightEndX_ = rowWidth + leftMargin_ - rightWidth;
  total_ = QSize((leftEnd_.isNull() ? 0 : leftEnd_.width()) + rightWidth + rowWidth,
                 y + tallest_ + bottomMargin_);
  update();
}

void TouchBox::Place(QPoint position, QSize size) {
  // Alignment 0 is left, 1 is right and others are centred. For a box 400 wide and a total of 300
  // the margins are 6, 94 and 50. The total comes from the last Layout, so cells and ends must be
  // in place before.
  leftMargin_ = alignment_ == 0   ? 6
                : alignment_ == 1 ? size.width() - total_.width() - 6
                                  : (size.width() - total_.width()) / 2;
  topMargin_ = (size.height() - total_.height()) / 2;
  Layout();
  setGeometry(QRect(position, size));
}

void TouchBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  for (const auto& cell : cells_) cell->Paint(painter, *this);
  // The end pictures are drawn after the cells and so cover them where they overlap.
  if (!leftEnd_.isNull()) painter.drawImage(leftMargin_, topMargin_, leftEnd_);
  if (!rightEnd_.isNull()) painter.drawImage(rightEndX_, topMargin_, rightEnd_);
}

QString TouchBox::CellTip(int id) const {
  const auto tip = tips_.find(id);
  return tip == tips_.end() ? QString() : tip->second;
}

QString TouchBox::TipAt(QPoint point) const {
  const int hit = HitCell(point);
  return hit < 0 ? QString() : CellTip(cells_[static_cast<size_t>(hit)]->Id());
}

bool TouchBox::event(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QWidget::event(event);
  auto* help = static_cast<QHelpEvent*>(event);
  const QString tip = TipAt(help->pos());
  if (tip.isEmpty()) {
    QToolTip::hideText();
    // Ignoring the event lets the parent widget offer a tip of its own.
    event->ignore();
  } else {
    QToolTip::showText(help->globalPos(), tip, this);
  }
  return true;
}

bool TouchBox::TakesInputDuringWait(const QWidget& target, const QEvent& event) const {
  // Lets one cell, named by id, stay clickable during a wait; a negative id means none. Events
  // other than mouse buttons are refused, even over that cell.
  if (&target != this || waitInputCell_ < 0) return false;
  switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
      const auto& mouse = static_cast<const QMouseEvent&>(event);
      const int hit = HitCell(mapFromGlobal(mouse.globalPosition()).toPoint());
      return hit >= 0 && cells_[static_cast<size_t>(hit)]->Id() == waitInputCell_;
    }
    default:
      return false;
  }
}

int TouchBox::HitCell(QPoint point) const {
  for (size_t i = 0; i < cells_.size(); ++i)
    if (cells_[i]->HitTest(point, CellSize())) return static_cast<int>(i);
  return -1;
}

void TouchBox::SetState(int index, int state) {
  // Indexes out of range are ignored, so callers can pass -1 for "no cell" without a test.
  if (index < 0 || index >= Count()) return;
  cells_[static_cast<size_t>(index)]->state = state;
  update();
}

void TouchBox::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (!captured_) {
    // This is just a flag that the pointer was seen inside; no mouse grab is made here.
    captured_ = true;
  } else if (p.x() < 0 || p.y() < 0 || p.x() >= total_.width() || p.y() >= total_.height()) {
    captured_ = false;
    SetState(highlighted_, 0);
    highlighted_ = -1;
  }
  const int hit = HitCell(p);
  // Between cells the last highlight stays, and moving within one cell causes no repaint.
  if (hit < 0 || hit == highlighted_) return;
  SetState(highlighted_, 0);
  // Coming back to the cell under a held button shows it pressed again, not just highlighted.
  SetState(hit, hit == pressed_ ? 2 : 1);
  highlighted_ = hit;
}

void TouchBox::leaveEvent(QEvent*) { ClearHighlight(); }

void TouchBox::mousePressEvent(QMouseEvent* event) {
  const int hit = HitCell(event->position().toPoint());
  if (hit < 0) return;
  SetState(hit, 2);
  pressed_ = hit;
  // The id is stored at the press, so value_ is already set when the click link is called on
  // release.
  value_ = cells_[static_cast<size_t>(hit)]->Id();
  pressing_ = true;
}

void TouchBox::mouseReleaseEvent(QMouseEvent* event) {
  const int hit = HitCell(event->position().toPoint());
  // Without this guard a release over no cell, with no press before it, would count as a click,
  // since -1 equals -1.
  if (pressing_) {
    SetState(pressed_, 1);
    // The link receives this box as its argument. Members are written after the call, so the
    // handler must not delete the box.
    if (hit == pressed_) clickLink_.Call(reinterpret_cast<std::intptr_t>(this));
  }
  pressing_ = false;
  highlighted_ = -1;
  pressed_ = -1;
}

void TouchBox::ClearHighlight() {
  captured_ = false;
  SetState(highlighted_, 0);
  highlighted_ = -1;
}

// ---------------------------------------------------------------- TouchButton

TouchButton::TouchButton(QWidget* parent) : QWidget(parent) { setMouseTracking(true); }
TouchButton::~TouchButton() = default;

void TouchButton::SetBitmap(const QImage& normal) {
  normal_ = normal;
  // A null image switches the button to the drawn face with its caption and leaves the size alone.
  hasBitmap_ = !normal.isNull();
  if (hasBitmap_) resize(normal.size());
  update();
}
void TouchButton::SetPressedBitmap(const QImage& pressed) { pressedImage_ = pressed; }
void TouchButton::SetHighlightBitmap(const QImage& highlighted) { highlighted_ = highlighted; }

void TouchButton::Show(int look) {
  if (look == look_) return;
  look_ = look;
  update();
}

void TouchButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect all = rect();
  if (hasBitmap_) {
    // A look without a picture of its own falls back to the normal one.
    const QImage& image = look_ == kPressedLook && !pressedImage_.isNull() ? pressedImage_
                          : look_ == kHighlighted && !highlighted_.isNull() ? highlighted_
                                                                            : normal_;
    painter.drawImage(CenterInside(size(), image.size()), image);
    return;
  }
  painter.fillRect(all, NamedQColor(8));
  painter.setPen(Qt::black);
  QRect text = all;
  if (look_ == kNormal) {
    DrawOutline(painter, all.adjusted(0, 0, -1, -1));
  } else {
    DrawBevel(painter, all, 2, look_ != kPressedLook, kSideAll, true);
    if (look_ == kPressedLook) text.translate(1, 1);
  }
  // The caption is the window title, which a child widget does not otherwise show, or else the
  // accessible name.
  painter.drawText(text, Qt::AlignCenter, windowTitle().isEmpty() ? accessibleName() : windowTitle());
}

void TouchButton::mousePressEvent(QMouseEvent*) {
  pressed_ = true;
  Show(kPressedLook);
  // The first action comes at once with the press; the timer brings the further ones after a
  // longer or shorter first delay, kFirstRepeatMs, and then every kRepeatMs.
  pressLink_.Call(reinterpret_cast<std::intptr_t>(this));
  repeat_ = Timers().MakeTimer([this] { Repeat(); });
  repeat_->Start(kFirstRepeatMs);
}

void TouchButton::Repeat() {
  repeatLink_.Call(reinterpret_cast<std::intptr_t>(this));
  // Tested after the callback, as that may have led to a release or leave which reset the timer.
  if (repeat_) repeat_->Start(kRepeatMs);
}

void TouchButton::mouseReleaseEvent(QMouseEvent*) {
  // The timer goes before the release link is called, so no repeat follows the release.
  repeat_.reset();
  pressed_ = false;
  Show(kHighlighted);
  releaseLink_.Call(reinterpret_cast<std::intptr_t>(this));
}

void TouchButton::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (!captured_) {
    captured_ = true;
    Show(kHighlighted);
    return;
  }
  // Sliding off the button ends the press and its repeats; coming back does not resume them, as
  // pressed_ is cleared.
  if (!rect().contains(p)) {
    captured_ = false;
    pressed_ = false;
    Show(kNormal);
    repeat_.reset();
    return;
  }
  Show(pressed_ ? kPressedLook : kHighlighted);
}

void TouchButton::leaveEvent(QEvent*) {
  captured_ = false;
  pressed_ = false;
  repeat_.reset();
  Show(kNormal);
}

// ---------------------------------------------------------------- TouchNumericBox

TouchNumericBox::TouchNumericBox(QWidget* parent)
    : QWidget(parent), text_(new QLabel(this)), up_(new TouchButton(this)), down_(new TouchButton(this)) {
  up_->setWindowTitle(">");
  down_->setWindowTitle("<");
  text_->setAlignment(Qt::AlignCenter);
  // Press and repeat share one handler, so a click makes one step and holding the button makes
  // more.
  up_->SetPressLink(CallbackLink::Bind<TouchNumericBox, &TouchNumericBox::OnUp>(this));
  up_->SetRepeatLink(CallbackLink::Bind<TouchNumericBox, &TouchNumericBox::OnUp>(this));
  down_->SetPressLink(CallbackLink::Bind<TouchNumericBox, &TouchNumericBox::OnDown>(this));
  down_->SetRepeatLink(CallbackLink::Bind<TouchNumericBox, &TouchNumericBox::OnDown>(this));
  SetValue(0);
}

// Neither applies the bounds nor calls the change link: Up and Down do that through Step.
void TouchNumericBox::SetValue(int32_t value) {
  value_ = value;
  text_->setText(QString::number(value));
  QPalette p = text_->palette();
  p.setColor(QPalette::WindowText, NamedQColor(value < 0 ? 12 : 2));
  text_->setPalette(p);
}

void TouchNumericBox::SetMinimum(int32_t minimum) {
  minimum_ = minimum;
  // Pulls the value up to a higher minimum without telling the change link.
  if (value_ < minimum_) SetValue(minimum_);
}

void TouchNumericBox::SetMaximum(int32_t maximum) {
  maximum_ = maximum;
  if (value_ > maximum_) SetValue(maximum_);
}

void TouchNumericBox::SetBoxFont(const QFont& font) {
  text_->setFont(font);
  QFont smaller = font;
  // A font sized in pixels reports a point size of -1, so the pixel size is tried next. A size of
  // 12 becomes 8; sizes of 4 or less stay.
  if (smaller.pointSize() > 4) smaller.setPointSize(smaller.pointSize() - 4);
  else if (smaller.pixelSize() > 4) smaller.setPixelSize(smaller.pixelSize() - 4);
  up_->setFont(smaller);
  down_->setFont(smaller);
}

void TouchNumericBox::Step(int64_t target) {
  // The target is already held to the bound in its direction; the other bound is not
  // applied, as a maximum set below the minimum would leave no valid value.
  const auto c = static_cast<int32_t>(target);
  if (c != value_) SetValue(c);
  // Called for each step, even when the value already stands at its bound and does not change.
  changeLink_.Call(reinterpret_cast<std::intptr_t>(this));
  changed_ = true;
}

// The sum is made in 64 bits so that a value near the 32-bit limit cannot overflow before it is
// held to the maximum. From 95 with step 10 and maximum 100 it gives 100.
void TouchNumericBox::Up() { Step(std::min<int64_t>(int64_t{value_} + step_, maximum_)); }
void TouchNumericBox::Down() { Step(std::max<int64_t>(int64_t{value_} - step_, minimum_)); }
int32_t TouchNumericBox::OnUp(std::intptr_t) { Up(); return 0; }
int32_t TouchNumericBox::OnDown(std::intptr_t) { Down(); return 0; }

void TouchNumericBox::resizeEvent(QResizeEvent*) {
  // Leaves room for the two-pixel bevel. In a box of 100 by 24 the inner area is 96 by 20 and the
  // buttons are 16 wide and 10 high at x = 82; the text is 77 wide, which leaves a gap of 3.
  const QRect inner = rect().adjusted(2, 2, -2, -2);
  const int h = inner.height();
  const int b = h * 8 / 10;
  text_->setGeometry(inner.x(), inner.y(), inner.width() - (b + 3), h);
  up_->setGeometry(inner.right() + 1 - b, inner.y(), b, h / 2);
  down_->setGeometry(inner.right() + 1 - b, inner.y() + h / 2, b, h / 2);
}

void TouchNumericBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  DrawBevel(painter, rect(), 2, true, kSideAll, true);
}

}  // namespace zh
