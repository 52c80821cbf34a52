// Book editing from the program's start-up, with the default tree as the engine's book:
// F11 (editing on), e2-e4 entered into the tree, F11 again. The engine answers at once,
// and no clock runs while editing is on: a minute spent editing is charged to no one.
#include <gtest/gtest.h>

#include <QTest>
#include <chrono>
#include <filesystem>
#include <string>

#include "engines/chess_engine.h"
#include "engines/engine_manager.h"
#include "engines/game/game_manager.h"
#include "gamewindow_ui/program_play_support.h"
#include "support/test_paths.h"

namespace zh::test {
namespace {

// The default tree of the data folder, copied into the settings folder: the program
// writes into a tree it edits.
std::string CopyDefaultTree(const std::filesystem::path& folder) {
  for (const char* ext : {".ctg", ".ctb", ".cto"})
    std::filesystem::copy_file(std::string(ZH_DATA_DIR) + "/General" + ext, folder / (std::string("General") + ext));
  return (folder / "General.ctg").string();
}

TEST(BookEditPlay, TheEngineAnswersWhenEditingEndsAndNoClockRanMeanwhile) {
  ProgramPlay p;
  p.options.defaultBook = CopyDefaultTree(p.config.folder.path());
  p.Run([&] {
    EngineManager* engines = EngineManager::Current();
    ASSERT_NE(engines, nullptr);
    ASSERT_NE(p.engine->Book, nullptr) << "the default tree is the engine's book";
    p.Key(Qt::Key_F11);
    ASSERT_TRUE(p.Playing().bookEdit);
    p.Drag("e2", "e4");
    ASSERT_EQ(p.game->Cursor().Ply(), 1);
    // A minute of editing on the program's clock.
    p.Step();
    const int32_t shown = engines->Elapsed();
    p.services.ticks += 60000;
    EXPECT_TRUE(engines->IsPaused()) << "a clock runs while editing";
    EXPECT_EQ(engines->Elapsed(), shown);

    p.Key(Qt::Key_F11);
    EXPECT_FALSE(p.Playing().bookEdit);
    EXPECT_TRUE(p.Playing().enginePlays);
    // The engine plays from its book or searches two plies: far within the bound,
    // which only a silent engine reaches.
    ASSERT_TRUE(p.Wait([&] { return p.game->Cursor().Ply() == 2; }, std::chrono::seconds(30)))
        << "the engine did not answer after book editing";
    // White's e2-e4 was entered while editing: its time is not the editing minute.
    EXPECT_LT(p.engine->Clock.GetMoveTime(0), 1000);
    EXPECT_LT(engines->TotalA() + engines->TotalB(), 1000);
    // The user's clock runs after the engine's answer, as in any game.
    ASSERT_TRUE(p.WaitForPly(2));
    EXPECT_FALSE(engines->IsPaused());
  });
}

}  // namespace
}  // namespace zh::test
