// The move commentary's sentences on small fixtures: the boundaries of the loss and
// blunder remarks, the book rule by ply, first moves of pieces, the check rule's
// relations, the material-gain text and the threat cache.
#include "coach/move_commentator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "shell/message_ids.h"
#include "commentator_fixture.h"
#include "database/eco_table.h"
#include "engines/chess_engine.h"

namespace zh {
namespace {

using test::kStartFen;

struct CommentatorTest : test::CommentatorFixture {};

constexpr char kBareKings[] = "4k3/8/8/8/8/8/8/K7 w - - 0 1";

TEST_F(CommentatorTest, LossAndBlunderBandsFollowTheLossAgainstTheBestLine) {
  struct Case {
    int loss;
    int event;  // 0: nothing is said
  };
  const Case cases[] = {{0, 217},  {14, 217}, {15, 218}, {29, 218}, {30, 219}, {49, 219}, {50, 220},
                        {69, 220}, {70, 0},   {89, 0},   {90, 0},   {91, 221}, {149, 221}, {150, 222}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.loss);
    Play(kBareKings, {});
    const std::string text = Describe({"a1a2"}, -c.loss, 0);
    if (c.event == 0) {
      EXPECT_EQ(text, "");
      EXPECT_EQ(Report().rule, CommentRule::kNone);
    } else {
      EXPECT_NE(text, "");
      EXPECT_EQ(Report().events, std::vector<int>{c.event});
    }
  }
}

TEST_F(CommentatorTest, TheLossCountsFromTheBlackSideAsWell) {
  Play("k7/8/8/8/8/8/8/4K3 b - - 0 1", {});
  // Black loses 150 centipawns: white's view rises.
  EXPECT_NE(Describe({"a8a7"}, 150, 0), "");
  EXPECT_EQ(Report().events, std::vector<int>{222});
}

TEST_F(CommentatorTest, BookMovesSayTheOpeningMoveEarlyAndTheOpeningNameLater) {
  // The ECO table knows the position after 1.e4 e5 2.Nf3 Nc6 3.Bb5.
  Position ruy = test::ParseFenForTest(kStartFen);
  for (const char* uci : {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5"}) {
    Move move = test::UciToMove(ruy, uci);
    move.CompleteFrom(ruy.board);
    ruy.MakeMove(move);
  }
  const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) / "commentator_eco.cod";
  std::ofstream(path, std::ios::binary) << BuildEcoFile({{ruy.board, 1234}}, 20);
  EcoTable eco(path.string());
  eco.Load();
  ASSERT_EQ(eco.Count(), 1);
  services.texts[msg::kOpeningNameBase + 1234] = "Spanish Game";

  const std::vector<std::string> moves = {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6", "b5a4"};
  // Ply 5: black's a6 is a book move.
  Play(kStartFen, {moves.begin(), moves.begin() + 5}, &eco);
  book.moves = {test::UciToMove(cursor->GetPosition(), "a7a6")};
  EXPECT_EQ(Describe({"a7a6"}, 0, 0), "m402");
  EXPECT_EQ(commentator->LastBookPly(), 5);
  // Ply 6: the game's opening with " (book)".
  Play(kStartFen, {moves.begin(), moves.begin() + 6}, &eco);
  book.moves = {test::UciToMove(cursor->GetPosition(), "b5a4")};
  EXPECT_EQ(Describe({"b5a4"}, 0, 0), "Spanish Game (book)");
  EXPECT_EQ(Report().rule, CommentRule::kBook);
  // Not a book move, but it reaches the table's position: message 403 up to ply 7,
  // the opening's name from ply 8.
  book.moves.clear();
  Play(kStartFen, {moves.begin(), moves.begin() + 4}, &eco);
  EXPECT_EQ(Describe({"f1b5"}, 0, 0), "m403");
  Play(kStartFen, {"g1f3", "g8f6", "f3g1", "f6g8", "e2e4", "e7e5", "g1f3", "b8c6"}, &eco);
  EXPECT_EQ(Describe({"f1b5"}, 0, 0), "Spanish Game");
  // A name missing from the opening names gives no book text.
  services.texts.erase(msg::kOpeningNameBase + 1234);
  Play(kStartFen, {moves.begin(), moves.begin() + 6}, &eco);
  book.moves = {test::UciToMove(cursor->GetPosition(), "b5a4")};
  Describe({"b5a4"}, 0, 0);
  EXPECT_NE(Report().rule, CommentRule::kBook);
}

TEST_F(CommentatorTest, KnightToTheEdgeEarlyAndAnyKnightLate) {
  Play(kStartFen, {});
  EXPECT_EQ(Describe({"g1h3"}, 0, 0), "m431");
  EXPECT_EQ(Describe({"g1f3"}, 0, 0), "m432");
  std::vector<std::string> shuffle;
  for (int i = 0; i < 5; ++i)
    for (const char* uci : {"b1c3", "b8c6", "c3b1", "c6b8"}) shuffle.push_back(uci);
  Play(kStartFen, shuffle);
  ASSERT_EQ(cursor->Ply(), 20);
  EXPECT_EQ(Describe({"g1h3"}, 0, 0), "m433");
  // The b1 knight has moved before: with the development still poor that is said.
  EXPECT_EQ(Describe({"b1c3"}, 0, 0), "m401");
}

TEST_F(CommentatorTest, CheckRuleNamesHowTheMoveMeetsTheCheck) {
  struct Case {
    const char* fen;
    std::vector<std::string> moves;
    const char* answer;
    const char* text;
  };
  const Case cases[] = {
      {"4k3/3p4/8/4P3/4K3/8/8/8 b - - 0 1", {"d7d5"}, "e4f4", "m388 - m389"},
      {"4k3/3p4/8/4P3/4K3/8/8/8 b - - 0 1", {"d7d5"}, "e4d5", "m388 - m390"},
      // Taking the checking pawn en passant is none of the three relations.
      {"4k3/3p4/8/4P3/4K3/8/8/8 b - - 0 1", {"d7d5"}, "e5d6", "m388 - error"},
      {"4k3/8/8/8/8/8/3B4/r3K3 w - - 0 1", {}, "d2c1", "m388 - m391"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    Play(c.fen, c.moves);
    EXPECT_EQ(Describe({c.answer}, 0, 0), c.text);
    EXPECT_EQ(Report().rule, CommentRule::kCheck);
  }
}

TEST_F(CommentatorTest, MaterialGainNamesWhatEachSideWins) {
  // exd5 cxd5: a knight for a pawn.
  Play("4k3/8/2p5/3n4/4P3/8/8/4K3 w - - 0 1", {});
  EXPECT_EQ(Describe({"e4d5", "c6d5"}, -100, 50), "m387: N <=> P");
  EXPECT_EQ(Report().rule, CommentRule::kMaterialGain);
  // Qd5 cxd5: the mover wins nothing.
  Play("4k3/8/2p5/8/8/8/8/3QK3 w - - 0 1", {});
  EXPECT_EQ(Describe({"d1d5", "c6d5"}, -100, 800), "m387: Wins Q");
  // A score far from the material left: the blunder remark instead.
  Play("4k3/8/2p5/8/8/8/8/3QK3 w - - 0 1", {});
  Describe({"d1d5", "c6d5"}, 300, 800);
  EXPECT_EQ(Report().events, std::vector<int>{222});
}

TEST_F(CommentatorTest, EachCandidateIsSearchedForItsThreatOnce) {
  Play(kStartFen, {"e2e4", "e7e5"});
  MoveList moves;
  moves.GenerateLegal(cursor->GetPosition());
  for (int pass = 0; pass < 2; ++pass)
    for (const MoveCode& code : moves) Describe({test::UciMove(code)}, 0, 0);
  // Every candidate reached the threat rule: no book, no capture, no check.
  EXPECT_EQ(commentator->SearchCount(), moves.Count());
}

TEST_F(CommentatorTest, ThreatRuleDrawsTheThreatAsAnArrow) {
  // Qh5 threatens Qxf7 mate.
  Play(kStartFen, {"e2e4", "e7e5", "f1c4", "b8c6"});
  const std::string text = Describe({"d1h5"}, 0, 0);
  EXPECT_NE(text, "");
  ASSERT_EQ(Report().rule, CommentRule::kThreat);
  EXPECT_EQ(Report().events, std::vector<int>{196});
  ASSERT_EQ(marks.Count(), 1);
  EXPECT_EQ(marks.GetMark(0), (Mark{3, MakeSquare(7, 4), MakeSquare(5, 6)}));
}

// The x-ray remark names the moved piece on its square, never the target behind.
TEST_F(CommentatorTest, TheXRayRemarkNamesThePieceThatAttacks) {
  Play(kStartFen, {"e2e4", "e7e5"});
  const std::string text = Describe({"d1h5"}, 0, 0);
  ASSERT_EQ(Report().events, std::vector<int>{211}) << text;
  EXPECT_NE(text.find("h5"), std::string::npos) << text;
  EXPECT_EQ(text.find("h8"), std::string::npos) << text;
  EXPECT_EQ(text.find("rook"), std::string::npos) << text;
}

TEST_F(CommentatorTest, BishopNotesFianchettoAndTheBlockedCentrePawn) {
  Play(kStartFen, {"g2g3", "d7d5"});
  EXPECT_EQ(Describe({"f1g2"}, 0, 0), "m434: fianchetto");
  EXPECT_EQ(marks.Count(), 0);
  Play(kStartFen, {"e2e4", "e7e5"});
  EXPECT_EQ(Describe({"f1d3"}, 0, 0), "m434, m436 d2");
  ASSERT_EQ(marks.Count(), 1);
  EXPECT_EQ(marks.GetMark(0), (Mark{2, MakeSquare(3, 1), MakeSquare(3, 1)}));
  Play(kStartFen, {"g1f3", "b7b6", "d2d3"});
  EXPECT_EQ(Describe({"c8b7"}, 0, 0), "m434: fianchetto");
  Play(kStartFen, {"e2e4", "e7e5", "g1f3"});
  EXPECT_EQ(Describe({"f8d6"}, 0, 0), "m434, m436 d7");
}

TEST_F(CommentatorTest, MateAndMarksAreClearedFirst) {
  Play(kStartFen, {"f2f3", "e7e5", "g2g4"});
  marks.AddMark(Mark{1, 0, 9});
  const EvalValue mate{kEvalMate, -1, 0};
  // The best line mates as well.
  EXPECT_EQ(Describe({"d8h4"}, mate, mate), "m404");
  EXPECT_EQ(marks.Count(), 0);
  // Only this candidate mates: the analysis event.
  EXPECT_NE(Describe({"d8h4"}, mate, test::Cp(-300)), "");
  EXPECT_EQ(Report().events, std::vector<int>{143});
}

TEST_F(CommentatorTest, PawnStructureNamesTheSideAndMarksTheSquares) {
  // exd5 gives white a passed pawn on d5.
  Play("4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", {});
  const std::string text = Describe({"e4d5"}, 0, 0);
  EXPECT_EQ(text, "m410 white");
  EXPECT_EQ(Report().rule, CommentRule::kPawnStructure);
  EXPECT_EQ(Report().pawnSquares[0], std::vector<int>{MakeSquare(3, 4)});
  ASSERT_EQ(marks.Count(), 1);
  EXPECT_EQ(marks.GetMark(0).from, MakeSquare(3, 4));
}

TEST_F(CommentatorTest, ABishopThatCoversTheCastlingSquarePreventsCastling) {
  Play("4k2r/8/8/8/8/8/3B4/4K3 w k - 0 1", {});
  EXPECT_NE(Describe({"d2b4"}, 0, 0), "");
  EXPECT_EQ(Report().rule, CommentRule::kCastlingPrevention);
  EXPECT_EQ(Report().events, std::vector<int>{212});
}

}  // namespace
}  // namespace zh

namespace zh {
namespace {

struct CommentatorLinesTest : test::CommentatorFixture {};

TEST_F(CommentatorLinesTest, NoLineOrAnIllegalCandidateGetsNoSentence) {
  Play(test::kStartFen, {});
  marks.AddMark(Mark{1, 8, 18});
  EvaluatedVariation line;
  EXPECT_EQ(commentator->DescribeMove(line, test::Cp(0), marks), "");
  EXPECT_EQ(marks.Count(), 0);
  for (const Move& move : {Move::FromSquares(MakeSquare(4, 1), MakeSquare(4, 4)), Move::FromSquares(70, 3),
                           Move::FromSquares(MakeSquare(4, 4), MakeSquare(4, 5))}) {
    EvaluatedVariation bad;
    bad.Append(move);
    EXPECT_EQ(commentator->DescribeMove(bad, test::Cp(0), marks), "");
  }
  EXPECT_EQ(commentator->SearchCount(), 0);
}

TEST_F(CommentatorLinesTest, RecapturingCompletesTheExchange) {
  Play(test::kStartFen, {"e2e4", "d7d5", "e4d5"});
  EXPECT_EQ(Describe({"d8d5"}, 0, 0), "m405");
  EXPECT_EQ(Report().rule, CommentRule::kExchangeCompletion);
  // Without a move before it the rule is not asked: the capture rule speaks.
  Play("4k3/8/8/3p4/8/8/8/3QK3 w - - 0 1", {});
  EXPECT_EQ(Describe({"d1d5"}, 0, 0), "m400");
}

TEST_F(CommentatorLinesTest, ReferenceLineNamesHowTheCandidateMeetsIt) {
  Play(test::kStartFen, {"e2e4", "e7e5", "g1f3"});
  EvaluatedVariation reference;
  reference.Append(Move::FromSquares(MakeSquare(5, 2), MakeSquare(4, 4)));
  reference.value = test::Cp(150);
  commentator->SetReferenceLine(reference);
  EXPECT_EQ(Describe({"b8c6"}, 0, 0), "m41 Nf3xe5 m398");
  EXPECT_EQ(Report().rule, CommentRule::kReference);
  // The d-pawn covers e5 as well.
  EXPECT_EQ(Describe({"d7d6"}, 0, 0), "m41 Nf3xe5 m398");
  // With the reference no more than 110 from the best line, it is not mentioned.
  reference.value = test::Cp(100);
  commentator->SetReferenceLine(reference);
  Describe({"b8c6"}, 0, 0);
  EXPECT_NE(Report().rule, CommentRule::kReference);
  // A mating reference is named with message 392 whatever the scores.
  reference.value = EvalValue{kEvalMate, 3, 0};
  commentator->SetReferenceLine(reference);
  EXPECT_EQ(Describe({"b8c6"}, 0, 0), "m392 Nf3xe5 m398");
}

class OneMoveBook final : public BookManager {
 public:
  Move move;
  Move GameBookMove(const GameCursor&, uint16_t) override { return move; }
};

TEST_F(CommentatorLinesTest, TheEnginesBookMoveIsABookMoveWhileItsBookIsOn) {
  Play(test::kStartFen, {"e2e4"});
  OneMoveBook bookFile;
  bookFile.move = test::UciToMove(cursor->GetPosition(), "c7c5");
  ChessEngine engine;
  engine.Book = &bookFile;
  engine.Params.BookOn = true;
  EngineBookMoves moves(engine);
  ASSERT_EQ(moves.GameBookMoves(*cursor).size(), 1u);
  MoveCommentator withEngine(*cursor, moves, chatter.get());
  EvaluatedVariation line;
  line.Append(bookFile.move);
  EXPECT_EQ(withEngine.DescribeMove(line, test::Cp(0), marks), "m402");
  engine.Params.BookOn = false;
  EXPECT_TRUE(moves.GameBookMoves(*cursor).empty());
  engine.Book = nullptr;
}

}  // namespace
}  // namespace zh
