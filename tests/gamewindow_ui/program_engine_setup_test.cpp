// The engine and the clock levels as the user sets them up in the running program: an
// engine named in the settings that is no engine module, and clocks without time.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QSpinBox>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engines/chess_engine.h"
#include "engines/engine_instance.h"
#include "engines/time_control.h"
#include "engines/ui/clock_dialogs.h"
#include "gamewindow_ui/game_window_fixture.h"
#include "gamewindow_ui/program_play_support.h"
#include "support/test_paths.h"
#include "widgets/resource_dialog.h"

namespace zh::test {
namespace {

namespace fs = std::filesystem;

// A settings file that names, as the engine to load, a file that is no engine module:
// a text, or another library under an engine's name. The start says which file could
// not be loaded, and the default engine plays.
TEST(ProgramEngineSetup, AnEngineFileThatIsNoModuleIsNamedAndTheDefaultEnginePlays) {
  const struct {
    const char* file;
    std::function<void(const fs::path&)> make;
  } cases[] = {
      {"Notes.eng", [](const fs::path& to) { std::ofstream(to) << "not an engine\n"; }},
      {"Library.eng", [](const fs::path& to) { fs::copy_file(ZH_PELTA_LIBRARY, to); }},
  };
  for (const auto& c : cases) {
    ProgramPlay p;
    const fs::path user(p.config.folder.path());
    const fs::path named = user / "Engines" / c.file;
    c.make(named);
    fs::create_directories(user / "zelkohome");
    std::ofstream(user / "zelkohome" / "Z5.ini") << "[EngineSetup]\nTacticalEngine=" << named.string()
                                                            << "\n";
    p.Run([&] {
      ASSERT_NE(p.engine->Slots[1], nullptr) << c.file;
      EXPECT_EQ(fs::path(p.engine->Slots[1]->GetPath()).filename(), "ZelkoHome2.eng");
      p.Drag("e2", "e4");
      EXPECT_TRUE(p.WaitForPly(2)) << c.file;
    });
    EXPECT_EQ(p.services.CallsStartingWith("ErrorBox"),
              std::vector<std::string>{"ErrorBox: Load of engine\n" + named.string() + "\nfailed."})
        << c.file;
  }
}

// A clock that gives the first moves no time would lose the game on time at once:
// OK refuses it with a box and the dialog stays open; a clock with time is taken.
TEST(ProgramEngineSetup, AClockWithoutTimeIsRefusedAndTheDialogStaysOpen) {
  ProgramPlay p;
  const std::string refusal =
      "ErrorBox: This clock gives no time for the first moves: the game would be lost on time at once. "
      "Please enter a time.";
  p.Run([&] {
    const TimePeriod blitzBefore = p.engine->BlitzControl[0];
    const TimePeriod tournBefore = p.engine->TournControl[0];
    // Game minutes, increment seconds, extra minutes; each row is refused.
    const int blitzRows[][3] = {{0, 0, 0}, {0, 12, 0}, {0, 0, 5}};
    std::vector<bool> open;
    OnNextModal([&](QWidget& modal) {
      auto& d = static_cast<ModalDialogBLITZ_CLOCK&>(modal);
      for (const auto& row : blitzRows) {
        for (int i = 0; i < 3; ++i) d.Field(i)->setValue(row[i]);
        d.ControlAs<QPushButton>(ControlKind::OkButton, 1)->click();
        open.push_back(d.isVisible());
      }
      d.Field(0)->setValue(5);
      d.Field(2)->setValue(0);
      d.ControlAs<QPushButton>(ControlKind::OkButton, 1)->click();
    });
    p.Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(open, std::vector<bool>(3, true));
    EXPECT_EQ(p.services.CallsStartingWith("ErrorBox"), std::vector<std::string>(3, refusal));
    EXPECT_NE(blitzBefore.Time, 5 * 6000);
    EXPECT_EQ(p.engine->BlitzControl[0].Time, 5 * 6000);
    EXPECT_TRUE(p.Playing().Play().blitz);

    // A tournament clock of empty fields, or of moves without a time, gives none.
    p.services.calls.clear();
    open.clear();
    OnNextModal([&](QWidget& modal) {
      auto& d = static_cast<ModalDialogTOURN_CLOCK&>(modal);
      for (int i = 0; i < 8; ++i) d.Field(i)->setValue(0);
      d.ControlAs<QPushButton>(ControlKind::OkButton, 1)->click();
      open.push_back(d.isVisible());
      d.Field(2)->setValue(40);
      d.ControlAs<QPushButton>(ControlKind::OkButton, 1)->click();
      open.push_back(d.isVisible());
      d.reject();
    });
    p.Key(Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(open, std::vector<bool>(2, true));
    EXPECT_EQ(p.services.CallsStartingWith("ErrorBox"), std::vector<std::string>(2, refusal));
    EXPECT_EQ(p.engine->TournControl[0].Time, tournBefore.Time);
    EXPECT_FALSE(p.Playing().Play().tourn);
  });
}

}  // namespace
}  // namespace zh::test
