// The engine object against scripted engine reports: the orders of reports, cancels
// and ponder hits, the merge into the kept block and the choice of the move.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "board_text.h"
#include "engine_fixture.h"
#include "enginemodule/interface/records.h"
#include "engines/chess_engine.h"
#include "database/game/game_cursor.h"
#include "database/game/game_item.h"
#include "database/eco_table.h"
#include "shell/message_ids.h"
#include "engines/engine_instance.h"

namespace zh {
namespace {

// One request as the engine side would receive it. The block and the text are copies taken while
// the request is being sent, so a test can still compare them after later searches have been
// posted.
struct Request {
  int32_t code;
  eng::PositionBlock block;  // the posted block for a search
  std::string text;          // the text of a text request
};
// The tap is a plain function without a context argument, so it finds the running fixture's list
// through this pointer. It is null outside a fixture's lifetime, and Tap then drops what it is
// given.
std::vector<Request>* gRequests = nullptr;

// The type behind param depends on the request code, so it is cast only for the two codes known to
// carry a block. Every other request is recorded by its code alone, with an empty block and text.
void Tap(int32_t, int32_t request, intptr_t param) {
  if (gRequests == nullptr) return;
  Request r{request, {}, {}};
  if (request == eng::kRequestSearch) r.block = *reinterpret_cast<const eng::PositionBlock*>(param);
  if (request == eng::kRequestText) r.text = reinterpret_cast<const eng::TextBlock*>(param)->text;
  gRequests->push_back(r);
}

// A book that answers from a table of plies and counts the questions.
class FakeBook final : public BookManager {
 public:
  // The position plays no part: the test sets answer beforehand, and a default Move serves as
  // "nothing in the book". The counter shows whether the engine object came to the book at all.
  Move BookMove(const Position& position) override {
    ++asked;
    (void)position;
    return answer;
  }
  Move answer;
  int asked = 0;
};

// Stands in for the engine process on both sides of the link. Reports go in through HandleReport
// of the scripted instance, requests come out through Tap into the requests list, and a finished
// move shows as a step of moveReady. No engine runs, so nothing happens between two calls of a
// test, and the tests decide the exact order of reports, cancels and moves.
class ScriptedEngine : public ::testing::Test {
 protected:
  ScriptedEngine() {
    test::LoadEnglishTexts(services);
    // The list is connected before the tap, and the tap before the engine is installed, so a
    // request sent during the installation is recorded too.
    gRequests = &requests;
    SetRequestTap(&Tap);
    instance = test::MakeScriptedInstance();
    engine.InstallEngine(instance.get());
    engine.MoveReadyLink = CallbackLink(this, [](void* self, std::intptr_t) {
      ++static_cast<ScriptedEngine*>(self)->moveReady;
      return int32_t{1};
    });
    // The cursor keeps to this game by raw pointer, so the game is made first and, by the member
    // order below, destroyed last of the two.
    game = std::make_unique<TQGame>();
    cursor = std::make_unique<GameCursor>(game.get());
  }
  ~ScriptedEngine() override {
    // Shutdown comes first, while the tap and the list still work, so requests sent on the way out
    // find a valid target. Then the global pointer is cleared before the list it points to dies.
    engine.Shutdown();
    SetRequestTap(nullptr);
    gRequests = nullptr;
  }

  // The block is passed by address and may be a temporary, as in Started and Done, so it must be
  // used up before HandleReport returns. The tests rely on that too: they check the effect right
  // after the call.
  template <class Block>
  void Report(int32_t code, const Block& block) {
    instance->HandleReport(code, &block);
  }
  void Started() { Report(eng::kReportSearchStarted, eng::BlockHeader{}); }
  void Done() { Report(eng::kReportSearchDone, eng::BlockHeader{}); }
  void Depth(int16_t depth) { Report(eng::kReportDepth, eng::DepthBlock{{}, depth, 0}); }
  // A main line report of one line of coordinate moves with a score from the engine.
  void Line(const std::vector<const char*>& moves, int16_t score) {
    // Made with make_unique, the block starts value-initialised, and a test fills just the parts
    // whose flag bits it sets.
    auto block = std::make_unique<eng::MainLineBlock>();
    // The flag bits tell which parts of the block are filled: 0x1 goes with the line, 0x10 with
    // the score. A part without its bit is not meant to reach the kept block.
    block->flags = 0x1 | 0x10;
    block->line_length = static_cast<int16_t>(moves.size());
    for (size_t i = 0; i < moves.size(); ++i) block->line[i] = Coded(moves[i]);
    block->score_value = score;
    block->score_type = 1;
    Report(eng::kReportMainLine, *block);
  }
  // Files and ranks count from 0, so "e2e4" gives MakeSquare(4, 1) and MakeSquare(4, 3). Just four
  // characters are read: a promotion piece cannot be given, and the last two fields stay 0.
  static eng::ReportMove Coded(const char* m) {
    return {static_cast<uint8_t>(MakeSquare(m[0] - 'a', m[1] - '1')),
            static_cast<uint8_t>(MakeSquare(m[2] - 'a', m[3] - '1')), 0, 0};
  }
  // Counts from the start of the fixture, since the list is never cleared. Tests that care about
  // one step take the count before it and compare with that number plus one.
  int Count(int32_t code) const {
    return static_cast<int>(std::count_if(requests.begin(), requests.end(), [&](const Request& r) { return r.code == code; }));
  }
  // Plays a coordinate move into the test's game and hands the game over.
  void Play(const char* m) {
    // This changes the cursor's game alone. The tests call SetGame afterwards to bring the engine
    // object to the new position.
    cursor->AddMove(MakeSquare(m[0] - 'a', m[1] - '1'), MakeSquare(m[2] - 'a', m[3] - '1'), 0, 0);
  }

  // Members are destroyed in reverse order, and that order matters: the engine object goes before
  // the instance installed in it, and both go before the request list and the services.
  test::RecordingServices services;
  std::vector<Request> requests;
  std::unique_ptr<EngineInstance> instance;
  ChessEngine engine;
  std::unique_ptr<TQGame> game;
  std::unique_ptr<GameCursor> cursor;
  int moveReady = 0;
};

// The shortest full round: start, one line, a depth, the end. The end report triggers the move
// report, and ChooseMove then takes the first move of the kept line.
TEST_F(ScriptedEngine, ASearchEndsWithOneMoveReport) {
  engine.Params.SearchType = kLevelFixedDepth;
  engine.SetGame(*cursor);
  ASSERT_TRUE(engine.StartSearch());
  EXPECT_EQ(Count(eng::kRequestSearch), 1);
  Started();
  Line({"e2e4", "e7e5"}, 30);
  Depth(8);
  Done();
  EXPECT_EQ(moveReady, 1);
  Move move;
  ASSERT_TRUE(engine.ChooseMove(move));
  EXPECT_EQ(SquareName(move.from) + SquareName(move.to), "e2e4");
  EXPECT_EQ(engine.LastMove.to, MakeSquare(4, 3));
  // Back at zero, the count shows that the posted search has been matched with its end. A leftover
  // here would make the next search's end look like an old one.
  EXPECT_EQ(engine.PostCount, 0);
}

// The engine may go on sending info between the stop request and its end report. Those blocks must
// not touch the kept line, and the late end must be consumed without a move report, or the next
// search would be answered too early.
TEST_F(ScriptedEngine, AnEndAfterACancelNeverReportsAMove) {
  engine.Params.SearchType = kLevelFixedDepth;
  engine.SetGame(*cursor);
  ASSERT_TRUE(engine.StartSearch());
  Started();
  Line({"e2e4"}, 20);
  const int stops = Count(eng::kRequestStop);
  engine.CancelSearch();
  EXPECT_EQ(Count(eng::kRequestStop), stops + 1);
  // Info after the cancel and before the next start changes nothing.
  const uint32_t flags = engine.Kept().flags;
  Line({"d2d4"}, 50);
  Depth(12);
  EXPECT_EQ(engine.Kept().flags, flags);
  // Still e4 from the line before the cancel; d2d4 would have put d4 here.
  EXPECT_EQ(engine.Kept().line[0].to, MakeSquare(4, 3));
  Done();
  EXPECT_EQ(moveReady, 0);

  // The next search reports as usual.
  ASSERT_TRUE(engine.StartSearch());
  Started();
  Line({"d2d4"}, 10);
  Done();
  EXPECT_EQ(moveReady, 1);
}

// The engine reports from the side to move, while the kept score is White's. With Black to move, a
// reported 35 is good for Black and therefore becomes -35.
TEST_F(ScriptedEngine, ScoresAreKeptFromWhitesView) {
  Play("e2e4");
  engine.SetGame(*cursor);  // black to move
  engine.Params.SearchType = kLevelFixedDepth;
  ASSERT_TRUE(engine.StartSearch());
  Started();
  Line({"e7e5"}, 35);
  EvalValue value;
  ASSERT_TRUE(engine.GetScore(value));
  EXPECT_EQ(value.kind, kEvalCentipawns);
  EXPECT_EQ(value.value, -35);

  // The value still holds the -35 from above, so this also proves that a failed GetScore
  // overwrites the kind instead of leaving an old score behind.
  ChessEngine fresh;
  EXPECT_FALSE(fresh.GetScore(value));
  EXPECT_EQ(value.kind, kEvalNone);
}

// The kept list is sorted, not stored as it came. Type 2 is a mate distance, where 3 goes before
// 7; type 3 is a win, draw or loss value by its sign. The reported order a, b, c, d thus becomes
// a, d, b, c.
TEST_F(ScriptedEngine, ListedMovesOrderWinsFirstThenDrawsThenLosses) {
  engine.SetGame(*cursor);
  // With validation off, the order checked below comes from the reported scores alone.
  engine.Params.Validation = 0;
  engine.Params.SearchType = kLevelFixedDepth;
  ASSERT_TRUE(engine.StartSearch());
  Started();
  auto block = std::make_unique<eng::MainLineBlock>();
  block->flags = 0x4;
  block->root_move_count = 4;
  const char* moves[] = {"a2a3", "b2b3", "c2c3", "d2d3"};
  const int16_t scores[] = {3, 0, -5, 7}, types[] = {2, 3, 3, 2};
  for (int i = 0; i < 4; ++i) {
    block->root_moves[i] = Coded(moves[i]);
    block->root_score_values[i] = scores[i];
    block->root_score_types[i] = types[i];
  }
  Report(eng::kReportMainLine, *block);
  const eng::MainLineBlock& kept = engine.Kept();
  const char* order[] = {"a2a3", "d2d3", "b2b3", "c2c3"};  // mate 3, mate 7, draw, loss
  // The from square is enough to tell the moves apart, as the four pawns stand on different files.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(kept.root_moves[i].from, Coded(order[i]).from) << i;
}

// An endgame-table engine's list: promotions and mates in its own terms are mapped
// before the order.
TEST_F(ScriptedEngine, EndgameTableListsAreMappedThenOrdered) {
  // The path names a plain file of the source tree, not an engine. What makes this instance an
  // endgame-table engine is the status report handed to it below.
  EngineInstance tables(0, std::string(ZH_SOURCE_DIR) + "/CMakeLists.txt", 1024, 1);
  eng::StatusBlock status{};
  status.options = 0x10;
  status.endgame_table = 1;
  tables.HandleReport(eng::kReportStatus, &status);
  // Slot 4 together with EngineType 0 leads PrepareSearchBlock to choose this instance for the
  // five-piece position. The assertion on the active instance guards that, since the mapping under
  // test applies to table engines.
  engine.SetSlot(4, &tables);
  engine.Params.EngineType = 0;
  engine.Params.Validation = 0;
  engine.Params.SearchType = kLevelFixedDepth;
  Position position;
  position.Set(test::BoardOf("Ke1 Rc1 Pa7 kg8 rb2"), 0, 0, 0);
  engine.SetPosition(position);
  // The block is prepared but no search is posted, so the list can be fed in directly. The reports
  // below still enter through the fixture's own instance, not through the table instance.
  ASSERT_TRUE(engine.PrepareSearchBlock(true));
  ASSERT_EQ(engine.GetActiveInstance(), &tables);
  auto block = std::make_unique<eng::MainLineBlock>();
  block->flags = 0x4;
  block->root_move_count = 3;
  const struct {
    const char* move;
    int16_t score, type;    // as reported
    int16_t keptScore, keptType;
  } rows[] = {
      {"a7a8", 15, 4, 1, 3},    // type 4 is 3; a won promotion counts 1
      {"c1c2", 0, 2, -1, 2},    // "mate in 0" while the opponent can move: lost
      {"e1f1", -20, 3, -20, 3}, // a loss no reply can shorten
  };
  for (int i = 0; i < 3; ++i) {
    block->root_moves[i] = Coded(rows[i].move);
    block->root_score_values[i] = rows[i].score;
    block->root_score_types[i] = rows[i].type;
  }
  Started();
  Report(eng::kReportMainLine, *block);
  const eng::MainLineBlock& kept = engine.Kept();
  // Indexes into rows by expected rank. The promotion with 1 is a win and leads; of the two
  // losses, the -20 of type 3 goes before the -1 of type 2, because being mated at once is the
  // worst.
  const int order[] = {0, 2, 1};  // win, the table loss, the mate loss
  for (int i = 0; i < 3; ++i) {
    const auto& row = rows[order[i]];
    EXPECT_EQ(kept.root_moves[i].from, Coded(row.move).from) << i;
    EXPECT_EQ(kept.root_score_values[i], row.keptScore) << row.move;
    EXPECT_EQ(kept.root_score_types[i], row.keptType) << row.move;
  }
  // The table instance is a local and dies at the end of this test, before the fixture's
  // destructor calls Shutdown. The slot must not point to it by then.
  engine.SetSlot(4, nullptr);
}

// Feeds blocks of random bytes, so counts arrive negative or far beyond the arrays they index. The
// kept counts must stay within 31, 64 and 128, and the readers that loop over those arrays must
// cope with nonsense moves and scores.
TEST_F(ScriptedEngine, CountsFromTheEngineAreClamped) {
  engine.SetGame(*cursor);
  engine.Params.SearchType = kLevelFixedDepth;
  ASSERT_TRUE(engine.StartSearch());
  Started();
  // A fixed seed repeats the same 300 blocks in each run, so a failing round can be reproduced.
  std::mt19937 random(340);
  auto block = std::make_unique<eng::MainLineBlock>();
  for (int round = 0; round < 300; ++round) {
    auto* bytes = reinterpret_cast<uint8_t*>(block.get());
    for (size_t i = 0; i < sizeof(eng::MainLineBlock); ++i) bytes[i] = static_cast<uint8_t>(random());
    block->flags &= ~0x1000000u;  // keep the search started
    Report(eng::kReportMainLine, *block);
    const eng::MainLineBlock& kept = engine.Kept();
    ASSERT_TRUE(kept.line_length >= 0 && kept.line_length <= 31);
    ASSERT_TRUE(kept.line_count >= 0 && kept.line_count <= 64);
    ASSERT_TRUE(kept.root_move_count >= 0 && kept.root_move_count <= 128);
    Variation line;
    engine.GetMainLine(line);
    std::vector<EvaluatedVariation> lines;
    engine.GetEvaluatedLines(lines);
    for (const EvaluatedVariation& l : lines) ASSERT_GT(l.Count(), 0);
    Move move;
    // The result does not matter here, since random squares seldom give a legal move. The call is
    // made to walk the kept arrays.
    engine.ChooseMove(move);
    engine.TakeExpectedFromLine();
  }
}

// Moves are replayed on the board and the line is cut at the first that is not legal. Here e4 and
// e5 remain; b8c6 would be legal by itself but is dropped as well, because the position before it
// is unknown.
TEST_F(ScriptedEngine, ALineStopsBeforeItsFirstIllegalMove) {
  engine.SetGame(*cursor);
  engine.Params.SearchType = kLevelFixedDepth;
  ASSERT_TRUE(engine.StartSearch());
  Started();
  Line({"e2e4", "e7e5", "e1e3", "b8c6"}, 10);  // the king cannot go to e3
  Variation line;
  ASSERT_TRUE(engine.GetMainLine(line));
  EXPECT_EQ(line.Count(), 2);
  Line({"e1e8"}, 10);  // a king capture on the first move
  // Cut at its first move, the line has no moves left, which counts as no line. ChooseMove then
  // has nothing to fall back on and must report failure rather than return an unchecked move.
  EXPECT_FALSE(engine.GetMainLine(line));
  Move move;
  EXPECT_FALSE(engine.ChooseMove(move));
}

TEST_F(ScriptedEngine, TiedListedMovesGoToTheSmallSearch) {
  // White wins the rook with Rxd8+ or loses the own with Rd7: equal engine scores.
  Position position;
  position.Set(test::BoardOf("Kg1 Rd1 Pf2 Pg2 Ph2 kg8 rd8 pf7 pg7 ph7"), 0, 0, 0);
  // Both moves carry the score 0 of type 1, so the reported list cannot separate them. Without
  // validation the first listed move, d1d7, is played; with it the object's own small search
  // compares the two and finds the rook on d8.
  for (bool validation : {false, true}) {
    engine.Params.Validation = validation;
    engine.Params.SearchType = kLevelFixedDepth;
    engine.SetPosition(position);
    ASSERT_TRUE(engine.StartSearch());
    Started();
    auto block = std::make_unique<eng::MainLineBlock>();
    block->flags = 0x4;
    block->root_move_count = 2;
    block->root_moves[0] = Coded("d1d7");
    block->root_moves[1] = Coded("d1d8");
    block->root_score_values[0] = block->root_score_values[1] = 0;
    block->root_score_types[0] = block->root_score_types[1] = 1;
    Report(eng::kReportMainLine, *block);
    // The counter runs on over both rounds, so each round compares with its own starting value.
    const int before = moveReady;
    // The small search runs inside this call. When it returns the move has been reported, and
    // Verifying and the post count are clear again.
    Done();
    EXPECT_EQ(moveReady, before + 1);
    Move move;
    ASSERT_TRUE(engine.ChooseMove(move));
    EXPECT_EQ(SquareName(move.to), validation ? "d8" : "d7") << validation;
    EXPECT_FALSE(engine.Verifying);
    EXPECT_EQ(engine.PostCount, 0);
  }
}

// Follows one full cycle: search, own move, expected reply, ponder search, hit. After the hit the
// same search goes on as a normal one, so its end reports a move although no second search was
// posted for it.
TEST_F(ScriptedEngine, ThePonderedMoveGivesAPonderHit) {
  engine.Params.SearchType = kLevelFixedDepth;
  engine.SetGame(*cursor);
  ASSERT_TRUE(engine.StartSearch());
  Started();
  Line({"e2e4", "e7e5"}, 30);
  Done();
  ASSERT_EQ(moveReady, 1);
  Move own;
  ASSERT_TRUE(engine.ChooseMove(own));
  // Taken after ChooseMove, since the expected reply is the line's second move, the one that
  // follows the move just chosen.
  engine.TakeExpectedFromLine();  // e7e5 expected
  EXPECT_EQ(SquareName(engine.PonderedMove().to), "e5");
  engine.StartPonder();
  ASSERT_TRUE(engine.Pondering);
  // The ponder search stands on the expected move, which the display shows.
  EXPECT_EQ(SquareName(engine.PonderedMove().from), "e7");
  EXPECT_EQ(SquareName(engine.PonderedMove().to), "e5");
  // A reference into the vector, which may move its elements with the next recorded request. It
  // must be read before any further call that sends one.
  const Request& ponder = requests.back();
  EXPECT_EQ(ponder.code, eng::kRequestSearch);
  EXPECT_EQ(ponder.block.ponder, 2);
  // Two moves stand in the posted block: the engine's own e2e4 and the expected e7e5.
  EXPECT_EQ(ponder.block.move_count, 2);

  // The hit comes before any depth: it is sent with the first info block.
  Move reply = Move::FromSquares(MakeSquare(4, 6), MakeSquare(4, 4));
  // True means that the running ponder search fits the move played and no new search is needed.
  // The request itself is held back until the engine has shown that it is searching.
  EXPECT_TRUE(engine.OnOpponentMove(reply));
  EXPECT_EQ(Count(eng::kRequestPonderHit), 0);
  Started();
  Depth(3);
  EXPECT_EQ(Count(eng::kRequestPonderHit), 1);
  Line({"g1f3"}, 25);
  Done();
  // One report for the first search and one for the ponder search after its hit. Before the hit,
  // an end of that search would not have been a move.
  EXPECT_EQ(moveReady, 2);
  Move move;
  ASSERT_TRUE(engine.ChooseMove(move));
  EXPECT_EQ(SquareName(move.from), "g1");
}

// After a miss there are two ends to come, first that of the ponder search and then that of the
// new one. They carry no mark, so they are told apart by their order alone, and the first must be
// swallowed.
TEST_F(ScriptedEngine, AnotherMoveDiscardsThePonderEnd) {
  engine.Params.SearchType = kLevelFixedDepth;
  engine.SetGame(*cursor);
  ASSERT_TRUE(engine.StartSearch());
  Started();
  Line({"e2e4", "e7e5"}, 30);
  Done();
  Move own;
  engine.ChooseMove(own);
  engine.TakeExpectedFromLine();
  engine.StartPonder();
  Started();
  Depth(4);
  // The move is c7c5 where e7e5 was expected, so the call returns false and the caller has to
  // start a new search itself.
  EXPECT_FALSE(engine.OnOpponentMove(Move::FromSquares(MakeSquare(2, 6), MakeSquare(2, 4))));
  // The manager sets the game and starts a new search; the old end is thrown away.
  Play("e2e4");
  Play("c7c5");
  engine.SetGame(*cursor);
  ASSERT_TRUE(engine.StartSearch());
  Done();  // the ponder search's end
  // Still the 1 of the very first search: the discarded end adds nothing.
  EXPECT_EQ(moveReady, 1);
  Started();
  Line({"g1f3"}, 20);
  Done();
  EXPECT_EQ(moveReady, 2);
}

// The ponder search ends, its tie check runs, and the user plays another move while
// the check lets events through: the check ends and the new search gets its reply.
TEST_F(ScriptedEngine, AnOpponentMoveDuringTheTieCheckGetsAReply) {
  engine.Params.SearchType = kLevelFixedDepth;
  engine.SetGame(*cursor);
  ASSERT_TRUE(engine.StartSearch());
  Started();
  Line({"e2e4", "e7e5"}, 30);
  Done();
  Move own;
  engine.ChooseMove(own);
  engine.TakeExpectedFromLine();
  engine.StartPonder();
  ASSERT_TRUE(engine.Pondering);
  Started();
  // The scores are left at zero for both moves, which makes them tied, so the end of this search
  // leads into the small search.
  auto block = std::make_unique<eng::MainLineBlock>();
  block->flags = 0x4 | 0x1000;
  block->root_move_count = 2;
  block->root_moves[0] = Coded("g1f3");
  block->root_moves[1] = Coded("b1c3");
  Report(eng::kReportMainLine, *block);

  bool played = false;
  // Called whenever the engine object waits and lets events through. It acts once, and not before
  // Verifying is set, because starting the search in here may lead to further waits and must not
  // repeat itself.
  services.waitScript = [&](int32_t) {
    if (played || !engine.Verifying) return;
    played = true;
    // The user's other move arrives while the check runs.
    EXPECT_FALSE(engine.OnOpponentMove(Move::FromSquares(MakeSquare(2, 6), MakeSquare(2, 4))));
    Play("e2e4");
    Play("c7c5");
    engine.SetGame(*cursor);
    // This start is nested: it happens inside the check, which in turn runs inside Done. The check
    // has to notice on its return that its position is no longer the current one.
    EXPECT_TRUE(engine.StartSearch());
  };
  Done();  // the ponder search ends by itself; the check runs
  EXPECT_TRUE(played);
  EXPECT_FALSE(engine.Verifying);
  // The new search must survive the unwinding of the old check. If the check cleared the state on
  // its way out, the user would never get a reply.
  EXPECT_TRUE(engine.Searching);
  EXPECT_EQ(engine.Block().move_count, 2);
  Started();
  Line({"g1f3"}, 20);
  Done();
  // The first search and the new one account for the two reports; the interrupted check must not
  // add a third.
  EXPECT_EQ(moveReady, 2);
}

// When the engine goes away no end report will ever come, so the open post has to be cleared here.
// Otherwise the object would wait for it, or take the next search's end for it.
TEST_F(ScriptedEngine, AnEngineThatEndsClearsTheSearch) {
  engine.Params.SearchType = kLevelFixedDepth;
  engine.SetGame(*cursor);
  ASSERT_TRUE(engine.StartSearch());
  instance->OnHostGone();
  EXPECT_EQ(engine.PostCount, 0);
  EXPECT_FALSE(engine.Searching);
  EXPECT_EQ(moveReady, 0);
}

// Move texts with the English piece letters.
NotationSettings English() {
  NotationSettings english;
  english.SetEnglishLetters();
  return english;
}

// The texts are made while the line is replayed from the game's position. After 1.e4 it is Black's
// turn, so the line opens with "1...e5", and White's next move gets the number 2.
TEST_F(ScriptedEngine, LinesCarryTheirTextsAndTheChosenMoveItsKind) {
  ScopedNotationSettings letters(English());
  Play("e2e4");
  engine.Params.SearchType = kLevelFixedDepth;
  engine.SetGame(*cursor);
  ASSERT_TRUE(engine.StartSearch());
  Started();
  Line({"e7e5", "g1f3", "b8c6"}, -20);
  Done();
  Variation line;
  ASSERT_TRUE(engine.GetMainLine(line));
  ASSERT_EQ(line.Count(), 3);
  EXPECT_EQ(line.Moves()[0].text, "1...e5");
  EXPECT_EQ(line.Moves()[1].text, "2.Nf3");
  EXPECT_EQ(line.Moves()[2].text, "2...Nc6");
  Move move;
  ASSERT_TRUE(engine.ChooseMove(move));
  EXPECT_EQ(move.text, "1...e5");
  // Coded sent 0 in this field, so the double step can only have come from matching the move with
  // the board.
  EXPECT_EQ(engine.Kept().line[0].zero, kDoubleStep) << "the kept move gets its completed kind";
}

// A threat is searched as the bare position with the other side to move: its line is
// numbered from the game's move and that side, never from "1." as if White began.
TEST_F(ScriptedEngine, ThreatLinesCarryTheGamesMoveNumber) {
  ScopedNotationSettings letters(English());
  for (const char* m : {"e2e4", "e7e5", "g1f3", "b8c6"}) Play(m);
  engine.Params.SearchType = kLevelFixedDepth;
  engine.SetGame(*cursor);  // an earlier search of the game leaves its numbering behind
  EXPECT_EQ(ThreatMoveNumber(*cursor), 3) << "White to move at move 3: Black threatens 3...";
  Position threat = cursor->GetPosition();
  threat.side = 1;
  // A bare position has no game behind it, so the number must be handed in. With 3 and Black to
  // move, the line below starts at "3..." and its second move becomes number 4.
  engine.SetPosition(threat, ThreatMoveNumber(*cursor));
  ASSERT_TRUE(engine.StartSearch());
  Started();
  Line({"c6d4", "f3d4", "e5d4"}, -20);
  Done();
  Variation line;
  ASSERT_TRUE(engine.GetMainLine(line));
  ASSERT_EQ(line.Count(), 3);
  EXPECT_EQ(line.Moves()[0].text, "3...Nd4");
  EXPECT_EQ(line.Moves()[1].text, "4.Nxd4");
  EXPECT_EQ(line.Moves()[2].text, "4...exd4");
  // White has now played its third move, so a threat by White would be move 4, while Black's in
  // the position before was still move 3.
  Play("f1c4");  // Black to move: White's threat is its move 4
  EXPECT_EQ(ThreatMoveNumber(*cursor), 4);
}

TEST_F(ScriptedEngine, SearchStatisticsAndTheCurrentMove) {
  ScopedNotationSettings letters(English());
  engine.Params.SearchType = kLevelFixedDepth;
  engine.SetGame(*cursor);
  ASSERT_TRUE(engine.StartSearch());
  Started();
  SearchStats stats;
  // Started but without any info yet. The unknown values are -1, so that a reported zero stays
  // distinguishable; the plain node count gives 0 instead.
  EXPECT_FALSE(engine.GetSearchStats(stats));
  EXPECT_EQ(stats.depth, -1);
  EXPECT_EQ(stats.nodes, -1);
  EXPECT_EQ(engine.GetNodeCount(), 0);
  EXPECT_EQ(engine.GetHashUsage(), -1);
  Move current;
  int16_t number = 0, total = 0;
  EXPECT_FALSE(engine.GetCurrentMove(current, number, total));

  Depth(7);
  // Too large for 32 bits, so it needs both halves of the block: a high part of 28 and a low part
  // of 3197704724. Losing the high part would show at once.
  const uint64_t nodes = 123456789012ull;
  Report(eng::kReportNodes, eng::NodesBlock{{}, static_cast<uint32_t>(nodes), static_cast<uint32_t>(nodes >> 32), 5000});
  Report(eng::kReportCurrentMove, eng::CurrentMoveBlock{{}, 3, 20, Coded("g1f3")});
  ASSERT_TRUE(engine.GetSearchStats(stats));
  EXPECT_EQ(stats.depth, 7);
  EXPECT_EQ(stats.selectiveDepth, -1);
  EXPECT_EQ(stats.nodes, static_cast<int64_t>(nodes));
  EXPECT_EQ(engine.GetNodesPerSecond(), 5000);
  ASSERT_TRUE(engine.GetCurrentMove(current, number, total));
  EXPECT_EQ(current.text, "1.Nf3");
  EXPECT_EQ(number, 3);
  EXPECT_EQ(total, 20);
  // A current move that is not legal here is not given out.
  Report(eng::kReportCurrentMove, eng::CurrentMoveBlock{{}, 4, 20, Coded("e1e3")});
  // The block is well formed, but a king cannot go from e1 to e3. The earlier valid move must not
  // be given out in its place either.
  EXPECT_FALSE(engine.GetCurrentMove(current, number, total));
}

// The clock counts in hundredths of a second and the ticks in milliseconds, so 2500 ticks become
// 250.
TEST_F(ScriptedEngine, ThinkTimesGoIntoTheClockOnlyWhileCounting) {
  engine.Params.SearchType = kLevelFixedDepth;
  for (const bool counting : {true, false}) {
    services.play.countClock = counting;
    // Clears the 250 of the first round. Without this the second round could not expect 0.
    engine.NewGame();
    engine.SetGame(*cursor);
    ASSERT_TRUE(engine.StartSearch());
    Started();
    Line({"e2e4"}, 10);
    services.ticks += 2500;
    Done();
    EXPECT_EQ(engine.Clock.GetMoveTime(0), counting ? 250 : 0) << counting;
  }
  EXPECT_EQ(moveReady, 2);
}

TEST_F(ScriptedEngine, AnEndgameTableEngineIsToldTheDataDrive) {
  eng::StatusBlock status{};
  status.options = 0x10;
  status.endgame_table = 1;
  status.position_buffer = reinterpret_cast<eng::PositionBlock*>(&status);
  status.text_buffer = &status;
  Report(eng::kReportStatus, status);
  // This slot gets the fixture's own instance, which outlives the engine object, so it need not be
  // emptied at the end.
  engine.SetSlot(4, instance.get());
  engine.Params.EngineType = 0;
  services.play.cdDrive = "d";
  Position position;
  position.Set(test::BoardOf("Ke1 Re2 ke8 re7"), 0, 0, 0);
  engine.SetPosition(position);
  engine.Params.SearchType = kLevelFixedDepth;
  ASSERT_TRUE(engine.StartSearch());
  ASSERT_EQ(Count(eng::kRequestText), 1);
  for (const Request& r : requests) {
    if (r.code == eng::kRequestText) {
      // The setting holds the bare letter "d"; the engine is sent a root path, with colon and
      // backslash added.
      EXPECT_EQ(r.text, "d:\\");
    }
  }
}

TEST_F(ScriptedEngine, ABookMoveShowsTheOpeningsNameWhenAsked) {
  EcoTable table(ZH_ECO_TABLE);
  table.Load();
  ASSERT_EQ(table.Status(), 0);
  // Sets a program-wide pointer to a local table. It is cleared at the end of the test, as is the
  // book pointer, so neither is left pointing to a dead object.
  SetCurrentEcoTable(&table);
  for (const char* m : {"e2e4", "e7e5", "g1f3", "b8c6"}) Play(m);
  const uint16_t code = table.Classify(*cursor, false);
  // A code of 0 would mean that the game was not classified, and the text below would then be
  // stored under the base id itself.
  ASSERT_NE(code, 0);
  services.texts[msg::kOpeningNameBase + code] = "Some opening";
  FakeBook book;
  book.answer = Move::FromSquares(MakeSquare(5, 0), MakeSquare(1, 4));  // Bb5
  engine.Book = &book;
  for (const bool shown : {false, true}) {
    services.play.ecoDisplay = shown;
    // The status lines of the round before would otherwise be counted again.
    services.calls.clear();
    engine.SetGame(*cursor);
    ASSERT_TRUE(engine.StartSearch());
    EXPECT_EQ(services.CallsStartingWith("Status: Some opening").size(), shown ? 1u : 0u) << shown;
  }
  EXPECT_EQ(moveReady, 2);
  EXPECT_EQ(Count(eng::kRequestSearch), 0) << "the book answered";
  engine.Book = nullptr;
  SetCurrentEcoTable(nullptr);
}

TEST_F(ScriptedEngine, TheBookIsAskedNearItsLastMoveAndNeverAfterPly64) {
  FakeBook book;
  engine.Book = &book;
  engine.Params.SearchType = kLevelFixedDepth;
  // A move from the book is reported without a search.
  book.answer = Move::FromSquares(MakeSquare(4, 1), MakeSquare(4, 3));
  engine.SetGame(*cursor);
  EXPECT_TRUE(engine.StartSearch());
  EXPECT_EQ(moveReady, 1);
  EXPECT_EQ(Count(eng::kRequestSearch), 0);
  // A book move goes the same way as a searched one, through MoveReadyLink, but is reported from
  // within StartSearch. The flag and the ply are kept for the later decision whether to ask the
  // book again.
  EXPECT_TRUE(engine.BookMove);
  EXPECT_EQ(engine.LastBookPly, 0);

  // From ply 21 only within 8 plies of the last book move.
  book.answer = Move{};
  const struct {
    int16_t ply;
    int16_t lastBookPly;
    bool asked;
  } rows[] = {{20, 0, true}, {21, 12, false}, {21, 13, true}, {40, 1000, true}, {64, 60, true}, {65, 60, false}};
  // Up to ply 20 the distance is ignored. At 21, a last book move at 12 is 9 plies back and too
  // far, at 13 it is 8 and just near enough. A last ply ahead of the current one, like 1000, does
  // not block. At 65 even a distance of 5 no longer helps.
  for (const auto& row : rows) {
    book.asked = 0;
    engine.Ply = row.ply;
    engine.LastBookPly = row.lastBookPly;
    engine.StartSearch();
    EXPECT_EQ(book.asked > 0, row.asked) << row.ply << " " << row.lastBookPly;
  }
  engine.Book = nullptr;
}

TEST_F(ScriptedEngine, UnbindEndsAtTheBoundWhenTheEngineIgnoresTheStop) {
  engine.Params.SearchType = kLevelFixedDepth;
  engine.SetGame(*cursor);
  ASSERT_TRUE(engine.StartSearch());
  const int stops = Count(eng::kRequestStop);
  const uint64_t start = services.ticks;
  // The script never sends an end, so the wait can finish only by its time limit. The time is that
  // of the recording services, which is why the bound is checked on their ticks and not on a real
  // clock.
  engine.UnbindInstance(instance.get());
  EXPECT_GE(services.ticks - start, ChessEngine::kUnbindWaitMs);
  EXPECT_EQ(Count(eng::kRequestStop), stops + 1);
  // The post is given up with the instance, so a later engine does not inherit an end that will
  // never come.
  EXPECT_EQ(engine.PostCount, 0);
  EXPECT_EQ(services.CallsStartingWith("ErrorBox: Engine does not answer:").size(), 1u);
}

// That brand's engines search past the requested depth: the object stops them there.
TEST_F(ScriptedEngine, TheOtherBrandIsStoppedAtTheDepth) {
  eng::TextBlock name{};
  std::strcpy(name.text, "Pelta test");
  // The name is what selects this behaviour, so it has to be reported before the search starts.
  Report(eng::kReportName, name);
  engine.Params.SearchType = kLevelFixedDepth;
  engine.Params.SearchDepth = 4;
  engine.SetGame(*cursor);
  ASSERT_TRUE(engine.StartSearch());
  Started();
  const int stops = Count(eng::kRequestStop);
  auto block = std::make_unique<eng::MainLineBlock>();
  block->flags = 0x1000;
  block->depth = 4;
  Report(eng::kReportMainLine, *block);
  // Depth 4 equals the limit and may still be searched; the stop goes out with the first report of
  // depth 5.
  EXPECT_EQ(Count(eng::kRequestStop), stops);
  block->depth = 5;
  Report(eng::kReportMainLine, *block);
  EXPECT_EQ(Count(eng::kRequestStop), stops + 1);
}

TEST_F(ScriptedEngine, HandicapLevelPlaysTheScorersMove) {
  engine.Params.SearchType = kLevelHandicap;
  engine.Handicap.Record().KingAttack = 100;
  engine.SetGame(*cursor);
  ASSERT_TRUE(engine.StartSearch());
  // The handicap choice needs many candidates to pick from, so it asks for 64 lines, as many as
  // the kept block can hold.
  EXPECT_EQ(requests.back().block.lines_wanted, 64);
  Started();
  auto block = std::make_unique<eng::MainLineBlock>();
  block->flags = 0x2;
  block->line_count = 2;
  block->line_move_counts[0] = block->line_move_counts[1] = 1;
  block->lines[0][0] = Coded("a2a3");
  block->lines[1][0] = Coded("e2e4");  // towards the king on e8
  // By score a2a3 leads with 20 to 18 and a normal level would play it. The small gap lets the
  // full king attack setting tip the choice to e2e4.
  block->line_score_values[0] = 20;
  block->line_score_values[1] = 18;
  block->line_score_types[0] = block->line_score_types[1] = 1;
  Report(eng::kReportMainLine, *block);
  Done();
  Move move;
  ASSERT_TRUE(engine.ChooseMove(move));
  EXPECT_EQ(SquareName(move.from) + SquareName(move.to), "e2e4");
  EXPECT_TRUE(engine.LastMove.IsNull());  // the scorer's move is not kept
}

}  // namespace
}  // namespace zh
