// The position set-up dialog without its window: the small board, the palette's
// selection, the press, pick-up and drag of the board's mouse, the castling boxes,
// side to move, en-passant field and move number, the clipboard texts, and the
// validation that enables OK. The dialog shows what this holds and hands it the
// user's input; the game starts from ReadPosition.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/rules/board.h"
#include "core/rules/fen.h"
#include "core/rules/position.h"
#include "core/services.h"

namespace zh {

class GameCursor;

class PositionSetupModel {
 public:
  // The letters the clipboard's FEN is read and written with, by piece code.
  static constexpr PieceLetterTable kLetters = " KQNBRP  kqnbrp ";
  static constexpr int32_t kPickUpMs = 100;
  // Clipboard texts of this size or more are refused.
  static constexpr size_t kMaxPasteBytes = 65536;
  static constexpr uint8_t kNoSquare = 255;
  // Castling boxes 1..4 and the rights they stand for.
  static constexpr std::array<uint8_t, 4> kBoxRights = {kWhiteShort, kWhiteLong, kBlackShort, kBlackLong};
  static constexpr int kMaxMoveNumber = 32767;

  enum class Button { Left, Right, Middle };
  // Sounds of the dialog: 0 a square emptied, 1 a text copied (3, refusals, beep).
  static constexpr int kEmptiedSound = 0;
  static constexpr int kCopiedSound = 1;

  // What the dialog is told: something changed (it shows the model again), a sound.
  class Listener {
   public:
    virtual ~Listener() = default;
    virtual void OnChanged() {}
    virtual void OnSound(int kind) { (void)kind; }
  };

  PositionSetupModel();
  ~PositionSetupModel();
  PositionSetupModel(const PositionSetupModel&) = delete;
  PositionSetupModel& operator=(const PositionSetupModel&) = delete;

  void SetListener(Listener* listener) { listener_ = listener; }

  // What the dialog shows.
  const Board& GetBoard() const { return board_; }
  bool IsBlackToMove() const { return blackToMove_; }
  bool IsBoxChecked(int box) const { return box >= 1 && box <= 4 && boxes_[static_cast<size_t>(box - 1)]; }
  const std::string& EpText() const { return epText_; }
  int MoveNumber() const { return moveNumber_; }
  bool IsOkEnabled() const { return okEnabled_; }
  int SelectedType() const { return selectedType_; }
  bool IsSelectedBlack() const { return selectedBlack_; }
  bool IsDragging() const { return dragging_; }
  bool IsPressed() const { return pressed_; }

  // The user's edits of the controls. The side buttons refresh; the boxes, the
  // en-passant text and the move number are taken as they are (the en-passant text
  // is checked by the next refresh).
  void SetBlackToMove(bool black);
  void SetBox(int box, bool checked);
  void SetEpText(std::string_view text);
  void SetMoveNumber(int number);

  // The palette: nothing happens when the piece is already selected.
  void SelectPiece(int type, bool black);
  void SelectPieceByCode(int code) { SelectPiece(TypeOf(code), ColourOf(code) != 0); }

  // The board's mouse, by square (file * 8 + rank).
  void MouseButtonDown(int square, Button button);
  // The pick-up timer fired while the button is held on a piece.
  void PickUp();
  void MouseButtonUp(int square);

  // The buttons.
  void SetInitialPosition();
  void SetEmptyBoard();
  // False (with the error beep, nothing changed) for an empty or too long text or one
  // that gives no board with both kings.
  bool PasteFen(std::string_view text);
  bool PastePieceList(std::string_view text);
  std::string CopyFen() const;
  std::string CopyPieceList() const;

  // Fills everything from the cursor's position: board, boxes from the rights, side,
  // the move number of that position and the en-passant file (empty without one).
  void SetFromGame(const GameCursor& cursor);
  // The position of the controls; answers the move number.
  int ReadPosition(Position& position) const;
  // The en-passant check and the board validation; the castling boxes follow the
  // board only when `boardEdited` (a piece placed, removed or moved, or a new board).
  void Refresh(bool boardEdited = false);

  // The file (1..8) that a text names by its first character: A..H or 1..8; 0 else.
  static int EpFileOf(std::string_view text);
  // Whether the pawn that just made a double step on the file stands there.
  static bool EpPawnStands(const Board& board, int file, bool blackToMove);

 private:
  int PieceToPlace(Button button) const;
  void Notify();
  void Sound(int kind);
  bool TakeStart(const StartRecord& record);

  Listener nullListener_;
  Listener* listener_ = &nullListener_;
  Board board_;
  bool blackToMove_ = false;
  std::array<bool, 4> boxes_{};
  std::string epText_;
  int moveNumber_ = 1;
  bool okEnabled_ = false;
  int selectedType_ = kKing;
  bool selectedBlack_ = false;
  // The mouse: a button is down, the square pressed on a piece (kNoSquare: none), the
  // piece that the release places, a piece lifted by the pick-up.
  bool pressed_ = false;
  uint8_t pressSquare_ = kNoSquare;
  uint8_t pieceToPlace_ = 0;
  bool dragging_ = false;
  std::unique_ptr<Timer> pickUpTimer_;
};

}  // namespace zh
