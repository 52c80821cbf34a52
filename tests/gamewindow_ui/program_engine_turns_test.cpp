// The engine's turns in the running program: Escape stops a thinking engine, and a
// query on the user's turn leaves the user's clock running.
#include <gtest/gtest.h>

#include "shell/message_ids.h"
#include "gamewindow/ui/search_display_window.h"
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

}  // namespace
}  // namespace zh::test
