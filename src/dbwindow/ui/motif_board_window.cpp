/*
 * Draws a board whose squares carry piece codes and turns mouse presses into edits of them. The
 * widget works on its own copy of the table: SetTable replaces it, ClickSquare changes it in
 * place, and the owner must fetch it through Table() before showing another layer. DrawSquare and
 * SquareAt have to split a square into quarters the same way.
 */
#include "dbwindow/ui/motif_board_window.h"

#include <QMouseEvent>
#include <QPainter>

#include "widgets/resource_bundle.h"

namespace zh {

namespace {

// Bundle pictures of "any piece": White on light and dark squares, then Black.
constexpr int kAnyFullWhite[2] = {1230, 1232};
constexpr int kAnyFullBlack[2] = {1231, 1233};
constexpr int kAnySmallWhite[2] = {1130, 1132};
constexpr int kAnySmallBlack[2] = {1131, 1133};

int SquareColourOf(int square) {
  // a1 is dark.
  return (FileOf(square) + RankOf(square)) % 2 == 0 ? 1 : 0;
}

QImage Scaled(const QImage& image, int w, int h) {
  if (image.isNull() || (image.width() == w && image.height() == h)) return image;
  return image.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

MotivBoardWindow::MotivBoardWindow(QWidget* parent, SharedPieceSet fullSet)
    : QWidget(parent), set_(std::move(fullSet)) {
  // Without a piece set the squares keep their default 32 pixels. The test uses set_ because
  // fullSet has been moved from, and the size must be final before the pictures below are scaled
  // to it.
  if (set_) w_ = h_ = set_->GetSquareSize();
  setFixedSize(8 * w_, 8 * h_);
  for (int sc = 0; sc < 2; ++sc) {
    anyFull_[static_cast<size_t>(sc)] = Scaled(ResourceBitmap(kAnyFullWhite[sc]).toImage(), w_, h_);
    anyFull_[static_cast<size_t>(2 + sc)] = Scaled(ResourceBitmap(kAnyFullBlack[sc]).toImage(), w_, h_);
    anySmall_[static_cast<size_t>(sc)] = Scaled(ResourceBitmap(kAnySmallWhite[sc]).toImage(), w_ / 2, h_ / 2);
    anySmall_[static_cast<size_t>(2 + sc)] = Scaled(ResourceBitmap(kAnySmallBlack[sc]).toImage(), w_ / 2, h_ / 2);
  }
}

void MotivBoardWindow::SetTable(const SquareTable& table, int layer) {
  table_ = table;
  layer_ = layer;
  update();
}

QImage MotivBoardWindow::Picture(int code, int squareColour, bool small) const {
  const int kind = code & 15;
  const int colour = code & SquareTable::kBlackCode ? 1 : 0;
  const int sc = squareColour & 1;
  const int w = small ? w_ / 2 : w_, h = small ? h_ / 2 : h_;
  QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  QPainter p(&out);
  if (set_) p.drawImage(0, 0, Scaled(set_->GetSquareBitmap(sc), w, h));
  if (kind == SquareTable::kAnyPiece) {
    // The index matches the constructor's filling, 2 * colour + square colour, so Black on a light
    // square is 2.
    const QImage& any = (small ? anySmall_ : anyFull_)[static_cast<size_t>(2 * colour + sc)];
    if (!any.isNull()) p.drawImage(0, 0, any);
  } else if (kind >= kKing && kind <= kPawn && set_) {
    p.drawImage(0, 0, Scaled(set_->GetPieceBitmap(kind, colour, sc), w, h));
  }
  return out;
}

QRect MotivBoardWindow::SquareRect(int square) const {
  return {FileOf(square) * w_, (7 - RankOf(square)) * h_, w_, h_};
}

int MotivBoardWindow::SquareAt(QPoint point, int* quarter) const {
  if (point.x() < 0 || point.y() < 0 || point.x() >= 8 * w_ || point.y() >= 8 * h_) return -1;
  const int file = point.x() / w_, row = point.y() / h_;
  if (quarter) {
    // Quarters run down the left half first: 0 top left, 1 bottom left, 2 top right, 3 bottom
    // right. With 32-pixel squares the point (60, 10) leaves 28 and 10 within b8, so the quarter
    // is 2.
    const bool right = point.x() % w_ >= w_ / 2, bottom = point.y() % h_ >= h_ / 2;
    *quarter = (right ? 2 : 0) + (bottom ? 1 : 0);
  }
  return MakeSquare(file, 7 - row);
}

void MotivBoardWindow::DrawSquare(QPainter& painter, int square) const {
  const QRect r = SquareRect(square);
  const int sc = SquareColourOf(square);
  const int count = table_.Count(square);
  if (count == 1) {
    painter.drawImage(r.topLeft(), Picture(table_.Code(square, 0), sc, false));
    return;
  }
  // The bare square goes down first because the small pictures cover only the quarters in use, and
  // an odd square size leaves a strip beside them.
  if (set_) painter.drawImage(r, set_->GetSquareBitmap(sc));
  for (int i = 0; i < count; ++i) {
    const QPoint at(r.x() + (i / 2) * (w_ / 2), r.y() + (i % 2) * (h_ / 2));
    painter.drawImage(at, Picture(table_.Code(square, i), sc, true));
  }
}

void MotivBoardWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  for (int square = 0; square < 64; ++square) DrawSquare(painter, square);
}

void MotivBoardWindow::mousePressEvent(QMouseEvent* event) {
  int quarter = 0;
  const int square = SquareAt(event->position().toPoint(), &quarter);
  if (square < 0) return;
  // The right button stands for the selected kind in the opposite colour; other buttons use the
  // selected colour.
  const int colour = event->button() == Qt::RightButton ? 1 - colour_ : colour_;
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  ClickSquare(table_, layer_, square, quarter, MotifCode(kind_, colour), ctrl);
  update(SquareRect(square));
}

}  // namespace zh
