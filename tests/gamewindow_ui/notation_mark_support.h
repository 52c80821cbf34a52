// Where a move entry of the notation window stands and whether a grab shows it
// marked: the window's own tests and the tests from the program's start-up read the
// current-move mark the same way.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QPoint>
#include <QRgb>
#include <QWidget>
#include <string>

#include "database/notation_layout.h"
#include "gamewindow/notation_entries.h"
#include "gamewindow/ui/notation_window.h"
#include "support/pgn_corpus.h"

namespace zh::test {

// The point in the rows area at the middle of the n-th move entry showing `san`.
inline QPoint NotationEntryPoint(const NotationWindow& window, const std::string& san, int n = 0) {
  const auto& lines = window.Layout().Lines();
  for (int r = 0; r < static_cast<int>(lines.size()); ++r)
    for (size_t i = 0; i < lines[r].size() && lines[r][i].ply >= 0; ++i) {
      const NotaEntry& e = lines[r][i];
      if (!IsMoveEntry(e) || BareSan(window.Layout().EntryText(e)) != san || n-- > 0) continue;
      const int left = i == 0 ? 0 : lines[r][i - 1].x;
      const int y = static_cast<int>(r - window.TopRow()) * window.RowHeight() + window.RowHeight() / 2;
      return {(left + e.x) / 2 - window.Rules().FirstColumn() * window.CharWidth(), y};
    }
  ADD_FAILURE() << "no entry " << san;
  return {};
}

// The share of dark pixels (in percent) in the middle of the entry at `centre` (a
// point in the rows area) of a grab of the window: a marked entry is inverted, mostly
// dark; an unmarked one mostly light.
inline int NotationDarkShare(const NotationWindow& window, const QImage& image, QPoint centre) {
  const QPoint at = window.Rows()->mapTo(&window, centre);
  const int scale = image.width() / window.width();  // 2 under QT_SCALE_FACTOR=2
  const int half = window.RowHeight() / 2 - 2;
  int dark = 0, n = 0;
  for (int dy = -half; dy <= half; ++dy)
    for (int dx = -5; dx <= 5; ++dx, ++n) dark += qGray(image.pixel((at.x() + dx) * scale, (at.y() + dy) * scale)) < 96;
  return n ? dark * 100 / n : 0;
}

}  // namespace zh::test
