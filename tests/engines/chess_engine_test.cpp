/*
 * Checks ChessEngine in two ways: against engine instances that never start, whose reports the
 * test delivers by hand, and against a loaded stub module whose search thread really runs. The
 * first kind sets slots, level and counters directly, calls one step and reads back the public
 * fields or the request block. The second kind compares the engine object's outstanding-search
 * count with the module's own answer. Links such as the quiz steps, the manager and the book are
 * raw pointers to objects local to a test, so they are cleared before those objects go.
 */
#include "engines/chess_engine.h"

#include <gtest/gtest.h>
#include <dlfcn.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board_text.h"
#include "engine_fixture.h"
#include "enginemodule/interface/records.h"
#include "engines/book_manager.h"
#include "engines/engine_instance.h"
#include "database/game/game_cursor.h"
#include "database/game/game_item.h"

namespace zh {
namespace {

// Instances that never start; the test hands in their status and name reports.
class FakeEngines {
 public:
  // Options decide which slot InstallEngine picks, the endgame flag whether automatic choice can
  // prefer the engine for a bare ending, and name and rating feed the brand, naming and handicap
  // checks. The returned pointer stays valid while this object lives.
  EngineInstance* Make(uint32_t options = 0x10, bool endgameTable = false, const char* name = "Test engine",
                       int32_t rating = 2400) {
    // The path names an ordinary file of the source tree, not an engine module; what the instance
    // knows about itself comes from the two reports below.
    auto instance = std::make_unique<EngineInstance>(0, std::string(ZH_SOURCE_DIR) + "/CMakeLists.txt", 1024, 1);
    eng::StatusBlock status{};
    status.options = static_cast<int32_t>(options);
    status.endgame_table = endgameTable ? 1 : 0;
    status.rating = rating;
    instance->HandleReport(eng::kReportStatus, &status);
    eng::TextBlock text{};
    // The zeroed block together with the size less one keeps the text terminated, even for a name
    // that fills the field, since strncpy adds no terminator then.
    std::strncpy(text.text, name, sizeof text.text - 1);
    instance->HandleReport(eng::kReportName, &text);
    owned_.push_back(std::move(instance));
    return owned_.back().get();
  }

 private:
  // Holding pointers rather than objects lets the vector grow without moving the instances that
  // slots already refer to.
  std::vector<std::unique_ptr<EngineInstance>> owned_;
};

class ChessEngineTest : public ::testing::Test {
 protected:
  ChessEngineTest() { test::LoadEnglishTexts(services); }
  test::RecordingServices services;
  // Declared before the engine so that it is destroyed after it: several tests end with instances
  // still bound or in a slot, and those must outlive the ChessEngine that points to them.
  FakeEngines engines;
  ChessEngine engine;
};

TEST_F(ChessEngineTest, NewObjectHasTheDefaultLevelAndNoEngine) {
  const SearchParams& p = engine.Params;
  EXPECT_EQ(p.SearchDepth, 3);
  EXPECT_EQ(p.MateDepth, 99);
  EXPECT_EQ(p.SearchType, kLevelAverageTime);
  EXPECT_EQ(p.EngineType, kNoSlot);
  EXPECT_EQ(p.PositionSlot, kNoSlot);
  EXPECT_TRUE(p.BookOn && p.PermBrain && p.Validation);
  EXPECT_EQ(engine.GameParams.SearchType, kLevelClock);
  EXPECT_EQ(engine.QueryParams, engine.GameParams);
  EXPECT_EQ(engine.NumberOfMainlines, 1);
  // Times are in hundredths of a second, so 500 is 5 s for each single move. The clock adds 30 on
  // top, which gives the 530 expected for ply 0 below.
  EXPECT_EQ(engine.UserControl, (TimePeriod{500, 0, 1, 2}));
  EXPECT_EQ(engine.AutoControl, engine.UserControl);
  EXPECT_EQ(engine.Clock.BudgetAt(0), 530);  // the user control is in the clock
  EXPECT_EQ(engine.GetActiveInstance(), nullptr);
  EXPECT_EQ(engine.Block().header.size, 2192);
  EXPECT_EQ(engine.Estimator.Mode(), EloEstimator::kUserMode);
}

// A level is accepted if it names slot 0, the automatic choice, or a slot that holds an instance.
// A refused level must leave Params as it was, hence the reads after each refusal; the same level
// that failed with slot 3 empty passes once the slot is filled.
TEST_F(ChessEngineTest, SetSearchParamsRefusesNoSlotOrAnEmptyOne) {
  SearchParams none;
  none.SearchDepth = 12;
  EXPECT_FALSE(engine.SetSearchParams(none));  // both slot fields 7
  EXPECT_EQ(engine.Params.SearchDepth, 3);

  SearchParams emptySlot;
  emptySlot.EngineType = 3;
  EXPECT_FALSE(engine.SetSearchParams(emptySlot));
  EXPECT_EQ(engine.Params.EngineType, kNoSlot);

  SearchParams automatic;
  automatic.EngineType = 0;
  automatic.SearchDepth = 9;
  EXPECT_TRUE(engine.SetSearchParams(automatic));  // slot 0 always
  EXPECT_EQ(engine.Params, automatic);

  engine.SetSlot(3, engines.Make());
  EXPECT_TRUE(engine.SetSearchParams(emptySlot));
  EXPECT_EQ(engine.GetActiveInstance(), engine.Slots[3]);
}

// The rows sit around the limits: -700 counts as weak and -500 does not, while 400 still leaves
// KeepBest at 0 and 401 sets it. Strength is the full 2400 from the 200 row upwards. Each call
// also switches both the current and the game level to handicap, which is checked once after the
// loop.
TEST_F(ChessEngineTest, FunThresholdSetsStrengthAndChances) {
  const struct {
    int16_t value;
    int16_t strength;
    uint8_t weak;
    int16_t keepBest;
  } rows[] = {{-700, 1600, 1, 0}, {-500, 1750, 0, 0}, {200, 2400, 0, 0}, {400, 2400, 0, 0}, {401, 2400, 0, 1}};
  for (const auto& row : rows) {
    engine.SetFunThreshold(row.value);
    const HandicapRecord& r = engine.Handicap.Record();
    EXPECT_EQ(r.PlayStrength, row.strength) << row.value;
    EXPECT_EQ(r.Weak, row.weak) << row.value;
    EXPECT_EQ(r.KeepBest, row.keepBest) << row.value;
    EXPECT_EQ(r.FunThreshold, row.value);
    EXPECT_EQ(r.FunScheme, 1);
  }
  EXPECT_EQ(engine.Params.SearchType, kLevelHandicap);
  EXPECT_EQ(engine.GameParams.SearchType, kLevelHandicap);
}

TEST_F(ChessEngineTest, TimeControlKinds) {
  engine.Params.SearchType = kLevelFixedDepth;
  engine.Params.PermBrain = 0;
  const TimePeriod user{1000, 0, 1, 2};
  // A user control only replaces the periods; the level type and the permanent brain setting
  // survive it, unlike the blitz and tournament kinds below, which force the clock level and turn
  // PermBrain on.
  engine.SetTimeControl(&user, kUserControl);
  EXPECT_EQ(engine.Params.SearchType, kLevelFixedDepth);
  EXPECT_EQ(engine.Params.PermBrain, 0);
  EXPECT_EQ(engine.UserControl, user);
  // Ply 4 is white's third move after plies 0 and 2, so three allowances of 1000 have been granted
  // by then, plus the 30 added once.
  EXPECT_EQ(engine.Clock.BudgetAt(4), 30 + 3 * 1000);

  const TimePeriod blitz[2] = {{30000, 100, 1000, 3}, {6000, 50, 1000, 5}};
  engine.SetTimeControl(blitz, kBlitzControl);
  EXPECT_EQ(engine.Params.SearchType, kLevelClock);
  EXPECT_EQ(engine.Params.PermBrain, 1);
  EXPECT_TRUE(engine.IsBlitzClock());
  EXPECT_EQ(engine.GetTimeControl(kBlitzControl)[1], blitz[1]);
  // Extra time given before the change is given again to the same side.
  engine.Clock.AddExtraTime(1);
  const int32_t blackBudget = engine.Clock.BudgetAt(1);
  // Null periods select the stored control of that kind again, here the blitz periods set above,
  // so black's budget can be compared directly with the value taken before the call.
  engine.SetTimeControl(nullptr, kBlitzControl);
  EXPECT_EQ(engine.Clock.ExtraTimeSide(), 1);
  EXPECT_EQ(engine.Clock.BudgetAt(1), blackBudget);

  engine.Params.PermBrain = 0;
  engine.SetTimeControl(nullptr, kTournamentControl);
  EXPECT_EQ(engine.Params.SearchType, kLevelClock);
  EXPECT_EQ(engine.Params.PermBrain, 1);
  EXPECT_FALSE(engine.IsBlitzClock());
  // The first tournament period gives 720000 hundredths, that is 7200 s, and again 30 on top.
  EXPECT_EQ(engine.Clock.BudgetAt(0), 720030);

  // The argument is in seconds and is stored in hundredths, 7 becoming 700. Zero is ignored, so
  // the earlier value has to remain.
  engine.SetTimePerMove(7);
  EXPECT_EQ(engine.Params.SearchType, kLevelFixedTime);
  EXPECT_EQ(engine.AutoControl.Time, 700);
  engine.SetTimePerMove(0);
  EXPECT_EQ(engine.AutoControl.Time, 700);
}

// Restoring with nothing saved shows one error box and leaves the default level. The game copy and
// the query copy each carry the number of main lines along with the level: the game copy brings 5
// back to 1, the query copy brings 1 back to 4.
TEST_F(ChessEngineTest, SavedCopiesOfTheLevel) {
  engine.RestoreGameParams();  // nothing saved
  EXPECT_EQ(services.CallsStartingWith("ErrorBox: Inconsistent").size(), 1u);
  EXPECT_EQ(engine.Params, SearchParams{});

  engine.Params.EngineType = 0;
  engine.Params.SearchDepth = 11;
  engine.SaveGameParams(false);
  engine.Params.SearchDepth = 4;
  engine.NumberOfMainlines = 5;
  engine.RestoreGameParams();
  EXPECT_EQ(engine.Params.SearchDepth, 11);
  EXPECT_EQ(engine.NumberOfMainlines, 1);

  engine.NumberOfMainlines = 4;
  engine.SaveQueryParams();
  engine.NumberOfMainlines = 1;
  engine.Params.SearchDepth = 2;
  engine.RestoreQueryParams();
  EXPECT_EQ(engine.NumberOfMainlines, 4);
  EXPECT_EQ(engine.Params.SearchDepth, 11);
}

// The slot follows the option bits of the status report: 0x10 and 0 both lead to slot 1, 0x200 to
// the mate slot, and 0x2000 to no slot at all although the engine is still bound. Installing into
// slot 1 also makes the level name that slot and passes the reported rating on to the handicap and
// the estimator.
TEST_F(ChessEngineTest, InstallEngineFollowsTheOptionBits) {
  engine.Params.EngineType = 2;
  EngineInstance* playing = engines.Make(0x10, false, "Player", 2650);
  engine.InstallEngine(playing);
  EXPECT_EQ(engine.Slots[1], playing);
  EXPECT_EQ(engine.Params.EngineType, 1);
  EXPECT_TRUE(playing->InUse());
  EXPECT_EQ(engine.Handicap.Record().BaseStrength, 2650);
  EXPECT_EQ(engine.Estimator.EngineRating(), 2650);

  EngineInstance* noBits = engines.Make(0);
  // Replacing the occupant of slot 1 must release it, or the old instance would go on counting as
  // in use.
  engine.InstallEngine(noBits);  // options 0: a playing engine, the old one unbound
  EXPECT_EQ(engine.Slots[1], noBits);
  EXPECT_FALSE(playing->InUse());

  EngineInstance* mate = engines.Make(0x200);
  engine.InstallEngine(mate);
  EXPECT_EQ(engine.Slots[kMateSlot], mate);
  EXPECT_EQ(engine.Slots[1], noBits);

  EngineInstance* other = engines.Make(0x2000);
  engine.InstallEngine(other);  // installed nowhere, still bound
  EXPECT_TRUE(other->InUse());
  EXPECT_EQ(std::count(engine.Slots.begin(), engine.Slots.end(), other), 0);

  engine.DropInstance(noBits);
  EXPECT_EQ(engine.Slots[1], nullptr);
  EXPECT_FALSE(noBits->InUse());
}

class ChessEngineTableTest : public test::EngineTest {};

TEST_F(ChessEngineTableTest, InstallWithoutAnInstanceTakesAFreeEngineOfTheTable) {
  EngineInstance* loaded = Load(test::ModulePath("StubOne.eng"));
  ASSERT_NE(loaded, nullptr);
  // The table has to have the engine's details first, because InstallEngine chooses the slot by
  // what the instance reported.
  ASSERT_TRUE(WaitFor([&] { return table.QueryEngineInfo(); }));
  ChessEngine engine;
  engine.Params.EngineType = 5;
  // Null asks for a free engine from the table. The level named slot 5 before, and ends up naming
  // the slot the engine was put in.
  engine.InstallEngine(nullptr);
  EXPECT_EQ(engine.Slots[1], loaded);
  EXPECT_EQ(engine.Params.EngineType, 1);
  EXPECT_TRUE(loaded->InUse());
  engine.Shutdown();
  EXPECT_FALSE(loaded->InUse());
}

// The counters are set by hand because these instances never run a search. Binding is what makes a
// done report handed to the instance arrive at this engine object.
TEST_F(ChessEngineTest, CancelMakesEveryOutstandingEndStale) {
  EngineInstance* instance = engines.Make();
  engine.SetSlot(1, instance);
  engine.Params.EngineType = 1;
  engine.BindInstance(instance);
  engine.PostCount = 2;
  engine.Searching = true;
  engine.CancelSearch();
  // Cancelling marks both posted searches as stale instead of dropping them, since their ends are
  // still to come. Each done report then takes one off both counts, from 2 and 2 down to 0 and 0;
  // a count cleared too early would let a late end pass for that of a newer search.
  EXPECT_EQ(engine.StaleCount, 2);
  EXPECT_TRUE(engine.Stale && engine.Cancelled && engine.CancelPending);
  const eng::BlockHeader done{};
  instance->HandleReport(eng::kReportSearchDone, &done);
  instance->HandleReport(eng::kReportSearchDone, &done);
  EXPECT_EQ(engine.PostCount, 0);
  EXPECT_EQ(engine.StaleCount, 0);
  // The stale ends report no move, and with the last of them no search runs.
  EXPECT_FALSE(engine.Searching);
  EXPECT_TRUE(engine.SearchDropped);
  engine.UnbindInstance(instance);
}

TEST_F(ChessEngineTest, AnEngineThatEndsTakesItsSearchesWithIt) {
  EngineInstance* instance = engines.Make();
  engine.SetSlot(1, instance);
  engine.BindInstance(instance);
  engine.PostCount = 1;
  engine.Searching = engine.Pondering = true;
  // When the host is gone no done report can follow, so the outstanding counts and the search
  // flags must be cleared here, or the object would stay busy for good.
  instance->OnHostGone();
  EXPECT_EQ(engine.PostCount, 0);
  EXPECT_EQ(engine.StaleCount, 0);
  EXPECT_FALSE(engine.Searching || engine.Pondering);
}

// One search is posted and no end ever arrives. Unbinding waits for it by the tick count of the
// test services, then reports a single error, clears the counts and releases the instance. The
// upper limit of 1000 ms beyond the wait shows that it does not wait a second time.
TEST_F(ChessEngineTest, UnbindGivesUpOnASearchThatNeverEnds) {
  EngineInstance* instance = engines.Make();
  engine.SetSlot(1, instance);
  engine.BindInstance(instance);
  engine.PostCount = 1;
  const uint64_t start = services.ticks;
  engine.UnbindInstance(instance);
  EXPECT_GE(services.ticks - start, ChessEngine::kUnbindWaitMs);
  EXPECT_LT(services.ticks - start, ChessEngine::kUnbindWaitMs + 1000);
  EXPECT_EQ(engine.PostCount, 0);
  EXPECT_EQ(engine.StaleCount, 0);
  EXPECT_EQ(services.CallsStartingWith("ErrorBox: Engine does not answer:").size(), 1u);
  EXPECT_FALSE(instance->InUse());
}

// The request block by level type.
class SearchBlockTest : public ChessEngineTest {
 protected:
  SearchBlockTest() {
    engine.SetSlot(1, engines.Make());
    engine.Params.EngineType = 1;
    engine.NewGame();
  }
  // Fills the engine's block for the given level and returns a reference to it. There is one block
  // per engine, so a reference kept from the first call shows the result of each later Prepare,
  // which is why the tests often ignore the return value.
  const eng::PositionBlock& Prepare(int32_t searchType) {
    engine.Params.SearchType = searchType;
    EXPECT_TRUE(engine.PrepareSearchBlock(true));
    return engine.Block();
  }
};

TEST_F(SearchBlockTest, AverageTimePerMove) {
  const eng::PositionBlock& b = Prepare(kLevelAverageTime);
  // Eight moves of 5 s are granted in advance: 8 * 500 / 100 = 40.
  EXPECT_EQ(b.clock_seconds, 40);
  EXPECT_EQ(b.moves_to_go, 8);
  EXPECT_EQ(b.mode, 1);
  // 20 s used by white up to ply 8: ((5 + 8) * 500 - 2000) / 100.
  for (int p = 0; p <= 9; ++p) engine.Clock.RecordMoveTime(p % 2 == 0 ? 400 : 100, p);
  // At ply 10 white has made five moves, at plies 0, 2, 4, 6 and 8, each taking 400. The 2000 used
  // leaves (6500 - 2000) / 100 = 45, and black's times of 100 play no part.
  engine.Ply = 10;
  Prepare(kLevelAverageTime);
  EXPECT_EQ(b.clock_seconds, 45);
  EXPECT_EQ(b.reference_seconds, 20);
  EXPECT_EQ(b.reference_moves, 5);
  // Overspent: never below 0.
  engine.Clock.RecordMoveTime(900000, 8);
  Prepare(kLevelAverageTime);
  EXPECT_EQ(b.clock_seconds, 0);
}

TEST_F(SearchBlockTest, FixedTimeInfiniteDepthAndMate) {
  // Fixed time uses the same eight moves ahead, 8 * 1000 / 100 = 80, taken from the time set in
  // AutoControl.
  engine.AutoControl.Time = 1000;
  const eng::PositionBlock& b = Prepare(kLevelFixedTime);
  EXPECT_EQ(b.clock_seconds, 80);
  EXPECT_EQ(b.moves_to_go, 8);

  Prepare(kLevelInfinite);
  EXPECT_EQ(b.depth, 99);
  EXPECT_EQ(b.mode, 4);
  // With a time for the analysis the clock ends the search, so the depth goes up to 0x7FFF, the
  // largest value of a signed 16-bit number.
  engine.AnalysisSeconds = 30;
  Prepare(kLevelInfinite);
  EXPECT_EQ(b.depth, 0x7FFF);
  EXPECT_EQ(b.clock_seconds, 30);

  engine.Params.SearchDepth = 10;
  Prepare(kLevelFixedDepth);
  EXPECT_EQ(b.depth, 10);
  EXPECT_EQ(b.mode, 2);
  Prepare(kLevelFixedTime);  // a field a request does not set keeps its value
  EXPECT_EQ(b.depth, 10);

  engine.Params.MateDepth = 5;
  // The three mate levels share MateDepth and differ only in the mode they ask for.
  for (auto [type, mode] : {std::pair{kLevelMate, 3}, {kLevelMate2, 5}, {kLevelMate3, 6}}) {
    Prepare(type);
    EXPECT_EQ(b.mode, mode) << type;
    EXPECT_EQ(b.depth, 5) << type;
  }
  EXPECT_EQ(b.one, 1);
}

TEST_F(SearchBlockTest, HandicapLevelAndTheOtherBrand) {
  const eng::PositionBlock& b = Prepare(kLevelHandicap);
  EXPECT_EQ(b.depth, 3);  // 1600 of 2400
  EXPECT_EQ(b.mode, 2);
  EXPECT_EQ(b.lines_wanted, 64);
  EXPECT_EQ(engine.Params.PositionSlot, 1);

  // The slot's new occupant differs in its reported name, and that name is what costs it one ply
  // of depth.
  engine.SetSlot(1, engines.Make(0x10, false, "Pelta test"));
  engine.Handicap.Record().PlayStrength = 2300;  // depth 6, one less for the brand
  Prepare(kLevelHandicap);
  EXPECT_EQ(b.depth, 5);
}

// The quiz level's block is the installed quiz steps' to fill: their null form
// leaves the level part as the last request had it.
TEST_F(SearchBlockTest, TheQuizLevelIsFilledByTheQuizSteps) {
  // Puts known values, depth 10 and mode 2, into the block, so that the quiz request that follows
  // can be seen to leave them alone.
  engine.Params.SearchDepth = 10;
  const eng::PositionBlock& b = Prepare(kLevelFixedDepth);
  Prepare(kLevelQuiz);
  EXPECT_EQ(b.depth, 10);
  EXPECT_EQ(b.mode, 2);
  // Stands in for the installed steps and notes whether it was handed this engine's own quiz and
  // block, not copies.
  struct Steps : QuizSteps {
    void PrepareSearch(TacticsQuiz& quiz, ChessEngine& owner, eng::PositionBlock& block) override {
      seen = &quiz == &owner.Quiz && &block == &owner.Block();
      block.depth = 4;
    }
    bool seen = false;
  } steps;
  SetQuizSteps(&steps);
  Prepare(kLevelQuiz);
  // The link is global and holds the address of a local object, so it has to be reset before the
  // test returns.
  SetQuizSteps(nullptr);
  EXPECT_TRUE(steps.seen);
  EXPECT_EQ(b.depth, 4);
}

TEST_F(SearchBlockTest, ClockLevelAndNoEngine) {
  engine.SetTimeControl(nullptr, kTournamentControl);
  const eng::PositionBlock& b = Prepare(kLevelClock);
  EXPECT_EQ(b.mode, 1);
  EXPECT_EQ(b.reference_moves, 0);

  // The level still names slot 1, which is now empty, so there is no engine to ask and the request
  // must fail.
  engine.Slots[1] = nullptr;
  engine.Params.SearchType = kLevelFixedDepth;
  EXPECT_FALSE(engine.PrepareSearchBlock(true));
}

// After the engine's move, a short search for the opponent's likely reply.
TEST_F(SearchBlockTest, ExpectedReplySearchFollowsTheLevel) {
  const struct {
    int32_t type;
    int32_t seconds;
    int16_t movesToGo;
    int16_t depth;
    int16_t mode;
  } rows[] = {
      {kLevelAverageTime, 1, 1, 0x7FFF, 1},  // 5 s a move: a tenth, at least 1 s
      {kLevelFixedDepth, -1, 0x7FFF, 1, 2},  // depth 3 - 2
      {kLevelClock, 18, 1, 0x7FFF, 1},       // 7200 s for 39 moves, a tenth
  };
  for (const auto& row : rows) {
    // A fresh engine for each row, since StartPonder leaves a posted search behind that nothing
    // here ends; PostCount would otherwise not be 1 in the next row.
    ChessEngine pondering;
    pondering.SetSlot(1, engines.Make());
    pondering.Params.EngineType = 1;
    if (row.type == kLevelClock) pondering.SetTimeControl(nullptr, kTournamentControl);
    pondering.Params.SearchType = row.type;
    pondering.NewGame();
    // The engine's own move has been made but is not yet part of the new game, so the request
    // contains it as its single move. No expected reply is set, which is what makes StartPonder
    // search for one.
    pondering.LastMove = Move::FromSquares(MakeSquare(4, 1), MakeSquare(4, 3));
    pondering.StartPonder();
    const eng::PositionBlock& b = pondering.Block();
    EXPECT_TRUE(pondering.ExpectedSearch) << row.type;
    EXPECT_EQ(pondering.PostCount, 1) << row.type;
    EXPECT_EQ(b.move_count, 1) << row.type;
    // For the clock row, 7200 s over 39 moves is about 184 s a move, and a tenth of that is cut to
    // 18. For the average time row a tenth of 5 s would be half a second, which is raised to 1.
    EXPECT_EQ(b.clock_seconds, row.seconds) << row.type;
    EXPECT_EQ(b.moves_to_go, row.movesToGo) << row.type;
    EXPECT_EQ(b.depth, row.depth) << row.type;
    EXPECT_EQ(b.mode, row.mode) << row.type;
    EXPECT_EQ(b.lines_wanted, 1) << row.type;
  }
}

TEST_F(SearchBlockTest, TheLastPeriodAsksForTheRestOfTheGame) {
  engine.SetTimeControl(nullptr, kTournamentControl);
  engine.Params.SearchType = kLevelClock;
  engine.Ply = 130;  // beyond the 60 moves of the first two periods
  ASSERT_TRUE(engine.StartSearch());
  EXPECT_EQ(engine.Block().moves_to_go, 0x7FFF);
}

TEST_F(SearchBlockTest, AnEndgameTableEngineSearchesTheBarePosition) {
  // Slot 1 already holds a playing engine from the fixture. With the automatic slot 0 and only
  // five pieces on the board, the engine with the endgame table in slot 4 has to be preferred.
  engine.SetSlot(4, engines.Make(0x10, true));
  engine.Params.EngineType = 0;
  Position position;
  position.Set(test::BoardOf("Ke1 Re2 Pe3 ke8 re7"), 1, 0, 0);
  engine.SetPosition(position);
  // Pretends that thirty plies were played. The request for this engine must drop them, sending
  // the position itself with no moves, and the Ply of -1 marks that the history is gone.
  engine.Ply = 30;
  engine.Block().move_count = 30;
  Prepare(kLevelFixedDepth);
  EXPECT_EQ(engine.Params.PositionSlot, 4);
  EXPECT_EQ(engine.Ply, -1);
  EXPECT_EQ(engine.Block().move_count, 0);
  EXPECT_EQ(engine.Block().side_to_move, 1);
  EXPECT_EQ(std::memcmp(engine.Block().board, position.board.squares, 64), 0);
}

class NamedBook final : public BookManager {
 public:
  std::string FileName() const override { return "Power.ctg"; }
};

TEST_F(ChessEngineTest, NamesSetupTextAndSlotList) {
  // A failed GetEngineName returns false; the other text queries answer with an empty string while
  // no slot is filled.
  std::string name = "kept";
  EXPECT_FALSE(engine.GetEngineName(name, false));
  EXPECT_EQ(engine.GetPlayerEngineName(), "");
  EXPECT_EQ(engine.DescribeSetup(), "");
  EXPECT_EQ(engine.GetEngineLogo(1, 1 << 24), EngineLogo{});

  EngineInstance* third = engines.Make(0x10, false, "Third 1.5");
  // With slot 1 empty, the player's name comes from the engine in slot 3. Once an engine is
  // installed in slot 1, that one takes over.
  engine.SetSlot(3, third);
  EXPECT_EQ(engine.GetPlayerEngineName(), "Third 1.5");
  EngineInstance* first = engines.Make(0x10, false, "Pelta B22.eng");
  engine.InstallEngine(first);
  ASSERT_TRUE(engine.GetEngineName(name, false));
  EXPECT_EQ(name, "Pelta B22.eng");
  // The second argument asks for the name without its .eng ending; GetPlayerEngineName keeps the
  // ending.
  ASSERT_TRUE(engine.GetEngineName(name, true));
  EXPECT_EQ(name, "Pelta B22");
  EXPECT_EQ(engine.GetPlayerEngineName(), "Pelta B22.eng");
  eng::StatusBlock hash{};
  hash.hash_kb = 16384;
  // The hash size in the setup text comes from this report of the instance, and the book's file
  // name is appended after a comma once a book is set.
  first->HandleReport(eng::kReportHashChanged, &hash);
  EXPECT_EQ(engine.DescribeSetup(), "16384kB");
  NamedBook book;
  engine.Book = &book;
  EXPECT_EQ(engine.DescribeSetup(), "16384kB, Power.ctg");
  // The null entry put in beforehand shows that the list is appended to, not cleared; the engines
  // follow in slot order.
  std::vector<EngineInstance*> list{nullptr};
  engine.ListSlotEngines(list);
  EXPECT_EQ(list, (std::vector<EngineInstance*>{nullptr, first, third}));
  engine.Book = nullptr;
  engine.Shutdown();
}

// Notes the calls it gets and answers time control changes with a settable value, so a test can
// see that SetTimeControl returns the manager's answer.
class RecordingManager final : public EngineManagerNotice {
 public:
  bool TimeControlChanged(ChessEngine& changed) override {
    engines.push_back(&changed);
    return answer;
  }
  void ReleaseInstance(EngineInstance* instance) override { released.push_back(instance); }
  bool answer = false;
  std::vector<ChessEngine*> engines;
  std::vector<EngineInstance*> released;
};

TEST_F(ChessEngineTest, TheManagerHearsOfTimeControlsAndAttachedEngines) {
  EXPECT_TRUE(engine.SetTimeControl(nullptr, kUserControl)) << "without a manager the change stands";
  RecordingManager manager;
  SetEngineManagerLink(&manager);
  EXPECT_FALSE(engine.SetTimeControl(nullptr, kBlitzControl));
  manager.answer = true;
  // A kind outside the named ones is still passed on to the manager. The first change of the test
  // came before the link was set, so two notices are expected, not three.
  EXPECT_TRUE(engine.SetTimeControl(nullptr, 7));
  EXPECT_EQ(manager.engines, (std::vector<ChessEngine*>{&engine, &engine}));

  EngineInstance* old = engines.Make();
  engine.InstallEngine(old);
  EXPECT_TRUE(old->InUse());
  // A mate-only engine goes to slot 1 all the same, and the level names slot 1.
  EngineInstance* attached = engines.Make(0x100);
  engine.Params.EngineType = 0;
  engine.AttachEngine(attached);
  // The manager is asked to release the newly attached engine, not the one it replaces; the old
  // one is merely unbound.
  EXPECT_EQ(manager.released, std::vector<EngineInstance*>{attached});
  EXPECT_EQ(engine.Slots[1], attached);
  EXPECT_EQ(engine.Params.EngineType, 1);
  EXPECT_FALSE(old->InUse()) << "the old playing engine is let go";
  EXPECT_TRUE(attached->InUse());
  // Unlinked before the local manager is destroyed, and before Shutdown, which then runs without
  // it.
  SetEngineManagerLink(nullptr);
  engine.Shutdown();
}

}  // namespace
}  // namespace zh

namespace zh {
namespace {

// The module's own answer to "do you search?" (Eng4), from its search thread's state:
// what the engine threads do, whatever the engine objects believe.
class ModuleSearchState {
 public:
  explicit ModuleSearchState(const std::string& path) {
    // With RTLD_NOLOAD the call succeeds only for a module already in the process, so this must be
    // created after the engine was loaded. The handle still counts as a reference, which the
    // destructor gives back.
    library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (library_ != nullptr) eng4_ = reinterpret_cast<int32_t (*)()>(dlsym(library_, "Eng4"));
  }
  ~ModuleSearchState() {
    if (library_ != nullptr) dlclose(library_);
  }
  // Searching also answers false when the function was not found, which would make a wait for
  // idleness succeed without proof. Tests therefore assert Known first.
  bool Known() const { return eng4_ != nullptr; }
  bool Searching() const { return eng4_ != nullptr && eng4_() != 0; }

 private:
  void* library_ = nullptr;
  int32_t (*eng4_)() = nullptr;
};

class SearchStateTest : public test::EngineTest {
 protected:
  // A level on which the stub searches until it is stopped (some ten seconds at most).
  static void SearchLong(ChessEngine& engine) {
    // The level names slot 1, because SetSearchParams refuses a level without a slot; the engine
    // must be installed there beforehand.
    engine.SetSearchParams(SearchParams{3, 99, kLevelInfinite, 1, kNoSlot, 0, 0, 0});
  }
  // Waits until the module and the engine object's count of outstanding ends agree that
  // nothing runs; then no flag of a search may be left set.
  bool SettlesIdle(ChessEngine& engine, const ModuleSearchState& module) {
    // Both sides are needed: the module's thread can be finished before its end has reached the
    // engine object, and the object's count alone says nothing about the thread.
    return WaitFor([&] { return !module.Searching() && !engine.SearchRunning(); });
  }
};

// A second engine object that is offered the same engine (as the benchmark offers its
// engine to every engine object) binds its handlers last: the searches of the first
// still end there, so that it never stays busy with searches it thinks run.
TEST_F(SearchStateTest, ASearchEndsAtTheEngineObjectThatAskedForIt) {
  const std::string path = test::ModulePath("StubOne.eng");
  EngineInstance* instance = Load(path);
  ASSERT_NE(instance, nullptr);
  ASSERT_TRUE(WaitFor([&] { return table.QueryEngineInfo(); }));
  ModuleSearchState module(path);
  ASSERT_TRUE(module.Known());
  ChessEngine asking, other;
  asking.InstallEngine(instance);
  other.InstallEngine(instance);  // the handlers now point to `other`
  int moves = 0;
  struct Counter {
    int* moves;
    // Counts a reported move and returns 0 to the caller; the comma discards the new count.
    int32_t Ready(std::intptr_t) { return ++*moves, 0; }
  } counter{&moves};
  asking.MoveReadyLink = CallbackLink::Bind<Counter, &Counter::Ready>(&counter);
  asking.SetSearchParams(SearchParams{3, 99, kLevelFixedDepth, 1, kNoSlot, 0, 0, 0});
  asking.SetPosition(Position());
  ASSERT_TRUE(asking.StartSearch());
  // A fixed depth search ends by itself, and its move must arrive at the object that asked
  // although the other one bound its handlers later.
  ASSERT_TRUE(WaitFor([&] { return moves == 1; }));
  EXPECT_FALSE(asking.Searching);
  EXPECT_EQ(asking.PostCount, 0);
  EXPECT_EQ(other.PostCount, 0);
  EXPECT_FALSE(asking.SearchRunning());

  // A cancelled search of the first, and the second object leaving: neither takes the
  // other's handlers or ends.
  SearchLong(asking);
  ASSERT_TRUE(asking.StartSearch());
  // Starting is asynchronous. Waiting for the module makes sure that the other object leaves, and
  // the cancel comes, while a search is really running.
  ASSERT_TRUE(WaitFor([&] { return module.Searching(); }));
  EXPECT_TRUE(asking.SearchRunning());
  other.Shutdown();
  asking.CancelSearch();
  ASSERT_TRUE(SettlesIdle(asking, module));
  EXPECT_EQ(asking.PostCount, 0);
  EXPECT_FALSE(asking.Searching || asking.Pondering || asking.ExpectedSearch || asking.AwaitingStart);
  // Still the one move of the first search: a cancelled search ends without reporting any.
  EXPECT_EQ(moves, 1);
  asking.Shutdown();
}

// Over the paths of a search, the close's question (does a search run?) gets the
// answer that the module's search thread gives, and once the engine is idle no flag of
// a search is left set.
TEST_F(SearchStateTest, TheCloseAnswerFollowsTheEngineThreadsOverEveryPath) {
  const std::string path = test::ModulePath("StubOne.eng");
  EngineInstance* instance = Load(path);
  ASSERT_NE(instance, nullptr);
  ASSERT_TRUE(WaitFor([&] { return table.QueryEngineInfo(); }));
  ModuleSearchState module(path);
  ASSERT_TRUE(module.Known());
  // Answers every position with the move a step has put there; an empty move means the book has
  // nothing, and the engine has to search.
  struct AnsweringBook final : BookManager {
    Move BookMove(const Position&) override { return answer; }
    Move answer;
  } book;
  ChessEngine engine;
  engine.InstallEngine(instance);
  engine.SetPosition(Position());
  int moves = 0;
  struct Counter {
    int* moves;
    int32_t Ready(std::intptr_t) { return ++*moves, 0; }
  } counter{&moves};
  engine.MoveReadyLink = CallbackLink::Bind<Counter, &Counter::Ready>(&counter);
  // A failed ASSERT inside this lambda leaves just the lambda, so the remaining steps still run;
  // the trace names the step that failed.
  const auto idle = [&](const char* step) {
    SCOPED_TRACE(step);
    ASSERT_TRUE(SettlesIdle(engine, module));
    EXPECT_FALSE(engine.SearchRunning());
    EXPECT_FALSE(engine.Searching || engine.Pondering || engine.ExpectedSearch || engine.AwaitingStart);
    EXPECT_EQ(engine.PostCount, 0);
  };
  const auto running = [&](const char* step) {
    SCOPED_TRACE(step);
    ASSERT_TRUE(WaitFor([&] { return module.Searching(); }));
    EXPECT_TRUE(engine.SearchRunning());
  };
  TQGame startGame, d5Game;
  GameCursor start(&startGame), afterD5(&d5Game);
  const Move e4 = Move::FromSquares(MakeSquare(4, 1), MakeSquare(4, 3));
  const Move e5 = Move::FromSquares(MakeSquare(4, 6), MakeSquare(4, 4));
  const Move d5 = Move::FromSquares(MakeSquare(3, 6), MakeSquare(3, 4));
  // Only the second game gets moves, 1.e4 d5, the position after the ponder miss. The first stays
  // at the start, where the engine's e4 is supplied through LastMove.
  ASSERT_EQ(afterD5.AddMove(e4.from, e4.to, 0, 0), 0);
  ASSERT_EQ(afterD5.AddMove(d5.from, d5.to, 0, 0), 0);
  engine.Book = &book;
  // The engine's 1.e4 played, with `expected` as the reply to think on (none: the engine
  // first searches for one).
  const auto ponder = [&](const Move& expected) {
    engine.SetSearchParams(SearchParams{3, 99, kLevelFixedTime, 1, kNoSlot, 0, 1, 0});
    engine.SetGame(start);
    engine.LastMove = e4;
    engine.ExpectedMove = expected;
    engine.StartPonder();
  };
  struct Step {
    const char* name;
    std::function<void()> act;
    bool endsRunning;
  };
  // The order matters: each step starts from what the one before left behind, a running search or
  // an idle engine, and the last flag says which of the two must hold afterwards.
  const Step steps[] = {
      {"search", [&] { SearchLong(engine), engine.StartSearch(); }, true},
      {"stop", [&] { engine.StopSearch(); }, false},
      {"search again", [&] { engine.StartSearch(); }, true},
      {"a new search over the running one", [&] { engine.StartSearch(); }, true},
      {"cancel", [&] { engine.CancelSearch(); }, false},
      {"cancel with nothing running", [&] { engine.CancelSearch(); }, false},
      {"a search that ends by itself", [&] {
         engine.SetSearchParams(SearchParams{3, 99, kLevelFixedDepth, 1, kNoSlot, 0, 0, 0});
         engine.StartSearch();
       }, false},
      {"stop with nothing running", [&] { engine.StopSearch(); }, false},
      // Thinking on the opponent's time, from the start of a game after 1.e4 of the
      // engine's: on a level that searches until it is stopped.
      {"a ponder search on the expected reply", [&] { ponder(e5); }, true},
      {"a ponder hit: the search goes on as the engine's own", [&] { EXPECT_TRUE(engine.OnOpponentMove(e5)); }, true},
      {"stop after the hit: the engine plays what it found", [&] { engine.StopSearch(); }, false},
      {"ponder again", [&] { ponder(e5); }, true},
      {"a ponder miss: the ponder search runs until a new one is asked for", [&] {
         EXPECT_FALSE(engine.OnOpponentMove(d5));
       }, true},
      {"the search for the reply to the other move", [&] {
         // The new search takes the place of the ponder search still running after the miss, whose
         // end must then not count as a move.
         engine.SetGame(afterD5);
         engine.StartSearch();
       }, true},
      {"cancel after the miss", [&] { engine.CancelSearch(); }, false},
      {"ponder, cancelled as the close cancels it", [&] {
         ponder(e5);
         ASSERT_TRUE(WaitFor([&] { return module.Searching(); }));
         engine.CancelSearch();
       }, false},
      {"a search for the expected reply that finds none", [&] {
         // An empty expected move makes the engine look for a reply first. The step must end idle
         // with ExpectedSearch cleared again, so a reply search without a result may not leave the
         // engine waiting.
         ponder(Move{});
         EXPECT_TRUE(engine.ExpectedSearch);
       }, false},
      // The book answers without a search, also while a search of the engine's runs
      // (a level key restarts a running search): that one ends unheard.
      {"a book move", [&] {
         // The level now has the book switched on, unlike the earlier steps, so the book set
         // before the loop begins to matter here.
         engine.SetSearchParams(SearchParams{3, 99, kLevelFixedTime, 1, kNoSlot, 1, 1, 0});
         engine.SetGame(start);
         book.answer = e4;
         engine.StartSearch();
       }, false},
      {"a book move over a running search", [&] {
         // The empty answer forces a real search. Once the module is seen searching, the book gets
         // e4, and the second start must play that move while the search it overtakes ends without
         // one.
         book.answer = Move{};
         engine.SetGame(start);
         engine.StartSearch();
         ASSERT_TRUE(WaitFor([&] { return module.Searching(); }));
         book.answer = e4;
         engine.StartSearch();
       }, false},
  };
  for (const Step& step : steps) {
    step.act();
    if (step.endsRunning)
      running(step.name);
    else
      idle(step.name);
  }
  // The search that ended by itself (analysis reports no move), the one stopped after
  // the hit and the two book moves.
  EXPECT_EQ(moves, 4);
  engine.Book = nullptr;
  engine.Shutdown();
}

}  // namespace
}  // namespace zh
