// The motif editor: three layers of a position motif drawn on a board (required,
// forbidden, one of), the piece tool boxes, the window of moves and the variant boxes.
#pragma once

#include <QCursor>
#include <array>
#include <functional>

#include "widgets/resource_dialog.h"
#include "board/ui/piece_sets.h"
#include "core/rules/board.h"
#include "dbwindow/motif_input.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace zh {

class MotivBoardWindow;

class MotivInputDialog final : public ResourceDialog {
  Q_OBJECT

 public:
  static constexpr int kResourceId = 2010;
  static constexpr int kHelpId = 0;
  // Control ids: the piece buttons are PushButton 1..7 (White) and 17..23 (Black).
  enum : int {
    kRequiredButton = 31, kForbiddenButton = 32, kOneOfButton = 33,
    kCurrentButton = 34, kClearButton = 35, kResourceButton = 36,
  };
  enum : int { kFirstMoveField = 1, kPliesField = 2, kLastMoveField = 3 };
  enum : int { kFirstMoveLabel = 1, kPliesLabel = 2, kLastMoveLabel = 3 };
  enum : int { kColoursReversedBox = 1, kMirroredBox = 2 };
  enum : int { kBoardWindow = 1 };

  // The current position and its ply, false when there is none.
  using PositionSource = std::function<bool(Board& board, int& ply)>;

  MotivInputDialog(QWidget* parent, SharedPieceSet fullSet, PositionSource position);

  void LoadMotif(const MotifMask& motif);
  void StoreMotif(MotifMask& motif);

  MotivBoardWindow* BoardWindow() const { return board_; }
  const MotifInput& Input() const { return input_; }
  QToolButton* PieceButton(int id) const;
  // The board's pointer: the selected piece's picture.
  const QCursor& PiecePointer() const { return pointer_; }

  void ShowLayer(int layer);
  void SelectPiece(int id);
  void TakeCurrentPosition();
  void ClearBoards();

 private:
  void BuildControls();
  void LayOut();
  void ShowFields();
  void ReadFields();

  PositionSource position_;
  MotifInput input_;
  MotivBoardWindow* board_ = nullptr;
  std::array<QToolButton*, 14> pieces_{};
  QWidget* whiteBox_ = nullptr;
  QWidget* blackBox_ = nullptr;
  std::array<QPushButton*, 3> layers_{};
  std::array<QCheckBox*, 2> variants_{};
  std::array<QLabel*, 3> labels_{};
  std::array<QLineEdit*, 3> fields_{};
  QPushButton* current_ = nullptr;
  std::array<QPushButton*, 4> bottom_{};
  QCursor pointer_;
};

// Runs the editor on a motif over the program's piece set of the screen class; on OK
// stores it, says "Definition is contradictory" when a square is both required (or
// one of) and forbidden to a kind, and answers true; false on cancel.
bool RunMotivInputDialog(QWidget* parent, MotifMask& motif);
bool RunMotivInputDialog(QWidget* parent, MotifMask& motif, SharedPieceSet fullSet,
                         MotivInputDialog::PositionSource position);
// The program's game manager's current position.
MotivInputDialog::PositionSource ProgramPosition();
// The full-size piece set of the editor on a screen class.
SharedPieceSet MotifPieceSet(int screenClass);

}  // namespace zh
