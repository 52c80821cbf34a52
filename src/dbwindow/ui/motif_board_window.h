// The board of the motif editor: one layer's square table drawn with the program's
// piece pictures (one code: the full-size piece; two to four: small pieces in the
// quarters, the first two in the left half), and the clicks that edit it.
#pragma once

#include <QImage>
#include <QWidget>
#include <array>

#include "board/ui/piece_sets.h"
#include "dbwindow/motif_input.h"
#include "dbwindow/square_table.h"

namespace zh {

class MotivBoardWindow final : public QWidget {
  Q_OBJECT

 public:
  MotivBoardWindow(QWidget* parent, SharedPieceSet fullSet);

  const SquareTable& Table() const { return table_; }
  // Shows a table of a layer; the required layer holds one code a square.
  void SetTable(const SquareTable& table, int layer);
  int Layer() const { return layer_; }
  bool SeveralCodesPerSquare() const { return layer_ != MotifInput::kRequired; }

  void SelectPiece(int kind, int colour) { kind_ = kind, colour_ = colour; }
  int SelectedKind() const { return kind_; }
  int SelectedColour() const { return colour_; }
  int SquareWidth() const { return w_; }
  int SquareHeight() const { return h_; }

  // The picture of a piece code at full size (false) or quarter size on a square
  // colour (0 light, 1 dark); the tool buttons show these too.
  QImage Picture(int code, int squareColour, bool small) const;
  // The square under a point of the widget (file * 8 + rank, rank 8 at the top) and
  // its quarter; -1 off the board.
  int SquareAt(QPoint point, int* quarter) const;
  QRect SquareRect(int square) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void DrawSquare(QPainter& painter, int square) const;

  SharedPieceSet set_;
  int w_ = 32, h_ = 32;
  // The "any piece" pictures: White and Black on light and dark squares.
  std::array<QImage, 4> anyFull_;
  std::array<QImage, 4> anySmall_;
  SquareTable table_;
  int layer_ = MotifInput::kRequired;
  int kind_ = kPawn;
  int colour_ = 0;
};

}  // namespace zh
