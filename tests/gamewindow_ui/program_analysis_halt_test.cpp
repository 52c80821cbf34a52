// Halt analysis in the running program: the halt stays with analysis mode when the
// user leaves it and comes back, and the search display then says that the analysis
// is halted instead of showing the old line as if it ran; unticking Halt analysis
// starts it again.
#include <gtest/gtest.h>

#include <QTest>
#include <chrono>

#include "gamewindow/search_display_model.h"
#include "gamewindow/ui/search_display_window.h"
#include "gamewindow_ui/program_play_support.h"

namespace zh::test {
namespace {

TEST(ProgramAnalysisHalt, AHaltedAnalysisSaysSoWhenAnalysisModeComesBack) {
  ProgramPlay p;
  p.Run([&] {
    p.Key(Qt::Key_F2, Qt::AltModifier);
    ASSERT_TRUE(p.Playing().analysis);
    SrchDisplWindow* display = p.window->SearchDisplay();
    ASSERT_NE(display, nullptr);
    display->RunMenuRight(8);
    ASSERT_TRUE(SearchFlags().analysisHalted);
    // Alt+F2 twice: engine play, then analysis again; and Ctrl+Space twice the same.
    for (Qt::KeyboardModifiers keys : {Qt::KeyboardModifiers(Qt::AltModifier), Qt::KeyboardModifiers(Qt::ControlModifier)}) {
      const Qt::Key key = keys == Qt::AltModifier ? Qt::Key_F2 : Qt::Key_Space;
      p.Key(key, keys);
      p.Key(key, keys);
      ASSERT_TRUE(p.Playing().analysis);
      EXPECT_EQ(display->NameLine().Text(), "Analysis halted");
    }
    // Unticked: the analysis starts and the display names the engine again.
    display->RunMenuRight(8);
    EXPECT_FALSE(SearchFlags().analysisHalted);
    EXPECT_TRUE(p.Wait([&] { return display->NameLine().Text() != "Analysis halted"; }, std::chrono::seconds(30)));
  });
  SearchFlags() = {};
}

}  // namespace
}  // namespace zh::test
