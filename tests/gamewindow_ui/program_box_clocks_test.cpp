// No clock runs for a user who reads a box or a dialog that the program raised, and a
// clock that stood before it stands on after it: the friend level's Cancel, a level
// chosen before the first move, and "Not your move" while the engine thinks.
#include <gtest/gtest.h>

#include <QRadioButton>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <functional>

#include "app/ui/commands/levels_dialog.h"
#include "app/ui/small_dialogs.h"
#include "core/rules/symbols.h"
#include "core/services.h"
#include "shell/message_ids.h"
#include "engines/engine_manager.h"
#include "engines/time_control.h"
#include "gamewindow/clock_model.h"
#include "gamewindow_ui/answering_boxes.h"
#include "gamewindow_ui/game_window_fixture.h"
#include "gamewindow_ui/program_level_support.h"
#include "gamewindow_ui/program_play_support.h"

namespace zh::test {
namespace {

// `ms` on the program's clock, then a clock tick.
void BoxClocksWait(ProgramPlay& p, uint64_t ms) {
  p.services.ticks += ms;
  EngineManager::Current()->OnClockTick();
}

// White's face, a moment after the last tick.
int32_t WhiteFace() {
  EngineManager::Current()->OnClockTick();
  return CurrentChessClock()->WhiteTime();
}

// The friend level's dialog (Shift+Alt+F) cancelled after the user read it for 5 s: a
// clock that stood (a new game) stands on, one that ran (the user's, after 1.e4 e5)
// runs on without the time the dialog was up.
TEST(ProgramBoxClocks, TheFriendLevelsCancelRunsOnlyTheClockThatRan) {
  ProgramPlay p;
  p.Run([&] {
    ASSERT_NE(CurrentChessClock(), nullptr);
    for (const bool midGame : {false, true}) {
      SCOPED_TRACE(midGame ? "after 1.e4 e5" : "new game");
      p.Key(Qt::Key_N, Qt::ControlModifier);
      if (midGame) {
        p.Drag("e2", "e4");
        ASSERT_TRUE(p.WaitForPly(2));
      }
      ASSERT_EQ(EngineManager::Current()->IsPaused(), !midGame);
      const int32_t before = WhiteFace();
      OnNextModal([&](QWidget& modal) {
        p.services.ticks += 5000;
        static_cast<ModalDialogNUMBER&>(modal).reject();
      });
      p.Key(Qt::Key_F, Qt::ShiftModifier | Qt::AltModifier);
      EXPECT_EQ(EngineManager::Current()->IsPaused(), !midGame);
      BoxClocksWait(p, 20000);
      EXPECT_NEAR(WhiteFace(), before + (midGame ? 2000 : 0), 30);
    }
  });
}

// A clock level chosen with Ctrl+V before the first move leaves the clocks standing at
// the level's full time; the user's first move starts them.
TEST(ProgramBoxClocks, ALevelBeforeTheFirstMoveLeavesTheClocksStanding) {
  ProgramPlay p;
  p.Run([&] {
    p.engine->BlitzControl = {TimePeriod{30000, 0, 1000, 0}, TimePeriod{0, 0, 1000, 5}};
    p.Key(Qt::Key_N, Qt::ControlModifier);
    RunLevels(p, [&](ModalLEVELS& levels) {
      p.services.ticks += 3000;
      levels.Radio(kRadioBlitz)->click();
    });
    ASSERT_FALSE(EngineManager::Current()->IsCountUp());
    BoxClocksWait(p, 3000);
    EXPECT_TRUE(EngineManager::Current()->IsPaused());
    EXPECT_EQ(WhiteFace(), 30030);
    EXPECT_EQ(CurrentChessClock()->BlackTime(), 30030);
  });
}

// The boxes as the program shows them, recorded; while "Not your move" is up the
// engine's move comes in and the user reads on for 5 s.
class ReadingBoxes final : public MessageBoxService {
 public:
  explicit ReadingBoxes(ProgramPlay& p) : p_(p) {}
  void ErrorBox(std::string_view text) override {
    p_.services.ErrorBox(text);
    if (!text.starts_with("Not your move")) return;
    // The engine's answer, over the box.
    moveCameUnderBox = p_.Wait([&] { return !p_.game->IsEngineToMove(); }, std::chrono::seconds(30));
    const int32_t white = WhiteFace();
    BoxClocksWait(p_, 5000);
    whiteRanUnderBox = WhiteFace() - white;
  }
  void WarningBox(std::string_view text) override { p_.services.WarningBox(text); }
  bool AskOkCancel(std::string_view text) override { return p_.services.AskOkCancel(text); }
  bool AskYesNo(std::string_view text) override { return p_.services.AskYesNo(text); }
  bool AskNumber(std::string_view text, int32_t& value, int32_t minimum, int32_t maximum) override {
    return p_.services.AskNumber(text, value, minimum, maximum);
  }
  void Beep() override { p_.services.Beep(); }

  bool moveCameUnderBox = false;
  int32_t whiteRanUnderBox = -1;

 private:
  ProgramPlay& p_;
};

// F2 (hint) while the engine thinks says "Not your move"; the engine's move that comes
// meanwhile starts the user's clock only when the box has gone.
TEST(ProgramBoxClocks, NotYourMoveHoldsTheClockUntilItsOK) {
  ProgramPlay p;
  ReadingBoxes boxes(p);
  p.options.boxes = &boxes;
  p.Run([&] {
    p.Drag("e2", "e4");
    ASSERT_TRUE(p.game->IsEngineToMove());
    p.Key(Qt::Key_F2);
    ASSERT_EQ(p.services.CallsStartingWith("ErrorBox: Not your move").size(), 1u);
    ASSERT_TRUE(boxes.moveCameUnderBox);
    EXPECT_EQ(boxes.whiteRanUnderBox, 0);
    // After the box the user's clock runs from where it stood.
    const int32_t white = WhiteFace();
    EXPECT_FALSE(EngineManager::Current()->IsPaused());
    BoxClocksWait(p, 2000);
    EXPECT_NEAR(WhiteFace(), white + 200, 20);
  });
}

// The boxes that wait for the user's answer while the engine's clock runs: its draw
// offer ("I offer you a draw.") comes with its move, and the user reads it for 70 s of a
// 1'+1" game. Each box holds the clocks: no flag falls under it, each face stands, and
// the answer decides (Yes a draw, No the game goes on). An answer given after the game
// has ended under the box (its flag fell) changes nothing.
TEST(ProgramBoxClocks, TheEnginesDrawOfferHoldsTheClocksAndAnEndedGameStaysEnded) {
  ProgramPlay p;
  AnsweringBoxes boxes(p);
  p.options.boxes = &boxes;
  p.Run([&] {
    EngineManager& engines = *EngineManager::Current();
    struct Case {
      const char* name;
      bool answer;
      bool flagFallsUnderTheBox;
      int32_t result;
    };
    const Case cases[] = {{"Yes", true, false, kDraw},
                          {"No", false, false, kNoResult},
                          {"Yes after the flag fell", true, true, kWhiteWon}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      p.engine->BlitzControl = {TimePeriod{6000, 100, 1000, 3}, TimePeriod{0, 0, 1000, 5}};
      RunLevels(p, [](ModalLEVELS& levels) { levels.Radio(kRadioBlitz)->click(); });
      p.engine->Params.BookOn = 0;
      p.engine->Params.PermBrain = 0;
      p.engine->GameParams = p.engine->Params;
      p.Key(Qt::Key_N, Qt::ControlModifier);
      ASSERT_FALSE(engines.IsCountUp());
      p.Drag("e2", "e4");
      ASSERT_TRUE(p.game->IsEngineToMove());
      BoxClocksWait(p, 6000);
      const int32_t white = CurrentChessClock()->WhiteTime(), black = CurrentChessClock()->BlackTime();
      int32_t whiteUnder = -1, blackUnder = -1;
      boxes.answer = c.answer;
      boxes.asked = 0;
      boxes.underTheBox = [&] {
        BoxClocksWait(p, 70000);
        whiteUnder = CurrentChessClock()->WhiteTime();
        blackUnder = CurrentChessClock()->BlackTime();
        if (c.flagFallsUnderTheBox) engines.TimeOverLink.Call(EngineManager::kFlagOfSideToMove);
      };
      const size_t overs = p.services.CallsStartingWith("WarningBox: " + GetMessageText(msg::M_GAME_TIME_OVER)).size();
      p.engine->DrawOfferLink.Call(reinterpret_cast<std::intptr_t>(p.engine));
      boxes.underTheBox = nullptr;
      EXPECT_EQ(boxes.asked, 1);
      EXPECT_EQ(whiteUnder, white);
      EXPECT_NEAR(blackUnder, black, 1);
      EXPECT_EQ(p.game->ResultCode(), c.result);
      EXPECT_EQ(p.services.CallsStartingWith("WarningBox: " + GetMessageText(msg::M_GAME_TIME_OVER)).size(),
                overs + (c.flagFallsUnderTheBox ? 1 : 0));
      if (c.result == kNoResult) {
        // The engine's clock runs on from where it stood.
        EXPECT_FALSE(engines.IsPaused());
        BoxClocksWait(p, 1000);
        EXPECT_NEAR(CurrentChessClock()->BlackTime(), black - 100, 20);
      }
      ASSERT_TRUE(p.Wait([&] { return !p.game->IsEngineToMove() || p.game->ResultCode() != kNoResult; }));
    }
  });
}

}  // namespace
}  // namespace zh::test
