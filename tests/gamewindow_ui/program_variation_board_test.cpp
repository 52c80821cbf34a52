// The search display's variation board in the running program: it follows the game
// where the game leaves the line it shows, and its small pieces are drawn whole.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <string>
#include <vector>

#include "board/ui/board_window_2d.h"
#include "core/rules/position.h"
#include "gamewindow/replay_layout.h"
#include "gamewindow/ui/panes.h"
#include "gamewindow/ui/replay_bar.h"
#include "gamewindow/ui/search_display_window.h"
#include "gamewindow_ui/program_play_support.h"
#include "widgets/bmp_button.h"

namespace zh::test {
namespace {

bool Ink(QRgb p) { return qGray(p) < 64; }

// The pixels of a square's picture that its outline encloses: those that a flood from
// the square's border through pixels that are not ink does not reach and that are no
// ink themselves. A piece whose outline breaks up encloses nothing.
int Enclosed(const QImage& image, QPoint origin, int size) {
  std::vector<char> reached(static_cast<size_t>(size * size), 0);
  std::vector<QPoint> stack;
  auto push = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= size || y >= size) return;
    char& r = reached[static_cast<size_t>(y * size + x)];
    if (r || Ink(image.pixel(origin.x() + x, origin.y() + y))) return;
    r = 1;
    stack.emplace_back(x, y);
  };
  for (int i = 0; i < size; ++i) push(i, 0), push(i, size - 1), push(0, i), push(size - 1, i);
  while (!stack.empty()) {
    const QPoint p = stack.back();
    stack.pop_back();
    push(p.x() + 1, p.y()), push(p.x() - 1, p.y()), push(p.x(), p.y() + 1), push(p.x(), p.y() - 1);
  }
  int enclosed = 0;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      enclosed += !reached[static_cast<size_t>(y * size + x)] && !Ink(image.pixel(origin.x() + x, origin.y() + y));
  return enclosed;
}

TEST(ProgramVariationBoard, FollowsTheGameOffItsLineAndDrawsEveryWhitePieceWhole) {
  ProgramPlay p;
  p.Run([&] {
    SrchDisplWindow* display = p.window->SearchDisplay();
    ASSERT_NE(display, nullptr);
    // Switched on from the display's menu.
    display->RunMenuRight(13);
    BoardWindow2D* board = display->VariationBoard();
    ASSERT_NE(board, nullptr);
    auto showsTheGame = [&] { return !board->board.DiffersFrom(p.game->Cursor().GetPosition().board); };
    EXPECT_TRUE(showsTheGame());

    // Every white piece of the start position is an outline around a white inside, on
    // both square colours, the knights' insides alike.
    const QImage shown = board->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int size = board->SquareSize();
    const struct {
      const char* piece;
      int square;
    } whites[] = {{"rook a1", 0},    {"knight b1", 8},   {"bishop c1", 16}, {"queen d1", 24}, {"king e1", 32},
                  {"bishop f1", 40}, {"knight g1", 48},  {"rook h1", 56},   {"pawn e2", 33}};
    for (const auto& w : whites) {
      const int inside = Enclosed(shown, board->SquareOrigin(w.square), size);
      SCOPED_TRACE(w.piece);
      EXPECT_GE(inside, size * size / 25);
    }
    EXPECT_EQ(Enclosed(shown, board->SquareOrigin(8), size), Enclosed(shown, board->SquareOrigin(48), size));

    // Going back to the start leaves the engine's last line: the board shows the start,
    // not that line's end, before any search starts.
    p.Drag("e2", "e4");
    ASSERT_TRUE(p.WaitForPly(2));
    QTest::mouseClick(&p.window->BelowBoard().ReplayBar().Button(kReplayToStart), Qt::LeftButton);
    ASSERT_TRUE(p.Wait([&] { return p.game->Cursor().Ply() == 0; }));
    EXPECT_TRUE(showsTheGame());
  });
}

}  // namespace
}  // namespace zh::test
