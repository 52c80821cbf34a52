// The background threat search: its result reaches the GUI thread through the poster
// and is drawn only while the game's board is still the one it searched. Runs under
// ThreadSanitizer with the engine tests.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/search/search_entry.h"
#include "engines/game/game_manager_fixture.h"
#include "support/queued_poster.h"

namespace zh::test {
namespace {

int Square(const char* name) { return (name[0] - 'a') * 8 + (name[1] - '1'); }

class ThreatMarkTest : public GameManagerTest {
 protected:
  ThreatMarkTest() { game->settings.enginePlays = 1; }
  ~ThreatMarkTest() override {
    JoinBackgroundSearches();
    poster.Drain();
  }

  std::string Arrow() const {
    if (board.marks.arrows.Count() != 1) return board.marks.arrows.Count() ? "many" : "";
    const Mark mark = board.marks.arrows.GetMark(0);
    return std::to_string(mark.colour) + " " + std::to_string(mark.from) + "-" + std::to_string(mark.to);
  }

  QueuedPoster poster;
};

TEST_F(ThreatMarkTest, AThreatIsDrawnOnlyOnThePositionItWasSearchedFor) {
  // White threatens mate on f7: the worker finds it with white "to move again".
  Start("", "e2e4 e7e5 d1h5 b8c6 f1c4 a7a6");
  game->Cursor().Back(false);
  game->UpdateViews(false);
  game->StartThreatSearch();
  JoinBackgroundSearches();
  ASSERT_EQ(poster.Drain(), 1);
  EXPECT_EQ(Arrow(), "3 " + std::to_string(Square("h5")) + "-" + std::to_string(Square("f7")));

  // Two quick moves: the first search's answer arrives after the board moved on.
  board.marks.Clear();
  game->StartThreatSearch();
  game->PlayMove(Move::FromSquares(Square("a7"), Square("a6")));
  game->StartThreatSearch();
  JoinBackgroundSearches();
  EXPECT_EQ(poster.Drain(), 2);
  // Only the second position's threat is shown: black's, from a square black holds.
  ASSERT_EQ(board.marks.arrows.Count(), 1);
  const Mark mark = board.marks.arrows.GetMark(0);
  EXPECT_NE(mark.from, Square("h5"));
  Position switched = game->Cursor().GetPosition();
  switched.side ^= 1;
  EXPECT_TRUE(IsLegalMoveCode(switched, MoveCode(mark.from, mark.to, 0, 0)) || switched.board[mark.from] != 0);
}

TEST_F(ThreatMarkTest, WithSpyOnEachEngineMoveStartsTheThreatSearch) {
  for (const bool spy : {false, true}) {
    game->settings.spy = spy;
    Start("", "e2e4");
    engine.moves.push_back(Move::FromSquares(Square("e7"), Square("e5")));
    game->OnEngineMove();
    ASSERT_EQ(game->Cursor().Ply(), 2);
    JoinBackgroundSearches();
    EXPECT_EQ(poster.Drain(), spy ? 1 : 0) << spy;
  }
}

TEST_F(ThreatMarkTest, ALateThreatAfterTheManagerIsGoneIsDropped) {
  Start("", "e2e4 e7e5");
  game->StartThreatSearch();
  game.reset();
  JoinBackgroundSearches();
  EXPECT_EQ(poster.Drain(), 1);
}

}  // namespace
}  // namespace zh::test
