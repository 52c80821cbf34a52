// The tutor's and the hint's choices, checked against tables and against stockfish's
// move lists.
#include "analysis/training/tutor_choices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_fen.h"
#include "support/uci_engine.h"

namespace zh {
namespace {

using test::ParseFenForTest;

// Squares are numbered up the files, not along the ranks: a1 is 0, a4 is 3, b1 is 8 and d4 is 3 *
// 8 + 3 = 27. Board lookups and set bits below use this number, so it has to agree with the
// indexing of Position and SquareSet. The name needs at least two characters; nothing checks it.
int Square(const std::string& name) { return (name[0] - 'a') * 8 + (name[1] - '1'); }

// Reads the source square from characters 0-1 and the target from 2-3; a promotion letter after
// them would be ignored. Complete is given the board, so the position must be one in which the
// move has not been played yet.
Move MoveOn(const Position& position, const std::string& uci) {
  Move m = Move::FromSquares(Square(uci.substr(0, 2)), Square(uci.substr(2, 2)));
  m.Complete(position.board);
  return m;
}

TEST(TutorStepTest, ThinkingTimeAndGatesChooseTheStep) {
  struct Case {
    TutorGate gate;
    int hundredths;
    bool friendMode;
    TutorStep step;
  };
  // With all four flags set, only the time and the friend mode decide. The last four rows each
  // clear one flag at 900, past both dialog limits, so kNothing there can come only from the
  // cleared flag.
  const TutorGate open{true, true, true, true};
  // The limits are exclusive and in hundredths of a second: 700 still marks and 701 checks, or 200
  // and 201 with a friend. The mark starts at 51, and 201 without a friend shows that the short
  // limit belongs to friend mode alone.
  const std::vector<Case> cases = {
      {open, 701, false, TutorStep::kCheck},
      {open, 700, false, TutorStep::kMark},
      {open, 201, true, TutorStep::kCheck},
      {open, 200, true, TutorStep::kMark},
      {open, 201, false, TutorStep::kMark},
      {open, 51, false, TutorStep::kMark},
      {open, 50, false, TutorStep::kNothing},
      {open, 0, true, TutorStep::kNothing},
      {{false, true, true, true}, 900, false, TutorStep::kNothing},
      {{true, false, true, true}, 900, false, TutorStep::kNothing},
      {{true, true, false, true}, 900, false, TutorStep::kNothing},
      {{true, true, true, false}, 900, false, TutorStep::kNothing},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChooseTutorStep(c.gate, c.hundredths, c.friendMode), c.step) << c.hundredths << " friend " << c.friendMode;
}

TEST(TutorStepTest, OpeningRemarkByValue) {
  // The sign is opposite to the engine's own score in program_tutor_test, where the engine is
  // black: 199 for the engine there brings the same events as -199 here. A remark needs -11 or
  // worse, and -200 changes the first event from 21 to 22.
  EXPECT_TRUE(TutorOpeningEvents(-10).empty());
  EXPECT_TRUE(TutorOpeningEvents(50).empty());
  EXPECT_EQ(TutorOpeningEvents(-11), (std::vector<int>{21, 23}));
  EXPECT_EQ(TutorOpeningEvents(-199), (std::vector<int>{21, 23}));
  EXPECT_EQ(TutorOpeningEvents(-200), (std::vector<int>{22, 23}));
}

TEST(HintChoiceTest, ClearHintAndThreatEvents) {
  // A hint is clear when the two scores are more than 80 apart: 100 against 20 is exactly 80 and
  // fails, 19 makes it 81. The pair -30 and 51 is also 81 apart, so the order of the scores does
  // not matter. With a first argument of 1 equal scores are clear too.
  EXPECT_FALSE(IsClearHint(2, 100, 20));
  EXPECT_TRUE(IsClearHint(2, 100, 19));
  EXPECT_TRUE(IsClearHint(2, -30, 51));
  EXPECT_TRUE(IsClearHint(1, 0, 0));
  // The flag overrides the scores, even 500 apart. Without it a difference of up to 100 either way
  // gives 24, and 101 gives 25.
  EXPECT_EQ(ThreatButtonEvent(true, 0, 500), 46);
  EXPECT_EQ(ThreatButtonEvent(false, 100, 0), 24);
  EXPECT_EQ(ThreatButtonEvent(false, -100, 0), 24);
  EXPECT_EQ(ThreatButtonEvent(false, 101, 0), 25);
  EXPECT_EQ(HintButtonEvent(true), 20);
  EXPECT_EQ(HintButtonEvent(false), 19);
}

// Every answer to the tutor's questions maps to its own event.
TEST(TutorExplainTest, EventTable) {
  struct Case {
    ThreatHit hit;
    ThreatSource source;
    ReplyKind reply;
    int event;
  };
  using H = ThreatHit;
  using S = ThreatSource;
  using R = ReplyKind;
  // When the threat hits a piece, the source alone separates the events within each kind of hit.
  // With kNone the reply matters: kSameAsThreat is split by source into 7, 8 and 9, while the
  // other replies have 10, 11 and 12.
  const std::vector<Case> cases = {
      // Left without defence (5, 6) or hanging (1) only when nothing guards the piece.
      {H::kUndefended, S::kMovedPiece, R::kNoReply, 6},  {H::kUndefended, S::kOpenedLine, R::kNoReply, 5},
      {H::kUndefended, S::kElsewhere, R::kNoReply, 1},   {H::kDefended, S::kMovedPiece, R::kNoReply, 2},
      {H::kDefended, S::kOpenedLine, R::kNoReply, 3},    {H::kDefended, S::kElsewhere, R::kNoReply, 4},
      {H::kNone, S::kMovedPiece, R::kSameAsThreat, 7},   {H::kNone, S::kOpenedLine, R::kSameAsThreat, 8},
      {H::kNone, S::kElsewhere, R::kSameAsThreat, 9},    {H::kNone, S::kElsewhere, R::kOtherCapture, 10},
      {H::kNone, S::kMovedPiece, R::kOtherQuiet, 11},    {H::kNone, S::kElsewhere, R::kNoReply, 12},
  };
  for (const Case& c : cases) EXPECT_EQ(ExplainEvent({c.hit, c.source, c.reply}), c.event) << c.event;
}

// The questions on real positions: the position after the user's move, the move, the threat.
TEST(TutorExplainTest, QuestionsOnPositions) {
  struct Case {
    const char* after;
    const char* userMove;
    const char* threat;
    ThreatHit hit;
    ThreatSource source;
  };
  const std::vector<Case> cases = {
      // The knight went where a pawn takes it.
      {"4k3/8/8/3p4/4N3/8/8/4K3 b - - 0 1", "f2e4", "d5e4", ThreatHit::kUndefended, ThreatSource::kMovedPiece},
      // Defended by the king.
      {"3rk3/8/8/8/8/8/3N4/4K3 b - - 0 1", "f3d2", "d8d2", ThreatHit::kDefended, ThreatSource::kMovedPiece},
      // The bishop left the long diagonal open for the rook on the file ... the rook
      // on a8 takes a1 through a4 that the bishop left.
      {"r3k3/8/8/8/8/8/8/R2BK3 b - - 0 1", "a4d1", "a8a1", ThreatHit::kUndefended, ThreatSource::kOpenedLine},
      // A quiet threat against the moved piece.
      {"4k3/8/8/8/3Q4/8/6n1/4K3 b - - 0 1", "d1d4", "g2f3", ThreatHit::kNone, ThreatSource::kMovedPiece},
      // A capture somewhere else.
      {"4k3/8/8/8/8/2p5/1P6/4K2N b - - 0 1", "h2h1", "c3b2", ThreatHit::kUndefended, ThreatSource::kElsewhere},
  };
  for (const Case& c : cases) {
    const Position after = ParseFenForTest(c.after);
    const Position before = after;
    // The user's move stays as bare squares because the board already shows it played, so its
    // source square is empty. The threat is still to come and is therefore completed on that same
    // board.
    Move user = Move::FromSquares(Square(std::string(c.userMove).substr(0, 2)), Square(std::string(c.userMove).substr(2, 2)));
    const ExplainFacts facts = AskThreatQuestions(after, user, MoveOn(after, c.threat));
    EXPECT_EQ(facts.hit, c.hit) << c.after;
    EXPECT_EQ(facts.source, c.source) << c.after;
    (void)before;
  }
  Move threat = Move::FromSquares(Square("d5"), Square("e4"));
  Move other = Move::FromSquares(Square("a7"), Square("a6"));
  // An identical move is the threat whatever the scores say, here 500 apart.
  EXPECT_EQ(ClassifyReply(threat, threat, 2, 0, -500), ReplyKind::kSameAsThreat);
  // A different move still counts as the threat while the scores are within 80 of each other. At
  // 81, in the next check, it stands on its own, the same boundary as in IsClearHint.
  EXPECT_EQ(ClassifyReply(other, threat, 2, 100, 20), ReplyKind::kSameAsThreat);
  EXPECT_EQ(ClassifyReply(other, threat, 2, 100, 19), ReplyKind::kOtherQuiet);
  EXPECT_EQ(ClassifyReply(Move{}, threat, 0, 0, 0), ReplyKind::kNoReply);
}

TEST(HintChoiceTest, RemarkTable) {
  struct Case {
    HintFacts facts;
    HintRemark remark;
  };
  // Flags not named in a row stay at their defaults. Castling gives 30 alone. An answered threat
  // gives 14 first; a big difference then picks 27, 28, 29 or 31 as the second remark, and without
  // it the second is 26, or the move in words if the hint is clear. The last three rows show that
  // the other flags bring no numbered remark without answersThreat.
  const std::vector<Case> cases = {
      {{.castling = true}, {30, 0, false}},
      {{.answersThreat = true, .bigDifference = true, .capturesLastMoved = true}, {14, 27, false}},
      {{.answersThreat = true, .bigDifference = true, .otherCapture = true}, {14, 28, false}},
      {{.answersThreat = true, .bigDifference = true, .targetAttacked = true}, {14, 29, false}},
      {{.answersThreat = true, .bigDifference = true}, {14, 31, false}},
      {{.answersThreat = true}, {14, 26, false}},
      {{.answersThreat = true, .clearHint = true}, {14, 0, true}},
      // Nothing attacked: no remark about an attacked piece, the move in words.
      {{}, {0, 0, true}},
      {{.otherCapture = true}, {0, 0, true}},
      {{.clearHint = true}, {0, 0, true}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const HintRemark r = ChooseHintRemark(cases[i].facts);
    EXPECT_EQ(r.first, cases[i].remark.first) << i;
    EXPECT_EQ(r.second, cases[i].remark.second) << i;
    EXPECT_EQ(r.describe, cases[i].remark.describe) << i;
  }
}

TEST(HintChoiceTest, HintQuestionsOnAPosition) {
  // Black's bishop took aim at the white knight on f3; Nf3-e5 saves it.
  const Position p = ParseFenForTest("4k3/8/8/8/8/5N2/8/2b1K3 w - - 0 1");
  Move last = Move::FromSquares(Square("a3"), Square("c1"));
  // From c1 the bishop looks along b2-a3 and d2-h6, where no white piece stands; 255 is the answer
  // for no threatened square.
  EXPECT_EQ(ThreatenedBy(p, Move::FromSquares(Square("h6"), Square("c1"))), 255);
  const Position q = ParseFenForTest("4k3/8/8/8/8/5N2/8/3bK3 w - - 0 1");
  last = Move::FromSquares(Square("a4"), Square("d1"));
  // From d1 the bishop reaches f3 through the empty e2.
  EXPECT_EQ(ThreatenedBy(q, last), Square("f3"));
  // The knight leaves the threatened square, which answers the threat, and neither the bishop on
  // d1 nor the king on e8 reaches e5.
  const HintFacts facts = AskHintQuestions(q, MoveOn(q, "f3e5"), last, 0, 0, true);
  EXPECT_TRUE(facts.answersThreat);
  EXPECT_FALSE(facts.targetAttacked);
  // The king takes the bishop that has just moved to d1, so the target of the hint equals the
  // target of the last move. The scores 0 and 300 make the big difference.
  const HintFacts take = AskHintQuestions(q, MoveOn(q, "e1d1"), last, 0, 300, true);
  EXPECT_TRUE(take.capturesLastMoved);
  EXPECT_TRUE(take.bigDifference);
  const Position castle = ParseFenForTest("4k3/8/8/8/8/8/8/4K2R w K - 0 1");
  // UCI writes castling as the king's own two-square move. The empty braces stand for having no
  // last move.
  EXPECT_TRUE(AskHintQuestions(castle, MoveOn(castle, "e1g1"), {}, 0, 0, true).castling);
}

class StockfishReferee : public ::testing::Test {
 protected:
  // A skip raised in SetUp keeps the test body from running, so without stockfish these tests are
  // reported as skipped, not failed.
  void SetUp() override {
    if (!engine_.IsRunning()) GTEST_SKIP() << "stockfish not available";
  }
  std::vector<std::string> LegalMoves(const std::string& fen) {
    engine_.SetPosition(fen);
    auto result = engine_.Perft(1);
    std::vector<std::string> moves;
    // Perft at depth 1 lists each legal move once, so the counts themselves are not needed. If it
    // gives no result the list stays empty and the callers count zero moves.
    if (result)
      for (const auto& [move, count] : result->perMove) moves.push_back(move);
    return moves;
  }
  test::UciEngine engine_;
};

// The description follows from the counts of stockfish's legal moves.
TEST_F(StockfishReferee, DescribeMoveFollowsTheLegalMoveCounts) {
  struct Case {
    const char* fen;
    const char* hint;
  };
  const std::vector<Case> cases = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "g1f3"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2e4"},
      {"1k6/8/8/8/8/8/8/R3K2R w - - 0 1", "a1d1"},
      {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5"},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "e1d2"},
      {"7k/8/8/8/8/8/8/K7 w - - 0 1", "a1b2"},
      {"4k3/8/8/8/8/8/8/B3K3 w - - 0 1", "a1d4"},
      {"4k3/8/8/8/8/8/8/4K3 b - - 0 1", "e8e7"},
      {"k7/8/8/8/8/8/1PP5/N3K3 w - - 0 1", "a1b3"},
      {"4k3/8/8/8/8/8/8/3QK3 w - - 0 1", "d1d8"},
  };
  for (const Case& c : cases) {
    const Position p = ParseFenForTest(c.fen);
    const std::string hint = c.hint;
    // The low three bits give the kind of piece without its colour. That is enough for the count
    // below, since all listed moves belong to the side to move.
    const int kind = p.board[Square(hint.substr(0, 2))] & 7;
    int kindMoves = 0, targetMoves = 0;
    for (const std::string& m : LegalMoves(c.fen)) {
      if ((p.board[Square(m.substr(0, 2))] & 7) == kind) ++kindMoves;
      if (m.substr(2, 2) == hint.substr(2, 2)) ++targetMoves;
    }
    const bool captures = p.board[Square(hint.substr(2, 2))] != 0;
    // The order matters: a capture wins over both counts, and the kind count over the target
    // count. Ng1-f3 is one of 4 knight moves, so 17. e2-e4 is one of 16 pawn moves and alone
    // reaches e4, so 18. The knight on a1 has only b3, which is below 2, and b2-b3 goes there as
    // well, so 16.
    const int expected = captures                            ? 15
                         : (kindMoves >= 2 && kindMoves <= 5) ? 17
                         : targetMoves < 2                    ? 18
                                                              : 16;
    const MoveDescription d = DescribeHintMove(p, MoveOn(p, hint));
    EXPECT_EQ(d.kindMoves, kindMoves) << c.fen;
    EXPECT_EQ(d.targetMoves, targetMoves) << c.fen;
    EXPECT_EQ(d.event, expected) << c.fen;
    // Only these two events are decided by the target square's count, so only they are held to
    // naming that square.
    if (expected == 16 || expected == 18) {
      EXPECT_EQ(d.square, Square(hint.substr(2, 2)));
    }
  }
}

// The attacked pieces are those that a capture of the other side reaches: stockfish
// lists the captures with the side to move switched.
TEST_F(StockfishReferee, AttackedPiecesAreTheOtherSidesCaptures) {
  const std::vector<std::string> fens = {
      "4k3/8/8/3p4/4N3/8/8/4K3 w - - 0 1",
      "r3k3/8/8/8/8/8/8/R3K3 w - - 0 1",
      "8/8/8/8/8/3k4/3P4/4K3 w - - 0 1",
      "8/8/8/8/8/2Pk4/8/7K w - - 0 1",
      "r1bqkbnr/pppp1ppp/2n5/4p3/3PP3/5N2/PPP2PPP/RNBQKB1R w KQkq - 0 1",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "4k3/8/8/8/1q6/8/3N4/4K3 b - - 0 1",
  };
  for (const std::string& fen : fens) {
    const Position p = ParseFenForTest(fen);
    std::string switched = fen;
    const size_t sidePos = switched.find(' ') + 1;
    // The side letter follows the first space of the FEN. Switching it makes stockfish list the
    // moves of the side that is not to move in p, and those are the ones that can capture p's
    // pieces.
    switched[sidePos] = switched[sidePos] == 'w' ? 'b' : 'w';
    SquareSet expected;
    for (const std::string& m : LegalMoves(switched)) {
      const int to = Square(m.substr(2, 2));
      // Only moves onto an occupied square count. The list holds legal moves, so a king cannot
      // take a guarded piece: in the third position the pawn on d2 is covered by the king on e1
      // and the expected set is empty, while in the fourth the lone pawn on c3 is in it.
      if (p.board[to] != 0) expected.Add(to);
    }
    EXPECT_EQ(AttackedPieces(p), expected) << fen;
  }
}

TEST(HintChoiceTest, MarkSetsSplitAttackedPieces) {
  // The d4 pawn is attacked twice and defended by the queen and the knight; the e4
  // pawn hangs to nothing; the knight on a4 hangs to the b5 pawn.
  const Position p = ParseFenForTest("r1bqkbnr/pppp1ppp/2n5/1p2p3/N2PP3/5N2/PPP2PPP/R1BQKB1R w KQkq - 0 1");
  const SquareSet attacked = AttackedPieces(p);
  EXPECT_TRUE(attacked.Contains(Square("d4")));
  EXPECT_TRUE(attacked.Contains(Square("a4")));
  // The comparison is with the whole set, so a stray square fails it too. The knight on a4 is bit
  // 3 and the d4 pawn bit 27. The e4 pawn is not attacked and belongs to neither set.
  EXPECT_EQ(UndefendedAttackedPieces(p), SquareSet(uint64_t{1} << Square("a4")));
  EXPECT_EQ(DefendedAttackedPieces(p), SquareSet(uint64_t{1} << Square("d4")));
  // The group covers the hinted piece's kind, not just the piece that moves: White has two
  // knights, on f3 and a4.
  const SquareSet knights = HintPieceGroup(p, MoveOn(p, "f3g5"));
  EXPECT_EQ(knights.Count(), 2);
  EXPECT_TRUE(knights.Contains(Square("a4")));
}

}  // namespace
}  // namespace zh
