// The blunder check over the table engine: which moves it marks, what it writes, the
// moves it checks, and that the engine and the program are as before afterwards.
#include "analysis/jobs/blunder_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "analysis/jobs/analysis_start.h"
#include "analysis/jobs/comparative_list.h"
#include "analysis/jobs/ply_mask.h"
#include "analysis/jobs/job_fixture.h"
#include "engines/engine_entry.h"
#include "shell/message_ids.h"
#include "engines/engine_instance.h"
#include "engines/engine_table.h"
#include "core/temp_dir.h"
#include "database/headerset/tqg_database.h"

namespace zh {
namespace {

using test::TableRow;

// Runs the blunder check and the comparative analysis with engines that answer from a table of
// positions, so that each expected mark, comment and variation follows from scores given in the
// test. The usual path is TableOf, which builds the table, then RunOn, which attaches the engine,
// enters the game and runs the check, then Marks or Dump, which turn the annotated game into a
// string. The engine's search log shows how many positions were searched. RestoreTest adds the
// state that a job must hand back, ComparativeTest covers several engines in turn, and the ply
// mask and engine list are tested without an engine.
TableRow Row(const char* line) {
  TableRow row;
  row.line = line;
  return row;
}

// Three plies; the engine's lines are legal where they stand and differ from the
// played moves.
constexpr const char* kGame = "e2e4 e7e5 g1f3";
// Line i belongs to the position before move i; the fourth belongs to the position after the last
// move.
constexpr const char* kLines[] = {"d2d4 d7d5", "d7d5 e4d5", "d2d4 e5d4", "b8c6 f1b5"};

// Per move: '+' marked (a comment after it or a variation at it), '-' not; with the
// move symbol after a marked move when it has one.
std::string Marks(const MoveLine& line) {
  std::string out;
  for (const GameMove& m : line) {
    // The job writes its line either as a comment or as a variation, so either one counts. A
    // variation entered with the game counts as well.
    const bool marked = (m.annotations && !CommentAfter(m).empty()) || (m.variations && m.variations->Count() > 0);
    out += marked ? '+' : '-';
    // Written for unmarked moves too, so that a symbol on a move without comment or variation also
    // breaks the comparison.
    if (const int symbol = GetSymbols(m).move) out += std::to_string(symbol);
  }
  return out;
}

// Fixture for a check of both sides by depth, with a threshold set by each test. Scores are in
// centipawns, and moves are judged from the end of the game backwards, which decides what a
// stopped run has already written.
class BlunderCheckTest : public test::JobTest {
 protected:
  BlunderCheckTest() {
    params.doPly = true;
    params.plyDepth = 6;
    params.side = 2;
    params.eraseAnnos = false;
  }

  // White's view per position of kGame; the table holds them for the side to move.
  std::string TableOf(const std::vector<int>& white, int depthOfPly1 = 10, const std::string& line1 = kLines[1]) {
    std::vector<TableRow> rows;
    for (size_t i = 0; i < white.size(); ++i) {
      TableRow row;
      // White is to move at even positions. For white's view {0, 0, 61, 61} the table holds 0, 0,
      // 61, -61.
      row.score = i % 2 == 0 ? white[i] : -white[i];
      row.line = i == 1 ? line1 : kLines[i];
      // Only position 1 can be made shallow; the other rows keep the default depth.
      if (i == 1) row.depth = depthOfPly1;
      rows.push_back(row);
    }
    return Table(kGame, rows);
  }

  // Returns what Run returns: true when the check was stopped, false when it came to its end.
  bool Check(bool& found) {
    BlunderCheck check(game, *manager, params, host);
    return check.Run(found, EngineSpec());
  }
  std::string RunOn(const std::string& table, const std::string& moves = kGame) {
    enginePath = MakeEngine("TableA", table);
    // Only the first call in a test attaches the engine. Later calls rewrite the table under the
    // same name and count on the attached engine answering from the new one. The text returned on
    // failure equals no mark string, so the caller's comparison fails with the reason.
    if (Engine().GetActiveInstance() == nullptr && AttachEngine(enginePath) == nullptr) return "no engine";
    NewGame(moves);
    bool found = false;
    EXPECT_FALSE(Check(found));
    return Marks(game.Game().body.mainLine);
  }

  std::string enginePath;
};

// One game with its scores and the expected marks. Move i is judged by scores i and i + 1: a rise
// in white's view is a fall for black at move 1, a drop is a fall for white at moves 0 and 2.
struct MarkCase {
  const char* name;
  int thresh;
  bool erase;
  std::vector<int> white;  // evaluations of the four positions, white's view
  int depthOfPly1;
  const char* line1;
  const char* marks;
};

class MarkTable : public BlunderCheckTest, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(MarkTable, MarksTheFallsOfTheMover) {
  const MarkCase& c = GetParam();
  params.thresh = static_cast<int16_t>(c.thresh);
  // Move symbols appear only with this option on: a fall of 300 gives "+4" here, but a plain "+"
  // in the tests that leave it off.
  params.eraseAnnos = c.erase;
  EXPECT_EQ(RunOn(TableOf(c.white, c.depthOfPly1, c.line1)), c.marks) << Dump();
}

// In OneMoreThanThresh black's move takes the score from 0 to 61, one above the limit of 60, and
// is marked; at exactly 60 it is not. From a score of 400 the tolerance is 0.3 * 400 = 120, so a
// fall of 100 passes although it exceeds 60. The rows where a side improves use the same size of
// change with the sign turned, so a check that compared only the distance would fail them.
INSTANTIATE_TEST_SUITE_P(
    Cases, MarkTable,
    ::testing::Values(
        MarkCase{"ThreshZeroMarksEveryMove", 0, false, {0, 0, 0, 0}, 10, kLines[1], "+++"},
        // Black's fall of 100 from 400 stays within 0.3 of it.
        MarkCase{"FallOf100From400", 60, false, {-400, -400, -300, -300}, 10, kLines[1], "---"},
        MarkCase{"FallOfExactlyThresh", 60, false, {0, 0, 60, 60}, 10, kLines[1], "---"},
        MarkCase{"OneMoreThanThresh", 60, false, {0, 0, 61, 61}, 10, kLines[1], "-+-"},
        MarkCase{"EngineMoveIsThePlayedOne", 60, false, {0, 0, 200, 200}, 10, "e7e5 g1f3", "---"},
        // Ply 1 reached depth 1: its move is not marked, and white's first move is
        // judged against the position after black's (no fall), not ply 1's.
        MarkCase{"ReachedDepthOne", 60, false, {300, 0, 300, 300}, 1, kLines[1], "---"},
        MarkCase{"BlackFallOf300", 60, true, {0, 0, 300, 300}, 10, kLines[1], "-+4-"},
        MarkCase{"WhiteFallOf300", 60, true, {0, 0, 0, -300}, 10, kLines[1], "--+4"},
        MarkCase{"FallOf200", 60, true, {0, 0, 200, 200}, 10, kLines[1], "-+2-"},
        // "??" only while the position before was not decided already.
        MarkCase{"FallFromADecidedPosition", 60, true, {-300, -300, 100, 100}, 10, kLines[1], "-+2-"},
        MarkCase{"BlackImprovesBy300", 60, false, {0, 0, -300, -300}, 10, kLines[1], "---"},
        MarkCase{"WhiteImprovesBy300", 60, false, {0, 0, 0, 300}, 10, kLines[1], "---"}),
    [](const ::testing::TestParamInfo<MarkCase>& info) { return std::string(info.param.name); });

TEST_F(BlunderCheckTest, SidesSelectTheCheckedMoves) {
  struct Case {
    int side;
    int result;
    const char* marks;
  };
  for (const Case& c : {Case{0, 3, "+-+"}, Case{1, 3, "-+-"}, Case{32, 2, "+-+"}, Case{32, 0, "-+-"},
                        Case{32, 1, "+++"}, Case{2, 3, "+++"}}) {
    SCOPED_TRACE(c.side);
    // A threshold of 0 marks every checked move, so the mark string shows directly which plies the
    // side setting selected.
    params.thresh = 0;
    params.side = static_cast<int16_t>(c.side);
    enginePath = MakeEngine("TableA", TableOf({0, 0, 0, 0}));
    if (Engine().GetActiveInstance() == nullptr) {
      ASSERT_NE(AttachEngine(enginePath), nullptr);
    }
    NewGame(kGame);
    // Has to come after NewGame and before the check, because side 32 chooses its plies by the
    // result in the header.
    game.Game().header.SetResult(c.result);
    bool found = false;
    EXPECT_FALSE(Check(found));
    EXPECT_EQ(Marks(game.Game().body.mainLine), c.marks);
  }
}

// Covers the mask alone, including games that black begins. Side 32 with result 0 selects the odd
// plies when first is 0; with first 1 the pattern turns round to "1010". A side value outside the
// known ones, such as 7, selects every ply.
TEST(PlyMaskTest, SidesAndResults) {
  struct Case {
    int sides, first, result;
    const char* start;  // the first four entries
  };
  for (const Case& c : {Case{0, 0, 3, "1010"}, Case{1, 0, 3, "0101"}, Case{0, 1, 3, "0101"}, Case{2, 0, 2, "1111"},
                        Case{16, 0, 2, "0101"}, Case{16, 0, 0, "1010"}, Case{16, 0, 1, "1111"},
                        Case{32, 0, 2, "1010"}, Case{32, 1, 0, "1010"}, Case{32, 0, 3, "1111"},
                        Case{7, 0, 2, "1111"}}) {
    const PlyMask mask = BuildPlyMask(c.sides, c.first, c.result);
    std::string start;
    for (int i = 0; i < 4; ++i) start += static_cast<char>('0' + mask[static_cast<size_t>(i)]);
    EXPECT_EQ(start, c.start) << c.sides << " " << c.first << " " << c.result;
    // Plies 3 and 599 are both odd, so they must agree; this also needs a mask of at least 600
    // entries.
    EXPECT_EQ(mask[599], mask[3]);
  }
}

// A book that knows every position.
class EveryPositionBook : public BookManager {
 public:
  // Ignores the position, so nothing but the check's own ply limit can end the skipping of book
  // moves.
  bool HasMoves(const Position&) override { return true; }
};

TEST_F(BlunderCheckTest, BookPositionsUpToPly50AreSkippedWithOneComment) {
  std::string moves;
  // Both knights go out and back, so each round of four plies returns to the starting squares and
  // the game can be made as long as needed: 13 * 4 = 52 plies, numbered 0 to 51.
  for (int i = 0; i < 13; ++i) moves += "g1f3 g8f6 f3g1 f6g8 ";  // 52 plies
  // With 0 any checked move would be marked, so a '-' proves that the ply was skipped.
  params.thresh = 0;
  enginePath = MakeEngine("TableA", "");
  ASSERT_NE(AttachEngine(enginePath), nullptr);
  EveryPositionBook book;
  Engine().Book = &book;
  NewGame(moves);
  bool found = false;
  EXPECT_FALSE(Check(found));
  EXPECT_TRUE(found);
  const MoveLine& line = game.Game().body.mainLine;
  std::string marks = Marks(line);
  // Ply 50 has its '+' from the "Book" comment, ply 51 from being checked.
  EXPECT_EQ(marks, std::string(50, '-') + "++") << "ply 50 is a book position, 51 is checked";
  int comments = 0;
  for (const GameMove& m : line) comments += CommentAfter(m) == "Book";
  EXPECT_EQ(comments, 1);
  EXPECT_EQ(CommentAfter(*line.GetMove(50)).substr(0, 4), "Book");
  EXPECT_EQ(SearchLog(enginePath).size(), 2u) << "the end position and ply 51";
  EXPECT_EQ(Engine().Book, &book);
}

TEST_F(BlunderCheckTest, AVariationsFirstMoveTakesTheResultOfItsBranchPosition) {
  const std::string moves = "e2e4 e7e5 ( c7c5 g1f3 ) g1f3";
  const std::vector<Position> main = test::Positions("e2e4 e7e5 g1f3");
  // The position after 1.e4: both 1...e5 and the variation's 1...c5 are played from it, so one
  // search has to serve both moves.
  const std::string branch = test::TableKey(main[1]);
  params.thresh = 0;
  for (const bool mainline : {true, false}) {
    SCOPED_TRACE(mainline);
    params.mainline = mainline;
    // A different name for each pass gives it a log of its own, so the second count does not
    // include the first pass's searches.
    enginePath = MakeEngine(mainline ? "TableA" : "TableB", "");
    ASSERT_NE(AttachEngine(enginePath), nullptr);
    NewGame(moves);
    bool found = false;
    EXPECT_FALSE(Check(found));
    const std::vector<std::string> log = SearchLog(enginePath);
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [&](const std::string& row) { return row.starts_with(branch); }), 1)
        << "the branch position is searched once";
    // With the main line: its four positions and the variation's two beyond its first
    // move. Without: the variation's end, its second position and the branch position.
    EXPECT_EQ(log.size(), mainline ? 6u : 3u);
    const MoveLine& line = game.Game().body.mainLine;
    ASSERT_NE(line.GetMove(1)->variations, nullptr);
    EXPECT_EQ(Marks(*line.GetMove(1)->variations->GetLine(0)).substr(0, 2), "++");
    // Without the main line the middle '+' comes only from the variation that was entered with the
    // game; 1...e5 itself was not checked.
    EXPECT_EQ(Marks(line), mainline ? "+++" : "-+-") << "the move with the variation";
  }
}

TEST_F(BlunderCheckTest, CommentsAndVariationTexts) {
  // White's view: 0.00, 0.00, black falls to 1.50, white falls back to 0.20.
  params.thresh = 60;
  params.text = true;
  params.writeFullVar = false;
  // Black's move takes 0 to 150 and white's reply takes 150 to 20, falls of 150 and 130, both
  // above 60.
  EXPECT_EQ(RunOn(TableOf({0, 0, 150, 20})), "-++");
  // The reference is used again after later runs, so it counts on NewGame refilling the same game
  // object.
  const MoveLine& line = game.Game().body.mainLine;
  // The order is the score after the played move, the engine's line, then the score before the
  // move, all in white's view: positions 2 and 1 hold 150 and 0.
  EXPECT_EQ(CommentAfter(*line.GetMove(1)), "1.50  1...d5  0.00");
  EXPECT_EQ(CommentAfter(*line.GetMove(2)), "0.20  2.d4  1.50");

  params.writeFullVar = true;
  EXPECT_EQ(RunOn(TableOf({0, 0, 150, 20})), "-++");
  EXPECT_EQ(CommentAfter(*line.GetMove(1)), "1.50  1...d5 2.exd5  0.00");

  // As variations, labelled with the evaluation after the move and the engine's name,
  // in the participant's colour, with the evaluation before and the depth it was
  // searched to (the table's 10 plies).
  params.text = false;
  EXPECT_EQ(RunOn(TableOf({0, 0, 150, 20})), "-++");
  EXPECT_EQ(Dump(), "e2e4 e7e5 (<1.50 TableA:> d7d5 e4d5) g1f3 (<0.20 TableA:> d2d4 e5d4)");
  const GameMove& first = *line.GetMove(1)->variations->GetLine(0)->GetMove(0);
  EXPECT_EQ(first.annotations->GetEngineEval(), (EvalValue{kEvalCentipawns, 0, 10}));
  EXPECT_EQ(first.annotations->GetColour(), 0);
}

// Every checked move is judged or counted: a search too shallow to judge by (ply 1 at
// depth 1) is said at the end of the check; a move that mates is judged by the mate
// it gives, with no search of the mated position.
TEST_F(BlunderCheckTest, MovesThatCannotBeJudgedAreSaidAtTheEnd) {
  params.thresh = 60;
  const std::string notJudged = "Status: 1 " + GetMessageText(msg::M_BLUNDER_NOT_JUDGED);
  // The last argument gives ply 1 a depth of 1, so one move, black's, goes into the count of the
  // message.
  EXPECT_EQ(RunOn(TableOf({0, 0, 0, -300}, 1)), "--+");
  EXPECT_NE(std::find(host.calls.begin(), host.calls.end(), notJudged), host.calls.end());

  // The host keeps its calls from run to run; without this the message of the first run would be
  // found again.
  host.calls.clear();
  EXPECT_EQ(RunOn(TableOf({0, 0, 0, -300})), "--+");
  for (const std::string& call : host.calls) EXPECT_EQ(call.find("could not be judged"), std::string::npos) << call;

  // Fool's mate: g2g4 lets black mate; d8h4 mates.
  const char* mate = "f2f3 e7e5 g2g4 d8h4";
  // TableOf serves only kGame, so the rows are made by hand, with scores for the side to move. The
  // fifth position, the mate, gets no row because it must not be searched.
  std::vector<TableRow> rows{Row("e2e4 e7e5"), Row("e7e5 e2e4"), Row("e2e4 d7d5"), Row("d8h4")};
  rows[2].score = -50;
  rows[3].mate = true;
  rows[3].score = 1;
  host.calls.clear();
  // White stands at -0.50 before g2g4 and is mated in one after it, so ply 2 is marked. d8h4 is
  // the engine's own move and stays unmarked.
  EXPECT_EQ(RunOn(Table(mate, rows), mate), "--+-") << Dump();
  EXPECT_EQ(SearchLog(enginePath).size(), 4u) << "the mated position is not searched";
  for (const std::string& call : host.calls) EXPECT_EQ(call.find("could not be judged"), std::string::npos) << call;
}

// A check stopped after it wrote the last move's line, then run again to its end,
// leaves the game as one run does: no line or comment twice.
TEST_F(BlunderCheckTest, ARunAfterAStopWritesNothingTwice) {
  params.thresh = 60;
  enginePath = MakeEngine("TableA", TableOf({0, 0, 150, 20}));
  ASSERT_NE(AttachEngine(enginePath), nullptr);
  bool found = false;
  for (const bool text : {false, true}) {
    SCOPED_TRACE(text ? "as comments" : "as variations");
    params.text = text;
    NewGame(kGame);
    EXPECT_FALSE(Check(found));
    const std::string once = Dump();
    EXPECT_NE(once.find(text ? "{" : "("), std::string::npos) << once;

    NewGame(kGame);
    // The completed run left at least four entries in this log. With them the count below would
    // never be 3 and the stop would not come.
    std::filesystem::remove(enginePath + ".log");
    auto pass = services.waitScript;
    services.waitScript = [&](int32_t ms) {
      // Searches run from the end position back. During the third, that of position 1, the last
      // move's line is already written and black's move is not yet judged. The wait then goes on
      // through the saved script.
      if (SearchLog(enginePath).size() == 3 && host.CurrentStopTarget() != nullptr) host.CurrentStopTarget()->Stop();
      pass(ms);
    };
    EXPECT_TRUE(Check(found));
    // Must come before the next check: the log still holds the entries of the stopped run, so the
    // script could stop that one too. It also removes the lambda before the local it refers to
    // goes out of scope.
    services.waitScript = pass;
    EXPECT_NE(Dump(), once) << "the stop came before the first moves were judged";
    EXPECT_FALSE(Check(found));
    EXPECT_EQ(Dump(), once);
  }
}

TEST_F(BlunderCheckTest, ALineThatCannotBeBegunIsReportedAndTheCheckGoesOn) {
  params.thresh = 0;
  enginePath = MakeEngine("TableA", TableOf({0, 0, 0, 0}));
  ASSERT_NE(AttachEngine(enginePath), nullptr);
  NewGame(kGame);
  SetMoveLineGrowthLimit(0);
  bool found = false;
  // Kept in a variable so that the limit is lifted before any expectation and does not reach later
  // tests.
  const bool stopped = Check(found);
  SetMoveLineGrowthLimit(-1);
  EXPECT_FALSE(stopped);
  // With a threshold of 0 all three moves are marked, but the game's first move takes its line as
  // a comment. Only the other two need a new line, which gives two errors.
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"ErrorBox: BC: Begin new line", "ErrorBox: BC: Begin new line"}));
  EXPECT_EQ(Marks(game.Game().body.mainLine), "+--") << "the first move's comment is written";
  EXPECT_EQ(Dump(), "e2e4 {0.00  1.d4  0.00} e7e5 g1f3") << "no empty list of variations stays";
  EXPECT_EQ(SearchLog(enginePath).size(), 4u);
}

TEST_F(BlunderCheckTest, TrainingQuestionForTheOnlyGoodReply) {
  params.thresh = 60;
  params.training = true;
  // Black falls by 2.00 from 0.00; after it white has one move within 1.00 of the best.
  auto table = [&](int second) {
    std::vector<TableRow> rows;
    for (int i = 0; i < 4; ++i) rows.push_back(Row(kLines[i]));
    // White is to move at position 2, with 200 for its best reply and the given score for the
    // second. A second of 50 leaves a gap of 150 and gives a question; 150 leaves a gap of 50 and
    // gives none.
    rows[2].score = 200;
    rows[2].second = "cp " + std::to_string(second) + " b1c3";
    // Black is to move here, so this is again 200 in white's view and white's own move loses
    // nothing.
    rows[3].score = -200;
    return Table(kGame, rows);
  };
  EXPECT_EQ(RunOn(table(50)), "---");
  EXPECT_EQ(Dump(), "e2e4 e7e5 g1f3 [Q]") << "a question at the next ply, nothing else for the move";
  const std::vector<std::string> log = SearchLog(enginePath);
  // Four searches for the four positions, and one more of position 2 with two lines, made once
  // black's fall is known. Its depth is 2 * 6 = 12.
  ASSERT_EQ(log.size(), 5u);
  EXPECT_TRUE(log[3].ends_with("| 12 | 2")) << log[3] << ": twice the depth, two lines";
  EXPECT_TRUE(game.trainingShown);

  EXPECT_EQ(RunOn(table(150)), "---");
  EXPECT_EQ(Dump(), "e2e4 e7e5 g1f3") << "two replies within 1.00: no question";
}

TEST_F(BlunderCheckTest, TheLastMoveOfALineGetsNoQuestion) {
  params.thresh = 60;
  params.training = true;
  // A question is put at the ply after the fall, and here there is none. The move gets the
  // ordinary mark instead, and no fifth search is made.
  EXPECT_EQ(RunOn(TableOf({0, 0, 0, -200})), "--+");
  EXPECT_EQ(SearchLog(enginePath).size(), 4u);
}

// Sets the engine's links, search parameters, number of lines, stop target and coach flag to
// values that can be recognised, runs the job to one of its three ends, and checks that the same
// values are back. Prepare has to run before the job, ExpectRestored after it.
class RestoreTest : public BlunderCheckTest {
 protected:
  // Does nothing when stopped; the tests only compare its address.
  struct Target : StopTarget {
    void Stop() override {}
  };
  static int32_t Noop(void*, std::intptr_t) { return 0; }

  void Prepare() {
    params.thresh = 60;
    enginePath = MakeEngine("TableA", TableOf({0, 0, 300, 300}));
    ASSERT_NE(AttachEngine(enginePath), nullptr);
    NewGame(kGame);
    // The three links share one function and differ only in the object they point to, so a link
    // put back in the wrong place is found as well.
    Engine().MainLineLink = CallbackLink(&mainLine, &Noop);
    Engine().DepthLink = CallbackLink(&depth, &Noop);
    Engine().MoveReadyLink = CallbackLink(&moveReady, &Noop);
    Engine().Params = SearchParams{9, 12, kLevelFixedTime, 2, kNoSlot, 1, 1, 0};
    Engine().SetNumberOfMainlines(3);
    host.SetStopTarget(&previous);
    coach.timeBased = true;
  }
  void ExpectRestored() {
    EXPECT_EQ(Engine().MainLineLink, CallbackLink(&mainLine, &Noop));
    EXPECT_EQ(Engine().DepthLink, CallbackLink(&depth, &Noop));
    EXPECT_EQ(Engine().MoveReadyLink, CallbackLink(&moveReady, &Noop));
    EXPECT_EQ(Engine().Params, (SearchParams{9, 12, kLevelFixedTime, 2, kNoSlot, 1, 1, 0}));
    EXPECT_EQ(Engine().NumberOfMainlines, 3);
    EXPECT_EQ(host.CurrentStopTarget(), &previous);
    EXPECT_TRUE(coach.timeBased);
    EXPECT_EQ(game.analysisRunning, 0);
    // Compares the counts only, so it also holds where the check is run directly and no process is
    // begun.
    EXPECT_EQ(services.CallsStartingWith("BeginProcess").size(), services.CallsStartingWith("EndProcess").size());
  }
  uint16_t Medals() { return game.Game().body.ChangeMedals(0, true); }

  int mainLine = 0, depth = 0, moveReady = 0;
  Target previous;
};

TEST_F(RestoreTest, AfterAFullRun) {
  Prepare();
  ASSERT_TRUE(RunBlunderCheckJob(game, *manager, params, host));
  EXPECT_EQ(services.CallsStartingWith("BeginProcess"), (std::vector<std::string>{"BeginProcess: Blunder check"}));
  ExpectRestored();
  EXPECT_EQ(Medals() & BlunderCheck::kMistakeMedal, BlunderCheck::kMistakeMedal) << "a fall of 300";
  EXPECT_EQ(SearchLog(enginePath).size(), 4u);
}

TEST_F(RestoreTest, AfterAStopDuringTheThirdSearch) {
  Prepare();
  auto pass = services.waitScript;
  services.waitScript = [&](int32_t ms) {
    // Until the check installs its own target the host still holds previous, whose Stop does
    // nothing. The comparison makes sure that the check itself is stopped.
    if (SearchLog(enginePath).size() == 3 && host.CurrentStopTarget() != &previous) host.CurrentStopTarget()->Stop();
    pass(ms);
  };
  BlunderCheck check(game, *manager, params, host);
  bool found = false;
  EXPECT_TRUE(check.Run(found, EngineSpec()));
  EXPECT_EQ(SearchLog(enginePath).size(), 3u);
  ASSERT_GE(host.calls.size(), 2u);
  EXPECT_EQ(host.calls[0], "StopTarget");
  EXPECT_EQ(host.calls[1], "ClearMessage") << "an earlier job's word goes first";
  EXPECT_NE(std::find(host.calls.begin(), host.calls.end(), "Title: Analysis stopped"), host.calls.end());
  EXPECT_EQ(host.calls.back(), "Status: Analysis stopped") << "the stop's word is the job's last";
  ExpectRestored();
  // Black's fall of 300 lies between positions 1 and 2. The stop cuts off the search of position
  // 1, so the move cannot be judged and stays unmarked.
  EXPECT_EQ(Marks(game.Game().body.mainLine), "---");
}

TEST_F(RestoreTest, AfterTheEngineEnds) {
  Prepare();
  ASSERT_NE(Engine().Slots[1], nullptr);
  // The id and the thread are read now because they are needed after the run, when the slot may no
  // longer hold the instance.
  const int32_t id = Engine().Slots[1]->Id();
  const int32_t hostThread = Engine().Slots[1]->HostThread();
  auto pass = services.waitScript;
  bool sent = false;
  services.waitScript = [&](int32_t ms) {
    // The flag keeps the report to one, as the script is called on each wait and the log may stay
    // at two entries for several of them.
    if (!sent && SearchLog(enginePath).size() == 2) {
      const int32_t block[8] = {};
      Inject(eng::kReportHostGone, id, block, sizeof block);
      sent = true;
    }
    pass(ms);
  };
  BlunderCheck check(game, *manager, params, host);
  bool found = false;
  EXPECT_TRUE(check.Run(found, EngineSpec())) << "ends as after a stop";
  // The report comes during the second search; a third may have begun before the check takes
  // notice of it.
  EXPECT_LE(SearchLog(enginePath).size(), 3u);
  ExpectRestored();
  // The end was only reported by the injected message, so the host thread is asked here to exit.
  enginehost::PostRequest(hostThread, eng::kRequestExit, id, 0);
}

class ComparativeTest : public BlunderCheckTest {};

TEST_F(ComparativeTest, EachEngineWritesItsLabelledLine) {
  params.thresh = 0;
  params.writeNodes = true;
  params.mainline = true;
  params.variations = false;
  std::vector<TableRow> rows;
  for (int i = 0; i < 4; ++i) rows.push_back(Row(kLines[i]));
  rows[1].nodes = 123456;
  // 4294967296 is 2^32, one more than 32 bits can hold. It is written in thousands as 4294967kN,
  // while 123456 is written in full.
  rows[2].nodes = 4294967296LL;
  MakeEngine("TableA", Table(kGame, rows));
  MakeEngine("TableB", Table(kGame, rows));
  // No file is made for the second module, so loading it fails; the run has to report that once
  // and go on with the third.
  const char* modules[] = {"TableA.eng", "Missing.eng", "TableB.eng"};
  const uint32_t colours[] = {0x0000FF, 0x00FF00, 0xFF0000};
  for (int i = 0; i < 3; ++i) {
    params.engines[static_cast<size_t>(i)].path = modules[i];
    params.engines[static_cast<size_t>(i)].name = std::string(modules[i]).substr(0, 6);
    params.engines[static_cast<size_t>(i)].color = colours[i];
  }
  params.nEngines = 3;
  NewGame(kGame);
  ASSERT_TRUE(RunComparativeJob(game, *manager, params, host));
  EXPECT_EQ(services.CallsStartingWith("BeginProcess"),
            (std::vector<std::string>{"BeginProcess: Comparative analysis"}));
  // The first move takes both engines' lines as text in one comment. The later moves get one
  // labelled variation for each engine, in the order of the list.
  EXPECT_EQ(Dump(),
            "e2e4 {0.00  1.d4  0.00 0.00  1.d4  0.00} e7e5 (<TableA: (123456N)> d7d5 e4d5) "
            "(<TableB: (123456N)> d7d5 e4d5) g1f3 (<TableA: (4294967kN)> d2d4 e5d4) "
            "(<TableB: (4294967kN)> d2d4 e5d4)");
  const GameMove& played = *game.Game().body.mainLine.GetMove(1);
  EXPECT_EQ(played.variations->GetLine(0)->GetMove(0)->annotations->GetColour(), 0x0000FF);
  EXPECT_EQ(played.variations->GetLine(1)->GetMove(0)->annotations->GetColour(), 0xFF0000);
  EXPECT_EQ(Boxes().size(), 1u) << "the missing module is reported";
  EXPECT_EQ(host.calls.back(), "Status: Comparative analysis done, engines run: 2");
  EXPECT_NE(std::find(host.calls.begin(), host.calls.end(), "Status: Load: TableA"), host.calls.end());
  ASSERT_NE(Engine().GetActiveInstance(), nullptr);
  EXPECT_EQ(Engine().GetActiveInstance()->GetName(), "TableB") << "the last engine stays loaded";
  // Each engine makes room for the next, so one instance is left after two have run.
  EXPECT_EQ(table.Count(), 1);
  EXPECT_EQ(game.engineSetupChanged, 1);
}

// The comparative analysis run twice over the game: each engine's line stands once.
TEST_F(ComparativeTest, ASecondRunWritesNoLineTwice) {
  params.thresh = 0;
  params.mainline = true;
  params.variations = false;
  std::vector<TableRow> rows;
  for (int i = 0; i < 4; ++i) rows.push_back(Row(kLines[i]));
  MakeEngine("TableA", Table(kGame, rows));
  MakeEngine("TableB", Table(kGame, rows));
  for (size_t i = 0; i < 2; ++i) {
    params.engines[i].path = i == 0 ? "TableA.eng" : "TableB.eng";
    params.engines[i].name = i == 0 ? "TableA" : "TableB";
  }
  params.nEngines = 2;
  NewGame(kGame);
  ASSERT_TRUE(RunComparativeJob(game, *manager, params, host));
  const std::string once = Dump();
  // Two engines write one variation each at 1...e5 and 2.Nf3, which makes 4 brackets. The lines at
  // the first move are comments in braces and do not count, and without node counts the labels
  // hold no brackets.
  EXPECT_EQ(std::count(once.begin(), once.end(), '('), 4) << once;
  ASSERT_TRUE(RunComparativeJob(game, *manager, params, host));
  const std::string twice = Dump();
  EXPECT_EQ(std::count(twice.begin(), twice.end(), '('), 4) << twice;
}

// A run again over the same game, whose searches end with other tails (as searches by
// time do): the line that the same engine began with the same move stands once, in
// the check, in the comparative analysis and in the database window's series.
TEST_F(ComparativeTest, ARerunWithOtherTailsWritesNoSecondLineOfTheSameMove) {
  params.thresh = 0;
  params.mainline = true;
  params.variations = false;
  // The series is judged by reading game 1 back from the database, so its result has to take the
  // place of the stored game.
  params.replace = true;
  params.engines[0].path = "TableA.eng";
  params.engines[0].name = "TableA";
  params.nEngines = 1;
  // Both runs keep the first moves d7d5 and d2d4 and change only what follows, so a comparison of
  // whole lines would take the second run's lines for new ones.
  const auto table = [&](const char* tail1, const char* tail2) {
    std::vector<TableRow> rows;
    for (int i = 0; i < 4; ++i) rows.push_back(Row(kLines[i]));
    rows[1].line = std::string("d7d5 ") + tail1;
    rows[2].line = std::string("d2d4 ") + tail2;
    return Table(kGame, rows);
  };
  // The lines at 1...e5 and 2.Nf3.
  const auto linesAt = [](const MoveLine& line) {
    std::string counts;
    for (int ply = 1; ply <= 2; ++ply) {
      const GameMove* move = line.GetMove(ply);
      counts += std::to_string(move->variations != nullptr ? move->variations->Count() : 0);
    }
    return counts;
  };
  test::TempDir dir;
  const std::string base = (dir / "series").string();
  TqgDatabase database(base, true);
  {
    TQGame stored;
    GameCursor cursor(&stored);
    test::Enter(cursor, kGame);
    ASSERT_EQ(database.AppendGame(stored), 0);
    database.EndUpdate();
  }
  // The three jobs are wrapped alike so that one loop can run each of them twice and apply the
  // same expectation.
  const std::function<void()> runs[] = {
      [&] {
        bool found = false;
        EXPECT_FALSE(Check(found));
      },
      [&] { ASSERT_TRUE(RunComparativeJob(game, *manager, params, host)); },
      [&] {
        EXPECT_EQ(BlunderCheckGames(AnalysisContext{game, *manager, host}, database, {1}, params), 1);
      },
  };
  const char* const names[] = {"check", "comparative", "series"};
  for (int job = 0; job < 3; ++job) {
    SCOPED_TRACE(names[job]);
    enginePath = MakeEngine("TableA", table("e4d5", "e5d4"));
    if (Engine().GetActiveInstance() == nullptr) {
      ASSERT_NE(AttachEngine(enginePath), nullptr);
    }
    // Entered once for each job and not again before the second run, which has to meet the lines
    // of the first.
    NewGame(kGame);
    runs[job]();
    const std::string first = job == 2 ? "" : Dump();
    if (job < 2) {
      EXPECT_EQ(linesAt(game.Game().body.mainLine), "11") << first;
    }
    // The name stays the same, so the new lines belong to the engine that wrote the old ones.
    MakeEngine("TableA", table("c2c4", "d8f6"));
    runs[job]();
    if (job == 2) {
      TQGame read;
      // The series works on the stored game, not on the one in the window, so the result is read
      // back from the database.
      ASSERT_EQ(database.ReadGame(1, read, false), 0);
      EXPECT_EQ(linesAt(read.body.mainLine), "11") << Dump(read.body.mainLine);
    } else {
      EXPECT_EQ(linesAt(game.Game().body.mainLine), "11") << Dump();
    }
  }
}

// The comparative analysis run again, its engine's searches now beginning with other
// moves (as searches by time may after a stop): the new line takes the place of that
// engine's line at each move; another engine's line stays.
TEST_F(ComparativeTest, ARerunWithOtherFirstMovesReplacesTheEnginesLine) {
  params.thresh = 0;
  params.mainline = true;
  params.variations = false;
  const auto table = [&](const char* line1, const char* line2) {
    std::vector<TableRow> rows;
    for (int i = 0; i < 4; ++i) rows.push_back(Row(kLines[i]));
    rows[1].line = line1;
    rows[2].line = line2;
    return Table(kGame, rows);
  };
  MakeEngine("TableA", table("d7d5 e4d5", "d2d4 e5d4"));
  MakeEngine("TableB", table("d7d5 e4d5", "d2d4 e5d4"));
  for (size_t i = 0; i < 2; ++i) {
    params.engines[i].path = i == 0 ? "TableA.eng" : "TableB.eng";
    params.engines[i].name = i == 0 ? "TableA" : "TableB";
  }
  params.nEngines = 2;
  NewGame(kGame);
  ASSERT_TRUE(RunComparativeJob(game, *manager, params, host));
  // Only TableA gets new first moves; TableB gives the same lines again and must neither lose nor
  // double them.
  MakeEngine("TableA", table("c7c5 g1f3", "b1c3 g8f6"));
  ASSERT_TRUE(RunComparativeJob(game, *manager, params, host));
  // The lines from 1...e5 on (the words after 1.e4 name no engine).
  const std::string dump = Dump();
  const size_t lines = dump.find(" e7e5 ");
  ASSERT_NE(lines, std::string::npos) << dump;
  // TableB now stands first: TableA's old line is taken out and its new one is added at the end.
  EXPECT_EQ(dump.substr(lines),
            " e7e5 (<TableB:> d7d5 e4d5) (<TableA:> c7c5 g1f3) g1f3 (<TableB:> d2d4 e5d4) (<TableA:> b1c3 g8f6)");
}

TEST(ComparativeListTest, AddRemoveChangeAndStart) {
  ComparativeEngineList list;
  EXPECT_FALSE(list.CanStart());
  EngineSpec participant;
  participant.name = "Alpha";
  EXPECT_FALSE(list.Add(participant)) << "no module";
  participant.path = "Alpha.eng";
  // The same participant is added each time, so equal entries are allowed and only the limit of 50
  // ends the adding.
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(list.Add(participant)) << i;
  EXPECT_FALSE(list.Add(participant)) << "a 51st engine";
  EXPECT_EQ(list.Count(), 50);
  // The size is the default of an EngineSpec made without an argument; the one below is given
  // 1024.
  EXPECT_EQ(list.Line(0), "Alpha (4096kB)");
  EngineSpec other(1024);
  other.name = "Beta";
  other.path = "Beta.eng";
  EXPECT_TRUE(list.Change(3, other));
  EXPECT_EQ(list.Line(3), "Beta (1024kB)");
  EXPECT_TRUE(list.Remove(2));
  // Beta was put at index 3, and removing index 2 moves it down by one.
  EXPECT_EQ(list.Line(2), "Beta (1024kB)") << "later entries move up";
  EXPECT_EQ(list.Selected(), 0);
  while (list.Count() > 0) list.Remove(0);
  EXPECT_FALSE(list.CanStart());
  EXPECT_EQ(list.Selected(), -1);

  BlunderCheckParams params;
  // Set to the opposite of what a comparative run needs, so the expectations show that WriteTo
  // overwrites both: 60 becomes 0 and true becomes false.
  params.thresh = 60;
  params.variations = true;
  list.Add(other);
  list.WriteTo(params);
  EXPECT_EQ(params.nEngines, 1u);
  EXPECT_EQ(params.engines[0].name, "Beta");
  EXPECT_EQ(params.thresh, 0);
  EXPECT_FALSE(params.variations);
  EXPECT_TRUE(params.mainline && params.writeFullVar && !params.text && !params.training);
  ComparativeEngineList back;
  back.LoadFrom(params);
  EXPECT_EQ(back.Count(), 1);
  EXPECT_TRUE(back.CanStart());
}

}  // namespace
}  // namespace zh
