// The notation's current-move mark in the running program: after the user has gone
// back to the game's start by a click on the notation's start entry, the first move
// of the game stands marked, as the current-move search finds it for ply 0.
#include <gtest/gtest.h>

#include <QImage>
#include <QPoint>
#include <QTest>
#include <chrono>

#include "database/game/game_cursor.h"
#include "database/notation_layout.h"
#include "engines/game/game_manager.h"
#include "gamewindow/ui/notation_window.h"
#include "gamewindow_ui/notation_mark_support.h"
#include "gamewindow_ui/program_play_support.h"

namespace zh::test {
namespace {

constexpr int16_t kStartEntryPly = 0x7FFF;

// The point in the rows area at the middle of the notation's start entry.
QPoint StartEntryPoint(const NotationWindow& window) {
  const auto& lines = window.Layout().Lines();
  for (int r = 0; r < static_cast<int>(lines.size()); ++r)
    for (size_t i = 0; i < lines[r].size() && lines[r][i].ply >= 0; ++i)
      if (lines[r][i].ply == kStartEntryPly) {
        const int left = i == 0 ? 0 : lines[r][i - 1].x;
        return {(left + lines[r][i].x) / 2 - window.Rules().FirstColumn() * window.CharWidth(),
                static_cast<int>(r - window.TopRow()) * window.RowHeight() + window.RowHeight() / 2};
      }
  ADD_FAILURE() << "no start entry";
  return {};
}

TEST(ProgramNotationMark, AtTheGamesStartTheFirstMoveIsMarked) {
  ProgramPlay p;
  p.Run([&] {
    // The user plays both sides.
    p.Playing().enginePlays = false;
    p.SyncSettings();
    p.Drag("e2", "e4");
    p.Drag("e7", "e5");
    ASSERT_EQ(p.game->Cursor().Ply(), 2);
    NotationWindow* notation = p.window->Notation();
    ASSERT_NE(notation, nullptr);
    QTest::mouseClick(notation->Rows(), Qt::LeftButton, {}, StartEntryPoint(*notation));
    ASSERT_TRUE(p.Wait([&] { return p.game->Cursor().Ply() == 0; }, std::chrono::seconds(10)));
    for (int i = 0; i < 5; ++i) p.Step();
    const QImage image = notation->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_GT(NotationDarkShare(*notation, image, NotationEntryPoint(*notation, "e4")), 50);
    EXPECT_LT(NotationDarkShare(*notation, image, NotationEntryPoint(*notation, "e5")), 50);
  });
}

}  // namespace
}  // namespace zh::test
