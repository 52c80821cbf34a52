// Sizes and colours of the two work windows (game window and database window) that
// follow from the screen class and the display: frame widths, the layout spacing, the
// colour table and the piece set a 2D board style gets.
#pragma once

#include <cstdint>

namespace zh {

// Screen classes as start-up chooses them from the screen size.
inline constexpr int kSmallScreen = 0;
inline constexpr int kMediumScreen = 1;
inline constexpr int kLargeScreen = 2;

// A display of more colours than a 256-colour palette holds. A palette display (256
// colours) takes the low-colour frames: a border of 2 and class 2's frame width 6.
constexpr bool IsHighColour(int colourCount) { return colourCount > 256; }

// The border of the work window's 3D frame: 8 pixels on high-colour displays, else 2.
int WorkFrameBorder(int colourCount);

// The spacing that every layout of a work window uses: 4, 5 or 6 pixels by class.
int LayoutSpacing(int screenClass);

// The frame width of the panes: class 0 gives 4 (high colour) or 2; class 1 gives 6
// or 4; class 2 the settings' frame width (high colour) or 6; any other class 2.
int PaneFrameWidth(int screenClass, bool highColour, int settingsFrameWidth);

// The grey level i (0 to 25) of the work window's colour table, equal in all three
// 16-bit channels.
constexpr uint16_t WorkWindowGrey(int level) { return static_cast<uint16_t>(level * 55535 / 26 + 10000); }
inline constexpr int kWorkWindowGreys = 26;
// The numbered colours that follow the greys, in order.
inline constexpr int kWorkWindowNamedColours[] = {0, 15, 25, 27, 14, 4, 2};

// Adds the work window's colours to the program's palette table: the 26 greys, then
// the named colours (the table skips duplicates and holds at most 150). The table's
// count afterwards.
int AddWorkWindowColours();

// Board styles: 0-6 the seven 2D styles, bit 0x20 a 3D style (32-37), 37 (low bits
// 5) the 3D board of the user's size.
inline constexpr int k3DStyleBit = 0x20;
inline constexpr int kUserSized3DStyle = 37;
constexpr bool Is3DStyle(int style) { return (style & k3DStyleBit) != 0; }
constexpr bool IsUserSized3DStyle(int style) { return Is3DStyle(style) && (style & 0x0F) == 5; }

// The piece-set index of a 2D style: (style + 1) modulo 8, then modulo 7 on class 1,
// and modulo 7 and then 5 on class 0.
int PieceSetIndexForStyle(int style, int screenClass);

// Plain sets are taken for indexes below 2 or when the settings ask for them.
constexpr bool UsesPlainPieceSet(int index, bool plainWanted) { return plainWanted || index < 2; }

// The fit of a 2D board after a style change: from `index`, while the board of the
// index does not fit and the index is 2 or more, the next smaller one; never below 1.
// `fits(index)` makes the board of that index and answers whether it fits.
template <class Fits>
int FitPieceSetIndex(int index, Fits&& fits) {
  while (!fits(index) && index >= 2) --index;
  return index;
}

// Menu items of the style submenus: 56 + 2D style, 65 + (3D style - 32).
inline constexpr int kFirst2DStyleItem = 56;
inline constexpr int kLast2DStyleItem = 62;
inline constexpr int kFirst3DStyleItem = 65;
inline constexpr int kLast3DStyleItem = 70;
constexpr int StyleMenuItem(int style) {
  return Is3DStyle(style) ? kFirst3DStyleItem + (style - 32) : kFirst2DStyleItem + style;
}
// Whether a 2D style item is offered on the screen class: class 1 loses item 62,
// class 0 items 61 and 62.
bool StyleItemEnabled(int item, int screenClass);

}  // namespace zh
