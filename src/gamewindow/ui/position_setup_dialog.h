// The position set-up dialog: a small board in the squares of a piece set, the
// palette of twelve pieces, castling boxes, side to move, move number, en-passant
// file and the clipboard buttons, over a PositionSetupModel. OK is enabled only for a
// valid board; the game window starts a game from the position read back.
#pragma once

#include <QCursor>
#include <QWidget>
#include <array>
#include <map>

#include "shell/help_ids.h"
#include "widgets/resource_dialog.h"
#include "board/ui/piece_sets.h"
#include "gamewindow/position_setup_model.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace zh {

class BMPButton;
class GameManager;

// A board of a dialog: the 64 squares in the piece set's pictures, White at the bottom.
class DialogBoard : public QWidget {
  Q_OBJECT

 public:
  DialogBoard(QWidget* parent, SharedPieceSet set);

  void SetBoard(const Board& board);
  const Board& GetBoard() const { return board_; }
  int SquareSize() const { return set_->GetSquareSize(); }
  // The square under a point, file and rank each held to 0..7.
  int SquareAtPoint(QPoint point) const;
  // The centre of a square in the board's coordinates.
  QPoint SquareCentre(int square) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

  SharedPieceSet set_;
  Board board_;
};

// The set-up board: its mouse drives the model.
class PosInpBoard final : public DialogBoard {
  Q_OBJECT

 public:
  PosInpBoard(QWidget* parent, SharedPieceSet set, PositionSetupModel& model);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  PositionSetupModel& model_;
};

class PosInputDialog final : public ResourceDialog, private PositionSetupModel::Listener {
  Q_OBJECT

 public:
  static constexpr int kResourceId = 412;
  static constexpr int kHelpId = help::kPositionSetup;
  // Control ids.
  static constexpr int kBoard = 31;
  static constexpr int kCastlingFrame = 5;
  static constexpr int kSideFrame = 8;
  static constexpr int kWhiteToMove = 6;
  static constexpr int kBlackToMove = 7;
  static constexpr int kMoveNumberCaption = 9;
  static constexpr int kMoveNumber = 10;
  static constexpr int kEpCaption = 11;
  static constexpr int kEpField = 12;
  static constexpr int kOk = 13;
  static constexpr int kInitial = 15;
  static constexpr int kEmpty = 16;
  static constexpr int kPasteFen = 1;
  static constexpr int kPasteList = 2;
  static constexpr int kCopyList = 3;
  static constexpr int kCopyFen = 4;
  static constexpr int kHelp = 17;
  static constexpr int kCancel = 18;
  // Layout: the board's corner, gaps of the coordinates below and left of it.
  static constexpr int kBoardLeft = 20;
  static constexpr int kBoardTop = 20;
  static constexpr int kLabelGapBelow = 10;
  static constexpr int kLabelGapLeft = 14;

  // `resource` is the dialog's resource id (kResourceId for the game window).
  PosInputDialog(QWidget* parent, int resource, SharedPieceSet set);

  PositionSetupModel& Model() { return model_; }
  PosInpBoard* BoardWindow() const { return board_; }
  BMPButton* PaletteButton(int code) const { return palette_[static_cast<size_t>(code & 15)]; }
  // The pointer resource shown over the board (257..269).
  int PointerId() const { return pointerId_; }
  const QCursor& Pointer(int id) const { return cursors_.at(id); }

  // The pointer resource of a piece.
  static int PointerIdOf(int type, bool black);
  // The piece set of the dialog by screen class 0, 1 or 2: set 2, 3 or 4.
  static int PieceStyleForScreen(int screenClass);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void OnChanged() override;
  void OnSound(int kind) override;
  void BuildControls();
  void MakeCursors();
  void LayOut();
  void Paste(bool fen);
  void Copy(bool fen);
  QRect PaletteRect(int code) const;

  // A palette button's link: the dialog and the piece code.
  struct PaletteLink {
    PosInputDialog* dialog = nullptr;
    int code = 0;
  };

  PositionSetupModel model_;
  SharedPieceSet set_;
  PosInpBoard* board_ = nullptr;
  std::array<QCheckBox*, 4> boxes_{};
  QRadioButton* white_ = nullptr;
  QRadioButton* black_ = nullptr;
  QSpinBox* moveNumber_ = nullptr;
  QLineEdit* ep_ = nullptr;
  QPushButton* ok_ = nullptr;
  QWidget* castlingFrame_ = nullptr;
  QWidget* sideFrame_ = nullptr;
  QLabel* moveCaption_ = nullptr;
  QLabel* epCaption_ = nullptr;
  std::array<QPushButton*, 5> rowButtons_{};
  std::array<QPushButton*, 4> clipButtons_{};
  std::array<BMPButton*, 16> palette_{};
  std::array<PaletteLink, 16> paletteLinks_{};
  std::map<int, QCursor> cursors_;
  int pointerId_ = 0;
  bool showing_ = false;
};

// The game window's set-up command: the dialog filled from the current game, and on
// OK a game from the position and move number. True after OK.
bool RunPositionSetup(QWidget* parent, GameManager& manager, SharedPieceSet set);
// The same in the program's piece set of the screen class; false without piece sets.
bool RunPositionSetup(QWidget* parent, GameManager& manager, int screenClass);

}  // namespace zh
