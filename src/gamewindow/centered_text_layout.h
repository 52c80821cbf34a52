// The arithmetic of a centred text window: how a text is wrapped into lines, which
// font height fills the window, when a reduced font is taken or given back, and where
// the lines stand. Text widths come from an injected measure.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zh {

inline constexpr int kMaxCenteredLines = 100;
inline constexpr int kSmallestFontHeight = 8;
inline constexpr int kFontHeightWithoutLines = 20;
inline constexpr double kPaintLineFactor = 1.32;
inline constexpr double kFittingLineFactor = 1.4;

// Characters per line for a text of `length` characters and width `textWidth` in a
// window of `windowWidth` with `margin`: the length divided by the number of window
// widths the text takes; at least 1. 0 when the window has no room (2 × margin + 10 ≥
// width). Computed in floating point, so that a text narrower than the window gives
// its own length.
int CharsPerLine(int length, int textWidth, int windowWidth, int margin);

// The text wrapped at white space into lines of about `perLine` characters; at most
// 100 lines; none when `perLine` is 0.
std::vector<std::string> WrapWords(std::string_view text, int perLine);

// The font height at which `lines` lines fill a window of `windowHeight`: trunc(H /
// (L × factor) + 0.5), at least 8; 20 without lines.
int LinesFontHeight(int lines, int windowHeight, double factor);

// The font the window draws with, given the window's own font height, whether a
// reduced copy is in use and the saved height: reduced when the font is higher than
// 1.3 × the fitting height; given back once the saved font fits again.
struct FontChoice {
  bool reduced = false;
  int height = 0;  // the height to draw with
};
FontChoice ChooseFont(int fontHeight, bool reduced, int savedHeight, int fittingHeight);

// The top of each line: one line centred vertically; several lines spread between
// the top and bottom margins, their gaps no larger than min(0.7 × line height, 20),
// the block centred when the gaps would be larger.
std::vector<int> LineTops(int lines, int lineHeight, int windowHeight);

}  // namespace zh
