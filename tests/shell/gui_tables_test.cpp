/*
 * Checks the fixed lookups for colours, fonts and key codes, with what each answers for an entry
 * it does not know.
 */
#include "shell/gui_tables.h"

#include <gtest/gtest.h>

namespace zh {
namespace {

TEST(GuiTables, NamedColoursAndComponentColours) {
  EXPECT_EQ(NamedColor(0), ColorRecord::Rgb(0, 0, 0));
  EXPECT_EQ(NamedColor(15), ColorRecord::Rgb(65535, 65535, 65535));
  EXPECT_EQ(NamedColor(9)->name, 9);
  // An index outside the table gives an empty result, not a default colour.
  EXPECT_FALSE(NamedColor(29));
  EXPECT_FALSE(NamedColor(-1));
  ColorRecord own = ColorRecord::Rgb(28000, 22000, 20000);
  EXPECT_EQ(ResolveColor(own), own);
  // The record's name, 12, decides here and its zero components are ignored.
  EXPECT_EQ(ResolveColor(ColorRecord{12, 0, 0, 0}), ColorRecord::Rgb(65535, 0, 0));
}

TEST(GuiTables, StoredFacesMapToDejaVu) {
  EXPECT_EQ(DisplayFace("Times New Roman"), "DejaVu Serif");
  EXPECT_EQ(DisplayFace("ZevorovuVI DoderoVI"), "DejaVu Sans Mono");
  EXPECT_EQ(DisplayFace("RuruvezuRA ZozozER"), "DejaVu Sans");
  EXPECT_EQ(DisplayFace("dejavu sans mono"), "DejaVu Sans Mono");
  EXPECT_EQ(DisplayFace("arial"), "DejaVu Sans");
  EXPECT_EQ(DisplayFace("Some Unknown Face"), "DejaVu Sans");
}

TEST(GuiTables, KeyCodesFollowTheirBlocks) {
  // Each block adds an offset to its start: 256 + 7 for the digit, 512 + 2 for 'C'. Function keys
  // count from 1, so the first one is 768 itself.
  EXPECT_EQ(key::Digit(7), 263);
  EXPECT_EQ(key::Letter('C'), 514);
  EXPECT_EQ(key::Function(1), 768);
  EXPECT_EQ(key::kEscape, 1281);
  EXPECT_EQ(key::kSpace, 1284);
  EXPECT_EQ(key::kBackspace, 1283);
  EXPECT_EQ(key::kCtrl | key::kShift | key::kAlt, 0x7000);
}

}  // namespace
}  // namespace zh
