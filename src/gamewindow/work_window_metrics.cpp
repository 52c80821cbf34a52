/*
 * Picks frame widths, spacing and the piece set by fixed rules from screen class and colour depth,
 * keeps no state of its own, and fills the shared palette table through AddPaletteColor.
 */
#include "gamewindow/work_window_metrics.h"

#include "shell/gui_tables.h"
#include "shell/palette_table.h"

namespace zh {

int WorkFrameBorder(int colourCount) { return IsHighColour(colourCount) ? 8 : 2; }

int LayoutSpacing(int screenClass) {
  switch (screenClass) {
    case kSmallScreen: return 4;
    case kMediumScreen: return 5;
    case kLargeScreen: return 6;
    default: return 4;
  }
}

int PaneFrameWidth(int screenClass, bool highColour, int settingsFrameWidth) {
  switch (screenClass) {
    case kSmallScreen: return highColour ? 4 : 2;
    case kMediumScreen: return highColour ? 6 : 4;
    case kLargeScreen: return highColour ? settingsFrameWidth : 6;
    default: return 2;
  }
}

int AddWorkWindowColours() {
  int count = 0;
  for (int level = 0; level < kWorkWindowGreys; ++level) {
    const uint16_t grey = WorkWindowGrey(level);
    // Each call's result replaces the one before, so the last call gives the final count. The
    // greys run from 10000 at level 0 to 63399 at level 25.
    count = AddPaletteColor(ColorRecord::Rgb(grey, grey, grey));
  }
  for (int number : kWorkWindowNamedColours)
    if (const auto named = NamedColor(number)) count = AddPaletteColor(ResolveColor(*named));
  return count;
}

int PieceSetIndexForStyle(int style, int screenClass) {
  // Style 6 gives 7 on a large screen but 7 % 7 = 0 on a medium one; style 5 gives 6, and on a
  // small one 6 % 5 = 1.
  int index = (style + 1) % 8;
  if (screenClass == kMediumScreen) index %= 7;
  if (screenClass == kSmallScreen) index = index % 7 % 5;
  return index;
}

bool StyleItemEnabled(int item, int screenClass) {
  if (screenClass == kMediumScreen) return item != 62;
  if (screenClass == kSmallScreen) return item != 61 && item != 62;
  return true;
}

}  // namespace zh
