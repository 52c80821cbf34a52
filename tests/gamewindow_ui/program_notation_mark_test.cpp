// The notation's current-move mark in the running program: after the user has gone
// back to the game's start with the replay bar, the first move of the game stands
// marked, as the current-move search finds it for ply 0.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <chrono>
#include <utility>

#include "database/game/game_cursor.h"
#include "engines/game/game_manager.h"
#include "gamewindow/replay_layout.h"
#include "gamewindow/ui/notation_window.h"
#include "gamewindow/ui/panes.h"
#include "gamewindow/ui/replay_bar.h"
#include "gamewindow_ui/notation_mark_support.h"
#include "gamewindow_ui/program_play_support.h"
#include "widgets/bmp_button.h"

namespace zh::test {
namespace {

TEST(ProgramNotationMark, AtTheGamesStartTheFirstMoveIsMarked) {
  ProgramPlay p;
  p.Run([&] {
    // The user plays both sides: the engine plays off.
    p.Playing().enginePlays = false;
    p.SyncSettings();
    for (const auto& [from, to] : {std::pair{"e2", "e4"}, {"e7", "e5"}}) p.Drag(from, to);
    ASSERT_EQ(p.game->Cursor().Ply(), 2);
    NotationWindow* notation = p.window->Notation();
    ASSERT_NE(notation, nullptr);
    QTest::mouseClick(&p.window->BelowBoard().ReplayBar().Button(kReplayToStart), Qt::LeftButton);
    ASSERT_TRUE(p.Wait([&] { return p.game->Cursor().Ply() == 0; }, std::chrono::seconds(10)));
    for (int i = 0; i < 5; ++i) p.Step();
    const QImage image = notation->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_GT(NotationDarkShare(*notation, image, NotationEntryPoint(*notation, "e4")), 50);
    EXPECT_LT(NotationDarkShare(*notation, image, NotationEntryPoint(*notation, "e5")), 50);
  });
}

}  // namespace
}  // namespace zh::test
