/*
 * Checks a single move from its squares to its printed text. A move starts as two squares and an
 * optional promotion piece; CompleteFrom then reads the board to fill in the moving piece, the
 * captured piece and the kind. Legality and long text are tested on moves completed this way,
 * since castling, en passant and captures are recognised there. The piece letters used for the
 * text are shared by all moves, so the test that changes them puts the usual ones back.
 */
#include "core/rules/move.h"

#include <gtest/gtest.h>

#include "core/rules/position.h"
#include "support/test_fen.h"

namespace zh {
namespace {

// "e4" becomes MakeSquare(4, 3). The text is not checked, so it must be a file letter a to h
// followed by a rank digit 1 to 8.
constexpr int MoveSq(const char* name) {
  return MakeSquare(name[0] - 'a', name[1] - '1');
}

// promotion is what the caller passes in; promotionAfter is what CompleteFrom must leave, since it
// replaces 0 or an unfit value by a queen and clears nothing else it was given. captured is a
// piece code, 0 for none: 14 is a black pawn, 6 + 8.
struct ClassifyCase {
  const char* fen;
  const char* from;
  const char* to;
  int promotion;
  int kind;
  int promotionAfter;
  int captured;
};

TEST(Move, ClassifyAndComplete) {
  const ClassifyCase cases[] = {
      // Only files are looked at: pieces between king and rook do not matter.
      {"4k3/8/8/8/8/8/8/4KB1R w K - 0 1", "e1", "g1", 0, kWhiteShortCastle, 0, 0},
      {"8/8/8/8/8/8/8/4k2K w - - 0 1", "e1", "g1", 0, kBlackShortCastle, 0, 0},
      {"r3k3/8/8/8/8/8/8/4K3 b q - 0 1", "e8", "c8", 0, kBlackLongCastle, 0, 0},
      {"4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1", "c1", 0, kWhiteLongCastle, 0, 0},
      // A pawn capture onto the last rank; promotion 0 becomes a queen.
      {"3nk3/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7", "d8", 0, kPromotion | kCapture, kQueen, 11},
      {"4k3/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7", "f8", 7, kPromotion, kQueen, 0},
      {"4k3/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7", "f8", kKnight, kPromotion, kKnight, 0},
      // A diagonal pawn step onto an empty square is en passant; the captured pawn is black.
      {"4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1", "e5", "d6", 0, kEnPassant, 0, 14},
      {"4k3/8/8/8/3pP3/8/8/4K3 b - - 0 1", "d4", "e3", 0, kEnPassant, 0, 6},
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "e2", "e4", 0, kDoubleStep, 0, 0},
      {"4k3/4p3/8/8/8/8/8/4K3 b - - 0 1", "e7", "e5", 0, kDoubleStep, 0, 0},
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "e2", "e3", 0, 0, 0, 0},
      {"4k2r/8/8/8/8/8/8/4K2R w - - 0 1", "h1", "h8", 0, kCapture, 0, 13},
  };
  // The colour of a castling kind comes from the king, not the squares: the black king going e1 to
  // g1 gets kBlackShortCastle.
  for (const ClassifyCase& c : cases) {
    const Position p = test::ParseFenForTest(c.fen);
    Move m = Move::FromSquares(MoveSq(c.from), MoveSq(c.to), c.promotion);
    m.CompleteFrom(p.board);
    SCOPED_TRACE(std::string(c.from) + c.to);
    EXPECT_EQ(m.kind, c.kind);
    EXPECT_EQ(m.promotion, c.promotionAfter);
    EXPECT_EQ(m.captured, c.captured);
    EXPECT_EQ(m.piece, p.board[MoveSq(c.from)]);
    EXPECT_EQ(m.complete, 1);
  }
}

TEST(Move, FromSquaresAndCodes) {
  const Move plain = Move::FromSquares(MoveSq("g1"), MoveSq("f3"));
  // Without a board nothing but a promotion can be told from the squares, so kind stays 0 and
  // complete stays 0 until CompleteFrom runs.
  EXPECT_EQ(plain.kind, 0);
  EXPECT_EQ(plain.complete, 0);
  const Move promo = Move::FromSquares(MoveSq("a7"), MoveSq("a8"), kRook);
  EXPECT_EQ(promo.kind, kPromotion);
  const MoveCode code(promo);
  EXPECT_EQ(code.from, MoveSq("a7"));
  EXPECT_EQ(code.to, MoveSq("a8"));
  EXPECT_EQ(code.kind, kPromotion);
  EXPECT_EQ(code.promotion, kRook);
  const Move back = Move::FromCode(code);
  EXPECT_TRUE(back.Equals(promo));
  // A MoveCode carries squares, kind and promotion but no piece, so the move made from it has to
  // be completed again.
  EXPECT_EQ(back.piece, 0);
  EXPECT_EQ(back.complete, 0);
}

TEST(Move, EqualsLooksAtPromotionOnlyWhenPromoting) {
  Move a = Move::FromSquares(MoveSq("e2"), MoveSq("e4"));
  Move b = a;
  // The kind has no kPromotion, so this stray value must not make the moves differ, whichever of
  // them is asked.
  b.promotion = 5;
  EXPECT_TRUE(a.Equals(b));
  EXPECT_TRUE(b.Equals(a));
  Move q = Move::FromSquares(MoveSq("e7"), MoveSq("e8"), kQueen);
  Move n = Move::FromSquares(MoveSq("e7"), MoveSq("e8"), kKnight);
  EXPECT_TRUE(q.Differs(n));
  EXPECT_TRUE(a.Differs(Move::FromSquares(MoveSq("e2"), MoveSq("e3"))));
}

struct LegalCase {
  const char* fen;
  const char* from;
  const char* to;
  bool legal;
};

TEST(Move, IsLegal) {
  const LegalCase cases[] = {
      {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1", "g1", true},
      {"r3k3/8/8/8/8/8/8/4K3 b q - 0 1", "e8", "c8", true},
      // Castling out of check, through an attacked f1, or without the right.
      {"4k3/4r3/8/8/8/8/8/4K2R w K - 0 1", "e1", "g1", false},
      {"4kr2/8/8/8/8/8/8/4K2R w K - 0 1", "e1", "g1", false},
      {"4k3/8/8/8/8/8/8/4K2R w Q - 0 1", "e1", "g1", false},
      // Onto an attacked g1.
      {"4k1r1/8/8/8/8/8/8/4K2R w K - 0 1", "e1", "g1", false},
      // Long castling with an attacked b1 is legal: the king never touches it.
      {"1r2k3/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1", "c1", true},
      // A pinned piece and a king stepping into check.
      {"4r1k1/8/8/8/8/8/4B3/4K3 w - - 0 1", "e2", "d3", false},
      {"4r1k1/8/8/8/8/8/8/3K4 w - - 0 1", "d1", "e1", false},
      {"4r1k1/8/8/8/8/8/8/3K4 w - - 0 1", "d1", "c1", true},
      // An en-passant capture that uncovers the king along the rank.
      {"8/8/8/K2pP2r/8/8/8/7k w - d6 0 1", "e5", "d6", false},
  };
  for (const LegalCase& c : cases) {
    const Position p = test::ParseFenForTest(c.fen);
    Move m = Move::FromSquares(MoveSq(c.from), MoveSq(c.to));
    // Sets the castling or en-passant kind from the board; the rights and attacks are then judged
    // by IsLegal against the position.
    m.CompleteFrom(p.board);
    EXPECT_EQ(m.IsLegal(p), c.legal) << c.fen << " " << c.from << c.to;
  }
  // -3 is no square; the answer must be false even for a move that was never completed.
  Move offBoard = Move::FromSquares(MoveSq("e1"), -3);
  EXPECT_FALSE(offBoard.IsLegal(Position()));
}

TEST(Move, ToLongText) {
  const Position start;
  // Completes the move first, because the piece letter, the "x" and the castling text depend on
  // what stands on the board.
  auto text = [](const Position& p, const char* from, const char* to, int promotion = 0) {
    Move m = Move::FromSquares(MoveSq(from), MoveSq(to), promotion);
    m.CompleteFrom(p.board);
    return m.ToLongText();
  };
  // Officer and king moves end in a space, pawn moves and castling do not.
  EXPECT_EQ(text(start, "g1", "f3"), "Ng1-f3 ");
  EXPECT_EQ(text(start, "e2", "e4"), "e2-e4");
  const Position promo = test::ParseFenForTest("3nk3/4P3/8/8/8/8/8/4K2R w K - 0 1");
  EXPECT_EQ(text(promo, "e7", "d8", kQueen), "e7xd8Q");
  EXPECT_EQ(text(promo, "e7", "d8", kKnight), "e7xd8N");
  EXPECT_EQ(text(promo, "e1", "g1"), "0-0");
  EXPECT_EQ(text(test::ParseFenForTest("r3k3/8/8/8/8/8/8/4K3 b q - 0 1"), "e8", "c8"), "0-0-0");
  EXPECT_EQ(text(test::ParseFenForTest("4k3/8/8/8/8/8/8/4K2r w - - 0 1"), "e1", "f1"), "Ke1-f1 ");
  EXPECT_EQ(text(test::ParseFenForTest("4k3/8/8/8/8/8/8/4Kr2 w - - 0 1"), "e1", "f1"), "Ke1xf1 ");
  // Never completed, so the piece is unknown: no letter and no closing space.
  EXPECT_EQ(Move::FromSquares(MoveSq("b1"), MoveSq("c3")).ToLongText(), "b1-c3");
}

TEST(Move, PieceLettersTakeTheWholeTable) {
  const Position start;
  Move m = Move::FromSquares(MoveSq("g1"), MoveSq("f3"));
  m.CompleteFrom(start.board);
  // The position in the string is the piece code, so S at index 3 becomes the knight's letter. The
  // result 9 is the eight letters plus the terminating zero.
  EXPECT_EQ(SetMovePieceLetters("XKDSLTBY"), 9);
  EXPECT_EQ(m.ToLongText(), "Sg1-f3 ");
  EXPECT_EQ(SetMovePieceLetters("XKQNBRPYZ"), 0);  // too long: refused
  EXPECT_EQ(m.ToLongText(), "Sg1-f3 ");
  // Puts the usual letters back. The table outlives this test, and ToLongText in others running
  // later in the same process would print the changed ones.
  EXPECT_EQ(SetMovePieceLetters("XKQNBRPY"), 9);
  EXPECT_EQ(m.ToLongText(), "Ng1-f3 ");
}

}  // namespace
}  // namespace zh
