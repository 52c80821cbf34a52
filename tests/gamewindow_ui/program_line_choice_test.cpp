// Stepping forward at a branch after play in a variation, in the running program: the
// box that asks which line to take lists each variation once and the game's line last,
// the game's line goes on along the game, and Up leaves the variation.
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>
#include <string>
#include <vector>

#include "database/game/game_cursor.h"
#include "gamewindow/replay_layout.h"
#include "gamewindow/ui/panes.h"
#include "gamewindow/ui/replay_bar.h"
#include "gamewindow/ui/selectors.h"
#include "gamewindow_ui/game_window_fixture.h"
#include "gamewindow_ui/program_play_support.h"
#include "widgets/bmp_button.h"

namespace zh::test {
namespace {

void PressReplay(ProgramPlay& p, ReplayButton button) {
  QTest::mouseClick(&p.window->BelowBoard().ReplayBar().Button(button), Qt::LeftButton);
}

// Forward at the branch with the line box answered by `keys` on its list; its rows.
std::vector<std::string> ForwardChoosing(ProgramPlay& p, const std::vector<Qt::Key>& keys) {
  std::vector<std::string> rows;
  OnNextModal([&](QWidget& modal) {
    auto* selector = dynamic_cast<LineSelector*>(&modal);
    if (selector == nullptr) return;
    for (int i = 0; i < selector->List().count(); ++i) rows.push_back(selector->List().item(i)->text().toStdString());
    for (const Qt::Key key : keys) QTest::keyClick(&selector->List(), key);
  });
  PressReplay(p, kReplayForward);
  return rows;
}

TEST(ProgramLineChoice, AfterPlayInAVariationTheBoxOffersTheGamesLineAndUpLeavesTheVariation) {
  ProgramPlay p;
  p.Run([&] {
    p.Drag("e2", "e4");
    ASSERT_TRUE(p.WaitForPly(2));
    p.Drag("g1", "f3");
    ASSERT_TRUE(p.WaitForPly(4));
    PressReplay(p, kReplayBack);
    PressReplay(p, kReplayBack);
    ASSERT_EQ(p.game->Cursor().Ply(), 2);
    // A new variation, which the engine answers; then back to where it branches.
    OnNextModal([](QWidget& modal) {
      if (auto* selector = dynamic_cast<MoveSelector*>(&modal)) QTest::mouseClick(&selector->Button(0), Qt::LeftButton);
    });
    p.Drag("d2", "d4");
    ASSERT_TRUE(p.Wait([&] { return p.game->Cursor().Ply() == 4 && !p.game->IsEngineToMove(); }));
    ASSERT_EQ(p.game->Cursor().Lines().Count(), 1);
    PressReplay(p, kReplayBack);
    PressReplay(p, kReplayBack);
    ASSERT_EQ(p.game->Cursor().Ply(), 2);

    // Return takes the selected last row: the game's line.
    const std::vector<std::string> rows = ForwardChoosing(p, {Qt::Key_Return});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_NE(rows[0].find("d4"), std::string::npos) << rows[0];
    EXPECT_NE(rows[1].find("f3"), std::string::npos) << rows[1];
    EXPECT_EQ(p.game->Cursor().Lines().Count(), 0);
    ASSERT_EQ(p.game->Cursor().Ply(), 3);
    EXPECT_EQ(p.game->Cursor().LastMove()->to, ProgramPlay::Sq("f3"));

    // Into the variation again; Up leaves it for the game's line where it branches.
    PressReplay(p, kReplayBack);
    ForwardChoosing(p, {Qt::Key_Up, Qt::Key_Return});
    ASSERT_EQ(p.game->Cursor().Lines().Count(), 1);
    ASSERT_EQ(p.game->Cursor().Ply(), 3);
    p.Key(Qt::Key_Up);
    EXPECT_EQ(p.game->Cursor().Lines().Count(), 0);
    EXPECT_EQ(p.game->Cursor().Ply(), 2);
  });
}

}  // namespace
}  // namespace zh::test
