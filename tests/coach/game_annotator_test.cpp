#include "coach/game_annotator.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "coach/coach_games.h"
#include "core/rules/square_marks.h"
#include "database/game/annotation_set.h"
#include "database/game/annotation_values.h"
#include "database/game/game_item.h"
#include "database/game/move_tree.h"
#include "engines/eval_watch.h"
#include "support/recording_services.h"

namespace zh {
namespace {

// Words each remark as "<code>" and logs the events it was asked for.
class RecordingAnnotator : public GameAnnotator {
 public:
  using GameAnnotator::GameAnnotator;
  struct Said {
    int code;
    ChatContext context;
  };
  std::vector<Said> said;
  bool silent = false;

 protected:
  std::string Say(int code, const ChatContext& context) override {
    said.push_back({code, context});
    return silent ? std::string() : "<" + std::to_string(code) + ">";
  }
};

std::unique_ptr<TQGame> GameOf(const std::vector<std::string>& uci) {
  test::CoachGame game;
  Position position = game.start;
  for (const std::string& text : uci) {
    MoveCode code{};
    EXPECT_TRUE(test::FindUciMove(position, text, code)) << text;
    game.moves.push_back(code);
    GameMove move = GameMove::FromSquares(code.from, code.to, code.kind & kPromotion ? code.promotion : 0);
    move.Complete(position);
    position.DoGameMove(move);
  }
  return test::MakeGame(game);
}

std::vector<std::string> Split(const std::string& moves) {
  std::istringstream in(moves);
  std::vector<std::string> out;
  for (std::string word; in >> word;) out.push_back(word);
  return out;
}

// Knights hopping out and back: a game of any length without pawn moves.
std::unique_ptr<TQGame> ShuffleGame(int plies) {
  static const char* const kCycle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
  std::vector<std::string> moves;
  for (int i = 0; i < plies; ++i) moves.push_back(kCycle[i % 4]);
  return GameOf(moves);
}

std::string After(TQGame& game, int ply) {
  return CommentAfter(*game.body.mainLine.GetMove(ply));
}

std::string Before(TQGame& game, int ply) {
  const GameMove* move = game.body.mainLine.GetMove(ply);
  return move->annotations ? move->annotations->GetTextBefore(kAllLanguages) : std::string();
}

void SetEval(EvalHistory& evals, int ply, int whiteScore) {
  evals.SetItem(ply, EvalValue{kEvalCentipawns, static_cast<int16_t>(whiteScore), 0}, 1);
}

Move MoveOf(int from, int to) {
  Move move;
  move.from = static_cast<int8_t>(from);
  move.to = static_cast<int8_t>(to);
  return move;
}

constexpr int Sq(char file, int rank) {
  return (file - 'a') * 8 + rank - 1;
}

// ---- initiative ----

// A threat block: the side's plies from `first` to `last` carry `flags` and `value`.
struct Block {
  int first, last;
  int16_t flags;
  int16_t value;
  int whiteEval;  // at the walk's last ply
};

struct InitiativeCase {
  const char* name;
  int plies;
  int side;
  std::vector<Block> blocks;
  std::vector<int> events;  // remarks written, in order
  bool threatRemark = false;
};

class InitiativeTest : public ::testing::TestWithParam<InitiativeCase> {};

// The walk from a block runs over three quiet plies of each side after it.
int WalkEnd(int plies, const Block& block) {
  return std::min(block.last + 6, plies - 1);
}

TEST_P(InitiativeTest, WritesTheRisingRemarks) {
  const InitiativeCase& c = GetParam();
  auto game = ShuffleGame(c.plies);
  EvalHistory evals;
  RecordingAnnotator annotator(*game, evals, c.side, true, nullptr);
  for (const Block& block : c.blocks) {
    for (int ply = block.first; ply <= block.last; ply += 2) {
      annotator.Mark(ply).flags = block.flags;
      annotator.Mark(ply).threatValue = block.value;
    }
    SetEval(evals, WalkEnd(c.plies, block), block.whiteEval);
  }
  bool hadThreatRemark = false;
  const bool wrote = annotator.Run(GameAnnotator::kFromStart, hadThreatRemark);
  std::vector<int> written;
  for (const auto& said : annotator.said) written.push_back(said.code);
  EXPECT_EQ(written, c.events);
  EXPECT_EQ(wrote, !c.events.empty());
  EXPECT_EQ(hadThreatRemark, c.threatRemark);
  // Each remark stands after the first move of its interval.
  for (size_t i = 0; i < annotator.said.size(); ++i) {
    bool found = false;
    for (const auto& interval : annotator.Intervals())
      found |= After(*game, interval.firstPly).find("<" + std::to_string(c.events[i]) + ">") != std::string::npos;
    EXPECT_TRUE(found) << c.events[i];
  }
}

constexpr int16_t kThreatByQueen = kThreatMark | (kQueenSlot << 3);  // no bit 8
constexpr int16_t kThreatByKing = kThreatMark | (kKingSlot << 3);    // bit 8

INSTANTIATE_TEST_SUITE_P(
    Table, InitiativeTest,
    ::testing::Values(
        InitiativeCase{"TwelvePliesGetNone", 12, 2, {{0, 11, kThreatByQueen, 300, 200}}, {}},
        InitiativeCase{"ThirteenPliesGetOne", 13, 2, {{0, 12, kThreatByQueen, 300, 200}}, {181}},
        InitiativeCase{"WalkOfTenPliesAddsNothing", 40, 2, {{0, 3, kThreatByQueen, 300, 200}}, {}},
        InitiativeCase{"MeanHundredIsNotRecorded", 60, 2, {{0, 14, kThreatByQueen, 100, 200}}, {}},
        InitiativeCase{"MeanHundredAndOneIs", 60, 2, {{0, 14, kThreatByQueen, 101, 200}}, {179}},
        InitiativeCase{"GradeTwoThenOneGivesTheFirst",
                       80,
                       2,
                       {{0, 14, kThreatByQueen, 300, 200}, {40, 54, kThreatByQueen, 200, 200}},
                       {180}},
        InitiativeCase{"GradeOneThenTwoGivesBoth",
                       80,
                       2,
                       {{0, 14, kThreatByQueen, 200, 200}, {40, 54, kThreatByQueen, 300, 200}},
                       {179, 180}},
        InitiativeCase{"BlackHoldsItSeenFromBlack",
                       60,
                       2,
                       {{1, 15, kThreatByQueen, 300, -200}},
                       {180}},
        InitiativeCase{"Eval69WritesNothingAndKeepsTheGrade",
                       80,
                       2,
                       {{0, 14, kThreatByQueen, 300, 69}, {40, 54, kThreatByQueen, 200, 70}},
                       {179}},
        InitiativeCase{"DirectThreatsWithBit8AreKind3",
                       60,
                       2,
                       {{0, 14, kThreatByKing, 300, 200}},
                       {182},
                       true},
        InitiativeCase{"Kind3NearTheEndForTheFavouredSide",
                       30,
                       2,
                       {{14, 28, kThreatByKing, 300, 200}},
                       {183},
                       true},
        InitiativeCase{"NearTheEndNeverWithSideOne",
                       30,
                       1,
                       {{14, 28, kThreatByKing, 300, 200}},
                       {182},
                       true},
        InitiativeCase{"NearTheEndNotForTheOtherSide",
                       30,
                       0,
                       {{14, 28, kThreatByQueen, 300, 200}},
                       {180}},
        InitiativeCase{"NearTheEndKind1", 30, 2, {{14, 28, kThreatByQueen, 300, 200}}, {181}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GameAnnotatorInitiative, Kind3NeedsEnoughDirectPlies) {
  auto game = ShuffleGame(60);
  EvalHistory evals;
  RecordingAnnotator annotator(*game, evals, 2, true, nullptr);
  // Eight threats, one of them with bit 8: 0.7 * 8 > 1 direct ply.
  for (int ply = 0; ply <= 14; ply += 2) {
    annotator.Mark(ply).flags = ply == 6 ? kThreatByKing : kThreatByQueen;
    annotator.Mark(ply).threatValue = 300;
  }
  SetEval(evals, 20, 200);
  bool had = true;
  EXPECT_TRUE(annotator.Run(GameAnnotator::kFromStart, had));
  ASSERT_EQ(annotator.Intervals().size(), 1u);
  EXPECT_EQ(annotator.Intervals()[0].kind, 1);
  EXPECT_FALSE(had);
  // With six checks among them the direct plies reach 0.7 * threats.
  for (int ply = 0; ply <= 10; ply += 2) annotator.Mark(ply).flags |= kCheckMark;
  EXPECT_TRUE(annotator.Run(GameAnnotator::kFromStart, had));
  ASSERT_EQ(annotator.Intervals().size(), 1u);
  EXPECT_EQ(annotator.Intervals()[0].kind, 3);
  EXPECT_TRUE(had);
}

TEST(GameAnnotatorRun, AnswersWhetherACommentWasWrittenAndStartsWhereTold) {
  auto game = ShuffleGame(60);
  EvalHistory evals;
  RecordingAnnotator annotator(*game, evals, 2, true, nullptr);
  for (int ply = 0; ply <= 14; ply += 2) {
    annotator.Mark(ply).flags = kThreatByQueen;
    annotator.Mark(ply).threatValue = 300;
  }
  SetEval(evals, 20, 200);
  bool had = false;
  annotator.silent = true;  // remarks without words write nothing
  EXPECT_FALSE(annotator.Run(GameAnnotator::kFromStart, had));
  EXPECT_EQ(annotator.said.size(), 1u);
  EXPECT_EQ(After(*game, 0), "");
  // A start past the threats finds no interval.
  annotator.silent = false;
  EXPECT_FALSE(annotator.Run(16, had));
  EXPECT_TRUE(annotator.Intervals().empty());
  // The analysis's entry point starts at the book ply, or at the start without one.
  EXPECT_TRUE(static_cast<GameAnnotatorHooks&>(annotator).Run(-1));
  EXPECT_EQ(After(*game, 0), "<180>");
}

// ---- the analysis's notes ----

TEST(GameAnnotatorNotes, MarksFollowTheAnalysisAndStayInsideTheGame) {
  auto game = GameOf(Split("e2e4 e7e5 g1f3 b8c6 f1b5 a7a6"));
  EvalHistory evals;
  GameAnnotator annotator(*game, evals, 2, true, nullptr);
  annotator.Mark(2).threatSquare = 7;
  annotator.MarkForcing(2);
  annotator.MarkCheck(3);
  EXPECT_EQ(annotator.Mark(2).flags, kForcingMark);
  EXPECT_EQ(annotator.Mark(2).threatSquare, 255);
  EXPECT_EQ(annotator.Mark(3).flags, kCheckMark);
  // After Bb5 the bishop threatens to take on c6: the knight of g1... f3 supports
  // nothing there, the bishop's slot gets the threat.
  annotator.MarkThreat(4, MoveOf(Sq('b', 5), Sq('c', 6)), 150);
  EXPECT_EQ(annotator.Mark(4).flags, kThreatMark | (kLightBishopSlot << 3));
  EXPECT_EQ(annotator.Mark(4).threatValue, 150);
  EXPECT_EQ(annotator.Mark(4).threatSquare, Sq('c', 6));
  const auto& bishop = annotator.Events(0, kLightBishopSlot);
  ASSERT_EQ(bishop.size(), 2u);
  EXPECT_TRUE(bishop[1]->IsThreat());
  EXPECT_EQ(bishop[1]->ThreatValue(), 150);
  ASSERT_NE(bishop[1]->AsThreatensMoveEvent(), nullptr);
  EXPECT_EQ(bishop[1]->AsMoveEvent()->to, Sq('c', 6));
  EXPECT_EQ(bishop[0]->AsRealMoveEvent()->from, Sq('f', 1));
  // A value past 16 bits (a lost mate turned into a won one) is clamped, not wrapped.
  annotator.MarkThreat(4, MoveOf(Sq('b', 5), Sq('c', 6)), 39980);
  EXPECT_EQ(annotator.Mark(4).threatValue, 32767);
  EXPECT_EQ(bishop.back()->ThreatValue(), 32767);
  annotator.ClearMark(4);
  EXPECT_EQ(annotator.Mark(4).flags, 0);
  // Plies outside the game are ignored.
  annotator.MarkForcing(6);
  annotator.MarkCheck(-1);
  annotator.MarkThreat(600, MoveOf(0, 1), 10);
  annotator.ClearMark(1000);
  EXPECT_EQ(annotator.Mark(5).flags, 0);
}

TEST(GameAnnotatorNotes, FindCaptureAheadLooksAtTheSameSidesNextMoves) {
  // 3.exd5 Nxd5 4.Nxd5 Qxd5: the captures on d5 follow each other.
  auto game = GameOf(Split("e2e4 d7d5 e4d5 g8f6 b1c3 f6d5 c3d5 d8d5"));
  EvalHistory evals;
  GameAnnotator annotator(*game, evals, 2, true, nullptr);
  const Move onD5 = MoveOf(Sq('e', 4), Sq('d', 5));
  EXPECT_FALSE(annotator.FindCaptureAhead(2, onD5, 1));  // ply 4 Nc3
  EXPECT_TRUE(annotator.FindCaptureAhead(2, onD5, 2));   // ply 6 Nxd5
  EXPECT_TRUE(annotator.FindCaptureAhead(5, onD5, 1));   // ply 7 Qxd5
  EXPECT_FALSE(annotator.FindCaptureAhead(1, onD5, 1));  // ply 3 Nf6
  EXPECT_FALSE(annotator.FindCaptureAhead(6, onD5, 5));  // beyond the end
  EXPECT_FALSE(annotator.FindCaptureAhead(7, onD5, 1));
  EXPECT_FALSE(annotator.FindCaptureAhead(-2, onD5, 1));
}

// ---- piece events and their tables ----

TEST(GameAnnotatorEvents, PieceSlotsFollowThePiecesThroughCapturesAndCastling) {
  // 1.e4 d5 2.exd5 Qxd5 3.Nc3 Qa5 4.Nf3 Nf6 5.Bc4 Bg4 6.O-O Nc6 7.Re1 ...
  auto game = GameOf(Split("e2e4 d7d5 e4d5 d8d5 b1c3 d5a5 g1f3 g8f6 f1c4 c8g4 e1g1 b8c6 f1e1"));
  EvalHistory evals;
  GameAnnotator annotator(*game, evals, 2, true, nullptr);
  EXPECT_EQ(annotator.SlotAt(0, Sq('b', 1)), kKnightBSlot);
  EXPECT_EQ(annotator.SlotAt(0, Sq('g', 1)), kKnightSlot);
  EXPECT_EQ(annotator.SlotAt(0, Sq('a', 8)), kRookASlot);
  EXPECT_EQ(annotator.SlotAt(0, Sq('c', 1)), kDarkBishopSlot);
  EXPECT_EQ(annotator.SlotAt(0, Sq('f', 1)), kLightBishopSlot);
  EXPECT_EQ(annotator.SlotAt(5, Sq('c', 3)), kKnightBSlot);
  // Castling takes the h-rook to f1; it then moves on to e1.
  EXPECT_EQ(annotator.SlotAt(11, Sq('f', 1)), kRookSlot);
  const auto& rook = annotator.Events(0, kRookSlot);
  ASSERT_EQ(rook.size(), 1u);
  EXPECT_EQ(rook[0]->Ply(), 12);
  EXPECT_EQ(rook[0]->AsRealMoveEvent()->from, Sq('f', 1));
  // The pawn taken on d5 and the queen's moves.
  const auto& pawns = annotator.Events(1, kPawnSlot);
  ASSERT_EQ(pawns.size(), 2u);
  EXPECT_EQ(pawns[1]->Ply(), 2);
  EXPECT_EQ(pawns[1]->AsRealMoveEvent(), nullptr);
  EXPECT_FALSE(pawns[1]->IsThreat());
  EXPECT_EQ(annotator.Events(1, kQueenSlot).size(), 2u);
  EXPECT_NE(pawns[1]->Describe().find("GetsCaptured ply 2"), std::string::npos);
}

// Every kind of event writes its line into the dump window.
TEST(GameAnnotatorEvents, EachEventDescribesItselfInTheDumpWindow) {
  test::RecordingServices services;
  services.texts[23] = "KQNBRP";  // the piece letters
  const RealMoveEvent move(3, Sq('g', 1), Sq('f', 3), kKnight);
  const GetsCapturedEvent captured(4, Sq('d', 5));
  const ThreatensMoveEvent threat(5, Sq('f', 3), Sq('e', 5), kKnight, 120);
  const SupportsThreatEvent support(6, Sq('d', 1), Sq('d', 5), 80);
  const PieceEvent plain(7, 1);
  PawnPressureEvent pressure;
  pressure.ply = 8, pressure.target = static_cast<uint8_t>(Sq('d', 6)), pressure.pieces = 3, pressure.side = 1;
  pressure.backward = true;
  PrepareAdvanceEvent advance;
  advance.ply = 9, advance.pawn = static_cast<uint8_t>(Sq('e', 4)), advance.target = static_cast<uint8_t>(Sq('e', 5));
  advance.pieces = 2;
  const std::vector<std::string> lines = {move.Describe(),   captured.Describe(), threat.Describe(), support.Describe(),
                                          plain.Describe(),  pressure.Describe(), advance.Describe()};
  const std::vector<std::string> expected = {
      "RealMove ply 3 N g1-f3",  "GetsCaptured ply 4 d5",        "ThreatensMove ply 5 N f3-e5 120",
      "SupportsThreat ply 6 d1 d5 80", "PieceEvent ply 7", "PawnPressure ply 8 side 1 d6 3 backward",
      "PrepareAdvance ply 9 side 0 P e4-e5 2"};
  EXPECT_EQ(lines, expected);
  std::vector<std::string> dumped;
  for (const std::string& line : expected) dumped.push_back("Dump: " + line);
  EXPECT_EQ(services.CallsStartingWith("Dump: "), dumped);
}

// A null move (from = to, here on a1) or a move off the board moves no piece: the a1
// rook keeps its slot and no move of it is noted.
TEST(GameAnnotatorEvents, AMoveWithoutAPieceLeavesThePiecesWhereTheyAre) {
  for (const MoveCode none : {MoveCode{0, 0, 0, 0}, MoveCode{64, 65, 0, 0}}) {
    test::CoachGame source;
    Position position = source.start;
    for (const char* text : {"e2e4", "", "g1f3"}) {
      MoveCode code = none;
      if (*text) {
        ASSERT_TRUE(test::FindUciMove(position, text, code));
      }
      source.moves.push_back(code);
      GameMove move = GameMove::FromSquares(code.from, code.to, 0);
      move.Complete(position);
      position.DoGameMove(move);
    }
    auto game = test::MakeGame(source);
    EvalHistory evals;
    GameAnnotator annotator(*game, evals, 2, true, nullptr);
    ASSERT_EQ(annotator.Plies(), 3);
    EXPECT_EQ(annotator.SlotAt(3, Sq('a', 1)), kRookASlot) << int{none.from};
    EXPECT_TRUE(annotator.Events(0, kRookASlot).empty());
    EXPECT_TRUE(annotator.Events(1, kRookASlot).empty());
    EXPECT_EQ(annotator.SlotAt(3, Sq('f', 3)), kKnightSlot);
  }
}

// A threat whose squares lie off the board, or a null move (an answer without a line
// reads as a1-a1), is no threat: nothing is marked or noted.
TEST(GameAnnotatorNotes, AThreatOffTheBoardOrWithoutAMoveIsIgnored) {
  auto game = GameOf(Split("e2e4 e7e5 g1f3 b8c6"));
  EvalHistory evals;
  GameAnnotator annotator(*game, evals, 2, true, nullptr);
  for (const Move& threat : {MoveOf(Sq('f', 3), 100), MoveOf(100, Sq('e', 5)), MoveOf(64, 64),
                             MoveOf(Sq('a', 1), Sq('a', 1))}) {
    annotator.MarkThreat(2, threat, 150);
    EXPECT_EQ(annotator.Mark(2).flags, 0) << int{threat.from};
    EXPECT_EQ(annotator.Events(0, kKnightSlot).size(), 1u);
    EXPECT_TRUE(annotator.Events(0, kRookASlot).empty());
  }
}

TEST(GameAnnotatorEvents, AFullGameAndAFullSlotStayInsideTheirTables) {
  auto game = ShuffleGame(640);
  EvalHistory evals;
  RecordingAnnotator annotator(*game, evals, 2, true, nullptr);
  EXPECT_EQ(annotator.Plies(), 600);
  // 300 moves of each knight, and threats on top: at most 200 events per slot.
  for (int ply = 0; ply < 600; ply += 4) annotator.MarkThreat(ply + 1, MoveOf(Sq('f', 3), Sq('e', 5)), 120);
  for (int ply = 0; ply < 600; ply += 4) annotator.MarkThreat(ply, MoveOf(Sq('f', 3), Sq('g', 5)), 120);
  for (int ply = 0; ply < 600; ply += 2) annotator.Mark(ply).flags |= kDirectMark;
  EXPECT_EQ(annotator.Events(0, kKnightSlot).size(), 200u);
  EXPECT_EQ(annotator.Events(1, kKnightSlot).size(), 200u);
  // The first 200 moves are kept, the rest dropped.
  EXPECT_EQ(annotator.Events(0, kKnightSlot).back()->Ply(), 398);
  for (int ply = 0; ply < 600; ++ply) SetEval(evals, ply, 100);
  bool had = false;
  annotator.Run(GameAnnotator::kFromStart, had);
  annotator.Run(599, had);
  EXPECT_FALSE(annotator.FindCaptureAhead(598, MoveOf(0, 1), 10));
}

TEST(GameAnnotatorEvents, GrowthTestWantsAnEarlierSmallerEventOnTheTarget) {
  auto event = [](int side, int target, int pieces) {
    PawnPressureEvent e;
    e.side = static_cast<uint8_t>(side), e.target = static_cast<uint8_t>(target), e.pieces = static_cast<int16_t>(pieces);
    return e;
  };
  const std::vector<PawnPressureEvent> list = {event(0, 10, 2), event(0, 10, 3), event(1, 10, 4), event(0, 10, 3),
                                               event(0, 11, 5), event(0, 10, 4)};
  const bool expected[] = {false, true, false, false, false, true};
  for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(GameAnnotator::Grows(list, i), expected[i]) << i;
}

// ---- prepared advances ----

// Twenty plies of knights hopping on the queen's side, then 11.d4 Nc6 12.Q(d1) somewhere
// ... Nb8 13.h3: the queen on d3 is a third guard of h3 before the pawn steps there.
std::unique_ptr<TQGame> AdvanceGame(const char* queenMove) {
  std::string moves;
  for (int i = 0; i < 5; ++i) moves += "b1c3 b8c6 c3b1 c6b8 ";
  return GameOf(Split(moves + "d2d4 b8c6 " + queenMove + " c6b8 h2h3 b8c6"));
}

TEST(GameAnnotatorAdvance, AThirdGuardBeforeThePawnStepsIsAPreparedAdvance) {
  auto game = AdvanceGame("d1d3");
  EvalHistory evals;
  RecordingAnnotator annotator(*game, evals, 2, true, nullptr);
  bool had = false;
  EXPECT_TRUE(annotator.Run(GameAnnotator::kFromStart, had));
  ASSERT_EQ(annotator.said.size(), 1u);
  EXPECT_EQ(annotator.said[0].code, 194);
  EXPECT_EQ(annotator.said[0].context.square, Sq('h', 3));
  EXPECT_EQ(annotator.said[0].context.side, 0);
  EXPECT_EQ(After(*game, 24), "<194>");
  const MarkList arrows(game->body.mainLine.GetMove(24)->annotations->GetArrows());
  ASSERT_EQ(arrows.Count(), 1);
  EXPECT_EQ(arrows.GetMark(0).from, Sq('h', 2));
  EXPECT_EQ(arrows.GetMark(0).to, Sq('h', 3));
}

TEST(GameAnnotatorAdvance, NoRemarkWithoutMoreGuardsOrWithoutArrowsSetting) {
  {
    // Qd2 does not guard h3: the guards never grow.
    auto game = AdvanceGame("d1d2");
    EvalHistory evals;
    RecordingAnnotator annotator(*game, evals, 2, true, nullptr);
    bool had = false;
    EXPECT_FALSE(annotator.Run(GameAnnotator::kFromStart, had));
    EXPECT_TRUE(annotator.said.empty());
  }
  {
    auto game = AdvanceGame("d1d3");
    EvalHistory evals;
    RecordingAnnotator annotator(*game, evals, 2, false, nullptr);
    bool had = false;
    EXPECT_TRUE(annotator.Run(GameAnnotator::kFromStart, had));
    EXPECT_FALSE(game->body.mainLine.GetMove(24)->annotations->HasArrows());
  }
  {
    // The analysis spoke at that ply itself.
    auto game = AdvanceGame("d1d3");
    EvalHistory evals;
    RecordingAnnotator annotator(*game, evals, 2, true, nullptr);
    annotator.ClearMark(24);
    bool had = false;
    EXPECT_FALSE(annotator.Run(GameAnnotator::kFromStart, had));
  }
}

// ---- attack runs ----

// 1.e4 e5 2.d3 Nc6 3.Be2 Nf6 4.Nd2 d6 5.Nf1 Be6 6.Ng3 a6 7.c3 h6 8.a3 b6 9.h3 g6 10.b3
const char* const kKnightRun =
    "e2e4 e7e5 d2d3 b8c6 f1e2 g8f6 b1d2 d7d6 d2f1 c8e6 f1g3 a7a6 c2c3 h7h6 a2a3 b7b6 h2h3 g7g6 b2b3";

struct AttackCase {
  const char* name;
  std::vector<int> threatPlies;
  int expected;  // remarks 195
};

class AttackRunTest : public ::testing::TestWithParam<AttackCase> {};

TEST_P(AttackRunTest, AManoeuvreThenThreatsMakesOneRemark) {
  auto game = GameOf(Split(kKnightRun));
  EvalHistory evals;
  RecordingAnnotator annotator(*game, evals, 2, true, nullptr);
  for (int ply : GetParam().threatPlies)
    annotator.MarkThreat(ply, MoveOf(Sq('g', 3), ply % 4 ? Sq('f', 5) : Sq('h', 5)), 150);
  // The bishop's threat on h5 is supported by the knight on g3.
  annotator.MarkThreat(18, MoveOf(Sq('e', 2), Sq('h', 5)), 150);
  bool had = false;
  annotator.Run(GameAnnotator::kFromStart, had);
  int remarks = 0;
  for (const auto& said : annotator.said) {
    if (said.code != 195) continue;
    ++remarks;
    EXPECT_EQ(said.context.square, Sq('b', 1));
    EXPECT_EQ(said.context.piece, kKnight);
    // Before Ng3, the move after which the knight threatens.
    EXPECT_EQ(Before(*game, 10), "<195>");
    SquareMarkList marks;
    marks.SetText(game->body.mainLine.GetMove(10)->annotations->GetSquares());
    std::vector<int> squares;
    for (int i = 0; i < marks.Count(); ++i) squares.push_back(marks.MarkAt(i).square);
    for (int square : {Sq('b', 1), Sq('d', 2), Sq('f', 1), Sq('g', 3), Sq('h', 5)})
      EXPECT_NE(std::find(squares.begin(), squares.end(), square), squares.end()) << square;
  }
  EXPECT_EQ(remarks, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, AttackRunTest,
                         ::testing::Values(AttackCase{"ThreeThreats", {12, 14, 16}, 1},
                                           AttackCase{"TwoThreats", {12, 14}, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GameAnnotatorAttack, AHeavyPieceFollowsOneEarlierMove) {
  // 1.e4 e5 2.Qe2 Nc6 3.Qf3 Nf6 4.Qg3 d6 5.d3 a6 6.c3 h6 7.a3 b6 8.h3
  auto game = GameOf(Split("e2e4 e7e5 d1e2 b8c6 e2f3 g8f6 f3g3 d7d6 d2d3 a7a6 c2c3 h7h6 a2a3 b7b6 h2h3"));
  EvalHistory evals;
  RecordingAnnotator annotator(*game, evals, 2, true, nullptr);
  for (int ply : {8, 10, 12}) annotator.MarkThreat(ply, MoveOf(Sq('g', 3), Sq('g', 7)), 150);
  annotator.MarkThreat(14, MoveOf(Sq('g', 1), Sq('f', 3)), 150);  // the queen bears on f3
  bool had = false;
  annotator.Run(GameAnnotator::kFromStart, had);
  ASSERT_EQ(annotator.said.size(), 1u);
  EXPECT_EQ(annotator.said[0].code, 195);
  EXPECT_EQ(annotator.said[0].context.square, Sq('e', 2));  // not d1
  EXPECT_EQ(Before(*game, 6), "<195>");
}

TEST(GameAnnotatorAttack, NoRemarkWhereTheAnalysisSpokeOrTheSideIsLost) {
  for (int variant = 0; variant < 2; ++variant) {
    auto game = GameOf(Split(kKnightRun));
    EvalHistory evals;
    RecordingAnnotator annotator(*game, evals, 2, true, nullptr);
    for (int ply : {12, 14, 16}) annotator.MarkThreat(ply, MoveOf(Sq('g', 3), Sq('f', 5)), 150);
    annotator.MarkThreat(18, MoveOf(Sq('e', 2), Sq('h', 5)), 150);
    if (variant == 0) annotator.ClearMark(10);
    if (variant == 1) SetEval(evals, 10, -100);
    bool had = false;
    EXPECT_FALSE(annotator.Run(GameAnnotator::kFromStart, had)) << variant;
  }
}

}  // namespace
}  // namespace zh
