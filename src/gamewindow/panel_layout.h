// Where the parts of the right-hand panel go: the clock with the status window beside
// it at the top, the notation (or the tree pane or the move tutor list) below, the
// search display (or the rated-game display) at the bottom, and the two splitters
// between them. One pure function of the panel's size, the settings and the parts'
// own measures; every rectangle is a framed pane, the window sits inside its frame.
#pragma once

#include "gamewindow/game_window_layout.h"

namespace zh {

// The gap between the parts, which is also the splitters' height.
inline constexpr int kPanelGap = 6;
// The clock band's least height and the least clock height limit.
inline constexpr int kClockMinHeight = 70;
inline constexpr int kClockMinLimit = 45;
// The notation's usual least height and the rated display's greatest height.
inline constexpr int kNotationMinHeight = 150;
inline constexpr int kRatedMaxHeight = 130;

// What the panel's parts report about their sizes, in pane (frame) pixels. The
// defaults stand for empty panes: a clock that takes what it is given, a status
// window that needs 120 × 60 and a search display that needs 80 pixels.
class PanelMeasures {
 public:
  virtual ~PanelMeasures() = default;
  // The clock's size within `width` and a height limit.
  virtual PaneSize ClockFittingSize(int width, int heightLimit) const { return {width, heightLimit}; }
  // The size the status window needs when it is given `width` and the clock band's
  // height limit.
  virtual PaneSize StatusNeededSize(int width, int heightLimit) const {
    (void)width, (void)heightLimit;
    return {120, 60};
  }
  // The least height of the search display at `width`.
  virtual int SearchDisplayMinimum(int width) const {
    (void)width;
    return 80;
  }
};

// What fills the notation pane.
enum class NotationPane { kNone, kNotation, kTree, kTutor };

struct PanelLayoutInput {
  PaneSize size;
  bool showClock = true;
  bool forceDigital = true;
  bool showNotation = true;
  bool showSearchDisplay = true;
  int clockSplit = -1;     // "ClockSplit": -1 until the user moves the splitter
  int notationSplit = -1;  // "NotaSplit"
  bool ratedMode = false;
  bool ratedHidden = false;  // the rated mode's hide flag
  bool bookEditing = false;
  bool moveTutor = false;
  const PanelMeasures* measures = nullptr;  // null: the defaults
};

struct PanelSlot {
  PaneRect rect;
  bool visible = false;
  bool operator==(const PanelSlot&) const = default;
};

struct PanelLayout {
  PanelSlot clock;
  PanelSlot status;
  PanelSlot notation;  // the pane that `notationPane` names
  PanelSlot search;
  PanelSlot rated;
  PanelSlot clockSplitter;
  PanelSlot notationSplitter;
  NotationPane notationPane = NotationPane::kNone;
  bool statusBeside = false;
  bool clockDigital = true;  // the kind of clock the layout wants
  int clockLimit = 0;        // L of the clock band
  int clockSplit = 0;        // the splits in effect
  int notationSplit = 0;
  int topBand = 0;           // clock band height with the gap below it
};

PanelLayout LayOutPanel(const PanelLayoutInput& in);

}  // namespace zh
