/*
 * Paints the title strip above a list and lets the user drag the border between two columns.
 * Changes of size, font metrics or column settings run through RelayoutAndNotify, which computes
 * the layout, repaints and then calls changeLink, so a listener reads finished positions. A drag
 * travels from ColSplitter through moveLink to SplitterMoved, which turns pixels into character
 * shares and lays out again. Changes of text alone just schedule a repaint.
 */
#include "app/ui/title_bars.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <string>

#include "shell/app_params.h"
#include "shell/gui_tables.h"
#include "shell/message_ids.h"
#include "widgets/frames.h"
#include "shell/ui/app_shell.h"

namespace zh {
namespace {

constexpr double kTitleFontScale = 0.8;

// The face the settings name for the bars' texts.
QString TitleFace() {
  // Used when no shell or application object exists yet.
  std::string stored = "Arial";
  if (AppShell* app = AppShell::Instance(); app && app->App()) stored = app->App()->arialFontName;
  return QString::fromUtf8(DisplayFace(stored));
}

}  // namespace

ColSplitter::ColSplitter(QWidget* parent) : QWidget(parent) {
  setCursor(Qt::SizeHorCursor);
  resize(kWidth, parent ? parent->height() : 0);
}

void ColSplitter::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  DrawGrooveLine(painter, QPoint(2, 0), QPoint(2, height()), 2, false);
}

void ColSplitter::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // Remembers where inside the handle the press fell, so the handle does not jump: grabbed at 4
  // with the pointer at 100 in the parent, its left edge goes to 96.
  grab_ = event->position().toPoint().x();
  dragging_ = true;
}

void ColSplitter::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_ || !parentWidget()) return;
  // The inner max keeps the upper bound at 0 or more when the parent is narrower than the handle;
  // std::clamp is undefined if the bounds cross.
  const int x = std::clamp(mapToParent(event->position().toPoint()).x() - grab_, 0,
                           std::max(0, parentWidget()->width() - width()));
  // Only the handle follows the pointer; the columns wait for moveLink, which is called on
  // release.
  move(x, y());
}

void ColSplitter::mouseReleaseEvent(QMouseEvent* event) {
  if (!dragging_ || event->button() != Qt::LeftButton) return;
  dragging_ = false;
  if (!parentWidget()) return;
  const int x = std::clamp(mapToParent(event->position().toPoint()).x() - grab_, 0,
                           std::max(0, parentWidget()->width() - width()));
  moveLink.Call(x);
}

ColumnListTitleWindow::ColumnListTitleWindow(QWidget* parent) : ListTitleWindow(parent) {}

void ColumnListTitleWindow::SetFont(const QFont& font) {
  textFont_ = QFont(TitleFace());
  // A row font 20 pixels high gives 16. The floor of 1 is needed because Qt accepts only pixel
  // sizes above 0.
  textFont_.setPixelSize(std::max(1, static_cast<int>(QFontMetrics(font).height() * kTitleFontScale)));
  setFont(textFont_);
  CharacterMetrics(textFont_);
  update();
}

void ColumnListTitleWindow::CharacterMetrics(const QFont& font) {
  const int width = std::max(1, QFontMetrics(font).averageCharWidth());
  SetCharacterSize(width, width);
}

void ColumnListTitleWindow::SetCharacterSize(int charWidth, int gap) {
  // Must stay at least 1, because SplitterMoved divides by it.
  charWidth_ = std::max(1, charWidth);
  gap_ = std::max(0, gap);
  RelayoutAndNotify();
}

// Leaves columnsOn_ alone: the text is painted only while SetColumnsOn(false) is in force.
void ColumnListTitleWindow::SetSingleTitle(const QString& text) {
  single_ = text;
  mark_ = false;
  HideSplitter();
  update();
}

void ColumnListTitleWindow::SetColumnsOn(bool on) {
  columnsOn_ = on;
  if (on)
    ShowSplitter();
  else
    HideSplitter();
  update();
}

void ColumnListTitleWindow::SetTitle(int column, const QString& text) {
  if (column < 0 || column >= kTitles) return;
  titles_[column] = text;
  update();
}

void ColumnListTitleWindow::RelayoutAndNotify() {
  Layout();
  // Draws at once, unlike update, so the bar already shows the new layout when the listener runs.
  repaint();
  changeLink.Call(reinterpret_cast<std::intptr_t>(this));
}

int ColumnListTitleWindow::TitleY() const {
  // In a bar 24 pixels high, a text box of 14 starts at (24 - 14) / 2 - 1 = 4. Painting adds the
  // ascent, since drawText takes the baseline.
  return (height() - QFontMetrics(textFont_).boundingRect(QStringLiteral("Test")).height()) / 2 - 1;
}

void ColumnListTitleWindow::resizeEvent(QResizeEvent*) { RelayoutAndNotify(); }

void ColumnListTitleWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), List() ? List()->Background() : palette().color(QPalette::Window));
  painter.setFont(textFont_);
  painter.setPen(Qt::black);
  if (columnsOn_) {
    PaintColumns(painter);
  } else {
    painter.drawText(gap_, TitleY() + QFontMetrics(textFont_).ascent(), single_);
  }
  DrawGrooveLine(painter, QPoint(0, height() - 2), QPoint(width(), height() - 2), 2, false);
}

GameTitleWindow::GameTitleWindow(QWidget* parent) : ColumnListTitleWindow(parent) {
  titles_[1] = QString::fromStdString(GetMessageTextPlain(msg::M_TITLE_WHITE));
  titles_[2] = QString::fromStdString(GetMessageTextPlain(msg::M_TITLE_BLACK));
  // Has to exist before Layout runs, because Layout sets its geometry.
  splitter_ = new ColSplitter(this);
  splitter_->moveLink = CallbackLink::Bind<GameTitleWindow, &GameTitleWindow::OnSplitterMove>(this);
  Layout();
}

void GameTitleWindow::SetFont(const QFont& font) {
  // Comes first because it sets the character size from the smaller bar font; the call below then
  // replaces that with the row font's measures. Listeners are therefore notified more than once.
  ColumnListTitleWindow::SetFont(font);
  const QFontMetrics metrics(font);
  int digit = 1;
  for (const QChar c : QStringLiteral("0123456789")) digit = std::max(digit, metrics.horizontalAdvance(c));
  SetCharacterSize(digit, std::max(1, metrics.averageCharWidth()));
}

void GameTitleWindow::SetHighestGame(int64_t highest) {
  highest_ = highest;
  RelayoutAndNotify();
}

void GameTitleWindow::SetNumberAllowed(bool on) {
  numberAllowed_ = on;
  RelayoutAndNotify();
}

void GameTitleWindow::SetColumnVisible(int column, bool on) {
  if (column < 0 || column >= kGameColumns) return;
  wanted_[column] = on;
  RelayoutAndNotify();
}

void GameTitleWindow::Layout() {
  GameTitleInput in;
  in.width = width();
  in.charWidth = charWidth_;
  in.gap = gap_;
  in.highestGame = highest_;
  in.numberAllowed = numberAllowed_;
  in.wanted = wanted_;
  in.share1 = share1_;
  in.share2 = share2_;
  layout_ = LayOutGameTitle(in);
  // Stops two pixels short of the bottom to leave the separator groove visible.
  splitter_->setGeometry(layout_.splitterX, 0, ColSplitter::kWidth, std::max(0, height() - 2));
}

void GameTitleWindow::PaintColumns(QPainter& painter) {
  const int baseline = TitleY() + QFontMetrics(textFont_).ascent();
  for (int i = 0; i < kGameColumns; ++i)
    if (layout_.visible[i] && !titles_[i].isEmpty()) painter.drawText(layout_.x[i], baseline, titles_[i]);
}

void GameTitleWindow::ShowSplitter() { splitter_->show(); }
void GameTitleWindow::HideSplitter() { splitter_->hide(); }

void GameTitleWindow::SplitterMoved(int x) {
  const int d = x - layout_.splitterX;
  layout_.splitterX = x;
  // Whole characters move from one share to the other: with a width of 7, a drag of 20 pixels adds
  // 2 here and takes 2 below, and one of 6 changes nothing. Each share has its own limits, so
  // their sum can change at an end. The relayout then replaces splitterX with the position
  // computed from the shares.
  share1_ = std::clamp(share1_ + d / charWidth_, kShareFirstMin, kShareFirstMax);
  share2_ = std::clamp(share2_ - d / charWidth_, kShareSecondMin, kShareSecondMax);
  RelayoutAndNotify();
}

void GameTitleWindow::ShiftBorder(int chars) {
  layout_.splitterX += charWidth_ * chars;
  MoveNameBorder(share1_, share2_, chars);
  RelayoutAndNotify();
}

int32_t GameTitleWindow::OnSplitterMove(std::intptr_t x) {
  SplitterMoved(static_cast<int>(x));
  return 0;
}

}  // namespace zh
