// A game against the engine in the running program goes on only when it should: a
// change of level never ends it on time, a take-back before its end reopens it with no
// result and with the clocks of that ply, a move after its end is refused, and in
// analysis the engine's move is played after the end as before it.
#include <gtest/gtest.h>

#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/levels_choice.h"
#include "app/ui/commands/levels_dialog.h"
#include "app/ui/small_dialogs.h"
#include "core/rules/game_move.h"
#include "core/rules/movelist.h"
#include "core/rules/position.h"
#include "core/rules/symbols.h"
#include "core/temp_dir.h"
#include "database/game/game_cursor.h"
#include "database/game/game_item.h"
#include "database/pgn/pgn_database.h"
#include "engines/time_control.h"
#include "gamewindow/clock_model.h"
#include "gamewindow/replay_layout.h"
#include "gamewindow/ui/panes.h"
#include "gamewindow/ui/eval_profile_window.h"
#include "gamewindow/ui/replay_bar.h"
#include "widgets/bmp_button.h"
#include "gamewindow_ui/program_level_support.h"
#include "gamewindow_ui/program_play_support.h"
#include "shell/message_ids.h"
#include "support/test_fen.h"

namespace zh::test {
namespace {

size_t Boxes(ProgramPlay& p, int text) {
  return p.services.CallsStartingWith("WarningBox: " + GetMessageText(text)).size();
}

// The side to move has waited `ms` on the program's clock, and a clock tick came.
void Wait(ProgramPlay& p, uint64_t ms) {
  p.services.ticks += ms;
  EngineManager::Current()->OnClockTick();
}

// A blitz game of a minute and `increment` hundredths a move, without the book or
// thinking on the user's time, from the start position.
void NewBlitzGame(ProgramPlay& p, int32_t increment) {
  const TimePeriod blitz[2] = {{6000, increment, 1000, 3}, {}};
  ASSERT_TRUE(p.engine->SetTimeControl(blitz, kBlitzControl));
  p.engine->Params.BookOn = 0;
  p.engine->Params.PermBrain = 0;
  p.engine->GameParams = p.engine->Params;
  p.Key(Qt::Key_N, Qt::ControlModifier);
  ASSERT_FALSE(EngineManager::Current()->IsCountUp());
}

void TakeBackByButton(ProgramPlay& p) {
  QTest::mouseClick(&p.window->BelowBoard().ReplayBar().Button(kReplayTakeBack), Qt::LeftButton);
}

// The level kinds of the level dialog (Ctrl+V), each chosen as the user chooses it.
struct LevelKind {
  const char* name;
  bool clock;  // a clock level: the clocks count down
  std::function<void(ModalLEVELS&)> choose;
};

std::vector<LevelKind> LevelKinds() {
  auto radio = [](int id) { return [id](ModalLEVELS& levels) { levels.Radio(id)->click(); }; };
  return {
      {"blitz", true, radio(kRadioBlitz)},
      {"tournament", true, radio(kRadioTournament)},
      {"seconds per move", false,
       [](ModalLEVELS& levels) {
         levels.ControlAs<QSpinBox>(ControlKind::NumberField, 2)->setValue(5);
         levels.Radio(kRadioTimePerMove)->click();
       }},
      {"depth", false, radio(kRadioDepth)},
      {"handicap", false, radio(kRadioHandicap)},
      {"fun play", false,
       [](ModalLEVELS& levels) {
         // Its level is asked after OK.
         OnNextModal([](QWidget& number) {
           auto& dialog = static_cast<ModalDialogNUMBER&>(number);
           dialog.Field().setValue(300);
           dialog.accept();
         });
         levels.Radio(kRadioFriend)->click();
       }},
      {"quiz", false, radio(kRadioQuiz)},
  };
}

// From every level kind to every other, before the first move and in the middle of a
// game, with no move for longer than the new level's time (or the minute of the old
// one): no game ends on time, a clock level counts down from its own time and the
// others count up; before the first move the clocks stand.
TEST(ProgramGameGoesOn, AChangeOfLevelNeverEndsTheGameOnTime) {
  ProgramPlay p;
  p.Run([&] {
    // The clock levels give a minute.
    p.engine->BlitzControl = {TimePeriod{6000, 0, 1000, 0}, TimePeriod{0, 0, 1000, 5}};
    p.engine->TournControl = {TimePeriod{6000, 0, 40, 1}, TimePeriod{6000, 0, 20, 1}, TimePeriod{6000, 0, 1000, 0}};
    const SearchParams quick = p.engine->Params;
    EngineManager& engines = *EngineManager::Current();
    ChessClock* clock = CurrentChessClock();
    ASSERT_NE(clock, nullptr);
    const std::vector<LevelKind> kinds = LevelKinds();
    for (const bool midGame : {false, true}) {
      for (const LevelKind& from : kinds) {
        // In the middle of a game from a clock level and from one that counts up.
        if (midGame && from.name != std::string("blitz") && from.name != std::string("seconds per move")) continue;
        for (const LevelKind& to : kinds) {
          if (&from == &to) continue;
          SCOPED_TRACE(std::string(midGame ? "after 1.e4: " : "at the start: ") + from.name + " to " + to.name);
          // A quick level of the dialog's own ends the modes that the last row set.
          RunLevels(p, [](ModalLEVELS& levels) { levels.Radio(kRadioDepth)->click(); });
          p.engine->SetSearchParams(quick);
          p.engine->GameParams = quick;
          p.Key(Qt::Key_N, Qt::ControlModifier);
          if (midGame) {
            p.Drag("e2", "e4");
            ASSERT_TRUE(p.WaitForPly(2));
          }
          RunLevels(p, from.choose);
          RunLevels(p, to.choose);
          EXPECT_EQ(engines.IsCountUp(), !to.clock);
          const size_t boxes = Boxes(p, msg::M_GAME_TIME_OVER);
          if (to.clock) {
            Wait(p, 20000);
            EXPECT_TRUE(clock->IsRemainingMode());
            EXPECT_NEAR(clock->WhiteTime(), 6030 - (midGame ? 2000 : 0), 100);
          } else {
            Wait(p, 65000);
            EXPECT_FALSE(clock->IsRemainingMode());
            EXPECT_GE(clock->WhiteTime(), midGame ? 6500 : 0);
            EXPECT_LT(clock->WhiteTime(), (midGame ? 6500 : 0) + 100);
          }
          EXPECT_EQ(Boxes(p, msg::M_GAME_TIME_OVER), boxes);
          EXPECT_EQ(p.game->ResultCode(), kNoResult);
        }
      }
    }
  });
}

// A flag fall, the engine's resignation and the user's: taken back and played on, the
// game has no result and the engine answers; its next end (here the user's flag) ends
// it again, with the result and the box of that end. A take-back gives no time back:
// after his flag fell the user's time stays used up, and it falls again at his turn.
TEST(ProgramGameGoesOn, ATakeBackPastTheEndReopensTheGame) {
  struct End {
    const char* name;
    // Ends the game; answers the plies to take back to the user's turn.
    std::function<int(ProgramPlay&)> end;
    int32_t result;
    bool timeUsedUp = false;
  };
  const End ends[] = {
      {"flag",
       [](ProgramPlay& p) {
         NewBlitzGame(p, 100);
         p.Drag("e2", "e4");
         EXPECT_TRUE(p.WaitForPly(2));
         Wait(p, 62000);
         EXPECT_EQ(Boxes(p, msg::M_GAME_TIME_OVER), 1u);
         return 2;
       },
       kBlackWon, true},
      {"the engine's resignation",
       [](ProgramPlay& p) {
         p.Playing().resign = 1;
         const Position start = ParseFenForTest("7k/6pp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1");
         p.game->NewGame(&start);
         for (const char* file : {"a", "b", "c", "d", "e", "f", "g", "h"}) {
           const int ply = p.game->Cursor().Ply();
           p.Drag((std::string(file) + "2").c_str(), (std::string(file) + "3").c_str());
           if (!p.Wait([&] { return p.game->ResultCode() != kNoResult || p.game->Cursor().Ply() == ply + 2; })) break;
           if (p.game->ResultCode() != kNoResult) break;
         }
         EXPECT_EQ(p.game->Cursor().Ply() % 2, 1) << "the engine gave up on its own turn";
         // Played on at a clock level, and the engine resigns no more.
         p.Playing().resign = 0;
         const TimePeriod blitz[2] = {{6000, 100, 1000, 3}, {}};
         EXPECT_TRUE(p.engine->SetTimeControl(blitz, kBlitzControl));
         p.engine->Params.PermBrain = 0;
         p.engine->GameParams = p.engine->Params;
         return 1;
       },
       kWhiteWon},
      {"the user's resignation",
       [](ProgramPlay& p) {
         NewBlitzGame(p, 100);
         p.Drag("e2", "e4");
         EXPECT_TRUE(p.WaitForPly(2));
         p.Key(Qt::Key_0, Qt::ControlModifier);
         return 2;
       },
       kBlackWon},
  };
  for (const End& end : ends) {
    SCOPED_TRACE(end.name);
    ProgramPlay p;
    p.Run([&] {
      const int back = end.end(p);
      ASSERT_EQ(p.game->ResultCode(), end.result);
      const int ended = p.game->Cursor().Ply();
      for (int i = 0; i < back; ++i) TakeBackByButton(p);
      const int ply = ended - back;
      ASSERT_EQ(p.game->Cursor().Ply(), ply);
      ASSERT_FALSE(p.game->IsBlackToMove());
      // Browsed back, the game still has its result.
      EXPECT_EQ(p.game->ResultCode(), end.result);
      ASSERT_GT(p.game->LegalMoves().Count(), 0);
      // Another move than the one taken back.
      const GameMove& taken = *p.game->Cursor().GetMove(ply);
      MoveCode other = *p.game->LegalMoves().begin();
      for (const MoveCode& m : p.game->LegalMoves())
        if (m.from != taken.from || m.to != taken.to) other = m;
      const size_t boxesBefore = Boxes(p, msg::M_GAME_TIME_OVER);
      DragMove(*p.board, other.from, other.to);
      ASSERT_TRUE(p.WaitForPly(ply + 2));
      if (end.timeUsedUp) {
        Wait(p, 0);
        EXPECT_EQ(p.game->ResultCode(), kBlackWon);
        EXPECT_EQ(Boxes(p, msg::M_GAME_TIME_OVER), boxesBefore + 1);
        EXPECT_EQ(p.game->Cursor().LineEnd(), ply + 2);
        return;
      }
      EXPECT_EQ(p.game->ResultCode(), kNoResult);
      EXPECT_EQ(p.game->Game().header.GetResult(), kNoResult);
      EXPECT_TRUE(p.game->IsEngineInGame());
      EXPECT_EQ(p.game->Cursor().LineEnd(), ply + 2);

      // The user's flag falls: the game ends again.
      const size_t boxes = Boxes(p, msg::M_GAME_TIME_OVER);
      Wait(p, 30000);
      EXPECT_EQ(p.game->ResultCode(), kNoResult) << "half a minute is within the user's time";
      Wait(p, 40000);
      EXPECT_EQ(p.game->ResultCode(), kBlackWon);
      EXPECT_EQ(p.game->Game().header.GetResult(), kBlackWon);
      EXPECT_EQ(Boxes(p, msg::M_GAME_TIME_OVER), boxes + 1);
    });
  }
}

// After one and two take-backs each clock shows its side's time at that ply: the time
// left at a clock level, the time used at a level that counts up, every second each
// side used kept (the moves taken back and the thinking the take-back interrupted); the
// evaluation profile's display of the ply says the same. The next move counts from
// there.
TEST(ProgramGameGoesOn, ATakeBackShowsEachSidesTimeAtItsPly) {
  for (const bool blitz : {true, false}) {
    SCOPED_TRACE(blitz ? "a minute's blitz" : "fixed depth");
    ProgramPlay p;
    p.Run([&] {
      if (blitz) NewBlitzGame(p, 0);
      ChessClock* clock = CurrentChessClock();
      ASSERT_NE(clock, nullptr);
      const TimeControl& times = p.engine->Clock;
      p.Drag("e2", "e4");
      ASSERT_TRUE(p.WaitForPly(2));
      p.services.ticks += 7000;
      p.Drag("d2", "d4");
      ASSERT_TRUE(p.WaitForPly(4));
      const int32_t white2 = times.GetMoveTime(2), black1 = times.GetMoveTime(1), black3 = times.GetMoveTime(3);
      ASSERT_NEAR(white2, 700, 50);
      // Thinking that the take-back interrupts: it stays white's.
      Wait(p, 3000);
      const int32_t white = white2 + EngineManager::Current()->Elapsed(), black = black1 + black3;

      struct Shown {
        int32_t white, black;
      };
      // One ply back and two: each side's time used, whatever it was spent on.
      const Shown expected[2] = {
          blitz ? Shown{6030 - white, 6030 - black} : Shown{white, black},
          blitz ? Shown{6030 - white, 6030 - black} : Shown{white, black},
      };
      EvalProfileWindow* profile = EvalProfileWindow::Current();
      for (int back = 0; back < 2; ++back) {
        SCOPED_TRACE(back + 1);
        TakeBackByButton(p);
        ASSERT_EQ(p.game->Cursor().Ply(), 3 - back);
        // Taken back to the user's turn, his clock runs from there (a moment of real
        // time may pass before the profile has redrawn).
        auto expectShown = [&](int32_t running) {
          EXPECT_EQ(clock->IsRemainingMode(), blitz);
          // (the take-back's events may let the white clock count a few hundredths)
          EXPECT_NEAR(clock->WhiteTime(), expected[back].white, back == 1 ? running : 10);
          EXPECT_NEAR(clock->BlackTime(), expected[back].black, 2);
        };
        expectShown(2);
        // The engine's clock stands until it is asked to move; the user's runs.
        EXPECT_EQ(EngineManager::Current()->IsPaused(), back == 0);
        // The profile shows the chosen ply's clocks a moment later.
        if (profile != nullptr && profile->isVisible()) {
          const int redraws = profile->RedrawCount();
          ASSERT_TRUE(p.Wait([&] { return profile->RedrawCount() > redraws; }, std::chrono::seconds(10)));
          expectShown(300);
        }
      }
      // The user moves at once: his move took no more than the moment since the
      // take-back, and his next one counts from the time he had left.
      p.Drag("c2", "c4");
      ASSERT_TRUE(p.WaitForPly(4));
      EXPECT_LT(times.GetMoveTime(2), 350);
      Wait(p, 20000);
      if (blitz) {
        EXPECT_NEAR(clock->WhiteTime(), 6030 - white - times.GetMoveTime(2) - 2000, 60);
      } else {
        EXPECT_NEAR(clock->WhiteTime(), white + times.GetMoveTime(2) + 2000, 60);
      }
    });
  }
}

// The user gives up on his own turn: his move on the board is refused with the box that
// says the game has ended, the game keeps its moves and its result, and so does a second
// Ctrl+0. A loaded game that has its result is not given up either.
TEST(ProgramGameGoesOn, AnEndedGameTakesNoMoreMoves) {
  TempDir folder;
  std::ofstream(folder / "decided.pgn") << "[Event \"Decided\"]\n[Result \"1-0\"]\n\n1. e4 e5 1-0\n";
  PgnDatabase database((folder / "decided").string(), false, false);
  ASSERT_EQ(database.GetCount(), 1);
  ProgramPlay p;
  p.Run([&] {
    p.Drag("e2", "e4");
    ASSERT_TRUE(p.WaitForPly(2));
    p.Drag("b1", "c3");
    ASSERT_TRUE(p.WaitForPly(4));
    p.Key(Qt::Key_0, Qt::ControlModifier);
    ASSERT_EQ(p.game->ResultCode(), kBlackWon);
    const Position ended = p.game->Cursor().GetPosition();
    p.Drag("g1", "f3");
    EXPECT_EQ(Boxes(p, msg::M_GAME_ALREADY_ENDED), 1u);
    EXPECT_EQ(p.game->Cursor().Ply(), 4);
    EXPECT_EQ(p.game->Cursor().LineEnd(), 4);
    EXPECT_EQ(p.game->Game().header.GetResult(), kBlackWon);
    EXPECT_FALSE(p.board->board.DiffersFrom(ended.board)) << "the board shows the game's position";
    EXPECT_FALSE(p.engine->Searching);
    p.Key(Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(Boxes(p, msg::M_GAME_ALREADY_ENDED), 2u);
    EXPECT_EQ(p.game->ResultCode(), kBlackWon);

    ASSERT_EQ(p.game->LoadGame(&database, 1, 2, false), 0);
    ASSERT_EQ(p.game->ResultCode(), kWhiteWon);
    p.Key(Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(Boxes(p, msg::M_GAME_ALREADY_ENDED), 3u);
    EXPECT_EQ(p.game->ResultCode(), kWhiteWon);
  });
}

// After the user's resignation, in analysis (Alt+F2), Space plays the engine's move as
// it does before an end.
TEST(ProgramGameGoesOn, SpaceInAnalysisAfterTheEndPlaysTheEnginesMove) {
  ProgramPlay p;
  p.Run([&] {
    p.Drag("e2", "e4");
    ASSERT_TRUE(p.WaitForPly(2));
    p.Key(Qt::Key_0, Qt::ControlModifier);
    ASSERT_EQ(p.game->ResultCode(), kBlackWon);
    p.Key(Qt::Key_F2, Qt::AltModifier);
    ASSERT_TRUE(p.game->settings.analysisMode);
    ASSERT_TRUE(p.Wait([&] { return p.engine->Searching && p.engine->HasBestMove(); }));
    p.Key(Qt::Key_Space);
    ASSERT_TRUE(p.Wait([&] { return p.game->Cursor().Ply() == 3; }, std::chrono::seconds(10)));
    EXPECT_EQ(p.game->Cursor().LineEnd(), 3);
  });
}

}  // namespace
}  // namespace zh::test
