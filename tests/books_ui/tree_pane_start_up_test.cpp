// From the program's start-up with a tree of pgn-extract's opening lines as the
// engine's book: book editing shows the tree pane, and along lines stepped with the
// Right and Down keys every row's statistics are the games that reach the row's
// position (counted by a script from pgn-extract's positions, the position after each
// move from stockfish), every row's move is legal by stockfish, and the totals are
// those of the current position.
#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <map>
#include <sstream>

#include "program/zelko_app.h"
#include "board/ui/board_window_2d.h"
#include "books/tree/opening_tree.h"
#include "books/ui/tree_nota_window.h"
#include "books/ui/tree_pane_install.h"
#include "books/ui/tree_title_panes.h"
#include "database/game/game_cursor.h"
#include "database/game_test_util.h"
#include "engines/game/game_manager.h"
#include "gamewindow/ui/game_window.h"
#include "gamewindow/ui/notation_window.h"
#include "gamewindow/ui/panes.h"
#include "gamewindow_ui/play_support.h"
#include "gamewindow_ui/start_up_support.h"
#include "support/test_fen.h"
#include "support/uci_engine.h"

namespace zh::test {
namespace {

// Stockfish is set up from this FEN plus the moves played so far, so its positions are worked out
// without the program's own board.
constexpr char kTreePaneStartFen[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
constexpr char kTreePaneEcoPgn[] = "/usr/share/pgn-extract/eco.pgn";
// Both numbers are upper bounds: a line stops early once its position has no rows.
constexpr int kLines = 30;
constexpr int kLinePlies = 12;

// Each rating sum has its own count, because the average is taken over the rated games and not
// over `games`.
struct TreeCounts {
  uint32_t games = 0, whiteWins = 0, draws = 0, blackWins = 0;
  uint32_t whiteRated = 0, whiteSum = 0, blackRated = 0, blackSum = 0;
};

// Empty parts between two separators are kept, but a separator at the very end adds no empty part,
// and an empty text gives no parts at all.
std::vector<std::string> Fields(const std::string& text, char at) {
  std::vector<std::string> parts;
  std::istringstream in(text);
  for (std::string part; std::getline(in, part, at);) parts.push_back(part);
  return parts;
}

// The script's counts by position (board, side, castling, en passant).
std::map<std::string, TreeCounts> TreeScriptCounts(const std::string& folder) {
  // The script works in the folder where the test later opens Eco.ctg as the default book, so this
  // has to run before the program starts.
  const std::string command = std::string(ZH_PYTHON3) + " '" + ZH_SOURCE_DIR + "/tests/books_ui/tree_eco_counts.py' '" +
                              ZH_PGN_EXTRACT + "' '" + kTreePaneEcoPgn + "' '" + ZH_MAKE_TREE + "' '" + folder + "' 7";
  std::map<std::string, TreeCounts> counts;
  const std::string out = CommandOutput(command);
  for (const std::string& row : Fields(out, '\n')) {
    const std::vector<std::string> f = Fields(row, '\t');
    // A good row is a position key and eight numbers. Other output is skipped, so a failed script
    // shows up as a map with too few positions.
    if (f.size() != 9) continue;
    TreeCounts c;
    // This order has to match the script's columns. Column 0 is the key, so number `i` comes from
    // `f[i + 1]`.
    uint32_t* fields[] = {&c.games, &c.whiteWins, &c.draws, &c.blackWins,
                          &c.whiteRated, &c.whiteSum, &c.blackRated, &c.blackSum};
    for (size_t i = 0; i < 8; ++i) *fields[i] = static_cast<uint32_t>(std::stoul(f[i + 1]));
    counts[f[0]] = c;
  }
  return counts;
}

// The first four fields, the en-passant square only where a pawn can take.
std::string FenKey(const std::string& fen) {
  const std::vector<std::string> f = Fields(fen, ' ');
  // An empty answer from stockfish comes through unchanged, as an empty key.
  if (f.size() < 4) return fen;
  std::string ep = f[3];
  if (ep != "-") {
    std::vector<std::string> rows = Fields(f[0], '/');
    // The pawn that could take stands on rank 5 for White and on rank 4 for Black. The board field
    // lists rank 8 first, so these are rows 3 and 4.
    const int rank = f[1] == "w" ? 5 : 4;
    std::string row;
    // Digits are spread out into dots so that a string index is a file: "2P5" becomes "..P.....".
    for (char c : rows[static_cast<size_t>(8 - rank)]) row += isdigit(c) ? std::string(c - '0', '.') : std::string(1, c);
    const char pawn = f[1] == "w" ? 'P' : 'p';
    const int file = ep[0] - 'a';
    // After 1.e4 with the square e3, the file is 4; with no black pawn on d4 or f4 the field
    // becomes "-". The file checks keep the index inside the row at the a- and h-files.
    const bool beside = (file > 0 && row[file - 1] == pawn) || (file < 7 && row[file + 1] == pawn);
    if (!beside) ep = "-";
  }
  // The move counters are left out, so a position reached by different move orders has one key.
  return f[0] + " " + f[1] + " " + f[2] + " " + ep;
}

// Writes the move as stockfish names it, since the text is looked up in its perft list and sent
// back to it as a played move. Promotion codes 2 to 5 give n, b, r and q.
std::string Uci(const GameMove& m) {
  std::string text{char('a' + FileOf(m.from)), char('1' + RankOf(m.from)), char('a' + FileOf(m.to)),
                   char('1' + RankOf(m.to))};
  if (m.kind & kPromotion) text += "..nbrq"[m.promotion];
  return text;
}

// The number of games is the sum of the three results. Averages are whole-number divisions: a sum
// of 4801 over 2 rated games must show 2400, and no rated games must show 0.
void ExpectSame(const StatisticItem& shown, const TreeCounts& expected, const std::string& where) {
  EXPECT_EQ(shown.whiteWins + shown.draws + shown.blackWins, expected.games) << where;
  EXPECT_EQ(shown.whiteWins, expected.whiteWins) << where;
  EXPECT_EQ(shown.draws, expected.draws) << where;
  EXPECT_EQ(shown.blackWins, expected.blackWins) << where;
  EXPECT_EQ(shown.AverageWhiteRating(), expected.whiteRated ? expected.whiteSum / expected.whiteRated : 0) << where;
  EXPECT_EQ(shown.AverageBlackRating(), expected.blackRated ? expected.blackSum / expected.blackRated : 0) << where;
}

// The checks on the panes run inside the callback, while the program is up. A fatal assertion
// there returns from the callback alone, so the pane factory is still reset on the last line.
TEST(TreePaneStartUp, BookEditingShowsTheTreeAndItsRowsCountTheGamesOfEachLine) {
  ConfigFolder config;
  RecordingServices services;
  InstallTreePane();
  const std::map<std::string, TreeCounts> counts = TreeScriptCounts(config.folder.path());
  ASSERT_GT(counts.size(), 1000u);
  AppStartOptions options = StartOptions(config, services, QSize(1280, 1024));
  options.defaultBook = (std::filesystem::path(config.folder.path()) / "Eco.ctg").string();
  UciEngine stockfish;
  ASSERT_TRUE(stockfish.IsRunning());
  RunProgramOnce(options, [&](ZelkoApp& app) {
    auto* window = dynamic_cast<GameWindow*>(app.GameWindow());
    GameManager* games = app.Games();
    if (window == nullptr || games == nullptr) {
      ADD_FAILURE() << "no game window";
      return;
    }
    // A new game leaves book editing; F11 (book editing on) brings a new pane.
    auto newGameEditing = [&]() -> TreeNotaWindow* {
      games->NewGame();
      // F11 is a toggle, so it is pressed only while editing is off; otherwise it would close the
      // pane.
      if (!games->settings.bookEdit) QTest::keyClick(window, Qt::Key_F11);
      return dynamic_cast<TreeNotaWindow*>(window->RightArea().TreePane());
    };
    TreeNotaWindow* pane = nullptr;
    int positions = 0, rowsSeen = 0;
    for (int line = 0; line < kLines; ++line) {
      pane = newGameEditing();
      ASSERT_TRUE(pane != nullptr) << "the panel shows the tree pane";
      EXPECT_TRUE(pane->isVisible());
      const TreePaneModel& model = pane->Model();
      std::vector<std::string> played;
      for (int ply = 0; ply < kLinePlies; ++ply) {
        const TreeTableBuilder& tables = model.Tables();
        stockfish.SetPosition(kTreePaneStartFen, played);
        const std::string here = FenKey(stockfish.Fen().value_or(""));
        const std::string where = "line " + std::to_string(line) + " after " + std::to_string(ply) + " plies";
        // This has to be fatal, because `counts.at` throws for a missing key.
        ASSERT_TRUE(counts.count(here)) << where;
        ExpectSame(tables.statistics, counts.at(here), where + " (totals)");
        // Depth 1 lists the legal moves of this position by name, which gives the rows a judge
        // outside the program.
        const std::optional<UciEngine::PerftResult> legal = stockfish.Perft(1);
        ASSERT_TRUE(legal.has_value());
        const TreeMoveTable& rows = tables.continuations;
        for (int i = 0; i < rows.count; ++i) {
          const std::string move = Uci(rows.moves[i]);
          EXPECT_TRUE(legal->perMove.count(move)) << where << ": " << move;
          std::vector<std::string> next = played;
          next.push_back(move);
          stockfish.SetPosition(kTreePaneStartFen, next);
          const std::string after = FenKey(stockfish.Fen().value_or(""));
          ASSERT_TRUE(counts.count(after)) << where << ": " << move;
          // A row is compared with the position it leads to, so games that arrive there by another
          // move order count too.
          ExpectSame(rows.statistics[i], counts.at(after), where + ": " + move);
          ++rowsSeen;
        }
        ++positions;
        // Past the end of the book there is no row to choose, so the line ends before a key is
        // pressed.
        if (rows.count == 0) break;
        for (int down = (line * 7 + ply * 3) % 4; down > 0; --down) QTest::keyClick(window, Qt::Key_Down);
        const TreeSelection chosen = model.Selection();
        // `chosen.index` is an index into the continuations only for this kind of selection.
        ASSERT_EQ(chosen.kind, kTreeContinuation) << where;
        // The text is taken before the Right key, because `rows` refers to the live model, which
        // changes with the position.
        const std::string move = Uci(rows.moves[chosen.index]);
        QTest::keyClick(window, Qt::Key_Right);
        played.push_back(move);
        ASSERT_EQ(games->Cursor().Ply(), ply + 1) << where << ": Right plays " << move;
      }
    }
    // Lines may end early, so this asks for more than 120 positions of the possible 360 and keeps
    // the loop from passing with next to nothing checked.
    EXPECT_GT(positions, kLines * 4);
    EXPECT_GT(rowsSeen, positions);

    // The pane stands in for the notation window; a move dragged on the board goes
    // into the tree with the green mark.
    ASSERT_TRUE(window->Notation() != nullptr);
    EXPECT_FALSE(window->Notation()->moveClick.IsSet());
    EXPECT_TRUE(pane->moveClick.IsSet());
    pane = newGameEditing();
    ASSERT_TRUE(pane != nullptr);
    OpeningTree& tree = pane->Model().Tree();
    for (const char* m : {"e2e4", "e7e5"}) {
      int from = 0, to = 0, promotion = 0;
      ParseCoordinates(m, from, to, promotion);
      games->PlayMove(Move::FromSquares(from, to));
    }
    // The position after 2.Ke2 is built on a copy, leaving the game alone. `Complete` gets the
    // position before the move, so it comes before `DoGameMove`.
    Position kingMove = Position::FromCursor(games->Cursor());
    GameMove king = GameMove::FromSquares(MakeSquare(4, 0), MakeSquare(4, 1));
    king.Complete(kingMove);
    kingMove.DoGameMove(king);
    // Without this check, finding the position after the drag would not prove that the drag added
    // it.
    ASSERT_FALSE(tree.FindPosition(kingMove)) << "no line plays 2.Ke2";
    auto* board = dynamic_cast<BoardWindow2D*>(window->BoardWidget());
    ASSERT_TRUE(board != nullptr);
    DragMove(*board, MakeSquare(4, 0), MakeSquare(4, 1));
    EXPECT_EQ(games->Cursor().Ply(), 3);
    uint8_t zelko[2] = {};
    EXPECT_TRUE(tree.FindPosition(kingMove, nullptr, zelko));
    EXPECT_EQ(zelko[0], 128) << "the green mark";
    EXPECT_EQ(pane->Model().TablePosition(), kingMove) << "the pane shows the new position";

    QTest::keyClick(window, Qt::Key_F11);  // book editing off
    EXPECT_EQ(window->RightArea().TreePane(), nullptr);
    EXPECT_TRUE(window->Notation()->moveClick.IsSet()) << "the notation window is bound again";

    // The pane's title button, a close cross, switches it off too.
    pane = newGameEditing();
    ASSERT_TRUE(pane != nullptr);
    QTest::mouseClick(&pane->Top().Button(), Qt::LeftButton);
    // The macro runs the event loop while it waits, so the pane may go away after the click has
    // returned.
    QTRY_VERIFY(window->RightArea().TreePane() == nullptr);
    EXPECT_FALSE(games->settings.bookEdit);
  });
  // The registration outlasts the program run, so it is cleared for later tests in the same
  // process.
  RegisterPanelPaneFactory(PanelPaneKind::kTree, nullptr);
}

}  // namespace
}  // namespace zh::test
