/*
 * Turns what a book knows about a position into display lines and lays such lines out in a window.
 * Both fill functions ask the book for its move list, complete each entry on the board and join
 * its notation with the suffix and colour from LookOfClass. An entry's kind byte arrives as the
 * book class and leaves as the move's kind flags, so the class must be read from the list entry.
 */
#include "books/book_move_rows.h"

#include <memory>

#include "books/opening_book.h"
#include "core/rules/game_move.h"
#include "core/rules/movelist.h"
#include "core/rules/notation.h"
#include "database/game/game_cursor.h"

namespace zh {

namespace {

constexpr BookClassLook kPlainLook{"", 0};
// Classes 2, 3 and 4; every other class is shown plain.
constexpr BookClassLook kClassLooks[] = {{" gen", 1}, {" gam", 3}, {" no", 4}};

constexpr int kMargin = 2;
constexpr int kRightReserve = 4;

// The entry as the line keeps it: the move's kind flags in the third byte and the
// fourth byte only for a promotion.
MoveCode LineEntry(uint8_t from, uint8_t to, uint8_t kind, uint8_t promotion) {
  return MoveCode(from, to, kind, (kind & kPromotion) ? promotion : 0);
}

void ShowEmpty(BookMoveRows& rows) {
  rows.rows[0].text = rows.rows[1].text = "--";
}

}  // namespace

BookClassLook LookOfClass(uint8_t moveClass) {
  // The range test keeps the index inside the table: class 3 gives index 1, which is " gam" in
  // colour 3.
  if (moveClass >= kGeneralBookMove && moveClass <= kBadBookMove) return kClassLooks[moveClass - kGeneralBookMove];
  return kPlainLook;
}

BookMoveRows FillBookRows(const GameCursor& cursor, OpeningBook* book) {
  BookMoveRows rows;
  if (book == nullptr) return rows;
  const Position position = cursor.GetPosition();
  const int ply = cursor.Ply();
  auto list = std::make_unique<MoveList>();
  const int n = book->FindMoves(-1, position, *list);
  NotationFormatter formatter;
  formatter.SetStart(cursor.GetStartRecord());
  // The loop is bounded by the returned number, by the list's own count and by the 32 lines,
  // whichever ends first.
  for (int i = 0; i < n && i < list->Count() && rows.used < BookMoveRows::kLines; ++i) {
    const MoveCode code = list->At(i);
    GameMove move = GameMove::FromSquares(code.from, code.to, code.promotion);
    move.Complete(position);
    const BookClassLook look = LookOfClass(code.kind);
    BookMoveRow& row = rows.rows[static_cast<size_t>(rows.used++)];
    row.entry = LineEntry(move.from, move.to, move.kind, move.promotion);
    row.text = formatter.FormatMoveString(position, move, ply).ToUtf8() + look.suffix;
    row.colour = look.colour;
  }
  // used stays 0 here, so the dashes do not count as book moves.
  if (n <= 0) ShowEmpty(rows);
  return rows;
}

BookMoveRows FillBookRowsForPosition(const Position& position, OpeningBook* book) {
  BookMoveRows rows;
  if (book == nullptr) return rows;
  auto list = std::make_unique<MoveList>();
  const int n = book->FindMoves(-1, position, *list);
  for (int i = 0; i < n && i < list->Count() && rows.used < BookMoveRows::kLines; ++i) {
    const MoveCode code = list->At(i);
    // The entry's kind byte holds the book class, not move flags, so 0 goes into the move and
    // Complete works the kind out from the board.
    Move move = Move::FromCode(MoveCode(code.from, code.to, 0, code.promotion));
    move.Complete(position.board);
    // Move::IsLegal asks only whether the mover's king is safe afterwards; a book entry
    // of a piece that is not there, or that cannot go there, is no legal move either.
    if (!MoveList::IsLegalMove(position, code.from, code.to) || !move.IsLegal(position)) continue;
    const BookClassLook look = LookOfClass(code.kind);
    BookMoveRow& row = rows.rows[static_cast<size_t>(rows.used++)];
    row.entry = LineEntry(code.from, code.to, move.kind, code.promotion);
    std::string text = move.ToLongText();
    while (!text.empty() && text.back() == ' ') text.pop_back();
    row.text = text + look.suffix;
    row.colour = look.colour;
  }
  // Tests what the book found, not what was kept: when every entry was dropped as illegal, the
  // lines stay empty, without dashes.
  if (n <= 0) ShowEmpty(rows);
  return rows;
}

std::vector<LinePlace> BookLinePlaces(int sampleWidth, int sampleHeight, int width) {
  std::vector<LinePlace> places;
  places.reserve(BookMoveRows::kLines);
  int x = kMargin, y = kMargin;
  for (int i = 0; i < BookMoveRows::kLines; ++i) {
    if (x > kMargin && x + sampleWidth > width - kRightReserve) {
      x = kMargin;
      y += sampleHeight;
    }
    places.push_back({x, y, sampleWidth, sampleHeight});
    x += sampleWidth;
  }
  return places;
}

}  // namespace zh
