// The program's autosave database that cannot be opened: the error box, and the
// settings' database and list names back at their defaults.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "shell/message_ids.h"
#include "core/services.h"
#include "gamewindow_ui/program_play_support.h"

namespace zh::test {
namespace {

namespace fs = std::filesystem;

TEST(ProgramAutosave, AnAutosaveDatabaseThatCannotBeOpenedPutsTheDefaultNamesBackOnce) {
  ProgramPlay p;
  p.Run([&] {
    AppParams& params = *p.app->App();
    const std::string defaultAutosave = params.autoSaveDb;
    const std::string defaultMatches = params.compCompDb;
    // A file stands where the folder of both databases should be.
    const fs::path blocked = p.config.folder / "blocked";
    { std::ofstream(blocked) << "x"; }
    params.autoSaveDb = (blocked / "AutoSave.tqh").string();
    params.compCompDb = (blocked / "EngMatch.tqh").string();
    params.Notify();
    ASSERT_EQ(Settings().autosaveDatabase, params.autoSaveDb);
    p.services.calls.clear();
    p.Drag("e2", "e4");
    ASSERT_TRUE(p.WaitForPly(2));

    EXPECT_EQ(p.game->AutosaveGame(true, true), 0);
    const std::string box = "ErrorBox: " + GetMessageText(msg::M_GAME_AUTOSAVE_NOT_OPENED);
    EXPECT_EQ(p.services.CallsStartingWith(box).size(), 1u);
    EXPECT_EQ(params.autoSaveDb, defaultAutosave);
    EXPECT_EQ(params.compCompDb, defaultMatches);
    EXPECT_EQ(Settings().autosaveDatabase, defaultAutosave);
    // The next autosave goes to the default database.
    EXPECT_EQ(p.game->AutosaveGame(true, true), 1);
    EXPECT_EQ(p.services.CallsStartingWith(box).size(), 1u);
  });
}

}  // namespace
}  // namespace zh::test
