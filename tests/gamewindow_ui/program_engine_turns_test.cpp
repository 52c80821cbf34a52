// The engine's turns in the running program: Escape stops a thinking engine, a query
// on the user's turn leaves the user's clock running, and the engine's moves keep the
// depth of their evaluation.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "app/ui/options_dialog.h"
#include "engines/ui/computer_options_dialog.h"
#include "shell/message_ids.h"
#include "database/game/game_cursor.h"
#include "database/notation_layout.h"
#include "database/pgn/pgn_writer.h"
#include "engines/time_control.h"
#include "gamewindow/clock_model.h"
#include "gamewindow/ui/notation_window.h"
#include "gamewindow/ui/search_display_window.h"
#include "gamewindow_ui/display_lines_support.h"
#include "gamewindow_ui/program_play_support.h"

namespace zh::test {
namespace {

// A depth that ZelkoHome2 does not reach in a test's time, without its book.
const SearchParams kEndlessLevel{40, 99, kLevelFixedDepth, 1, kNoSlot, 0, 0, 1};

TEST(ProgramEngineTurns, EscapeStopsTheThinkingEngineAndShowsTheIdleLine) {
  ProgramPlay p;
  p.Run([&] {
    p.engine->SetSearchParams(kEndlessLevel);
    p.engine->GameParams = kEndlessLevel;
    p.Drag("e2", "e4");
    ASSERT_TRUE(p.Wait([&] { return p.engine->Searching && !p.engine->AwaitingStart; }));
    p.Key(Qt::Key_Escape);
    // The search ends at the engine, without a move, and the display is idle.
    EXPECT_TRUE(p.Wait([&] { return p.engine->PostCount == 0; }, std::chrono::seconds(20)));
    EXPECT_EQ(p.game->Cursor().Ply(), 1);
    EXPECT_EQ(p.window->SearchDisplay()->Model().Texts().name, GetMessageText(msg::M_SEARCH_IDLE));
  });
}

// Shift+T searches the opponent's threat on the user's turn: its end is no move and
// stops no clock.
TEST(ProgramEngineTurns, TheThreatLeavesTheUsersClockRunning) {
  ProgramPlay p;
  p.Run([&] {
    p.Playing().hintDepth = 1;
    p.Drag("e2", "e4");
    ASSERT_TRUE(p.WaitForPly(2));
    EngineManager& engines = *EngineManager::Current();
    ASSERT_FALSE(engines.IsPaused());
    p.Key(Qt::Key_T, Qt::ShiftModifier);
    ASSERT_TRUE(p.Wait([&] { return p.game->QueryAnswers() == 1; }, std::chrono::seconds(30)));
    EXPECT_FALSE(engines.IsPaused());
    EXPECT_FALSE(engines.IsEngineThinking());
  });
}

// The engine plays at depth 2: its evaluations carry that depth in the notation and in
// the game written as PGN.
TEST(ProgramEngineTurns, EngineEvaluationsKeepTheirDepth) {
  ProgramPlay p;
  p.Run([&] {
    ASSERT_TRUE(p.Playing().recordEvals);
    p.Drag("e2", "e4");
    ASSERT_TRUE(p.WaitForPly(2));
    p.Drag("d2", "d4");
    ASSERT_TRUE(p.WaitForPly(4));
    std::vector<std::string> shown;
    const FullNota& layout = p.window->Notation()->Layout();
    for (const auto& row : layout.Lines())
      for (const NotaEntry& e : row)
        if (e.ply >= 0 && (e.flags & kNotaEval)) shown.push_back(layout.EntryText(e));
    ASSERT_EQ(shown.size(), 2u);
    for (const std::string& text : shown) EXPECT_TRUE(text.ends_with("/2 ")) << text;
    // The comments after the engine's two moves (the game's own comment comes first).
    const std::string pgn = RenderPgnGame(*p.game->Cursor().Game());
    const std::string moves = pgn.substr(pgn.find("1. e4"));
    size_t evals = 0;
    for (size_t at = moves.find('{'); at != std::string::npos; at = moves.find('{', at + 1)) {
      const std::string comment = moves.substr(at, moves.find('}', at) - at + 1);
      EXPECT_TRUE(comment.ends_with("/2}")) << pgn;
      ++evals;
    }
    EXPECT_EQ(evals, 2u) << pgn;
  });
}

// 1.e4 at a depth the engine does not reach, thinking on the user's time; Space, once
// the engine has a move: it plays it, then thinks on the user's time at that depth.
void ThinkOnTheUsersTime(ProgramPlay& p) {
  SearchParams deep = kEndlessLevel;
  deep.PermBrain = 1;
  p.engine->SetSearchParams(deep);
  p.engine->GameParams = deep;
  p.Drag("e2", "e4");
  ASSERT_TRUE(p.Wait([&] { return p.engine->Searching && !p.engine->AwaitingStart; }));
  ASSERT_TRUE(p.Wait([&] {
    if (p.game->Cursor().Ply() == 1) p.Key(Qt::Key_Space);
    return p.game->Cursor().Ply() == 2;
  }));
  ASSERT_TRUE(p.Wait([&] {
    return p.game->Cursor().Ply() == 2 && p.engine->Searching && !p.engine->AwaitingStart &&
           (p.engine->ExpectedSearch || p.engine->Pondering);
  }, std::chrono::seconds(20)));
}

// Ctrl+Left while the engine thinks on the user's time takes the engine's move back and
// ends that search: it comes to its end at the engine, and its lines no longer reach
// the display.
TEST(ProgramEngineTurns, ATakeBackEndsTheSearchOnTheUsersTime) {
  ProgramPlay p;
  p.Run([&] {
    ASSERT_NO_FATAL_FAILURE(ThinkOnTheUsersTime(p));
    p.Key(Qt::Key_Left, Qt::ControlModifier);
    ASSERT_EQ(p.game->Cursor().Ply(), 1);
    EXPECT_TRUE(p.Wait([&] { return p.engine->PostCount == 0; }, std::chrono::seconds(20)));
    auto shown = [&] {
      const SearchDisplayTexts& t = p.window->SearchDisplay()->Model().Texts();
      return t.currentMove + "|" + t.depth + "|" + t.evaluation + "|" + t.node + "|" + t.fixed;
    };
    const std::string before = shown();
    for (int i = 0; i < 50; ++i) p.Step();
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(p.game->Cursor().Ply(), 1);
  });
}

// The engine thinks on the user's time about the board's position; a view update at that
// position (the notation's timer after a click on its move, a closed dialog) leaves the
// thought running.
TEST(ProgramEngineTurns, AViewUpdateLeavesTheThoughtOnTheUsersTimeRunning) {
  ProgramPlay p;
  p.Run([&] {
    ASSERT_NO_FATAL_FAILURE(ThinkOnTheUsersTime(p));
    p.game->UpdateViews(false);
    for (int i = 0; i < 20; ++i) p.Step();
    EXPECT_FALSE(p.engine->Cancelled);
    EXPECT_GT(p.engine->PostCount, 0);
    EXPECT_TRUE(p.engine->ExpectedSearch || p.engine->Pondering);
  });
}

// 1.e4; the engine answers at depth 5 and thinks on the user's time about the move it
// expects; Ctrl+Left takes its move back. Once the search has ended, the display shows
// nothing of a position that is not on the board (the line on the user's time, the
// move it searched, the pondered move, their score).
TEST(ProgramEngineTurns, AfterATakeBackTheDisplayShowsNothingOfAnotherPosition) {
  ProgramPlay p;
  p.Run([&] {
    const SearchParams level{5, 99, kLevelFixedDepth, 1, kNoSlot, 0, 1, 1};
    p.engine->SetSearchParams(level);
    p.engine->GameParams = level;
    SrchDisplWindow& display = *p.window->SearchDisplay();
    p.Drag("e2", "e4");
    // The display shows the search on the user's time: lines of the position after a
    // move of the user's that has not been played.
    ASSERT_TRUE(p.Wait([&] {
      const SearchDisplayTexts& t = display.Model().Texts();
      return p.game->Cursor().Ply() == 2 && t.hashColour == kColourGrey && !t.hash.empty() &&
             !t.evaluation.empty() && !ShownOfAnotherPosition(display, p.game->Cursor()).empty();
    }, std::chrono::seconds(30)));
    p.Key(Qt::Key_Left, Qt::ControlModifier);
    ASSERT_EQ(p.game->Cursor().Ply(), 1);
    ASSERT_TRUE(p.Wait([&] { return p.engine->PostCount == 0; }, std::chrono::seconds(20)));
    for (int i = 0; i < 20; ++i) p.Step();
    EXPECT_EQ(ShownOfAnotherPosition(display, p.game->Cursor()), "");
  });
}

// A blitz game of a minute, Ctrl+N, 1.e4: the engine answers and thinks on the user's
// time about the move it expects. The game ends on the user's turn: he thinks past his
// minute and loses on time, or he resigns (Ctrl+0). The engine's search comes to its
// end, and the display shows nothing of a position that is not on the board.
TEST(ProgramEngineTurns, AtTheGamesEndTheDisplayShowsNothingOfAnotherPosition) {
  struct End {
    const char* name;
    std::function<void(ProgramPlay&)> act;
    int box;  // the message of the warning box that says the end (0: none)
  };
  const End ends[] = {
      {"loss on time",
       [](ProgramPlay& p) {
         p.services.ticks += 61000;
         EngineManager::Current()->OnClockTick();
       },
       msg::M_GAME_TIME_OVER},
      {"resignation", [](ProgramPlay& p) { p.Key(Qt::Key_0, Qt::ControlModifier); }, 0},
  };
  for (const End& end : ends) {
    SCOPED_TRACE(end.name);
    ProgramPlay p;
    p.Run([&] {
      const TimePeriod minute[2] = {{6000, 0, 1000, 3}, {}};
      ASSERT_TRUE(p.engine->SetTimeControl(minute, kBlitzControl));
      p.engine->Params.BookOn = 0;
      p.engine->GameParams = p.engine->Params;
      p.Key(Qt::Key_N, Qt::ControlModifier);
      ASSERT_FALSE(EngineManager::Current()->IsCountUp());
      SrchDisplWindow& display = *p.window->SearchDisplay();
      p.Drag("e2", "e4");
      ASSERT_TRUE(p.Wait([&] {
        const SearchDisplayTexts& t = display.Model().Texts();
        return p.game->Cursor().Ply() == 2 && t.hashColour == kColourGrey && !t.hash.empty() &&
               !ShownOfAnotherPosition(display, p.game->Cursor()).empty();
      }, std::chrono::seconds(30)));
      end.act(p);
      ASSERT_EQ(p.game->ResultCode(), kBlackWon);
      if (end.box) {
        EXPECT_EQ(p.services.CallsStartingWith("WarningBox: " + GetMessageText(end.box)).size(), 1u);
      }
      EXPECT_TRUE(p.Wait([&] { return p.engine->PostCount == 0; }, std::chrono::seconds(20)));
      for (int i = 0; i < 20; ++i) p.Step();
      EXPECT_EQ(ShownOfAnotherPosition(display, p.game->Cursor()), "");
    });
  }
}

// The general options (Ctrl+O) and OK on the user's turn in a game of a minute and a
// second a move: both clocks go on as they were, the user's counting down.
TEST(ProgramEngineTurns, TheOptionsDialogLeavesTheRunningClocksAlone) {
  ProgramPlay p;
  p.Run([&] {
    p.Drag("e2", "e4");
    ASSERT_TRUE(p.WaitForPly(2));
    EngineManager& engines = *EngineManager::Current();
    const TimePeriod blitz[2] = {{6000, 100, 1000, 3}, {}};
    ASSERT_TRUE(p.engine->SetTimeControl(blitz, kBlitzControl));
    ChessClock* clock = CurrentChessClock();
    ASSERT_NE(clock, nullptr);
    p.services.ticks += 3000;
    engines.OnClockTick();
    ASSERT_FALSE(engines.IsCountUp());
    ASSERT_FALSE(engines.IsPaused());
    ASSERT_TRUE(clock->IsRemainingMode());
    const int32_t white = clock->WhiteTime(), black = clock->BlackTime();
    ASSERT_GT(white, 0);
    ASSERT_LT(white, 6000);
    ASSERT_GT(black, 0);

    // Ctrl+O, then the engine menu's Options... (command 40), each ended with OK.
    for (const bool general : {true, false}) {
      SCOPED_TRACE(general ? "general options" : "engine options");
      bool shown = false;
      std::function<void()> accept = [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<ModalDialogOPTIONS*>(modal)) {
          shown = true;
          // Moves read aloud and music, with no audio device here.
          for (int box : {7, 3, 9})
            if (auto* b = dialog->ControlAs<QCheckBox>(ControlKind::CheckBox, box); b && b->isEnabled())
              b->setChecked(true);
          dialog->accept();
          return;
        }
        if (auto* dialog = qobject_cast<ModalDialogCOMP_OPT*>(modal)) {
          shown = true;
          dialog->accept();
          return;
        }
        QTimer::singleShot(0, accept);
      };
      QTimer::singleShot(0, accept);
      if (general)
        p.Key(Qt::Key_O, Qt::ControlModifier);
      else
        p.window->OnMenuCommand(40);
      ASSERT_TRUE(shown);
      engines.OnClockTick();
      EXPECT_FALSE(engines.IsCountUp());
      EXPECT_FALSE(engines.IsPaused());
      EXPECT_TRUE(clock->IsRemainingMode());
      // The dialog took a moment of the user's time, no more.
      EXPECT_LE(clock->WhiteTime(), white);
      EXPECT_GT(clock->WhiteTime(), white - 500);
      EXPECT_EQ(clock->BlackTime(), black);
    }
  });
}

}  // namespace
}  // namespace zh::test
