// From the program's start-up: the quiz's tactic alert after the engine's move plays
// below the board, and the user's next move in sparring mode takes it away.
#include <gtest/gtest.h>

#include <QImage>

#include "app/ui/small_widgets.h"
#include "database/game/game_cursor.h"
#include "engines/engine_views.h"
#include "engines/game/game_manager.h"
#include "gamewindow/ui/game_window.h"
#include "gamewindow/ui/panes.h"
#include "gamewindow_ui/start_up_support.h"
#include "support/test_fen.h"

namespace zh::test {
namespace {

TEST(TacticAlertStartUp, TheAlertShowsBelowTheBoardUntilTheUsersMove) {
  ConfigFolder config;
  RecordingServices services;
  RunProgramOnce(StartOptions(config, services, QSize(1280, 1024)), [&](ZelkoApp& app) {
    auto* window = dynamic_cast<GameWindow*>(app.GameWindow());
    GameManager* games = app.Games();
    ASSERT_TRUE(window != nullptr && games != nullptr);
    BelowBoardWindow& below = window->BelowBoard();
    ASSERT_TRUE(below.isVisible());
    const QImage before = below.grab().toImage();
    games->settings.quizMode = true;
    games->settings.enginePlays = 0;

    // What the game manager calls after an engine move that set a tactic.
    window->View().UpdateQuizDisplay();
    ASSERT_NE(below.Animation(), nullptr);
    EXPECT_TRUE(below.Animation()->isVisible());
    EXPECT_TRUE(below.rect().contains(below.Animation()->geometry()));
    EXPECT_NE(below.grab().toImage(), before);

    // The user's move ends the alert.
    Move e4 = Move::FromSquares(MakeSquare(4, 1), MakeSquare(4, 3));
    e4.Complete(games->Cursor().GetPosition().board);
    games->PlayMove(e4);
    EXPECT_EQ(below.Animation(), nullptr);
  });
}

}  // namespace
}  // namespace zh::test
