// The correspondence analysis over the table engine: the branch widths, the candidates
// it enters and the nodes it expands, the values at the ends of the game, promotion by
// the stored values, a stop, and a forced line down to the game's ply limit.
#include "analysis/jobs/corr_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "analysis/jobs/corr_analysis_dialog_model.h"
#include "analysis/jobs/job_fixture.h"
#include "support/test_fen.h"

namespace zh {
namespace {

using test::ParseFenForTest;

// The position after the coordinate moves from `start`.
Position After(Position position, const std::string& moves) {
  // The position is taken by value, so the caller's root stays as it was and can serve for several
  // lines. The moves are played without a legality test here.
  std::istringstream in(moves);
  for (std::string token; in >> token;) {
    int from = 0, to = 0, promotion = 0;
    test::ParseCoordinates(token, from, to, promotion);
    position.MakeMoveSquares(from, to, promotion);
  }
  return position;
}

// A row of the table engine: the position and its lines ("cp 30 e2e4 e7e5").
std::string Row(const Position& position, const std::vector<std::string>& lines) {
  // The line feed at the end lets rows be joined with + into one table. The order of the lines is
  // the order in which the engine proposes them.
  std::string text = test::TableKey(position) + " | * | 10 1000";
  for (const std::string& line : lines) text += " | " + line;
  return text + "\n";
}

// Brings a stored move into the coordinate form used by the tables, so both can be compared as
// text.
std::string Uci(const GameMove& move) { return test::UciMove(MoveCode::FromGameMove(move)); }

// The first moves at the cursor's node: the continuation, then its variations.
std::vector<std::string> RootMoves(const GameCursor& cursor) {
  // Variations hang on the move they replace, so the continuation carries all its alternatives.
  // For "e2e4 (d2d4)" at ply 0 the result is e2e4, d2d4; at the end of a line there is no
  // continuation and the list is empty.
  std::vector<std::string> moves;
  const GameMove* next = cursor.GetVariationsAt(cursor.Ply());
  if (next == nullptr || cursor.Ply() >= cursor.LineEnd()) return moves;
  moves.push_back(Uci(*next));
  for (int i = 0; next->variations != nullptr && i < next->variations->Count(); ++i)
    moves.push_back(Uci(*next->variations->GetLine(i)->GetMove(0)));
  return moves;
}

// Runs the job over an engine that answers from a table and logs each search, so that the tests
// can check both the tree that was built and the positions that were searched.
class CorrAnalysisTest : public test::JobTest {
 protected:
  CorrAnalysisTest() {
    corr.doPly = true;
    corr.plyDepth = 6;
    // The defaults make the smallest run: both sides, one candidate at each level and no level
    // after the root. Each test widens or deepens just what it is about.
    corr.side = 2;
    corr.branch1 = corr.branch2 = corr.branch3 = 1;
    corr.nAhead = 0;
    corr.nWindow = 80;
  }

  // Can be called again within a test: the new table goes to MakeEngine each time, while an engine
  // that is already active is kept and not attached a second time.
  bool Start(const std::string& table) {
    enginePath = MakeEngine("TableA", table);
    return Engine().GetActiveInstance() != nullptr || AttachEngine(enginePath) != nullptr;
  }
  // True means that the run was stopped. A run to the end gives false, and so does one that was
  // refused the process slot.
  bool RunJob() {
    CorrAnalysis job(game, *manager, corr, host);
    return job.Run();
  }
  // Whether a logged search was made in the position.
  bool Searched(const Position& position) {
    // The separator is part of the match, so a key that is only the beginning of a longer one does
    // not count.
    const std::string key = test::TableKey(position);
    const std::vector<std::string> log = SearchLog(enginePath);
    return std::any_of(log.begin(), log.end(), [&](const std::string& row) { return row.starts_with(key + " |"); });
  }

  CorrAnalParams corr;
  std::string enginePath;
};

// A side of 0 is white, 1 black and 2 both; the side to move at the root uses the same 0 and 1.
struct WidthCase {
  const char* name;
  int side, rootSide;
  std::vector<int> widths;  // levels 0..5
};

// With one side chosen, the three widths go to the levels where that side moves and the other side
// gets 1. For white with black to move, level 0 is black's, so the first width, 5, falls on level
// 1, the next on level 3 and the last on level 5. With both sides chosen they fill levels 0 to 2.
TEST(CorrBranchWidthTest, LevelsOfTheChosenSide) {
  CorrAnalParams params;
  params.branch1 = 5, params.branch2 = 3, params.branch3 = 2;
  const WidthCase cases[] = {
      {"BothSides", 2, 0, {5, 3, 2, 1, 1, 1}},
      {"BothSidesBlackToMove", 2, 1, {5, 3, 2, 1, 1, 1}},
      {"WhiteWithWhiteToMove", 0, 0, {5, 1, 3, 1, 2, 1}},
      {"BlackWithBlackToMove", 1, 1, {5, 1, 3, 1, 2, 1}},
      {"WhiteWithBlackToMove", 0, 1, {1, 5, 1, 3, 1, 2}},
      {"BlackWithWhiteToMove", 1, 0, {1, 5, 1, 3, 1, 2}},
  };
  for (const WidthCase& c : cases) {
    params.side = static_cast<int16_t>(c.side);
    for (int level = 0; level < 6; ++level)
      EXPECT_EQ(CorrBranchWidth(params, c.rootSide, level), c.widths[static_cast<size_t>(level)])
          << c.name << " level " << level;
  }
  // Levels without a width of their own get one candidate, so a deep walk goes on as a single
  // line. A negative level must give 1 as well and not be used as an index.
  params.side = 2;
  for (int level : {-1, 6, 99, 100, 150, 599, 32767}) EXPECT_EQ(CorrBranchWidth(params, 0, level), 1) << level;
  // Typed widths outside what an engine can give are held to 1..64.
  params.branch1 = 0, params.branch2 = -4, params.branch3 = 500;
  EXPECT_EQ(CorrBranchWidth(params, 0, 0), 1);
  EXPECT_EQ(CorrBranchWidth(params, 0, 1), 1);
  EXPECT_EQ(CorrBranchWidth(params, 0, 2), 64);
}

TEST(CorrAnalysisDialogModelTest, FillsAndWritesBack) {
  CorrAnalParams params;
  params.doPly = true;
  params.extraPly = 7;
  params.side = 1;
  CorrAnalysisDialogModel model;
  model.Fill(params);
  EXPECT_TRUE(model.ShowsDepth());
  EXPECT_FALSE(model.ShowsTime());
  // The depth was not set above, so 11 is the parameters' own default passing through the fill.
  EXPECT_EQ(model.plyDepth, 11);
  EXPECT_EQ(model.extraPly, 7);
  EXPECT_EQ((std::vector<bool>{model.sideChecked[0], model.sideChecked[1], model.sideChecked[2]}),
            (std::vector<bool>{false, true, false}));

  model.byDepth = false;
  model.time = 45;
  model.extraPly = 9;
  model.nAhead = 8;
  struct SideCase {
    bool white, black, both;
    int side;
  };
  // The side is the first checked button of both, white and black.
  for (const SideCase& c : {SideCase{true, false, false, 0}, SideCase{false, true, false, 1},
                            SideCase{false, false, true, 2}, SideCase{true, true, true, 2},
                            SideCase{true, true, false, 0}, SideCase{false, false, false, 1}}) {
    // Several buttons can be checked in the model at once, so the order of the tests decides.
    // White with black gives 0 because white is looked at before black, and with nothing checked
    // the result falls through to 1.
    model.sideChecked[0] = c.white, model.sideChecked[1] = c.black, model.sideChecked[2] = c.both;
    // Fresh parameters for each case, so a value left from the case before can't hide a field that
    // was not written.
    CorrAnalParams out;
    model.WriteBack(out);
    EXPECT_EQ(out.side, c.side) << c.white << c.black << c.both;
    EXPECT_FALSE(out.doPly);
    EXPECT_EQ(out.time, 45);
    EXPECT_EQ(out.extraPly, 9);
    EXPECT_EQ(out.nAhead, 8);
    // The depth is stored even though time is the chosen limit, so the value is still there when
    // the user goes back to depth.
    EXPECT_EQ(out.plyDepth, 11);
  }
}

// The root holds e2e4 with the variation d2d4; the engine proposes d2d4, e2e4, c2c4.
TEST_F(CorrAnalysisTest, PresentCandidatesAreNotEnteredAgain) {
  // A candidate already in the tree must be recognised whether it is the continuation or a
  // variation, otherwise the same move would stand twice at one node.
  const Position root;
  ASSERT_TRUE(Start(Row(root, {"cp 30 d2d4", "cp 20 e2e4", "cp 10 c2c4"})));
  struct Case {
    int width;
    const char* tree;
    const char* linesAsked;
  };
  // Width 3: c2c4 comes in with its value and, the only line with one, is promoted.
  // Width 1 looks at d2d4 alone; width 5 asks for five lines.
  for (const Case& c : {Case{3, "c2c4 (d2d4) (e2e4)", "| 3"}, Case{1, "e2e4 (d2d4)", "| 3"},
                        Case{5, "c2c4 (d2d4) (e2e4)", "| 5"}}) {
    SCOPED_TRACE(c.width);
    // The log grows over all searches of the engine, so it is removed to count those of this case
    // alone.
    std::filesystem::remove(enginePath + ".log");
    corr.branch1 = static_cast<int16_t>(c.width);
    NewGame("e2e4 ( d2d4 )");
    // The job works from the cursor's node, so the cursor has to stand before the first move and
    // not behind the moves just entered.
    Cursor().GoToPly(0);
    EXPECT_FALSE(RunJob());
    EXPECT_EQ(Dump(), c.tree);
    const std::vector<std::string> log = SearchLog(enginePath);
    // With no levels after the root there is one search. The count at the end of its row is the
    // number of lines asked for, which stays at three here even for width 1.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].ends_with(c.linesAsked)) << log[0];
  }
}

TEST_F(CorrAnalysisTest, DubiousMovesAreNotExpanded) {
  const Position root;
  ASSERT_TRUE(Start(Row(root, {"cp 0 e2e4"})));
  // Deep enough that all three moves would be searched if their symbols were not looked at.
  corr.nAhead = 2;
  NewGame("e2e4 ( d2d4 ) ( c2c4 )");
  Cursor().GoToPly(0);
  Cursor().SetMoveSymbol(0, 2);  // e2e4?
  // Symbols are set by ply within the current line, so the variation has to be entered first: ply
  // 0 then means d2d4 and no longer e2e4. Ending the line brings the cursor back for the run.
  ASSERT_EQ(Cursor().BeginLine(0), 0);
  Cursor().SetMoveSymbol(0, 4);  // d2d4??
  Cursor().EndLine();
  EXPECT_FALSE(RunJob());
  EXPECT_FALSE(Searched(After(root, "e2e4")));
  EXPECT_FALSE(Searched(After(root, "d2d4")));
  EXPECT_TRUE(Searched(After(root, "c2c4")));
}

// Rd8+ leaves black one move; a quiet rook move does not.
TEST_F(CorrAnalysisTest, ANodeWithOneLegalMoveIsExpandedBeyondTheLastLevel) {
  // After the check on d8 black's king has only h7: g8 is covered by the rook and g7 holds its own
  // pawn.
  const Position root = ParseFenForTest("7k/6p1/7p/8/8/8/8/3R2K1 w - - 0 1");
  corr.nAhead = 1;
  struct Case {
    const char* move;
    int plies, searches;
  };
  // With one level after the root, the quiet move gives two searches and two plies. After the
  // check the single reply does not end the walk, so the position behind it is searched too,
  // giving three of each.
  for (const Case& c : {Case{"d1d8", 3, 3}, Case{"d1d2", 2, 2}}) {
    SCOPED_TRACE(c.move);
    // Only the root has a row. The positions after it are searched as well, but which moves come
    // back there is not part of the test.
    ASSERT_TRUE(Start(Row(root, {std::string("cp 300 ") + c.move})));
    std::filesystem::remove(enginePath + ".log");
    game.NewGame(&root);
    EXPECT_FALSE(RunJob());
    const MoveLine& line = game.Game().body.mainLine;
    ASSERT_EQ(line.Count(), c.plies) << Dump();
    EXPECT_EQ(static_cast<int>(SearchLog(enginePath).size()), c.searches);
    // Only the last move, beyond the last level, carries the engine's value.
    for (int i = 0; i < line.Count(); ++i)
      EXPECT_EQ(line.GetMove(i)->annotations != nullptr && line.GetMove(i)->annotations->HasEngineEval(),
                i == line.Count() - 1)
          << i;
    // The reply is forced only in the line with the check, so only there can the test name it.
    if (c.plies == 3) {
      EXPECT_EQ(Uci(*line.GetMove(1)), "h8h7");
    }
  }
}

// A finished position gets its value from the rules and not from the engine, whose 500 for the
// move is not what ends up stored. The mate's sign tells who wins: 1 for white, -1 for black;
// stalemate is 0.
TEST_F(CorrAnalysisTest, MateAndStalemateLeavesGetTheirValueAndSymbol) {
  struct Case {
    const char* name;
    const char* fen;
    const char* move;
    EvalValue value;
    int symbol;
  };
  // In the stalemate row the queen on b6 and the king on c7 take a7, b7 and b8 from the black king
  // without giving check.
  const Case cases[] = {
      {"WhiteMates", "7k/6pp/8/8/8/8/8/3R2K1 w - - 0 1", "d1d8", {kEvalMate, 1, 0}, 18},
      {"BlackMates", "3r2k1/8/8/8/8/8/6PP/7K b - - 0 1", "d8d1", {kEvalMate, -1, 0}, 19},
      {"Stalemate", "k7/2K5/8/1Q6/8/8/8/8 w - - 0 1", "b5b6", {kEvalCentipawns, 0, 0}, 11},
  };
  // One level after the root would allow a second search, so a single row in the log proves that
  // the final position was left out.
  corr.nAhead = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Position root = ParseFenForTest(c.fen);
    ASSERT_TRUE(Start(Row(root, {std::string("cp 500 ") + c.move})));
    std::filesystem::remove(enginePath + ".log");
    game.NewGame(&root);
    EXPECT_FALSE(RunJob());
    const MoveLine& line = game.Game().body.mainLine;
    ASSERT_EQ(line.Count(), 1) << Dump();
    const GameMove& move = *line.GetMove(0);
    ASSERT_NE(move.annotations, nullptr);
    EXPECT_EQ(move.annotations->GetEngineEval(), c.value);
    EXPECT_EQ(GetSymbols(move).position, c.symbol);
    EXPECT_EQ(SearchLog(enginePath).size(), 1u) << "the end is not searched";
  }
}

// The root gets 30 + 45 = 75 seconds and the two levels after it 30 each. The log is in search
// order, so its first row is the root's.
TEST_F(CorrAnalysisTest, ExtraTimeGoesToTheRootSearchOnly) {
  const Position root;
  ASSERT_TRUE(Start(Row(root, {"cp 0 e2e4"})));
  corr.doPly = false;
  corr.time = 30;
  corr.extraTime = 45;
  corr.nAhead = 2;
  game.NewGame();
  EXPECT_FALSE(RunJob());
  const std::vector<std::string> log = SearchLog(enginePath);
  ASSERT_EQ(log.size(), 3u);
  EXPECT_TRUE(log[0].ends_with("| 75s")) << log[0];
  EXPECT_TRUE(log[1].ends_with("| 30s")) << log[1];
  EXPECT_TRUE(log[2].ends_with("| 30s")) << log[2];
}

// Checks and single replies for ever: white's queen from h5 to e8 and back, black's
// king between g8 and h7. Every level is expanded, far beyond the 100 with widths of
// their own, until the game's ply limit.
TEST_F(CorrAnalysisTest, AForcedLineEndsAtThePlyLimit) {
  // The position comes back after four plies, so two rows serve white's moves over the whole line.
  // Black's two moves are the only legal ones each time and need no row.
  const Position root = ParseFenForTest("6k1/6p1/8/7Q/8/8/8/K7 w - - 0 1");
  ASSERT_TRUE(Start(Row(root, {"cp 900 h5e8"}) + Row(After(root, "h5e8 g8h7"), {"cp 900 e8h5"})));
  corr.nAhead = 30000;
  game.NewGame(&root);
  EXPECT_FALSE(RunJob());
  const MoveLine& line = game.Game().body.mainLine;
  EXPECT_EQ(line.Count(), kPlyLimit);
  // One search for each ply below the limit: had a position been searched twice, the count would
  // be higher although the line looked the same.
  EXPECT_EQ(SearchLog(enginePath).size(), static_cast<size_t>(kPlyLimit)) << "the node at the limit is no search";
  // The moves repeat in fours with h7g8 as the fourth, so this holds only while the limit is a
  // multiple of four.
  EXPECT_EQ(Uci(*line.GetMove(kPlyLimit - 1)), "h7g8");
}

// The first value belongs to the continuation, the rest to the variations in order. The expected
// result counts variations alone, so 1 means the third value, and -1 means that the continuation
// stays.
struct PromotionCase {
  const char* name;
  bool blackToMove;
  // Values (white's view) stored at the end of the continuation and of each variation.
  std::vector<std::optional<EvalValue>> values;
  // Also the expected return value of CorrPromoteBest.
  int promoted;
};

// The score is narrowed to 16 bits, so test values have to stay within that range.
EvalValue Cp(int v) { return EvalValue{kEvalCentipawns, static_cast<int16_t>(v), 0}; }

class PromotionTable : public ::testing::TestWithParam<PromotionCase> {};

// Builds a node with one two-move line per value, lets CorrPromoteBest choose, and then checks its
// answer, the cursor and the new order of the lines.
TEST_P(PromotionTable, TheBestVariationByItsStoredValueBecomesTheMainLine) {
  const PromotionCase& c = GetParam();
  static const char* const kWhiteLines[] = {"d2d4 d7d5", "e2e4 e7e5", "c2c4 c7c5", "g1f3 g8f6"};
  static const char* const kBlackLines[] = {"e7e5 g1f3", "c7c5 g1f3", "e7e6 d2d4", "d7d5 e4d5"};
  TQGame game;
  GameCursor cursor(&game);
  // Black is brought to move by playing one move first, so the node under test then lies at ply 1
  // and not at 0.
  if (c.blackToMove) test::Enter(cursor, "e2e4");
  const int root = cursor.Ply();
  for (size_t i = 0; i < c.values.size(); ++i) {
    // Each line must start from the node again, since entering the line before has moved the
    // cursor to its end.
    cursor.GoToPly(root);
    if (i > 0) {
      ASSERT_EQ(cursor.BeginNewLine(), 0);
    }
    test::Enter(cursor, c.blackToMove ? kBlackLines[i] : kWhiteLines[i]);
    // The value goes on the second move of the line, so the choice has to look along the line and
    // not only at its first move. The cursor hands out the move as const, hence the cast.
    if (c.values[i]) GetAnnotations(*const_cast<GameMove*>(cursor.LastMove()))->SetEngineEval(*c.values[i]);
    if (i > 0) cursor.EndLine();
  }
  cursor.GoToPly(root);
  EXPECT_EQ(CorrPromoteBest(cursor), c.promoted);
  // The caller goes on from this node, so the reordering must not move the cursor.
  EXPECT_EQ(cursor.Ply(), root);
  // The tables start with the continuation, so variation n is entry n + 1: a promoted 1 with white
  // to move expects c2c4.
  const std::string first = c.promoted < 0 ? c.blackToMove ? kBlackLines[0] : kWhiteLines[0]
                                           : c.blackToMove ? kBlackLines[c.promoted + 1] : kWhiteLines[c.promoted + 1];
  EXPECT_EQ(Uci(*cursor.GetMove(root)), first.substr(0, 4));
  // The former continuation takes a place among the variations, so their number stays the same.
  EXPECT_EQ(cursor.VariationCount(root), static_cast<int>(c.values.size()) - 1) << "no line is lost";
}

// A variation has to be strictly better to be promoted, and a continuation without a value loses
// to any variation with one, even -500. With black to move, -10, 20 and -30 count as 10, -20 and
// 30, so the second variation wins. The case names become test names and must be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, PromotionTable,
    ::testing::Values(
        PromotionCase{"BetterVariation", false, {Cp(10), Cp(20)}, 0},
        PromotionCase{"EqualToTheContinuation", false, {Cp(10), Cp(10)}, -1},
        PromotionCase{"WorseVariations", false, {Cp(10), Cp(5), Cp(-20)}, -1},
        PromotionCase{"ContinuationWithoutValue", false, {std::nullopt, Cp(-500)}, 0},
        PromotionCase{"VariationWithoutValueIsSkipped", false, {Cp(10), std::nullopt, Cp(30)}, 1},
        PromotionCase{"NoVariationHasAValue", false, {std::nullopt, std::nullopt}, -1},
        PromotionCase{"FirstOfTwoEqualBest", false, {Cp(10), Cp(30), Cp(30)}, 0},
        PromotionCase{"BestOfSeveral", false, {Cp(10), Cp(20), Cp(40), Cp(25)}, 1},
        PromotionCase{"MateBeatsAnyScore", false, {Cp(900), Cp(950), EvalValue{kEvalMate, 3, 0}}, 1},
        // For black the lowest of white's values is the best.
        PromotionCase{"BlackToMove", true, {Cp(-10), Cp(20), Cp(-30)}, 1},
        PromotionCase{"BlackKeepsItsContinuation", true, {Cp(-50), Cp(20), Cp(-30)}, -1}),
    [](const ::testing::TestParamInfo<PromotionCase>& info) { return std::string(info.param.name); });

// An entry of the kind kEvalNone counts as missing, so the search goes back from the fourth move
// to the -70 on the third; the 50 on the first is not reached. The flag gives the value from
// black's view, turning -70 into 70.
TEST(CorrLineValueTest, TheLastStoredValueOfTheLineCounts) {
  TQGame game;
  GameCursor cursor(&game);
  test::Enter(cursor, "e2e4 e7e5 g1f3 b8c6");
  MoveLine& line = game.body.mainLine;
  int value = 0;
  // Without any value in the line the result is false, which callers have to test before they use
  // the number.
  EXPECT_FALSE(CorrLineValue(line, 0, false, value));
  GetAnnotations(*line.GetMove(0))->SetEngineEval(Cp(50));
  GetAnnotations(*line.GetMove(2))->SetEngineEval(Cp(-70));
  GetAnnotations(*line.GetMove(3))->SetEngineEval(EvalValue{kEvalNone, 0, 0});  // no value
  ASSERT_TRUE(CorrLineValue(line, 0, false, value));
  EXPECT_EQ(value, -70);
  ASSERT_TRUE(CorrLineValue(line, 0, true, value));
  EXPECT_EQ(value, 70);
}

// The job borrows the engine's links, search parameters and line count, the host's stop target and
// the coach's time flag. Each is given a recognisable value before the run and compared
// afterwards.
class CorrRestoreTest : public CorrAnalysisTest {
 protected:
  // Does nothing when stopped; only its address matters, to tell whether the job's target or the
  // earlier one is in place.
  struct Target : StopTarget {
    void Stop() override {}
  };
  static int32_t Noop(void*, std::intptr_t) { return 0; }

  // To be called before the run, as the checks in ExpectRestored compare against exactly what is
  // set here.
  void Prepare() {
    const Position root;
    ASSERT_TRUE(Start(Row(root, {"cp 20 e2e4", "cp 10 d2d4"})));
    corr.branch1 = 2;
    corr.nAhead = 3;
    game.NewGame();
    Engine().MainLineLink = CallbackLink(&mainLine, &Noop);
    Engine().DepthLink = CallbackLink(&depth, &Noop);
    Engine().MoveReadyLink = CallbackLink(&moveReady, &Noop);
    // The same literal stands in ExpectRestored, so the two have to be changed together.
    Engine().Params = SearchParams{9, 12, kLevelFixedTime, 2, kNoSlot, 1, 1, 0};
    Engine().SetNumberOfMainlines(3);
    host.SetStopTarget(&previous);
    coach.timeBased = true;
  }
  // Every slot that was taken must be given back, so begins and ends balance. A refused request
  // has a begin without an end, which is the one extra when the slot was not taken.
  void ExpectRestored(bool slotTaken = true) {
    EXPECT_EQ(Engine().MainLineLink, CallbackLink(&mainLine, &Noop));
    EXPECT_EQ(Engine().DepthLink, CallbackLink(&depth, &Noop));
    EXPECT_EQ(Engine().MoveReadyLink, CallbackLink(&moveReady, &Noop));
    EXPECT_EQ(Engine().Params, (SearchParams{9, 12, kLevelFixedTime, 2, kNoSlot, 1, 1, 0}));
    EXPECT_EQ(Engine().NumberOfMainlines, 3);
    EXPECT_EQ(host.CurrentStopTarget(), &previous);
    EXPECT_TRUE(coach.timeBased);
    EXPECT_EQ(game.analysisRunning, 0);
    EXPECT_FALSE(Engine().Searching);
    EXPECT_EQ(services.CallsStartingWith("BeginProcess").size(),
              services.CallsStartingWith("EndProcess").size() + (slotTaken ? 0 : 1));
  }

  // Never read as numbers: their three different addresses keep the links apart, so a link put
  // back in the wrong place is noticed.
  int mainLine = 0, depth = 0, moveReady = 0;
  Target previous;
};

TEST_F(CorrRestoreTest, AStopKeepsTheTreeAndRestoresTheEngine) {
  Prepare();
  // The earlier script is kept and still called, so that the wait goes on as in other tests and
  // the stop is only added to it.
  auto pass = services.waitScript;
  services.waitScript = [&](int32_t ms) {
    // The stop is given during the third search. Comparing the target makes sure that the job's
    // own is installed, since stopping the earlier one would have no effect.
    if (SearchLog(enginePath).size() == 3 && host.CurrentStopTarget() != &previous) host.CurrentStopTarget()->Stop();
    pass(ms);
  };
  EXPECT_TRUE(RunJob());
  EXPECT_EQ(SearchLog(enginePath).size(), 3u) << "no search after the stop";
  EXPECT_NE(std::find(host.calls.begin(), host.calls.end(), "Title: Analysis stopped"), host.calls.end());
  EXPECT_EQ(host.calls.back(), "Status: Analysis stopped") << "the stop's word is the job's last";
  ExpectRestored();
  // The root's two candidates and the first reply found before the stop stay.
  EXPECT_EQ(RootMoves(Cursor()), (std::vector<std::string>{"e2e4", "d2d4"}));
  // The two moves are the first candidate and the reply from the second search; the third search
  // was stopped before its move could be entered.
  EXPECT_EQ(game.Game().body.mainLine.Count(), 2) << Dump();
}

// The game's own moves e2e4 e7e5 g1f3 stand unsearched below the first candidate when
// the stop comes in the second's search: a stopped walk promotes nothing, so the game
// stays its main line and the new lines stay variations; the same walk run to its
// end promotes the searched reply over the game's unvalued one, and then the better
// candidate over the game's first move.
TEST_F(CorrRestoreTest, AStopLeavesTheGamesOwnMovesItsMainLine) {
  // Three searches make up a full run: the root, then the position after each candidate. The
  // scores are the mover's, so black's 30 after e2e4 is -30 for white, while d2d4 ends at 0 and is
  // the better candidate.
  const Position root;
  ASSERT_TRUE(Start(Row(root, {"cp 20 e2e4", "cp 10 d2d4"}) + Row(After(root, "e2e4"), {"cp 30 d7d5"}) +
                    Row(After(root, "d2d4"), {"cp 0 d7d5"})));
  corr.branch1 = 2;
  corr.nAhead = 1;
  for (const bool stop : {true, false}) {
    SCOPED_TRACE(stop ? "stopped" : "to the end");
    std::filesystem::remove(enginePath + ".log");
    NewGame("e2e4 e7e5 g1f3");
    Cursor().GoToPly(0);
    // Set again for each round, because the script below tells the job's target from this one.
    host.SetStopTarget(&previous);
    auto pass = services.waitScript;
    services.waitScript = [&](int32_t ms) {
      if (stop && SearchLog(enginePath).size() == 3 && host.CurrentStopTarget() != &previous)
        host.CurrentStopTarget()->Stop();
      pass(ms);
    };
    // The return value is the stop itself: true for the stopped round and false for the full one.
    EXPECT_EQ(RunJob(), stop);
    // The script refers to a variable of this round, so the earlier one has to be put back before
    // the round ends.
    services.waitScript = pass;
    EXPECT_EQ(SearchLog(enginePath).size(), 3u);
    if (stop)
      EXPECT_EQ(Dump(), "e2e4 (d2d4) e7e5 (d7d5) g1f3");
    else
      EXPECT_EQ(Dump(), "d2d4 (e2e4 d7d5 (e7e5 g1f3)) d7d5");
  }
}

// A refused job must leave no trace: it asks for the slot once, then returns false without a
// search, a move in the tree or a changed setting.
TEST_F(CorrRestoreTest, ASecondJobIsRefusedByTheSlot) {
  Prepare();
  // Stands for another job that already holds the slot.
  services.processRunning = true;
  EXPECT_FALSE(RunJob());
  EXPECT_EQ(services.CallsStartingWith("BeginProcess"),
            (std::vector<std::string>{"BeginProcess: Correspondence analysis"}));
  EXPECT_TRUE(SearchLog(enginePath).empty());
  EXPECT_EQ(Dump(), "");
  EXPECT_TRUE(services.processRunning) << "the other job keeps the slot";
  // Passes false because the request was refused and no end may follow it; an end would release
  // the other job's slot.
  ExpectRestored(false);
}

TEST_F(CorrRestoreTest, AFullRunRestoresTheEngine) {
  Prepare();
  EXPECT_FALSE(RunJob());
  EXPECT_EQ(services.CallsStartingWith("BeginProcess"),
            (std::vector<std::string>{"BeginProcess: Correspondence analysis"}));
  ExpectRestored();
  // Only the number is compared, since a run to its end may promote the second candidate and so
  // change the order.
  EXPECT_EQ(RootMoves(Cursor()).size(), 2u);
}

}  // namespace
}  // namespace zh
