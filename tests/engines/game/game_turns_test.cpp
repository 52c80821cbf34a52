// The engine's turns and its help on the user's behalf: move now, take-back while the
// engine thinks, hints, best-move arrows and threats with the background search.
#include <gtest/gtest.h>

#include <memory>

#include "core/search/search_entry.h"
#include "engines/game/game_manager_fixture.h"
#include "support/queued_poster.h"

namespace zh::test {
namespace {

int Square(const char* name) { return (name[0] - 'a') * 8 + (name[1] - '1'); }

// The engine control with a search, a best move so far and a query.
class TurnEngine : public FakeEngineControl {
 public:
  bool searching = false;
  bool bestMove = false;
  Move queryMove;
  bool IsSearching() const override { return searching; }
  bool HasBestMove() const override { return bestMove; }
  void StopSearch() override { calls.push_back("StopSearch"); }
  void TakeBackClock(int ply) override { calls.push_back("TakeBackClock " + std::to_string(ply)); }
  bool StartQuery(const GameCursor&, int kind, int depth) override {
    calls.push_back("StartQuery " + std::to_string(kind) + " " + std::to_string(depth));
    return true;
  }
  Move QueryFirstMove() override { return queryMove; }
};

class TurnsTest : public GameManagerTest {
 protected:
  TurnsTest() {
    services.texts[msg::M_GAME_TOO_LATE] = "Too late...";
    services.texts[msg::M_GAME_NOT_YOUR_MOVE] = "Not your move, ";
    GameManager::Links links;
    links.engine = &turns;
    links.window = &window;
    links.adjudication = &adjudication;
    game = std::make_unique<GameManager>(links);
    game->settings.enginePlays = 1;
    game->SetBoard(&board);
  }
  ~TurnsTest() override {
    JoinBackgroundSearches();
    poster.Drain();
  }

  // The single arrow on the board as "colour from-to", "" when none.
  std::string Arrow() const {
    if (board.marks.arrows.Count() != 1) return board.marks.arrows.Count() ? "many" : "";
    const Mark mark = board.marks.arrows.GetMark(0);
    return std::to_string(mark.colour) + " " + std::to_string(mark.from) + "-" + std::to_string(mark.to);
  }

  QueuedPoster poster;
  TurnEngine turns;
};

TEST_F(TurnsTest, MoveNowStopsARunningSearchOrGivesTheEngineTheUsersSide) {
  Start("");
  turns.searching = true, turns.bestMove = true;
  game->MoveNow();
  EXPECT_EQ(turns.Count("StopSearch"), 1);
  EXPECT_EQ(turns.Count("StartEngineMove"), 0);

  // No best move yet: the search goes on untouched.
  turns.calls.clear(), turns.bestMove = false;
  game->MoveNow();
  EXPECT_EQ(turns.Count("StopSearch"), 0);

  // The user to move at the start: the engine takes white, with black's extra time.
  turns.calls.clear(), turns.searching = false;
  game->MoveNow();
  EXPECT_EQ(game->EngineSide(), 0);
  EXPECT_TRUE(game->IsEngineToMove());
  EXPECT_EQ(turns.Count("AddExtraTime 1"), 1);
  EXPECT_EQ(turns.Count("StartEngineMove"), 1);

  // Later in the game black's side is taken, without extra time.
  Start("", "e2e4");
  turns.calls.clear();
  game->MoveNow();
  EXPECT_EQ(game->EngineSide(), 1);
  EXPECT_EQ(turns.Count("AddExtraTime 1"), 0);
  EXPECT_EQ(turns.Count("StartEngineMove"), 1);
}

TEST_F(TurnsTest, TakeBackWhileTheEngineThinksIsRefusedAfterTenSeconds) {
  struct Case {
    int32_t elapsed;
    int plyAfter;
    bool tooLate;
  };
  for (const Case c : {Case{1000, 1, true}, Case{2500, 1, true}, Case{999, 0, false}, Case{0, 0, false}}) {
    Start("", "e2e4");
    game->AssignEngineSide(1);
    turns.calls.clear();
    turns.elapsed = c.elapsed;
    game->RequestTakeBack();
    EXPECT_EQ(game->Cursor().Ply(), c.plyAfter) << c.elapsed;
    EXPECT_EQ(services.CallsStartingWith("WarningBox: Too late...").size(), c.tooLate ? 1u : 0u) << c.elapsed;
    EXPECT_EQ(turns.Count("TakeBackClock 0"), c.tooLate ? 0 : 1) << c.elapsed;
    EXPECT_EQ(turns.Count("CancelSearch") > 0, !c.tooLate) << c.elapsed;
  }
  // With the user to move there is nothing to take back here.
  Start("", "e2e4 e7e5");
  game->AssignEngineSide(1);
  game->RequestTakeBack();
  EXPECT_EQ(game->Cursor().Ply(), 2);
}

TEST_F(TurnsTest, QueriesAreRefusedWhenTheyCannotHelp) {
  game->settings.userFirstName = "Anna";
  Start("", "e2e4");
  game->AssignEngineSide(1);
  game->ShowHint();
  EXPECT_EQ(services.CallsStartingWith("ErrorBox: Not your move, Anna").size(), 1u);
  EXPECT_EQ(turns.Count("StartQuery 1 6"), 0);

  // The user to move: the hint and the arrow start their queries at the hint depth.
  Start("", "e2e4 e7e5");
  game->AssignEngineSide(1);
  game->settings.hintDepth = 4;
  game->ShowHint();
  game->ShowBestMoveArrow();
  EXPECT_EQ(turns.Count("StartQuery 1 4"), 1);
  EXPECT_EQ(turns.Count("StartQuery 2 4"), 1);

  // A mated side gets no hint, and no threat is searched.
  Start("", "f2f3 e7e5 g2g4 d8h4");
  turns.calls.clear();
  game->ShowHint();
  game->ShowThreat();
  EXPECT_EQ(turns.Count("StartQuery 1 4") + turns.Count("StartQuery 0 4"), 0);
  EXPECT_EQ(services.CallsStartingWith("WarningBox").size(), 1u);
}

TEST_F(TurnsTest, QueryResultsAreDrawnInTheirColours) {
  Start("", "e2e4 e7e5");
  turns.queryMove = Move::FromSquares(Square("g1"), Square("f3"));
  game->ShowBestMoveArrow();
  game->OnQueryResult(0);
  EXPECT_EQ(Arrow(), "1 " + std::to_string(Square("g1")) + "-" + std::to_string(Square("f3")));
  EXPECT_FALSE(game->IsQueryRunning());
  game->ShowThreat();
  game->OnQueryResult(0);
  EXPECT_EQ(Arrow(), "3 " + std::to_string(Square("g1")) + "-" + std::to_string(Square("f3")));
}

TEST_F(TurnsTest, InCheckTheThreatIsTheCheckingMoveWithoutAWorker) {
  Start("", "e2e4 f7f6 d2d4 g7g5 d1h5");
  game->StartThreatSearch();
  EXPECT_EQ(poster.Pending(), 0u);
  EXPECT_EQ(Arrow(), "3 " + std::to_string(Square("h5")) + "-" + std::to_string(Square("e8")));
}

}  // namespace
}  // namespace zh::test
