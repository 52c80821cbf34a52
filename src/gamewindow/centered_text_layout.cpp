/*
 * Fits a text into a window by plain arithmetic, with no state kept between calls. The count from
 * CharsPerLine serves WrapWords as its line length, and the number of lines that come back serves
 * LinesFontHeight and LineTops. An empty result passes through: a count of 0 wraps to no lines,
 * and no lines give a fixed font height and no tops.
 */
#include "gamewindow/centered_text_layout.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace zh {

int CharsPerLine(int length, int textWidth, int windowWidth, int margin) {
  const int room = windowWidth - 2 * margin;
  if (2 * margin + 10 >= windowWidth) return 0;
  // A text 985 wide with margin 10 in a window of 520 takes (985 + 15) / 500 = 2 widths, so 100
  // characters give 50 per line.
  const double widths = static_cast<double>(textWidth + margin + 5) / room;
  const double perLine = widths > 0 ? length / widths : length;
  return std::max(1, static_cast<int>(std::min(perLine, 1e6)));
}

std::vector<std::string> WrapWords(std::string_view text, int perLine) {
  std::vector<std::string> lines;
  if (perLine <= 0) return lines;
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    const size_t start = i;
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  std::string line;
  auto finish = [&] {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(line);
    line.clear();
  };
  for (size_t w = 0; w < words.size(); ++w) {
    // An empty line takes a word of any length, so a word longer than `perLine` stands uncut on
    // its own line.
    if (!line.empty() && static_cast<int>(line.size() + words[w].size()) > perLine) {
      finish();
      if (static_cast<int>(lines.size()) == kMaxCenteredLines) return lines;
    }
    line += words[w];
    // A full line gets no space, but the next word then exceeds the limit and breaks, so words
    // never run together.
    if (w + 1 < words.size() && static_cast<int>(line.size()) < perLine) line += ' ';
  }
  if (!line.empty() && static_cast<int>(lines.size()) < kMaxCenteredLines) finish();
  return lines;
}

int LinesFontHeight(int lines, int windowHeight, double factor) {
  if (lines <= 0) return kFontHeightWithoutLines;
  const int h = static_cast<int>(std::trunc(windowHeight / (lines * factor) + 0.5));
  return std::max(h, kSmallestFontHeight);
}

FontChoice ChooseFont(int fontHeight, bool reduced, int savedHeight, int fittingHeight) {
  const double limit = 1.3 * fittingHeight;
  if (reduced) {
    // The saved height is tested, not the reduced one: with a fitting height of 20, a saved 26 is
    // given back and 27 is not.
    if (savedHeight <= limit) return {false, savedHeight};
    return {true, fittingHeight};
  }
  if (fontHeight > limit) return {true, fittingHeight};
  return {false, fontHeight};
}

std::vector<int> LineTops(int lines, int lineHeight, int windowHeight) {
  std::vector<int> tops;
  if (lines <= 0) return tops;
  if (lines == 1) {
    tops.push_back((windowHeight - lineHeight) / 2);
    return tops;
  }
  double d = std::min(windowHeight / 30, 20);
  const double gapMax = std::min(0.7 * lineHeight, 20.0);
  // Three lines of 20 in a height of 300 get d = 10 and a gap of 110; cut to 14, the gap moves d
  // to 106 and the tops to 106, 140 and 174. A negative gap stays, so lines that are too high
  // overlap between the margins.
  double gap = static_cast<double>(windowHeight - 2 * d - lines * lineHeight) / (lines - 1);
  if (gap > gapMax) {
    d += (lines - 1) * (gap - gapMax) / 2;
    gap = gapMax;
  }
  for (int i = 0; i < lines; ++i) tops.push_back(static_cast<int>(d + i * (lineHeight + gap)));
  return tops;
}

}  // namespace zh
