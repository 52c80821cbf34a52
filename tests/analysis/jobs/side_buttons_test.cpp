// The side buttons of the full analysis and of the blunder check: a settings file's
// stored value opens with its own button checked, and each button's value selects its
// own side's moves, whichever side moves first.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "analysis/analysis_dialog_model.h"
#include "analysis/analysis_params.h"
#include "analysis/jobs/blunder_dialog_model.h"
#include "analysis/jobs/ply_mask.h"
#include "core/temp_dir.h"
#include "core/toolbox/profile_file.h"

namespace zh {
namespace {

// The movers of the first four moves that a mask selects, "W" and "B", "-" for a
// move left out; `firstSide` 0 when White moves first.
std::string SelectedMovers(int value, int firstSide, int result) {
  const PlyMask mask = BuildPlyMask(value, firstSide, result);
  std::string out;
  for (int ply = 0; ply < 4; ++ply) out += mask[static_cast<size_t>(ply)] == 0 ? '-' : (firstSide + ply) % 2 == 0 ? 'W' : 'B';
  return out;
}

struct SideButton {
  const char* label;
  int16_t stored;
  int analysisButton;  // index among the full analysis's five buttons, -1 none
  int blunderButton;   // among the blunder check's four
  int result;          // the game's result (0 black won, 2 white won, 3 none)
  const char* whiteFirst;
  const char* blackFirst;
};

constexpr SideButton kButtons[] = {
    {"white", 0, 0, 0, 3, "W-W-", "-W-W"},
    {"black", 1, 1, 1, 3, "-B-B", "B-B-"},
    {"both", 2, 2, 3, 3, "WBWB", "BWBW"},
    {"loser, white won", 16, 3, -1, 2, "-B-B", "B-B-"},
    {"loser, black won", 16, 3, -1, 0, "W-W-", "-W-W"},
    {"winner, white won", 32, 4, 2, 2, "W-W-", "-W-W"},
    {"winner, black won", 32, 4, 2, 0, "-B-B", "B-B-"},
    {"winner, no result", 32, 4, 2, 3, "WBWB", "BWBW"},
};

TEST(SideButtons, AStoredValueChecksItsButtonWhichSelectsItsSidesMoves) {
  test::TempDir dir;
  for (const SideButton& b : kButtons) {
    SCOPED_TRACE(b.label);
    const std::string path = (dir / "Z5.ini").string();
    std::ofstream(path) << "[Analysis]\nSides=" << b.stored << "\n[Blundercheck]\nSide=" << b.stored << "\n";
    AnalysisParams analysis;
    BlunderCheckParams blunder;
    {
      ProfileFile file;
      ASSERT_TRUE(file.Open(path));
      analysis.LoadFrom(file);
      blunder.LoadFrom(file);
    }
    EXPECT_EQ(analysis.sides, b.stored);
    const AnalysisDialogModel analysisDialog(analysis, false);
    EXPECT_EQ(analysisDialog.sidesChecked, b.analysisButton);
    if (b.blunderButton >= 0) {
      EXPECT_EQ(blunder.side, b.stored);
      const BlunderDialogModel blunderDialog(blunder, true);
      EXPECT_EQ(blunderDialog.sideChecked, b.blunderButton);
    }

    // What the checked button stores back selects the moves of its side.
    AnalysisParams back;
    AnalysisDialogModel model(back, true);
    model.sidesChecked = b.analysisButton;
    model.WriteBack(back);
    EXPECT_EQ(back.sides, b.stored);
    EXPECT_EQ(SelectedMovers(back.sides, 0, b.result), b.whiteFirst);
    EXPECT_EQ(SelectedMovers(back.sides, 1, b.result), b.blackFirst);
    if (b.blunderButton >= 0) {
      BlunderCheckParams checkBack;
      BlunderDialogModel checkModel(checkBack, false);
      checkModel.sideChecked = b.blunderButton;
      checkModel.WriteBack(checkBack);
      EXPECT_EQ(SelectedMovers(checkBack.side, 0, b.result), b.whiteFirst);
      EXPECT_EQ(SelectedMovers(checkBack.side, 1, b.result), b.blackFirst);
    }
  }
}

}  // namespace
}  // namespace zh
