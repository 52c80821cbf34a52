// A change of level in the middle of a game against the engine, in the running program:
// the stored game tells one story of its level (the header and the opening comment the
// level it was begun at, a note at the move where each change took hold), and a clock
// level that would find a side's time used up says so before it applies.
#include <gtest/gtest.h>

#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/levels_choice.h"
#include "app/ui/commands/levels_dialog.h"
#include "core/rules/symbols.h"
#include "core/services.h"
#include "core/temp_dir.h"
#include "database/pgn/pgn_database.h"
#include "engines/engine_manager.h"
#include "engines/time_control.h"
#include "engines/ui/clock_dialogs.h"
#include "gamewindow_ui/answering_boxes.h"
#include "gamewindow_ui/game_window_fixture.h"
#include "gamewindow_ui/program_level_support.h"
#include "gamewindow_ui/program_play_support.h"
#include "shell/message_ids.h"

namespace zh::test {
namespace {

// The user plays his move; the engine answers at once with what it has found.
void PlayAndAnswer(ProgramPlay& p, const char* from, const char* to) {
  const int ply = p.game->Cursor().Ply();
  p.Drag(from, to);
  ASSERT_TRUE(p.Wait([&] { return !p.game->IsEngineToMove() || p.engine->HasBestMove(); }));
  if (p.game->IsEngineToMove()) p.Key(Qt::Key_Space);
  ASSERT_TRUE(p.WaitForPly(ply + 2)) << from << to;
}

std::function<void(ProgramPlay&)> BlitzOf(int32_t minutes) {
  return [minutes](ProgramPlay& p) {
    p.engine->BlitzControl = {TimePeriod{minutes * 6000, 0, 1000, 0}, TimePeriod{0, 0, 1000, 5}};
    RunLevels(p, [](ModalLEVELS& l) { l.Radio(kRadioBlitz)->click(); });
  };
}

std::function<void(ProgramPlay&)> SecondsAMove(int seconds) {
  return [seconds](ProgramPlay& p) {
    RunLevels(p, [seconds](ModalLEVELS& l) {
      l.ControlAs<QSpinBox>(ControlKind::NumberField, 2)->setValue(seconds);
      l.Radio(kRadioTimePerMove)->click();
    });
  };
}

// The game as the program stores it, in PGN.
std::string Stored(ProgramPlay& p, const std::filesystem::path& folder, const std::string& name) {
  {
    PgnDatabase database((folder / name).string(), true);
    EXPECT_EQ(p.game->SaveGame(&database), 0);
  }
  std::ifstream in(folder / (name + ".pgn"));
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Blitz 1' changed to 2' after the first move, and 1 s a move changed to 2 s: the
// stored game's header and opening comment name the level it was begun at, and the
// new level is noted at the move after which it took hold, once.
TEST(ProgramLevelStory, TheStoredGameTellsTheStartLevelAndEachChangeAtItsMove) {
  struct Change {
    const char* name;
    std::function<void(ProgramPlay&)> from, to;
    std::string start, changed;
  };
  const std::vector<Change> changes = {
      {"blitz 1' to 2'", BlitzOf(1), BlitzOf(2), "Blitz:1'", "Blitz:2'"},
      {"1 s a move to 2 s", SecondsAMove(1), SecondsAMove(2), "1\"av", "2\"av"},
  };
  TempDir folder;
  ProgramPlay p;
  p.Run([&] {
    int n = 0;
    for (const Change& change : changes) {
      SCOPED_TRACE(change.name);
      change.from(p);
      p.engine->Params.BookOn = 0;
      p.engine->Params.PermBrain = 0;
      p.engine->GameParams = p.engine->Params;
      p.Key(Qt::Key_N, Qt::ControlModifier);
      PlayAndAnswer(p, "e2", "e4");
      change.to(p);
      // The same level chosen again is no change.
      change.to(p);
      PlayAndAnswer(p, "d2", "d4");
      const std::string pgn = Stored(p, folder.Path(), "story" + std::to_string(++n));
      // The header's quotes are escaped in PGN.
      auto escaped = [](std::string text) {
        for (size_t at = text.find('"'); at != std::string::npos; at = text.find('"', at + 2)) text.insert(at, "\\");
        return text;
      };
      EXPECT_NE(pgn.find("[Event \"Level=" + escaped(change.start) + ". "), std::string::npos) << pgn;
      EXPECT_EQ(pgn.find("[Event \"Level=" + escaped(change.changed)), std::string::npos) << pgn;
      const size_t opening = pgn.find("{" + change.start + ".");
      const size_t firstMove = pgn.find("1. e4");
      const size_t note = pgn.find("{Level=" + change.changed + ".");
      const size_t secondMove = pgn.find(" 2.", firstMove);
      EXPECT_LT(opening, firstMove) << pgn;
      ASSERT_NE(note, std::string::npos) << pgn;
      EXPECT_LT(firstMove, note) << pgn;
      EXPECT_LT(note, secondMove) << pgn;
      EXPECT_EQ(pgn.find("Level=", note + 2), std::string::npos) << "noted once: " << pgn;
    }
  });
}

// 10 s a move, white has thought 70 s on his second move; 1'+1" would find his time
// used up. The box says so before the level applies, with the clocks held; Cancel
// keeps the old level and the game goes on, OK applies it and white loses on time at
// once. The same by the levels dialog (Ctrl+V) and by the blitz clock's own dialog.
TEST(ProgramLevelStory, ALevelThatUsesUpASidesTimeSaysSoBeforeItApplies) {
  ProgramPlay p;
  AnsweringBoxes boxes(p);
  p.options.boxes = &boxes;
  p.Run([&] {
    EngineManager& engines = *EngineManager::Current();
    const std::function<void()> routes[] = {
        [&] { RunLevels(p, [](ModalLEVELS& l) { l.Radio(kRadioBlitz)->click(); }); },
        [&] {
          OnNextModal([](QWidget& modal) {
            if (auto* clock = qobject_cast<ModalDialogBLITZ_CLOCK*>(&modal)) QTest::keyClick(clock, Qt::Key_Return);
          });
          p.window->OnMenuCommand(41);
        },
    };
    for (const auto& route : routes) {
      SCOPED_TRACE(&route == &routes[0] ? "Ctrl+V" : "the blitz clock dialog");
      SecondsAMove(1)(p);
      p.engine->Params.BookOn = 0;
      p.engine->Params.PermBrain = 0;
      p.engine->GameParams = p.engine->Params;
      p.Key(Qt::Key_N, Qt::ControlModifier);
      PlayAndAnswer(p, "e2", "e4");
      p.services.ticks += 70000;
      PlayAndAnswer(p, "d2", "d4");
      const std::string level = p.engine->DescribeLevel();
      const std::string question = "Ask: " + GetMessageText(msg::M_LEVEL_USES_UP_WHITE);
      for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        boxes.answer = ok;
        bool held = false;
        boxes.underTheBox = [&] { held = engines.IsClockHeld(); };
        const size_t asked = p.services.CallsStartingWith(question).size();
        p.engine->BlitzControl = {TimePeriod{6000, 100, 1000, 3}, TimePeriod{0, 0, 1000, 5}};
        route();
        boxes.underTheBox = nullptr;
        EXPECT_EQ(p.services.CallsStartingWith(question).size(), asked + 1);
        EXPECT_TRUE(held);
        EXPECT_FALSE(engines.IsClockHeld());
        if (!ok) {
          EXPECT_EQ(p.engine->DescribeLevel(), level);
          EXPECT_TRUE(engines.IsCountUp());
          EXPECT_EQ(p.game->ResultCode(), kNoResult);
          EXPECT_FALSE(engines.IsPaused());
        } else {
          EXPECT_FALSE(engines.IsCountUp());
          EXPECT_EQ(p.game->ResultCode(), kBlackWon);
        }
      }
    }
  });
}

}  // namespace
}  // namespace zh::test
