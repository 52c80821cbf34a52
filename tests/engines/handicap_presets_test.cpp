// The handicap dialog's presets and texts, and the mate module rules.
#include <gtest/gtest.h>

#include "../app/temp_folder.h"
#include "engines/handicap_presets.h"
#include "engines/mate_modules.h"

namespace zh {
namespace {

// Checks the handicap presets, the evaluation range text and the mate module rules against fixed
// tables. A preset call takes a number, the shown record and a stored record, and its result is
// compared value by value. The mate tests go from reading the number in a file name to picking one
// file out of a temporary folder.
TEST(HandicapPresets, TheTable) {
  HandicapRecord shown;
  shown.PlayStrength = 2000;
  shown.KingAttack = 10;
  shown.PlayDir2 = 90;
  shown.Pieces = 63;
  struct Row {
    int preset;
    int16_t strength, range, attack, defence, take, dir1, dir2, pieces, piecePlay;
  };
  const Row rows[] = {
      {1, 1600, 5, 100, 50, 50, 50, 50, 0, 50},   {2, 1600, 5, 50, 50, 50, 100, 50, 32, 70},
      {3, 1600, 5, 50, 100, 50, 30, 50, 32, 30},  {4, 1600, 25, 100, 50, 30, 50, 50, 32, 70},
      {5, 1600, 5, 70, 50, 30, 80, 50, 32, 70},   {6, 1600, 5, 50, 50, 100, 50, 50, 32, 60},
      {7, 1400, 50, 10, 50, 50, 50, 90, 1, 60},   {8, 1300, 10, 10, 50, 50, 50, 90, 1, 70},
      {9, 1300, 10, 10, 50, 50, 50, 90, 33, 100},
  };
  // No row expects strength 2000 or pieces 63, so a preset that left either as shown would fail.
  for (const Row& r : rows) {
    const HandicapRecord h = ApplyHandicapPreset(r.preset, shown, HandicapRecord{});
    EXPECT_EQ((std::array<int16_t, 9>{h.PlayStrength, h.EvalRange, h.KingAttack, h.KingDefence, h.TakeRate,
                                      h.PlayDir1, h.PlayDir2, h.Pieces, h.PiecePlay}),
              (std::array<int16_t, 9>{r.strength, r.range, r.attack, r.defence, r.take, r.dir1, r.dir2, r.pieces,
                                      r.piecePlay}))
        << r.preset;
  }
  // Preset 10 returns the stored record whole: its Pieces of 12 cannot come from the shown 63.
  HandicapRecord stored;
  stored.Pieces = 12;
  stored.TakeRate = 77;
  EXPECT_EQ(ApplyHandicapPreset(10, shown, stored), stored);
}

TEST(HandicapPresets, EvalRangeText) {
  // The value counts tenths: 103 gives 10 and remainder 3, and a zero tenth is still written.
  const std::pair<int, const char*> cases[] = {{5, "0.5"}, {0, "0.0"}, {25, "2.5"}, {50, "5.0"}, {103, "10.3"}};
  for (const auto& [v, text] : cases) EXPECT_EQ(EvalRangeText(v), text);
}

TEST(MateModules, TheLargestNumberIsChosen) {
  // Case is ignored, a missing number counts as 0 and digits end at the first other character; -1
  // means the name does not start with "mate".
  const std::pair<const char*, int> numbers[] = {{"mate.eng", 0}, {"MATE10.eng", 10}, {"mate2x.eng", 2},
                                                 {"Checkmate.eng", -1}, {"mat.eng", -1}};
  for (const auto& [name, n] : numbers) EXPECT_EQ(MateModuleNumber(name), n) << name;
  test::TempFolder folder;
  // Numbers must compare as numbers, since "mate2" sorts after "mate10" as text; mate99.txt would
  // win if the extension were ignored.
  for (const char* name : {"mate.eng", "mate2.eng", "mate10.eng", "mate99.txt", "Other.eng"}) folder.Write(name, "x");
  EXPECT_EQ(FindMateModule(folder.path()), folder / "mate10.eng");
  test::TempFolder empty;
  EXPECT_EQ(FindMateModule(empty.path()), "");
  // The mating side also moves last, so 30 moves are 2 * 30 - 1 plies.
  EXPECT_EQ(MateDepthPlies(30), 59);
  EXPECT_TRUE(IsMateEngineName("Stockfish Mate 2"));
  EXPECT_EQ(MateKindOfLevel(13), 1);
  EXPECT_EQ(MateKindOfLevel(14), 2);
  EXPECT_EQ(MateKindOfLevel(9), 0);
}

}  // namespace
}  // namespace zh
