/*
 * Holds the position being edited and changes it through mouse presses, control edits and pasted
 * texts. Edits of the board or the side end in Refresh, which brings the castling boxes,
 * en-passant text and OK state in line and tells the listener. Pasted texts become a start record,
 * pass the test for both kings and then enter through SetFromGame, the same way as a position from
 * a game. ReadPosition goes the other way and also feeds the copied texts.
 */
#include "gamewindow/position_setup_model.h"

#include <algorithm>
#include <cctype>

#include "database/game/game_cursor.h"
#include "database/game/game_item.h"

namespace zh {

namespace {

constexpr uint8_t kWhiteKingHome = MakeSquare(4, 0);
constexpr uint8_t kBlackKingHome = MakeSquare(4, 7);

// Box i is checked exactly when its king and rook stand at home.
std::array<bool, 4> BoxesFromPlacement(const Board& b) {
  const bool whiteKing = b[kWhiteKingHome] == kKing;
  const bool blackKing = b[kBlackKingHome] == (kKing | kBlackBit);
  return {whiteKing && b[MakeSquare(7, 0)] == kRook, whiteKing && b[MakeSquare(0, 0)] == kRook,
          blackKing && b[MakeSquare(7, 7)] == (kRook | kBlackBit),
          blackKing && b[MakeSquare(0, 7)] == (kRook | kBlackBit)};
}

// Asks only for at least one king of each colour; a second one of the same colour passes here.
bool HasBothKings(const Board& b) {
  bool white = false, black = false;
  for (int s = 0; s < 64; ++s) {
    white = white || b[s] == kKing;
    black = black || b[s] == (kKing | kBlackBit);
  }
  return white && black;
}

// Clipboard text without the double quotes at its ends.
std::string_view Unquoted(std::string_view text) {
  while (!text.empty() && text.front() == '"') text.remove_prefix(1);
  while (!text.empty() && text.back() == '"') text.remove_suffix(1);
  return text;
}

// The size is tested before the quotes are removed, so a text of nothing but quotes passes and
// reaches the parser empty.
bool Pastable(std::string_view text) {
  return !text.empty() && text.size() < PositionSetupModel::kMaxPasteBytes;
}

}  // namespace

// Refresh already notifies here, which works because listener_ starts out pointing at
// nullListener_.
PositionSetupModel::PositionSetupModel() : pickUpTimer_(Timers().MakeTimer([this] { PickUp(); })) {
  board_.SetStartPosition();
  Refresh(true);
}

PositionSetupModel::~PositionSetupModel() = default;

// There is no null test: the listener must be a live object for as long as it is set.
void PositionSetupModel::Notify() { listener_->OnChanged(); }

void PositionSetupModel::Sound(int kind) { listener_->OnSound(kind); }

// The side decides which pawn the en-passant text needs. With "e" and a white pawn on e4, changing
// from Black to White to move looks for a black pawn on e5 instead and clears the text.
void PositionSetupModel::SetBlackToMove(bool black) {
  blackToMove_ = black;
  Refresh();
}

void PositionSetupModel::SetBox(int box, bool checked) {
  if (box < 1 || box > 4) return;
  boxes_[static_cast<size_t>(box - 1)] = checked;
}

void PositionSetupModel::SetEpText(std::string_view text) { epText_ = std::string(text); }

void PositionSetupModel::SetMoveNumber(int number) { moveNumber_ = std::clamp(number, 1, kMaxMoveNumber); }

void PositionSetupModel::SelectPiece(int type, bool black) {
  if (type == selectedType_ && black == selectedBlack_) return;
  if (type < kKing || type > kPawn) return;
  selectedType_ = type;
  selectedBlack_ = black;
  Notify();
}

// The inequality works as an exclusive or: with a white queen selected, the left button gives a
// white queen and the right one a black queen.
int PositionSetupModel::PieceToPlace(Button button) const {
  // The right button places the selected piece in the other colour.
  const bool black = selectedBlack_ != (button == Button::Right);
  return selectedType_ | (black ? kBlackBit : 0);
}

// Only a press on an occupied square with the left or right button sets pressSquare_ and waits for
// the timer; the other presses finish their edit here and leave the release nothing to do. A
// second button pressed during a drag clears dragging_, and the next release then puts the lifted
// piece back on its square.
void PositionSetupModel::MouseButtonDown(int square, Button button) {
  dragging_ = false;
  if (pressed_ || !IsOnBoard(square)) return;
  pressed_ = true;
  pressSquare_ = kNoSquare;
  if (button == Button::Middle) {
    Sound(kEmptiedSound);
    if (board_[square] != kEmpty) {
      board_[square] = kEmpty;
      Refresh(true);
    }
    return;
  }
  pieceToPlace_ = static_cast<uint8_t>(PieceToPlace(button));
  if (board_[square] == kEmpty) {
    board_[square] = pieceToPlace_;
    Refresh(true);
    return;
  }
  pressSquare_ = static_cast<uint8_t>(square);
  pickUpTimer_->Start(kPickUpMs);
}

// The lifted piece replaces the one chosen at the press and becomes the palette's selection. Its
// square is now empty, so another firing would do nothing. Refresh waits for the release, so the
// boxes and the OK state stay as they were during the drag.
void PositionSetupModel::PickUp() {
  if (!pressed_ || pressSquare_ == kNoSquare || board_[pressSquare_] == kEmpty) return;
  pieceToPlace_ = board_[pressSquare_];
  board_[pressSquare_] = kEmpty;
  dragging_ = true;
  SelectPieceByCode(pieceToPlace_);
  // Needed besides the selection's own notification, which does not come when the piece was
  // already selected.
  Notify();
}

void PositionSetupModel::MouseButtonUp(int square) {
  if (!pressed_) return;
  pressed_ = false;
  pickUpTimer_->Stop();
  if (pressSquare_ != kNoSquare || dragging_) {
    if (dragging_) {
      // A release off the board puts the piece back where it was lifted.
      const int target = IsOnBoard(square) ? square : pressSquare_;
      board_[target] = pieceToPlace_;
    } else {
      // A short click toggles: a piece equal to the one to place is removed, a different one is
      // replaced.
      uint8_t& target = board_[pressSquare_];
      target = target == pieceToPlace_ ? uint8_t{kEmpty} : pieceToPlace_;
    }
    Refresh(true);
  }
  pressSquare_ = kNoSquare;
  dragging_ = false;
}

void PositionSetupModel::SetInitialPosition() {
  board_.SetStartPosition();
  blackToMove_ = false;
  moveNumber_ = 1;
  Refresh(true);
}

// The move number stays as it was; the refresh unchecks all four boxes.
void PositionSetupModel::SetEmptyBoard() {
  board_.Clear();
  blackToMove_ = false;
  Refresh(true);
}

// The kings are tested before anything is changed, so a refused record leaves the model as it was.
// The temporary game only serves to give SetFromGame a cursor at the start position.
bool PositionSetupModel::TakeStart(const StartRecord& record) {
  if (!HasBothKings(record.start.position.board)) {
    Beep();
    return false;
  }
  TQGame game;
  game.body.start = record;
  game.body.flags |= kSetUpStart;
  GameCursor cursor(&game);
  cursor.Rewind();
  SetFromGame(cursor);
  return true;
}

bool PositionSetupModel::PasteFen(std::string_view text) {
  if (!Pastable(text)) {
    Beep();
    return false;
  }
  StartRecord record;
  ParseFen(record, Unquoted(text), kLetters);
  return TakeStart(record);
}

bool PositionSetupModel::PastePieceList(std::string_view text) {
  if (!Pastable(text)) {
    Beep();
    return false;
  }
  Board board;
  board.Clear();
  ParsePieceList(board, Unquoted(text));
  StartRecord record;
  record.firstMove = 1;
  // A piece list carries only the placement, so White is to move without castling rights, and the
  // boxes end up unchecked even with kings and rooks at home.
  record.start.position.Set(board, 0, 0, 0);
  record.start.ply = 0;
  return TakeStart(record);
}

std::string PositionSetupModel::CopyFen() const {
  StartRecord record;
  ReadPosition(record.start.position);
  record.start.ply = 0;
  record.firstMove = 1;
  return FormatFen(record, kLetters);
}

std::string PositionSetupModel::CopyPieceList() const {
  Position position;
  ReadPosition(position);
  return FormatPieceList(position.board);
}

void PositionSetupModel::SetFromGame(const GameCursor& cursor) {
  const Position& p = cursor.GetPosition();
  board_.CopySquares(p.board);
  for (size_t i = 0; i < boxes_.size(); ++i) boxes_[i] = (p.castling & kBoxRights[i]) != 0;
  blackToMove_ = p.side == 1;
  // Plies count from the start side: a game that starts with Black to move reaches
  // the next move number after its first ply.
  moveNumber_ = std::clamp(cursor.GetStartRecord().MoveNumberAt(cursor.Ply()), 1, kMaxMoveNumber);
  epText_.clear();
  if (p.epFile >= 1 && p.epFile <= 8) epText_ = std::string(1, static_cast<char>('a' + p.epFile - 1));
  // Called without boardEdited so that the boxes keep the rights just read; deriving them from the
  // placement would bring back a right that the game has already lost.
  Refresh();
}

// The en-passant file is taken from the text without looking at the board; the pawn check is made
// only in Refresh.
int PositionSetupModel::ReadPosition(Position& position) const {
  uint8_t rights = 0;
  for (size_t i = 0; i < boxes_.size(); ++i)
    if (boxes_[i]) rights |= kBoxRights[i];
  position.Set(board_, blackToMove_ ? 1 : 0, static_cast<uint8_t>(EpFileOf(epText_)), rights);
  return moveNumber_;
}

// Only the first character counts, so "e3", "E" and "5" all give 5 and "-" gives 0. The cast is
// needed because toupper is undefined for negative values other than EOF.
int PositionSetupModel::EpFileOf(std::string_view text) {
  if (text.empty()) return 0;
  const int c = std::toupper(static_cast<unsigned char>(text.front()));
  if (c >= 'A' && c <= 'H') return c - 'A' + 1;
  if (c >= '1' && c <= '8') return c - '1' + 1;
  return 0;
}

// For file 5 with Black to move, a white pawn must stand on square 4 * 8 + 3 = 35, with 34 and 33
// empty.
bool PositionSetupModel::EpPawnStands(const Board& b, int file, bool blackToMove) {
  if (file < 1 || file > 8) return false;
  const int f = file - 1;
  // The pawn of the side not to move on its fourth rank, the two squares behind empty.
  if (blackToMove)
    return b[MakeSquare(f, 3)] == kPawn && b[MakeSquare(f, 2)] == kEmpty && b[MakeSquare(f, 1)] == kEmpty;
  return b[MakeSquare(f, 4)] == (kPawn | kBlackBit) && b[MakeSquare(f, 5)] == kEmpty &&
         b[MakeSquare(f, 6)] == kEmpty;
}

// The boxes are overwritten on a board edit, including those the user set by hand. OK depends only
// on the board and the side to move, not on the boxes, the en-passant text or the move number.
void PositionSetupModel::Refresh(bool boardEdited) {
  if (boardEdited) boxes_ = BoxesFromPlacement(board_);
  if (!epText_.empty() && !EpPawnStands(board_, EpFileOf(epText_), blackToMove_)) epText_.clear();
  okEnabled_ = (ValidateBoard(board_, blackToMove_) & 0x8000) == 0;
  Notify();
}

}  // namespace zh
