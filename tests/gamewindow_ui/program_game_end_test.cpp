// The end of a game against the engine in the running program: the engine's
// resignation, its mate and a repetition end the game where they come. No engine move
// is played or held afterwards, the clocks stand, the engine thinks no more, the board
// shows the last move behind the box that says the end, and the search display shows
// nothing of a move that will not be played. A take-back or a new game plays on.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/rules/position.h"
#include "core/services.h"
#include "core/temp_dir.h"
#include "database/game/game_cursor.h"
#include "database/pgn/pgn_database.h"
#include "gamewindow/clock_model.h"
#include "gamewindow/ui/search_display_window.h"
#include "gamewindow_ui/display_lines_support.h"
#include "gamewindow_ui/program_play_support.h"
#include "shell/message_ids.h"
#include "support/boxes_seen.h"
#include "support/test_fen.h"

namespace zh::test {
namespace {

// A look at the program while a warning box is up: a modal box runs the event loop,
// so the windows paint what they hold.
void WhileWarningIsUp(BoxesSeen& boxes, std::function<void()> look) {
  boxes.seen = [look = std::move(look)] {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    look();
  };
}

// After the end: the engine searches nothing, the program's events bring no move of
// the engine's, and neither clock moves on the program's clock.
void ExpectTheGameStandsStill(ProgramPlay& p, int end) {
  EngineManager& engines = *EngineManager::Current();
  EXPECT_TRUE(p.Wait([&] { return p.engine->PostCount == 0; }, std::chrono::seconds(20)));
  for (int i = 0; i < 50; ++i) p.Step();
  EXPECT_EQ(p.game->Cursor().LineEnd(), end);
  EXPECT_FALSE(p.engine->Searching);
  EXPECT_FALSE(p.game->IsMovePending());
  EXPECT_TRUE(engines.IsPaused());
  ChessClock* clock = CurrentChessClock();
  ASSERT_NE(clock, nullptr);
  engines.OnClockTick();
  const int32_t white = clock->WhiteTime(), black = clock->BlackTime(), elapsed = engines.Elapsed();
  p.services.ticks += 5000;
  engines.OnClockTick();
  EXPECT_EQ(clock->WhiteTime(), white);
  EXPECT_EQ(clock->BlackTime(), black);
  EXPECT_EQ(engines.Elapsed(), elapsed);
}

// The user's moves in turn until the game has a result; false when none came.
bool PlayUntilResult(ProgramPlay& p, const std::vector<std::pair<const char*, const char*>>& moves) {
  for (const auto& [from, to] : moves) {
    const int ply = p.game->Cursor().Ply();
    p.Drag(from, to);
    if (p.game->ResultCode() != kNoResult) return true;
    if (!p.Wait([&] {
          return p.game->ResultCode() != kNoResult ||
                 (p.game->Cursor().Ply() == ply + 2 && !p.game->IsEngineToMove());
        }))
      return false;
    if (p.game->ResultCode() != kNoResult) return true;
  }
  return false;
}

// The program's answers to the engine's resignation, as the engine takes them.
struct ResignAnswers {
  CallbackLink program;
  std::vector<int32_t> answers;
  static int32_t Relay(void* self, std::intptr_t engine) {
    auto* watch = static_cast<ResignAnswers*>(self);
    watch->answers.push_back(watch->program.Call(engine));
    return watch->answers.back();
  }
};

// A king and two pawns against the whole army: the engine (black) gives up after a few
// moves. Its box comes over a search display that shows no line of its search, its
// move is not played, a move of the user's after the end is refused; after a take-back
// the game goes on, and so does a new game.
TEST(ProgramGameEnd, TheEnginesResignationEndsTheGame) {
  ProgramPlay p;
  BoxesSeen boxes(p.services);
  p.options.boxes = &boxes;
  p.Run([&] {
    p.Playing().resign = 1;
    const Position start = ParseFenForTest("7k/6pp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1");
    p.game->NewGame(&start);
    ResignAnswers resign{p.engine->ResignLink, {}};
    p.engine->ResignLink = CallbackLink(&resign, &ResignAnswers::Relay);
    SrchDisplWindow& display = *p.window->SearchDisplay();
    std::vector<std::string> shownUnderTheBox = {"no box"};
    WhileWarningIsUp(boxes, [&] { shownUnderTheBox = ShownLines(display); });
    ASSERT_TRUE(PlayUntilResult(p, {{"a2", "a3"}, {"b2", "b3"}, {"c2", "c3"}, {"d2", "d3"}, {"e2", "e3"},
                                    {"f2", "f3"}, {"g2", "g3"}, {"h2", "h3"}}));
    ASSERT_EQ(p.game->ResultCode(), kWhiteWon);
    boxes.seen = nullptr;
    EXPECT_EQ(shownUnderTheBox, std::vector<std::string>{});
    EXPECT_EQ(display.Model().Texts().evaluation, "");
    const int end = p.game->Cursor().Ply();
    EXPECT_EQ(end % 2, 1) << "the engine gave up on its own turn";
    EXPECT_EQ(p.services.CallsStartingWith("WarningBox").size(), 1u);
    // The engine is told that it has resigned: the move of its search goes unreported.
    EXPECT_EQ(resign.answers, std::vector<int32_t>{1});
    ASSERT_NO_FATAL_FAILURE(ExpectTheGameStandsStill(p, end));

    // A move on the board after the end (the engine's side, whose turn it would have
    // been) is refused: the game has ended.
    ASSERT_GT(p.game->LegalMoves().Count(), 0);
    const MoveCode after = *p.game->LegalMoves().begin();
    Board underTheBox;
    WhileWarningIsUp(boxes, [&] { underTheBox = p.board->board; });
    DragMove(*p.board, after.from, after.to);
    boxes.seen = nullptr;
    EXPECT_EQ(p.services.CallsStartingWith("WarningBox: " + GetMessageText(msg::M_GAME_ALREADY_ENDED)).size(), 1u);
    EXPECT_FALSE(underTheBox.DiffersFrom(p.game->Cursor().GetPosition().board)) << "the box comes over the game's position";
    ASSERT_EQ(p.game->Cursor().Ply(), end);
    EXPECT_FALSE(p.engine->Searching);
    ASSERT_NO_FATAL_FAILURE(ExpectTheGameStandsStill(p, end));

    // A ply back, another move: the engine answers it.
    p.Key(Qt::Key_Left, Qt::ControlModifier);
    ASSERT_EQ(p.game->Cursor().Ply(), end - 1);
    p.Drag("g1", "f3");
    EXPECT_TRUE(p.WaitForPly(end + 1));
    EXPECT_EQ(p.game->Cursor().LineEnd(), end + 1);

    // A new game is played as any other.
    p.Key(Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(p.game->Cursor().LineEnd(), 0);
    p.Drag("e2", "e4");
    EXPECT_TRUE(p.WaitForPly(2));
  });
}

// The tutor holds the engine's answer back; meanwhile the user gives up. "Go on"
// plays nothing: the held move goes with the game.
TEST(ProgramGameEnd, AMoveHeldBackIsNotPlayedAfterTheEnd) {
  ProgramPlay p;
  p.Run([&] {
    p.Drag("e2", "e4");
    p.game->SetHoldOnly(true);
    ASSERT_TRUE(p.Wait([&] { return p.game->IsMovePending(); }));
    ASSERT_EQ(p.game->Cursor().Ply(), 1);
    p.Key(Qt::Key_0, Qt::ControlModifier);
    ASSERT_EQ(p.game->ResultCode(), kBlackWon);
    p.game->PlayPendingEngineMove();
    ASSERT_NO_FATAL_FAILURE(ExpectTheGameStandsStill(p, 1));
  });
}

// The engine (black) mates with its queen: the box comes while the board on the screen
// shows the mate, and after it both clocks stand.
TEST(ProgramGameEnd, TheEnginesMateShowsOnTheBoardAndStopsTheClocks) {
  ProgramPlay p;
  BoxesSeen boxes(p.services);
  p.options.boxes = &boxes;
  p.Run([&] {
    p.window->window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(p.window->window()));
    const Position start = ParseFenForTest("8/8/8/8/8/5k2/P3q3/7K w - - 0 1");
    p.game->NewGame(&start);
    QImage before, screen, drawn;
    Board shown;
    int boxesUp = 0;
    WhileWarningIsUp(boxes, [&] {
      ++boxesUp;
      // The box's own loop runs as long as it is up: the screen gets what the board
      // draws unless the board's updates are off. A busy machine paints late.
      QElapsedTimer up;
      up.start();
      do {
        QTest::qWait(10);
        screen = OnScreen(*p.board);
        drawn = p.board->grab().toImage().convertToFormat(QImage::Format_RGB32);
      } while (screen != drawn && up.elapsed() < 3000);
      shown = p.board->board;
    });
    p.Drag("a2", "a3");
    before = p.board->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_TRUE(p.Wait([&] { return p.game->ResultCode() != kNoResult; }));
    ASSERT_EQ(p.game->ResultCode(), kBlackWon);
    ASSERT_EQ(p.game->Cursor().Ply(), 2);
    EXPECT_EQ(boxesUp, 1);
    EXPECT_FALSE(shown.DiffersFrom(p.game->Cursor().GetPosition().board));
    EXPECT_TRUE(screen == drawn) << "the screen shows the board as it was before the mate";
    EXPECT_TRUE(screen != before);
    boxes.seen = nullptr;
    ASSERT_NO_FATAL_FAILURE(ExpectTheGameStandsStill(p, 2));
  });
}

// The user's rook goes to and fro while the engine's king has one square to go to:
// the engine's move repeats the position a third time. While the box says so, no
// search runs and the display shows no line of a position that is not on the board.
TEST(ProgramGameEnd, TheRepetitionBoxComesOverAnEmptySearchDisplay) {
  ProgramPlay p;
  BoxesSeen boxes(p.services);
  p.options.boxes = &boxes;
  p.Run([&] {
    const Position start = ParseFenForTest("k7/2K5/7R/8/8/8/8/8 w - - 0 1");
    p.game->NewGame(&start);
    SrchDisplWindow& display = *p.window->SearchDisplay();
    std::string another = "no box";
    bool searching = false;
    WhileWarningIsUp(boxes, [&] {
      another = ShownOfAnotherPosition(display, p.game->Cursor());
      searching = p.engine->Searching;
    });
    ASSERT_TRUE(PlayUntilResult(p, {{"h6", "g6"}, {"g6", "h6"}, {"h6", "g6"}, {"g6", "h6"}, {"h6", "g6"},
                                    {"g6", "h6"}}));
    ASSERT_EQ(p.game->ResultCode(), kDraw);
    EXPECT_EQ(another, "");
    EXPECT_FALSE(searching);
    boxes.seen = nullptr;
    ASSERT_NO_FATAL_FAILURE(ExpectTheGameStandsStill(p, p.game->Cursor().Ply()));
  });
}

// A game loaded from a database while Black was to move in the game before (here the
// position that a resignation left): the clock that runs is that of the side to move
// in the loaded game, so the user's thinking time is his own and the engine's mate
// stops them both.
TEST(ProgramGameEnd, ALoadedGameRunsTheClockOfItsSideToMove) {
  TempDir folder;
  std::ofstream(folder / "mate.pgn") << "[Event \"Mate\"]\n[Result \"*\"]\n[SetUp \"1\"]\n"
                                        "[FEN \"K7/8/1k6/8/8/8/8/2q5 w - - 0 1\"]\n\n*\n";
  PgnDatabase database((folder / "mate").string(), false, false);
  ASSERT_EQ(database.GetCount(), 1);
  ProgramPlay p;
  p.Run([&] {
    EngineManager& engines = *EngineManager::Current();
    ChessClock* clock = CurrentChessClock();
    ASSERT_NE(clock, nullptr);
    const Position before = ParseFenForTest("4k3/8/8/8/8/8/8/4K3 b - - 0 1");
    p.game->NewGame(&before);
    ASSERT_EQ(p.game->LoadGame(&database, 1, 0, false), 0);
    p.Drag("a8", "b8");
    ASSERT_TRUE(p.WaitForPly(2));
    ASSERT_EQ(p.game->ResultCode(), kNoResult);
    engines.OnClockTick();
    const int32_t white = clock->WhiteTime(), black = clock->BlackTime();
    p.services.ticks += 5000;
    engines.OnClockTick();
    EXPECT_NE(clock->WhiteTime(), white) << "the user is to move: his clock runs";
    EXPECT_EQ(clock->BlackTime(), black) << "the engine has moved: its clock stands";
    p.Drag("b8", "a8");
    ASSERT_TRUE(p.Wait([&] { return p.game->ResultCode() != kNoResult; }));
    EXPECT_EQ(p.game->ResultCode(), kBlackWon);
    ASSERT_NO_FATAL_FAILURE(ExpectTheGameStandsStill(p, 4));
  });
}

}  // namespace
}  // namespace zh::test
