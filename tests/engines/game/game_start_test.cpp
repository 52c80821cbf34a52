// The game manager's start: the piece set it picks, the players and the tournament
// of the game header once the engine takes a side, and the user's move handed to the
// tactics quiz.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "database/game/annotation_set.h"
#include "database/game/annotation_values.h"
#include "database/game/game_item.h"
#include "database/game/move_tree.h"
#include "engines/game/game_manager_fixture.h"
#include "engines/tactics_quiz.h"

namespace zh::test {
namespace {

class GameStartTest : public GameManagerTest {
 protected:
  GameStartTest() {
    services.texts[msg::M_GAME_LEVEL_TITLE] = "Level";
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

// The quiz's steps see every user move while the quiz mode is on, with the cursor
// after it; an attached question takes the notation window out of training.
TEST_F(GameStartTest, TheUsersMoveReachesTheTacticsQuiz) {
  struct Steps : QuizSteps {
    bool AfterUserMove(GameCursor& cursor, int from, int to) override {
      seen.push_back(SquareName(from) + SquareName(to) + " " + std::to_string(cursor.Ply()));
      return attach;
    }
    std::vector<std::string> seen;
    bool attach = false;
  } steps;
  SetQuizSteps(&steps);
  struct Uninstall {
    ~Uninstall() { SetQuizSteps(nullptr); }
  } uninstall;
  game->settings.enginePlays = 1;
  NotationView notation;
  game->SetNotationWindow(&notation);
  // The manager goes before the notation window it binds.
  struct Unbind {
    std::unique_ptr<GameManager>& game;
    ~Unbind() { game.reset(); }
  } unbind{game};
  const struct {
    uint8_t quizMode;
    bool attach;
    std::vector<std::string> seen;
    uint8_t training;
  } cases[] = {{0, true, {}, 1}, {1, false, {"e2e4 1"}, 1}, {1, true, {"e2e4 1"}, 0}};
  for (const auto& c : cases) {
    game->settings.quizMode = c.quizMode;
    steps.seen.clear();
    steps.attach = c.attach;
    notation.training = 1;
    Start("");
    board.inputEnabled = 1;
    board.Drag(SquareOf("e2"), SquareOf("e4"));
    ASSERT_EQ(game->Cursor().Ply(), 1);
    EXPECT_EQ(steps.seen, c.seen) << int{c.quizMode} << c.attach;
    EXPECT_EQ(notation.training, c.training) << int{c.quizMode} << c.attach;
  }
}

// After an engine move at level type 16 the quiz's question is asked 10 ms later,
// unless the move-list tutor is on or the move came from inside the search start;
// the alert plays when the quiz's last decision was a tactic.
TEST_F(GameStartTest, AnEngineMoveAtTheQuizLevelSchedulesTheQuestion) {
  struct Steps : QuizSteps {
    void AskMultipleChoice() override { ++asked; }
    int asked = 0;
  } steps;
  SetQuizSteps(&steps);
  struct Uninstall {
    ~Uninstall() { SetQuizSteps(nullptr); }
  } uninstall;
  const struct {
    int levelType;
    bool tactic, tutor, starting;
    int asked, alerts;
  } cases[] = {
      {16, false, false, false, 1, 0}, {16, true, false, false, 1, 1}, {16, false, true, false, 0, 0},
      {16, false, false, true, 0, 0},  {4, true, false, false, 0, 0},
  };
  for (const auto& c : cases) {
    engine.levelType = c.levelType;
    engine.quizTactic = c.tactic;
    engine.startingSearch = c.starting;
    game->settings.moveListTutor = c.tutor;
    steps.asked = window.quizAlerts = 0;
    Start("");
    engine.moves.push_back(Move::FromSquares(SquareOf("e2"), SquareOf("e4"), 0));
    game->OnEngineMove();
    ASSERT_EQ(game->Cursor().Ply(), 1);
    timers.Advance(9);
    EXPECT_EQ(steps.asked, 0);
    timers.Advance(1);
    EXPECT_EQ(steps.asked, c.asked) << c.levelType << c.tactic << c.tutor << c.starting;
    EXPECT_EQ(window.quizAlerts, c.alerts) << c.levelType << c.tactic << c.tutor << c.starting;
  }
}

}  // namespace
}  // namespace zh::test
