// The move tutor in the running program: start-up with the real engine host and
// ZelkoHome2, the tutor switched on by its key, moves played with the mouse, the
// candidates compared with stockfish's legal moves, an entry selected and played,
// the tutor switched off by its close button, and the program closed while the tutor
// evaluates.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QListWidget>
#include <QTest>
#include <filesystem>
#include <set>

#include "app/ui/app_window.h"
#include "widgets/touch_box.h"
#include "program/zelko_app.h"
#include "board/ui/board_window_2d.h"
#include "coach/ui/move_tutor_window.h"
#include "coach_ui/test_app.h"
#include "core/rules/movelist.h"
#include "database/game/game_cursor.h"
#include "database/game/game_item.h"
#include "database/headerset/tqg_database.h"
#include "engines/game/game_manager.h"
#include "gamewindow/game_modes.h"
#include "gamewindow/ui/centered_text.h"
#include "gamewindow/ui/game_window.h"
#include "program/game_window_startup.h"
#include "gamewindow/ui/notation_window.h"
#include "gamewindow/work_window_shell.h"
#include "gamewindow_ui/play_support.h"
#include "gamewindow_ui/start_up_support.h"
#include "support/test_fen.h"
#include "support/uci_engine.h"

namespace zh::test {
namespace {

// A middlegame with 48 legal moves for white.
constexpr char kMiddlegame[] = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
constexpr int kSquareE2 = 4 * 8 + 1, kSquareE4 = 4 * 8 + 3, kSquareE7 = 4 * 8 + 6, kSquareE5 = 4 * 8 + 4;
constexpr int kSquareG1 = 6 * 8 + 0, kSquareF3 = 5 * 8 + 2, kSquareA2 = 1, kSquareB4 = 8 + 3;

size_t NotationEntries(const NotationWindow& notation) {
  size_t n = 0;
  for (const auto& line : notation.Layout().Lines()) n += line.size();
  return n;
}

bool WaitFor(const std::function<bool()>& done, int ms) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > ms) return false;
    QTest::qWait(20);
  }
  return true;
}

std::string Uci(const Move& m) {
  return UciMove(MoveCode(static_cast<uint8_t>(m.from), static_cast<uint8_t>(m.to), m.kind, m.promotion));
}

QPoint SquareCentre(BoardWindow2D& board, int square) {
  const int half = board.SquareSize() / 2;
  return board.SquareOrigin(square) + QPoint(half, half);
}

void ClickMove(BoardWindow2D& board, int from, int to) {
  QTest::mouseClick(&board, Qt::LeftButton, {}, SquareCentre(board, from));
  QTest::mouseClick(&board, Qt::LeftButton, {}, SquareCentre(board, to));
}

// Pixels of a square's inner half that differ between two grabs.
int ChangedPixels(const QImage& before, const QImage& after, BoardWindow2D& board, int square) {
  const int quarter = board.SquareSize() / 4;
  const QPoint centre = SquareCentre(board, square);
  int changed = 0;
  for (int y = centre.y() - quarter; y <= centre.y() + quarter; ++y)
    for (int x = centre.x() - quarter; x <= centre.x() + quarter; ++x)
      changed += before.pixel(x, y) != after.pixel(x, y);
  return changed;
}

struct TutorProgram {
  ZelkoApp& app;
  GameWindow& window;
  GameManager& game;
  BoardWindow2D& board;
  UciEngine& stockfish;

  MoveTutorWindow* Tutor() { return dynamic_cast<MoveTutorWindow*>(window.RightArea().TutorList()); }

  // Waits for the evaluation after `done` earlier ones, and checks its list against
  // stockfish's legal moves of the position on the board.
  void ExpectCompleteList(int done, const std::string& what) {
    SCOPED_TRACE(what);
    MoveTutorWindow* tutor = Tutor();
    ASSERT_NE(tutor, nullptr);
    MoveTutor& core = tutor->Tutor();
    const bool finished =
        WaitFor([&] { return core.Completed() > done && !core.IsRunning() && !core.IsBusy(); }, 60000);
    ASSERT_TRUE(finished) << "ply " << game.Cursor().Ply() << " busy " << core.IsBusy() << " running "
                          << core.IsRunning() << " completed " << core.Completed() << " line "
                          << tutor->LineText().Text().toStdString() << " move " << tutor->MoveText().Text().toStdString()
                          << " plays " << int(game.settings.enginePlays) << " analysis " << int(game.settings.analysisMode)
                          << " tutor " << game.settings.moveListTutor;
    const Position& position = game.Cursor().GetPosition();
    stockfish.SetPosition(FenForTest(position));
    const auto perft = stockfish.Perft(1);
    ASSERT_TRUE(perft);
    std::set<std::string> listed;
    for (int i = 0; i < core.CandidateCount(); ++i) listed.insert(Uci(core.Candidate(i).line.Moves()[0]));
    std::set<std::string> legal;
    for (const auto& [move, count] : perft->perMove) legal.insert(move);
    EXPECT_EQ(listed, legal);
    EXPECT_EQ(core.CandidateCount(), static_cast<int>(legal.size()));
    EXPECT_EQ(tutor->List().count(), core.CandidateCount());
    // Best first, from the side to move's view.
    const bool black = position.IsBlackToMove();
    const int best = core.Candidate(0).value.GetComparableFor(black);
    for (int i = 1; i < core.CandidateCount(); ++i)
      EXPECT_GE(best, core.Candidate(i).value.GetComparableFor(black)) << i;
    EXPECT_GE(core.MaxDepth(), 3);
    EXPECT_EQ(tutor->LineText().Text().toStdString(), core.Candidate(0).value.ToText() + " " + GetMessageText(166) +
                                                          "=" + std::to_string(core.MaxDepth()));
  }
};

TEST(MoveTutorProgram, ListsEveryLegalMoveSelectsPlaysAndCloses) {
  CoachTestApp();
  UciEngine stockfish;
  ASSERT_TRUE(stockfish.IsRunning());
  ConfigFolder config;
  RecordingServices services;
  InstallGameWindowFactories();
  InstallMoveTutorPane();
  AppStartOptions options = StartOptions(config, services, QSize(1280, 1024));
  options.clock = nullptr;  // the engine's reports and the tutor's fills run on real time
  options.enginesFolder = std::filesystem::path(ZH_ZELKOHOME2_MODULE).parent_path().string();
  // A database game for the load below; it outlives the program, which keeps it as the
  // loaded game's source.
  TempFolder games;
  TqgDatabase database(games / "Loaded", true);
  {
    TQGame stored;
    GameCursor cursor(&stored);
    EXPECT_EQ(cursor.AddMove(kSquareE2, kSquareE4, 0, 0), 0);
    EXPECT_EQ(cursor.AddMove(kSquareE7, kSquareE5, 0, 0), 0);
    EXPECT_EQ(database.AppendGame(stored), 0);
    database.FlushAll();
  }
  std::unique_ptr<ZelkoApp> app;
  bool reached = false;
  int64_t closeMs = -1;
  options.runEventLoop = [&] {
    auto* window = dynamic_cast<GameWindow*>(app->GameWindow());
    GameManager* game = app->Games();
    if (!window || !game) return app->Frame()->close() ? 0 : 1;
    app->Frame()->show();
    window->resize(1280, 1024);
    auto* board = dynamic_cast<BoardWindow2D*>(window->BoardWidget());
    if (!board || !QTest::qWaitForWindowExposed(app->Frame())) return app->Frame()->close() ? 0 : 1;
    TutorProgram program{*app, *window, *game, *board, stockfish};

    // A new game, which has the engine play, then engine play off; the tutor on by its key.
    window->OnMenuCommand(2);
    EXPECT_TRUE(game->settings.enginePlays);
    window->Modes().ToggleEngineOpponent();
    EXPECT_FALSE(game->settings.enginePlays);
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    MoveTutorWindow* tutor = program.Tutor();
    EXPECT_TRUE(tutor);
    if (!tutor) return app->Frame()->close() ? 0 : 1;
    EXPECT_EQ(game->MoveTutorWindow(), static_cast<MoveTutorView*>(tutor));
    EXPECT_TRUE(tutor->isVisible());
    EXPECT_FALSE(window->Notation()->isVisible());
    EXPECT_EQ(tutor->MoveText().Text(), "--");

    ClickMove(*board, kSquareE2, kSquareE4);
    program.ExpectCompleteList(0, "after 1.e4");
    EXPECT_EQ(tutor->MoveText().Text(), "1.e4");
    EXPECT_EQ(tutor->List().count(), 20);

    // Two more moves; the second comes while the tutor evaluates the first.
    int done = tutor->Tutor().Completed();
    ClickMove(*board, kSquareE7, kSquareE5);
    QTest::qWait(300);
    ClickMove(*board, kSquareG1, kSquareF3);
    program.ExpectCompleteList(done, "after 1.e4 e5 2.Nf3");
    EXPECT_EQ(tutor->MoveText().Text(), "2.Nf3");
    // Black to move: the move column is ten wide.
    EXPECT_EQ(tutor->List().item(0)->text().toStdString().substr(0, 11),
              tutor->Tutor().Candidate(0).line.Moves()[0].text +
                  std::string(10 - tutor->Tutor().Candidate(0).line.Moves()[0].text.size(), ' ') + " ");

    // Selecting the third entry shows its line and its arrow on the board.
    const EvaluatedLine third = tutor->Tutor().Candidate(2);
    const Move thirdMove = third.line.Moves()[0];
    const QImage before = board->grab().toImage();
    QListWidget& list = tutor->List();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(2)).center());
    std::string line;
    for (int i = 0; i < third.line.Count(); ++i) line += third.line.Moves()[i].text + " ";
    EXPECT_EQ(tutor->LineText().Text().toStdString(), line + " (" + third.value.ToText() + ")");
    const QImage after = board->grab().toImage();
    EXPECT_GT(ChangedPixels(before, after, *board, thirdMove.from), 0);
    EXPECT_GT(ChangedPixels(before, after, *board, thirdMove.to), 0);

    // Double-clicking it plays it, and the tutor starts again.
    done = tutor->Tutor().Completed();
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(2)).center());
    const GameMove* last = game->Cursor().LastMove();
    EXPECT_TRUE(last && last->from == thirdMove.from && last->to == thirdMove.to);
    EXPECT_EQ(game->Cursor().Ply(), 4);
    program.ExpectCompleteList(done, "after the played candidate");

    // A game loaded from a database: the tutor starts again on its position.
    done = tutor->Tutor().Completed();
    EXPECT_EQ(game->LoadGame(&database, 1, 1, false), 0);
    program.ExpectCompleteList(done, "loaded game after 1.e4");
    EXPECT_EQ(tutor->List().count(), 20);

    // A middlegame of 48 moves.
    done = tutor->Tutor().Completed();
    game->NewPosition(ParseFenForTest(kMiddlegame), 1);
    program.ExpectCompleteList(done, "middlegame");
    EXPECT_EQ(tutor->List().count(), 48);


    // A grab shows each part of the window.
    const QImage grab = tutor->grab().toImage();
    const QColor background = grab.pixelColor(tutor->rect().bottomRight() - QPoint(1, 1));
    for (QWidget* part : std::initializer_list<QWidget*>{&tutor->MoveText(), &tutor->LineText(), &tutor->List(),
                                                         &tutor->CloseButton()}) {
      const QRect r = part->geometry();
      int differing = 0;
      for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) differing += grab.pixelColor(x, y) != background;
      EXPECT_GT(differing, 0) << part->metaObject()->className();
    }

    // Its close button switches the tutor off: the notation comes back and follows
    // the game again.
    QPointer<MoveTutorWindow> gone = tutor;
    QTest::mouseClick(&tutor->CloseButton(), Qt::LeftButton, {}, tutor->CloseButton().rect().center());
    EXPECT_TRUE(WaitFor([&] { return gone.isNull(); }, 5000));
    EXPECT_FALSE(game->settings.moveListTutor);
    EXPECT_EQ(game->MoveTutorWindow(), nullptr);
    EXPECT_EQ(window->RightArea().TutorList(), nullptr);
    EXPECT_TRUE(window->Notation()->isVisible());
    const size_t entries = NotationEntries(*window->Notation());
    DragMove(*board, kSquareA2, kSquareA2 + 1);  // a2-a3
    EXPECT_EQ(game->Cursor().Ply(), 1);
    EXPECT_GT(NotationEntries(*window->Notation()), entries);
    reached = true;

    // On again; the program closes while the tutor evaluates, after the 500 ms wait.
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(program.Tutor());
    DragMove(*board, kSquareB4, kSquareB4 - 1);  // b4-b3
    EXPECT_TRUE(WaitFor([&] { return program.Tutor() && program.Tutor()->Tutor().IsRunning(); }, 5000));
    QElapsedTimer closing;
    closing.start();
    const bool closed = app->Frame()->close();
    closeMs = closing.elapsed();
    if (!closed) WaitFor([&] { return !app->Frame()->isVisible(); }, 20000);
    return 0;
  };
  app = std::make_unique<ZelkoApp>(options);
  EXPECT_EQ(app->Main({QString(ZH_DATA_DIR) + "/../ZelkoHome"}), 0);
  app.reset();
  EXPECT_TRUE(reached);
  EXPECT_GE(closeMs, 500);
  SetGameWindowFactory(nullptr);
  SetClockPanelFactory(nullptr);
  RegisterPanelPaneFactory(PanelPaneKind::kTutor, nullptr);
  SetWorkWindowShell(nullptr);
}

}  // namespace
}  // namespace zh::test
