// The game manager's start: the piece set it picks, the players and the tournament
// of the game header once the engine takes a side, and the tactics quiz's verdict on
// the user's move.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "database/game/annotation_set.h"
#include "database/game/annotation_values.h"
#include "database/game/game_item.h"
#include "database/game/move_tree.h"
#include "engines/game/game_manager_fixture.h"

namespace zh::test {
namespace {

class GameStartTest : public GameManagerTest {
 protected:
  GameStartTest() {
    services.texts[msg::M_GAME_LEVEL_TITLE] = "Level";
    services.texts[msg::M_GAME_QUIZ_MISSED] = "There was a better move here.";
  }
};

TEST_F(GameStartTest, TheManagerPicksThePieceSetOfStyleOne) {
  EXPECT_EQ(window.pieceSetStyles, std::vector<int>{1});
}

TEST_F(GameStartTest, TheEngineAndTheUserBecomeThePlayersWhenTheEngineTakesASide) {
  // Without the engine-plays mode the engine takes a side but leaves the header's
  // players as the new game wrote them.
  const TQPlayer white = game->Game().header.white;
  const TQPlayer black = game->Game().header.black;
  game->AssignEngineSide(1);
  EXPECT_EQ(game->Game().header.white, white);
  EXPECT_EQ(game->Game().header.black, black);

  game->settings.enginePlays = 1;
  game->settings.town = "Maribor";
  game->settings.userSurname = "Novak";
  game->settings.userFirstName = "Ana";
  engine.level = "Blitz 5 min";
  // 1 March 2025, noon.
  services.wallTime = 1740830400;
  const TQPlayer user = TQPlayer::FromNames("Novak", "Ana");
  const TQPlayer engineName = TQPlayer::FromText("Fake Engine");

  for (const int engineSide : {1, 0}) {  // 0 white, 1 black
    const struct {
      int engineSide;
    } c{engineSide};
    Start("");
    board.inputEnabled = 1;
    if (c.engineSide == 1) {
      board.Drag(SquareOf("e2"), SquareOf("e4"));  // the user's first move gives the engine black
      ASSERT_EQ(game->Cursor().Ply(), 1);
    } else {
      game->AssignEngineSide(0);
    }
    const GameHeader& header = game->Game().header;
    EXPECT_EQ(header.white, c.engineSide == 0 ? engineName : user) << c.engineSide;
    EXPECT_EQ(header.black, c.engineSide == 0 ? user : engineName) << c.engineSide;
    EXPECT_EQ(header.tournament.Title(), "Level=Blitz 5 min. ");
    EXPECT_EQ(header.tournament.Place(), "Maribor");
    EXPECT_EQ(header.GetDate(), PackedDate::Make(2025, 3, 1).value);
  }

}

TEST_F(GameStartTest, TheTacticsQuizJudgesTheUsersMove) {
  game->settings.enginePlays = 1;
  game->settings.quizMode = 1;
  NotationView notation;
  game->SetNotationWindow(&notation);
  // The manager goes before the notation window it binds.
  struct Unbind {
    std::unique_ptr<GameManager>& game;
    ~Unbind() { game.reset(); }
  } unbind{game};
  struct Case {
    const char* expected;  // "" when the quiz has no move
    int symbol;
    bool remark;
  };
  const Case cases[] = {{"e2e4", 1, false}, {"d2d4", 2, true}, {"", 0, false}};
  for (const Case& c : cases) {
    const std::string expected = c.expected;
    engine.quizMove = expected.empty() ? Move{}
                                       : Move::FromSquares(SquareOf(expected.substr(0, 2)), SquareOf(expected.substr(2, 2)), 0);
    notation.training = 1;
    Start("");
    board.inputEnabled = 1;
    board.Drag(SquareOf("e2"), SquareOf("e4"));
    ASSERT_EQ(game->Cursor().Ply(), 1) << c.expected;
    const GameMove& move = *game->Cursor().GetMove(0);
    EXPECT_EQ(GetSymbols(move).move, c.symbol) << c.expected;
    EXPECT_EQ(CommentAfter(move), c.remark ? "There was a better move here." : "") << c.expected;
    EXPECT_EQ(move.annotations != nullptr && move.annotations->HasTraining(), c.remark) << c.expected;
    EXPECT_EQ(notation.training, c.remark ? 0 : 1) << c.expected;
  }
}

}  // namespace
}  // namespace zh::test
