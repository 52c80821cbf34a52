/*
 * Computes the rectangles and visible flags of the panel's parts from top to bottom in one pass,
 * keeping no state between calls. The clock band comes first because its height fixes where the
 * notation starts, and the notation's height then fixes what remains for the search or rated
 * display. The band helper asks the measures for sizes and settles whether the status window fits
 * beside the clock. The pane modes come last, since they override slots that are already placed.
 */
#include "gamewindow/panel_layout.h"

#include <algorithm>

namespace zh {
namespace {

// Widths below which the status window cannot sit beside the clock.
constexpr int kNarrowPanel = 200;
constexpr int kNarrowAnalogue = 460;

// The inner max keeps the upper bound from falling below 0, because std::clamp is undefined when
// its bounds cross.
PaneSize Clamped(PaneSize size, int width, int height) {
  return {std::clamp(size.width, 0, std::max(width, 0)), std::clamp(size.height, 0, std::max(height, 0))};
}

// A slot without area is hidden whatever the caller asked for, so later steps can go by the
// visible flag alone.
PanelSlot Slot(int x, int y, int width, int height, bool visible) {
  PanelSlot part;
  part.rect = {x, y, std::max(width, 0), std::max(height, 0)};
  part.visible = visible && width > 0 && height > 0;
  return part;
}

struct ClockBand {
  PaneSize clock;
  PaneSize status;
  bool statusBeside = false;
};

// Tries the status window beside a clock of 70% of the width and falls back to a clock of full
// width. At width 500 the clock gets 350, which leaves 500 - 350 - 6 = 144; the default need of
// 120 × 60 fits there if the limit is at least 60.
ClockBand LayOutClockBand(const PanelLayoutInput& in, const PanelMeasures& m, int limit) {
  const int w = in.size.width;
  ClockBand band;
  if (!in.showClock) return band;
  const bool full = w < kNarrowPanel || (w < kNarrowAnalogue && !in.forceDigital);
  int clockWidth = full ? w : w * 7 / 10;
  band.statusBeside = !full;
  band.clock = m.ClockFittingSize(clockWidth, limit);
  if (band.statusBeside) {
    const int room = w - clockWidth - kPanelGap;
    const PaneSize need = m.StatusNeededSize(room, limit);
    if (need.width > room || need.height > limit || need.width <= 0 || need.height <= 0) {
      band.statusBeside = false;
    } else {
      band.status = need;
      // A digital clock is measured again to fill the width the status window leaves, at that
      // window's height: 500 - 120 - 6 = 374 wide. An analogue clock keeps its first size.
      if (in.forceDigital) {
        clockWidth = w - need.width - kPanelGap;
        band.clock = m.ClockFittingSize(clockWidth, need.height);
      }
    }
  }
  if (!band.statusBeside) band.clock = m.ClockFittingSize(w, limit);
  band.clock = Clamped(band.clock, w, in.size.height);
  // Raised after the clamp, so the least height holds even in a panel that is lower than that.
  band.clock.height = std::max(band.clock.height, kClockMinHeight);
  return band;
}

}  // namespace

PanelLayout LayOutPanel(const PanelLayoutInput& in) {
  static const PanelMeasures defaults;
  const PanelMeasures& m = in.measures ? *in.measures : defaults;
  const int w = std::max(in.size.width, 0);
  const int h = std::max(in.size.height, 0);
  PanelLayout out;
  out.clockDigital = in.forceDigital;

  // The clock band.
  out.clockSplit = in.clockSplit == -1 ? h * 12 / 100 : in.clockSplit;
  const int wide = w * 65 / 100;
  // A 500 × 800 panel with split -1 gives min(325, 96) = 96.
  out.clockLimit = std::min(wide, out.clockSplit) < kClockMinLimit ? kClockMinLimit : std::min(wide, out.clockSplit);
  const ClockBand band = LayOutClockBand(in, m, out.clockLimit);
  out.statusBeside = band.statusBeside;
  out.clock = Slot(0, 0, band.clock.width, band.clock.height, in.showClock);
  out.status = Slot(w - band.status.width, 0, band.status.width, band.status.height, band.statusBeside);
  const int tallest = std::max(in.showClock ? band.clock.height : 0, band.statusBeside ? band.status.height : 0);
  out.topBand = tallest > 0 ? tallest + kPanelGap : 0;
  const int top = out.topBand;

  // The notation area.
  const bool searchShown = in.showSearchDisplay && !in.ratedMode;
  const int reserve = searchShown ? std::max(m.SearchDisplayMinimum(w), 0) : 0;
  int next = top;
  int notationHeight = 0;
  const bool notationArea = in.showNotation || in.bookEditing || in.moveTutor;
  if (notationArea) {
    // A split is measured from the panel's top, not from the band. With the 500 × 800 panel,
    // default measures and the search display on, top is 76 and the split becomes max(226, 76 +
    // 362) = 438.
    int split = in.notationSplit;
    if (split == -1) {
      split = top + kNotationMinHeight;
      if (searchShown) split = std::max(split, top + (h - top) / 2);
      else if (!in.showSearchDisplay && h - top >= kNotationMinHeight) split = h;
    }
    out.notationSplit = split;
    // The gap and the search display's reserve win over the notation's least height, so in a low
    // panel the notation shrinks, down to 0.
    notationHeight = std::min(h - top - kPanelGap - reserve, std::max(split - top, kNotationMinHeight));
    notationHeight = std::max(notationHeight, 0);
    next = top + kPanelGap + notationHeight;
  } else {
    out.notationSplit = in.notationSplit;
  }
  out.notation = Slot(0, top, w, notationHeight, notationArea);

  // The lower area.
  const int lower = std::max(h - next, 0);
  if (in.ratedMode) {
    out.rated = Slot(0, next, w, std::min(lower, kRatedMaxHeight), !in.ratedHidden);
  } else if (in.showSearchDisplay) {
    out.search = Slot(0, next, w, lower, lower >= reserve);
  }

  // The splitters and the pane modes.
  out.clockSplitter = Slot(0, std::max(top - kPanelGap, 0), w, kPanelGap, out.clock.visible);
  out.notationSplitter = Slot(0, top + notationHeight, w, kPanelGap, out.notation.visible);
  // Book editing is tested before the move tutor and so wins when both are set.
  if (!out.notation.visible) {
    out.notationPane = NotationPane::kNone;
  } else if (in.bookEditing) {
    out.notationPane = NotationPane::kTree;
    if (!in.showSearchDisplay) {
      out.notation = Slot(0, top, w, h - top, true);
      out.notationSplitter.visible = false;
    }
  } else if (in.moveTutor) {
    out.notationPane = NotationPane::kTutor;
    out.search.visible = false;
    out.notationSplitter.visible = false;
  } else if (in.showNotation) {
    out.notationPane = NotationPane::kNotation;
  } else {
    out.notation.visible = false;
    out.notationSplitter.visible = false;
  }
  return out;
}

}  // namespace zh
