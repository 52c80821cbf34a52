// The engine match dialog (Alt+C) over a game against the engine in the running
// program: cancelled, it leaves the game as it was, the engine thinking on and the
// clocks running; OK on a match at a clock of its own leaves that clock as the level.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "database/database_manager.h"
#include "database/file_database.h"
#include "database/game/game_cursor.h"
#include "database/game/game_item.h"
#include "database/headerset/tqg_database.h"
#include "engines/chess_engine.h"
#include "engines/engine_manager.h"
#include "engines/game/game_manager.h"
#include "engines/search_params.h"
#include "engines/time_control.h"
#include "engines/ui/clock_dialogs.h"
#include "engines/ui/match_dialog.h"
#include "gamewindow/clock_model.h"
#include "gamewindow/tool_buttons.h"
#include "gamewindow/ui/titled_touch_box.h"
#include "gamewindow_ui/play_support.h"
#include "shell/long_jobs.h"
#include "shell/message_ids.h"
#include "gamewindow_ui/game_window_fixture.h"
#include "gamewindow_ui/program_level_support.h"
#include "gamewindow_ui/program_play_support.h"
#include "support/test_fen.h"
#include "widgets/resource_dialog.h"

namespace zh::test {
namespace {

using std::chrono::seconds;

// Alt+C, and Escape in the match dialog that it opens.
void CancelMatchDialog(ProgramPlay& p) {
  bool shown = false;
  OnNextModal([&](QWidget& modal) {
    shown = dynamic_cast<ModalDialogCOMP_COMP*>(&modal) != nullptr;
    QTest::keyClick(&modal, Qt::Key_Escape);
  });
  p.Key(Qt::Key_C, Qt::AltModifier);
  EXPECT_TRUE(shown);
}

// The match dialog's blitz clock button, the clock set to `minutes` + `increment` s,
// and one game.
void SetOneGameAtClock(ModalDialogCOMP_COMP& dialog, int minutes, int increment) {
  OnNextModal([minutes, increment](QWidget& shown) {
    auto* clock = dynamic_cast<ModalDialogBLITZ_CLOCK*>(&shown);
    ASSERT_NE(clock, nullptr);
    clock->Field(0)->setValue(minutes);
    clock->Field(1)->setValue(increment);
    clock->accept();
  });
  dialog.ControlAs<QPushButton>(ControlKind::PushButton, 3)->click();
  dialog.SingleGameBox()->setChecked(true);
}

// The match's stop: the last button of the game window's bar.
void ClickMatchStop(ProgramPlay& p) {
  ClickCell(p.window->Titled(), kFirstToolButton + ToolPlace(p.window->ToolCount() - 1));
}

// Alt+C: `set` fills the match dialog, OK, and `watch` runs 5 ms into the match.
// Back when the match is over.
void RunMatch(ProgramPlay& p, const std::function<void(ModalDialogCOMP_COMP&)>& set,
              const std::function<void()>& watch) {
  OnNextModal([&](QWidget& modal) {
    auto* dialog = dynamic_cast<ModalDialogCOMP_COMP*>(&modal);
    ASSERT_NE(dialog, nullptr);
    set(*dialog);
    QTimer::singleShot(5, watch);
    dialog->accept();
  });
  p.Key(Qt::Key_C, Qt::AltModifier);
}

// Two seconds a move, without the book and without thinking on the user's time.
// 1.h4 lets the engine think on its answer; Alt+C, Escape: the engine's clock runs on
// and the engine answers within its level's time.
TEST(ProgramMatchDialog, CancelledWhileTheEngineThinksItMovesOnItsClock) {
  ProgramPlay p;
  p.Run([&] {
    SetSecondsAMove(p, 2);
    EngineManager& engines = *EngineManager::Current();
    p.Drag("h2", "h4");
    ASSERT_TRUE(p.Wait([&] { return p.engine->Searching && !p.engine->AwaitingStart; }));
    CancelMatchDialog(p);
    ASSERT_EQ(p.game->Cursor().Ply(), 1);
    EXPECT_TRUE(engines.IsEngineThinking());
    EXPECT_FALSE(engines.IsPaused());
    EXPECT_TRUE(p.Wait([&] { return p.game->Cursor().Ply() == 2; }, seconds(15)));
    // The user's clock runs after the engine's move.
    EXPECT_FALSE(engines.IsPaused());
    EXPECT_FALSE(engines.IsEngineThinking());
  });
}

// 1.e4 and the engine's answer; Alt+C, Escape on the user's turn: his clock runs on,
// and the game goes on with his next move.
TEST(ProgramMatchDialog, CancelledOnTheUsersTurnHisClockRunsOn) {
  ProgramPlay p;
  p.Run([&] {
    EngineManager& engines = *EngineManager::Current();
    p.Drag("e2", "e4");
    ASSERT_TRUE(p.WaitForPly(2));
    ASSERT_FALSE(engines.IsPaused());
    CancelMatchDialog(p);
    EXPECT_FALSE(engines.IsPaused());
    const int32_t shown = engines.Elapsed();
    EXPECT_TRUE(p.Wait([&] { return engines.Elapsed() > shown + 20; }, seconds(10)));
    p.Drag("d2", "d4");
    EXPECT_TRUE(p.WaitForPly(4));
  });
}

// A mate in one on the board; Alt+C, the blitz clock button sets 1 min + 1 s, one
// game, OK: the engine plays the mate. A new game (Ctrl+N) is played at that clock.
TEST(ProgramMatchDialog, TheClockSetForAMatchStaysTheLevel) {
  ProgramPlay p;
  p.Run([&] {
    p.game->NewPosition(ParseFenForTest("6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1"), 1);
    bool accepted = false;
    OnNextModal([&](QWidget& modal) {
      auto* dialog = dynamic_cast<ModalDialogCOMP_COMP*>(&modal);
      ASSERT_NE(dialog, nullptr);
      SetOneGameAtClock(*dialog, 1, 1);
      dialog->accept();
      accepted = true;
    });
    p.Key(Qt::Key_C, Qt::AltModifier);
    ASSERT_TRUE(accepted);
    EXPECT_EQ(p.game->ResultCode(), kWhiteWon);
    p.Key(Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(p.game->Cursor().LineEnd(), 0);
    EXPECT_TRUE(p.engine->IsBlitzClock());
    EXPECT_EQ(p.engine->GameParams.SearchType, kLevelClock);
    EXPECT_EQ(p.engine->BlitzControl[0].Time, 6000);
    EXPECT_EQ(p.engine->BlitzControl[0].TimePerMove, 100);
    EXPECT_TRUE(p.Playing().Play().blitz);
  });
}

// A mate in one on the board, and under it the last word of an earlier job; Alt+C, one
// game at 1 min + 1 s, OK: the engine mates, and the old word is gone. Alt+C, OK once
// more over the ended game: the program says that the game is over and keeps it as it
// stands (its mate, its result); no engine is asked for a move.
TEST(ProgramMatchDialog, ASingleGameMatchOverAnEndedGameKeepsIt) {
  ProgramPlay p;
  p.Run([&] {
    p.game->NewPosition(ParseFenForTest("6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1"), 1);
    const std::string word = "2 " + GetMessageText(msg::M_BLUNDER_NOT_JUDGED);
    p.window->ShowStatusText(word);
    ASSERT_EQ(p.window->MessageLine(), word);
    for (int run = 0; run < 2; ++run) {
      SCOPED_TRACE(run);
      bool accepted = false;
      OnNextModal([&](QWidget& modal) {
        auto* dialog = dynamic_cast<ModalDialogCOMP_COMP*>(&modal);
        ASSERT_NE(dialog, nullptr);
        if (run == 0)
          SetOneGameAtClock(*dialog, 1, 1);
        else
          dialog->SingleGameBox()->setChecked(true);
        dialog->accept();
        accepted = true;
      });
      p.Key(Qt::Key_C, Qt::AltModifier);
      ASSERT_TRUE(accepted);
      for (int i = 0; i < 20; ++i) p.Step();
      EXPECT_EQ(p.game->ResultCode(), kWhiteWon);
      EXPECT_EQ(p.game->Game().header.GetResult(), kWhiteWon);
      EXPECT_EQ(p.game->Cursor().LineEnd(), 1);
      EXPECT_EQ(p.game->Cursor().Ply(), 1);
      EXPECT_FALSE(p.app->Jobs().IsProcessRunning());
      EXPECT_NE(p.window->MessageLine(), word);
    }
    std::vector<std::string> boxes;
    for (const std::string& call : p.services.calls)
      if (call.find("Box: ") != std::string::npos) boxes.push_back(call);
    EXPECT_EQ(boxes, std::vector<std::string>{"InfoBox: " + GetMessageText(msg::M_MATCH_GAME_OVER)});
  });
}

// Alt+C, the blitz clock button sets 1 min, one game, OK; the match's tool button is
// clicked once two plies (the books' moves) are on the board. The game ends where the
// stop found it: no clock runs for either side, and when minutes have passed no flag
// has fallen and no result is written. F12 before the stop said how the match is
// stopped; that hint is gone with the match.
TEST(ProgramMatchDialog, AMatchStoppedByItsButtonLeavesNoClockRunning) {
  ProgramPlay p;
  p.Run([&] {
    int stoppedAt = -1;
    std::string hinted;
    std::function<void()> watch = [&] {
      if (stoppedAt >= 0) return;
      if (p.app->Jobs().IsProcessRunning() && p.game->Cursor().Ply() >= 2) {
        // A key that the match does not take says how it is stopped.
        QTest::keyClick(p.window, Qt::Key_F12);
        hinted = p.window->MessageLine();
        stoppedAt = p.game->Cursor().Ply();
        ClickMatchStop(p);
        return;
      }
      QTimer::singleShot(5, watch);
    };
    RunMatch(p, [](ModalDialogCOMP_COMP& dialog) { SetOneGameAtClock(dialog, 1, 0); }, watch);
    ASSERT_GE(stoppedAt, 2);
    EXPECT_FALSE(p.app->Jobs().IsProcessRunning());
    // The hint goes with the match.
    const std::string hint = GetMessageText(msg::M_JOB_KEYS_HINT);
    EXPECT_EQ(hinted, hint);
    EXPECT_NE(p.window->MessageLine(), hint);
    EXPECT_EQ(p.game->Cursor().Ply(), stoppedAt);
    EngineManager& engines = *EngineManager::Current();
    EXPECT_TRUE(engines.IsPaused());
    ChessClock* clock = CurrentChessClock();
    ASSERT_NE(clock, nullptr);
    const int32_t white = clock->WhiteTime(), black = clock->BlackTime();
    p.services.ticks += 120000;
    // The clock's next tick, as its timer gives it.
    EngineManager::Current()->OnClockTick();
    for (int i = 0; i < 20; ++i) p.Step();
    EXPECT_EQ(clock->WhiteTime(), white);
    EXPECT_EQ(clock->BlackTime(), black);
    EXPECT_EQ(p.game->ResultCode(), kNoResult);
    EXPECT_EQ(p.game->Cursor().Ply(), stoppedAt);
  });
}

// Two matches over a game with moves, each stopped by its button two plies on. First
// 1.e4 and the engine's answer, Left twice back to the start: Alt+C, one game ticked,
// OK. The match plays the game on from there and nothing asks where its moves go.
// Then a new game, 1.a3 and the engine's answer: Alt+C, OK as the dialog opens. The
// dialog has kept its single game, so this match too goes on with the game on the
// board (its 1.a3 stays) instead of starting a series of new games.
TEST(ProgramMatchDialog, AMatchOverAGameWithMovesAsksNothing) {
  ProgramPlay p;
  p.Run([&] {
    struct Run {
      const char* from;
      const char* to;
      int lefts;     // plies browsed back before the match
      bool tick;     // the single-game box ticked in the dialog
    } runs[] = {{"e2", "e4", 2, true}, {"a2", "a3", 0, false}};
    for (const Run& run : runs) {
      SCOPED_TRACE(run.from);
      if (!run.tick) p.Key(Qt::Key_N, Qt::ControlModifier);
      ASSERT_EQ(p.game->Cursor().LineEnd(), 0);
      p.Drag(run.from, run.to);
      ASSERT_TRUE(p.WaitForPly(2));
      for (int i = 0; i < run.lefts; ++i) p.Key(Qt::Key_Left);
      const int startPly = p.game->Cursor().Ply();
      ASSERT_EQ(startPly, 2 - run.lefts);
      std::vector<std::string> asked;
      bool stopped = false, single = false;
      std::function<void()> watch = [&] {
        if (stopped) return;
        const bool running = p.app->Jobs().IsProcessRunning();
        if (QWidget* box = QApplication::activeModalWidget(); box && running) {
          asked.push_back(box->metaObject()->className());
          QTest::keyClick(box, Qt::Key_Escape);
        }
        if (running && (p.game->Cursor().Ply() >= startPly + 2 || !asked.empty())) {
          stopped = true;
          ClickMatchStop(p);
          return;
        }
        QTimer::singleShot(5, watch);
      };
      RunMatch(
          p,
          [&](ModalDialogCOMP_COMP& dialog) {
            if (run.tick) dialog.SingleGameBox()->setChecked(true);
            single = dialog.SingleGameBox()->isChecked();
          },
          watch);
      stopped = true;
      EXPECT_TRUE(single);
      EXPECT_EQ(asked, std::vector<std::string>{});
      EXPECT_GE(p.game->Cursor().Ply(), startPly + 2);
      // The moves before the match's start stay: the user's first move, not a new game's.
      if (startPly == 0) continue;
      const GameMove* first = p.game->Cursor().GetMove(0);
      ASSERT_NE(first, nullptr);
      EXPECT_EQ(first->from, ProgramPlay::Sq(run.from));
      EXPECT_EQ(first->to, ProgramPlay::Sq(run.to));
    }
  });
}

// A database of two short openings; Alt+C, "Positions from database...": the dialog
// says that they give 4 games; OK plays them at depth 2. Each game starts from its
// opening (two games from each), shows no opening code of an earlier game, and the
// final score, draws named as draws, stays in sight in a box when the match is over.
TEST(ProgramMatchDialog, PositionsFromADatabaseStartTheGamesAndTheScoreStaysInSight) {
  ProgramPlay p;
  const std::string folder = p.config.folder.path();
  const std::vector<std::vector<std::string>> openings = {{"e2e4", "d7d5"}, {"d2d4", "g8f6", "c2c4"}};
  {
    TqgDatabase positions(folder + "/openings", true);
    for (const auto& line : openings) {
      TQGame game;
      GameCursor at(&game);
      for (const std::string& m : line)
        ASSERT_EQ(at.AddMove(ProgramPlay::Sq(m.substr(0, 2).c_str()), ProgramPlay::Sq(m.substr(2, 2).c_str()), 0, 2), 0);
      ASSERT_EQ(positions.AppendGame(game), 0);
    }
    positions.FlushAll();
  }
  p.Run([&] {
    Services scripted;
    scripted.fileDialogs = &p.services;
    ScopedServices fileDialogs(scripted);
    FileDialogAnswer chosen;
    chosen.ok = true;
    chosen.path = folder + "/openings.tqh";
    p.services.fileDialogAnswers.push_back(chosen);
    // The opening code that the header shows while each game is under way.
    std::map<int, uint16_t> ecoInGame;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
      const GameHeader& header = p.game->Game().header;
      if (p.game->Cursor().Ply() > 0 && !ecoInGame.count(header.GetRound())) ecoInGame[header.GetRound()] = header.GetEco();
    });
    QString gamesLine;
    OnNextModal([&](QWidget& modal) {
      auto* dialog = dynamic_cast<ModalDialogCOMP_COMP*>(&modal);
      ASSERT_NE(dialog, nullptr);
      dialog->ControlAs<QPushButton>(ControlKind::PushButton, 1)->click();
      gamesLine = dialog->GamesLine()->text();
      watch.start();
      dialog->accept();
    });
    p.Key(Qt::Key_C, Qt::AltModifier);
    watch.stop();
    EXPECT_EQ(gamesLine, "4 games");
    TQFileDatabase* database = CurrentDatabaseManager()->OpenConfiguredDatabase(1);
    ASSERT_NE(database, nullptr);
    std::map<int, std::vector<std::string>> starts;
    for (int n = 1; n <= database->GetCount(); ++n) {
      TQGame stored;
      ASSERT_EQ(database->ReadGame(n, stored, true), 0);
      GameCursor cursor(&stored);
      std::vector<std::string> line;
      for (int ply = 0; ply < cursor.LineEnd() && ply < 3; ++ply) {
        const GameMove* m = cursor.GetMove(ply);
        line.push_back(std::string{char('a' + m->from / 8), char('1' + m->from % 8), char('a' + m->to / 8),
                                   char('1' + m->to % 8)});
      }
      starts[stored.header.GetRound()] = line;
    }
    CurrentDatabaseManager()->Release(database);
    ASSERT_FALSE(starts.empty()) << "no game was decided";
    for (const auto& [round, line] : starts) {
      const auto& opening = openings[static_cast<size_t>((round - 1) / 2)];
      const size_t k = std::min<size_t>(3, opening.size());
      ASSERT_GE(line.size(), k) << "round " << round;
      EXPECT_EQ(std::vector<std::string>(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(k)),
                std::vector<std::string>(opening.begin(), opening.begin() + static_cast<std::ptrdiff_t>(k)))
          << "round " << round;
    }
    // No game shows the opening code of the game before it while it is played.
    for (const auto& [round, eco] : ecoInGame) {
      if (round <= 1) continue;
      EXPECT_EQ(eco, 0) << "round " << round;
    }
    const auto boxes = p.services.CallsStartingWith("InfoBox: ");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(" draws"), std::string::npos) << boxes[0];
    EXPECT_EQ(boxes[0].find(" games"), std::string::npos) << boxes[0];
  });
}

}  // namespace
}  // namespace zh::test
