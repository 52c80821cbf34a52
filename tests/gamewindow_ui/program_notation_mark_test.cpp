// The notation's current-move mark in the running program follows the board: after
// the user has gone back to the game's start (the replay bar's start button, or its
// back button move by move) no move stands marked, and one move on marks the first;
// back at the start of a variation the move it branches after stands marked.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <QWidget>
#include <chrono>
#include <string>
#include <utility>

#include "database/game/game_cursor.h"
#include "database/notation_layout.h"
#include "engines/game/game_manager.h"
#include "gamewindow/notation_entries.h"
#include "gamewindow/replay_layout.h"
#include "gamewindow/ui/notation_window.h"
#include "gamewindow/ui/panes.h"
#include "gamewindow/ui/replay_bar.h"
#include "gamewindow/ui/selectors.h"
#include "gamewindow_ui/game_window_fixture.h"
#include "gamewindow_ui/notation_mark_support.h"
#include "gamewindow_ui/program_play_support.h"
#include "support/pgn_corpus.h"
#include "widgets/bmp_button.h"

namespace zh::test {
namespace {

TEST(ProgramNotationMark, AtTheGamesStartNoMoveIsMarked) {
  ProgramPlay p;
  p.Run([&] {
    NotationWindow* notation = p.window->Notation();
    ASSERT_NE(notation, nullptr);
    const auto darkShare = [&](const char* san) {
      for (int i = 0; i < 5; ++i) p.Step();
      const QImage image = notation->grab().toImage().convertToFormat(QImage::Format_RGB32);
      return NotationDarkShare(*notation, image, NotationEntryPoint(*notation, san));
    };
    const auto replay = [&](ReplayButton button, int ply) {
      QTest::mouseClick(&p.window->BelowBoard().ReplayBar().Button(button), Qt::LeftButton);
      return p.Wait([&] { return p.game->Cursor().Ply() == ply; }, std::chrono::seconds(10));
    };
    for (const char* first : {"e4", "f3"}) {
      SCOPED_TRACE(first);
      p.Key(Qt::Key_N, Qt::ControlModifier);
      // The user plays both sides: the engine plays off.
      p.Playing().enginePlays = false;
      p.SyncSettings();
      p.Drag(first[0] == 'e' ? "e2" : "f2", first[0] == 'e' ? "e4" : "f3");
      p.Drag("e7", "e5");
      ASSERT_EQ(p.game->Cursor().Ply(), 2);
      EXPECT_GT(darkShare("e5"), 50);
      ASSERT_TRUE(replay(kReplayToStart, 0));
      EXPECT_LT(darkShare(first), 50) << "the board shows the start";
      EXPECT_LT(darkShare("e5"), 50);
      ASSERT_TRUE(replay(kReplayForward, 1));
      EXPECT_GT(darkShare(first), 50);
      // Each move taken back with the replay bar, down to the start.
      ASSERT_TRUE(replay(kReplayBack, 0));
      EXPECT_LT(darkShare(first), 50);
    }
  });
}

TEST(ProgramNotationMark, AtAVariationsStartTheMoveItBranchesAfterIsMarked) {
  ProgramPlay p;
  p.Run([&] {
    NotationWindow* notation = p.window->Notation();
    ASSERT_NE(notation, nullptr);
    const auto replay = [&](ReplayButton button) {
      QTest::mouseClick(&p.window->BelowBoard().ReplayBar().Button(button), Qt::LeftButton);
    };
    p.Drag("e2", "e4");
    ASSERT_TRUE(p.WaitForPly(2));
    p.Drag("g1", "f3");
    ASSERT_TRUE(p.WaitForPly(4));
    replay(kReplayBack);
    replay(kReplayBack);
    ASSERT_EQ(p.game->Cursor().Ply(), 2);
    // 2.d4 as a new variation, which the engine answers; then back to where it branches.
    OnNextModal([](QWidget& modal) {
      if (auto* selector = dynamic_cast<MoveSelector*>(&modal)) QTest::mouseClick(&selector->Button(0), Qt::LeftButton);
    });
    p.Drag("d2", "d4");
    ASSERT_TRUE(p.Wait([&] { return p.game->Cursor().Ply() == 4 && !p.game->IsEngineToMove(); }));
    ASSERT_EQ(p.game->Cursor().Lines().Count(), 1);
    replay(kReplayBack);
    replay(kReplayBack);
    ASSERT_EQ(p.game->Cursor().Ply(), 2);
    ASSERT_EQ(p.game->Cursor().Lines().Count(), 1) << "at the variation's start";
    // The engine's answer to 1.e4: the game's move at ply 1.
    std::string reply;
    for (const auto& row : notation->Layout().Lines())
      for (const NotaEntry& e : row) {
        if (e.ply < 0) break;
        const NotaContext* context = ContextOf(notation->Layout(), e);
        if (reply.empty() && e.ply == 1 && IsMoveEntry(e) && context && context->path.steps.empty())
          reply = BareSan(notation->Layout().EntryText(e));
      }
    ASSERT_FALSE(reply.empty());
    for (int i = 0; i < 5; ++i) p.Step();
    const QImage image = notation->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_LT(NotationDarkShare(*notation, image, NotationEntryPoint(*notation, "d4")), 50);
    EXPECT_GT(NotationDarkShare(*notation, image, NotationEntryPoint(*notation, reply)), 50) << reply;
  });
}

}  // namespace
}  // namespace zh::test
