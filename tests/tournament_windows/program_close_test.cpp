// The program always closes: after the commands of a recorded run that used to leave it
// answering every close with "Engine busy, cannot close" (the engine-engine match
// dialog, whose second engine object is offered the benchmark's engine too), the engine
// still answers and the close ends the program with the settings written.
#include <gtest/gtest.h>

#include <QWidget>
#include <chrono>
#include <filesystem>
#include <string>

#include "app/ui/work_window_frame.h"
#include "engines/chess_engine.h"
#include "engines/engine_pool.h"
#include "engines/search_params.h"
#include "gamewindow_ui/game_window_fixture.h"
#include "gamewindow_ui/program_play_support.h"
#include "tournament/ui/tournament_commands.h"
#include "core/toolbox/profile_file.h"

namespace zh::test {
namespace {

TEST(ProgramClose, AfterTheMatchDialogAndTheBenchmarkTheEngineAnswersAndTheProgramCloses) {
  ProgramPlay p;
  InstallEngineTournaments();
  p.Run([&] {
    // Alt+C: the engine-engine match dialog, left with Escape.
    OnNextModal([](QWidget& modal) { modal.close(); });
    p.Key(Qt::Key_C, Qt::AltModifier);
    ASSERT_EQ(EnginePool::Current()->Count(), 2);  // the dialog's second engine object stays
    // Ctrl+Shift+M: the benchmark, which loads its engine afresh and offers it to every
    // engine object; left with Escape, which loads it again.
    OnNextModal([](QWidget& modal) { modal.close(); });
    p.Key(Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(p.Wait([&] { return p.engine->GetActiveInstance() != nullptr; }, std::chrono::seconds(30)));
    const SearchParams quick{2, 99, kLevelFixedDepth, 1, kNoSlot, 0, 0, 1};
    p.engine->SetSearchParams(quick);
    p.engine->GameParams = quick;
    p.Key(Qt::Key_N, Qt::ControlModifier);
    p.Drag("e2", "e4");
    EXPECT_TRUE(p.Wait([&] { return p.game->Cursor().Ply() == 2 && !p.game->IsEngineToMove(); },
                       std::chrono::seconds(30)));
    EXPECT_FALSE(p.engine->Searching);
    EXPECT_FALSE(p.engine->SearchRunning());
    EXPECT_TRUE(p.services.CallsStartingWith("ErrorBox").empty());
  });
  // Run() has closed the frame as the user does and seen the program end with 0; the
  // settings went to the user's folder on the way, with the level played last.
  EXPECT_TRUE(p.services.CallsStartingWith("ErrorBox").empty());
  ProfileFile saved;
  ASSERT_TRUE(saved.Open(std::filesystem::path(p.config.folder.path()) / "zelkohome" / "Z5.ini"));
  saved.SelectGroup("Search");
  EXPECT_EQ(saved.ReadText("SearchType"), std::to_string(kLevelFixedDepth));
}

}  // namespace
}  // namespace zh::test
