// Helpers of the tests that play on the game window: moves dragged with the mouse
// between square centres, the promotion dialog answered, the moves of a game as
// coordinates, and pgn-extract's view of a game.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cctype>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "app/ui/small_widgets.h"
#include "widgets/touch_box.h"
#include "board/ui/board_window_2d.h"
#include "core/rules/move.h"
#include "database/game/game_cursor.h"
#include "database/game/game_item.h"
#include "support/test_fen.h"

namespace zh::test {

// Clicks the cell of a touch box that holds the button `id`.
inline void ClickCell(TouchBox& box, int id) {
  for (int i = 0; i < box.Count(); ++i)
    if (box.Cell(i).Id() == id) QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(box.Cell(i).x + 8, box.Cell(i).y + 8));
}

// The standard output of a shell command.
inline std::string CommandOutput(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

// Coordinate moves of the game's main line.
inline std::vector<std::string> UciMoves(const TQGame& game) {
  std::vector<std::string> moves;
  GameCursor cursor(const_cast<TQGame*>(&game));
  cursor.Rewind();
  for (int ply = 0; ply < cursor.LineEnd(); ++ply) {
    const GameMove* m = cursor.GetMove(ply);
    if (!m) break;
    moves.push_back(UciMove(MoveCode(m->from, m->to, m->kind, m->promotion)));
  }
  return moves;
}

// The SAN moves of PGN movetext: move numbers and the result left out.
inline std::vector<std::string> SanMoves(const std::string& pgn) {
  std::vector<std::string> moves;
  std::istringstream in(pgn);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '[') continue;
    std::istringstream words(line);
    for (std::string w; words >> w;) {
      if (std::isdigit(static_cast<unsigned char>(w[0])) || w == "*") continue;
      moves.push_back(w);
    }
  }
  return moves;
}

// Answers the next promotion question with the button of `piece` (2 queen, 5 rook,
// 4 bishop, 3 knight) once the dialog shows; `asked` counts the questions.
inline void AnswerPromotion(int piece, int* asked) {
  QTimer::singleShot(0, [piece, asked] {
    auto* dialog = dynamic_cast<PromotionDialog*>(QApplication::activeModalWidget());
    if (!dialog) return AnswerPromotion(piece, asked);
    ++*asked;
    for (int i = 0; i < 4; ++i)
      if (PromotionDialog::kPieces[static_cast<size_t>(i)] == piece)
        QTest::mouseClick(dialog->Button(i), Qt::LeftButton, {},
                          dialog->Button(i)->rect().center());
  });
}

// A move dragged on the 2D board from the centre of one square to that of another.
inline void DragMove(BoardWindow2D& board, int from, int to) {
  const int half = board.SquareSize() / 2;
  const QPoint a = board.SquareOrigin(from) + QPoint(half, half);
  const QPoint b = board.SquareOrigin(to) + QPoint(half, half);
  QTest::mousePress(&board, Qt::LeftButton, {}, a);
  QTest::mouseMove(&board, (a + b) / 2);
  QTest::mouseMove(&board, b);
  QTest::mouseRelease(&board, Qt::LeftButton, {}, b);
}

}  // namespace zh::test
