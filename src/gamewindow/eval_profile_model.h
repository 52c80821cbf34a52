// The evaluation profile as plain numbers: one bar per ply of the game with the
// engine's evaluation after it, a line per side with the time spent on each move,
// the move numbers under the graph and a marker over the chosen ply. Everything
// here is computed without drawing; the window paints the picture it is given.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engines/eval_watch.h"
#include "gamewindow/game_window_layout.h"

namespace zh {

class MoveLine;
class TimeControl;

inline constexpr int kProfileLeftMargin = 6;
inline constexpr int kProfileMaxPlies = 600;
inline constexpr int kProfileRedrawMs = 800;
// Colour names of the picture.
inline constexpr int kProfileClippedColour = 14;   // yellow
inline constexpr int kProfileGoodColour = 2;       // green: good for the engine's opponent
inline constexpr int kProfileBadColour = 12;       // light red
inline constexpr int kProfileWhiteTimeColour = 9;  // light blue
inline constexpr int kProfileBlackTimeColour = 0;  // black
inline constexpr int kProfileMarkerColour = 9;     // the marker goes with White's line

struct ProfileRange {
  int first = 0;
  int last = 0;
  bool operator==(const ProfileRange&) const = default;
};
// The shown plies first..last-1 of a line of `plies`; zoomed, about 60 plies around
// the current one.
ProfileRange ProfileShownRange(int plies, bool zoom, int currentPly);

struct ProfileGeometry {
  int width = 0, height = 0;  // the window
  int middleY = 0;
  int usableWidth = 0;
  int usableHeight = 0;
  int pitch = 1;
  ProfileRange range;
};
ProfileGeometry ProfileLayout(PaneSize window, ProfileRange range);

// The x of ply p's bar and of the marker of a chosen ply.
int ProfileBarX(const ProfileGeometry& g, int ply);
// The ply a click at x asks for; negative left of the axis.
int ProfileClickPly(const ProfileGeometry& g, int x);
// The leftmost x whose click gives `ply` (the inverse of ProfileClickPly).
int ProfilePlyX(const ProfileGeometry& g, int ply);

// The evaluation scale in centipawns over the shown plies (200 to 1600).
int ProfileEvalScale(const EvalHistory& history, ProfileRange range);
// The time scale in hundredths for the longest move time (at least 20).
int ProfileTimeScale(int32_t longestMove);

struct ProfileBar {
  int height = 0;  // pixels above the middle line; negative below it
  int colour = 0;
};
// `engineSide` 0: the engine plays White.
ProfileBar ProfileBarFor(int comparable, int scale, int usableHeight, uint32_t engineSide);
// The y of a move time on the time scale.
int ProfileTimeY(const ProfileGeometry& g, int32_t moveTime, int timeScale);

// The step between move numbers for the width of the text "1234".
int ProfileLabelStep(ProfileRange range, int labelWidth, int usableWidth);
struct ProfileLabel {
  int number = 0;
  int x = 0;  // centre
  bool operator==(const ProfileLabel&) const = default;
};
std::vector<ProfileLabel> ProfileLabels(const ProfileGeometry& g, int labelWidth);

// What the window draws, in order: bars, time lines, axes, move numbers, the scale
// texts and the marker.
struct ProfilePicture {
  struct Rect {
    PaneRect rect;
    int colour = 0;
  };
  struct Line {
    PanePoint from, to;
    int colour = 0;
    int width = 1;
  };
  struct Text {
    std::string text;
    int x = 0, y = 0;
    bool centred = false;
  };
  ProfileGeometry geometry;
  int evalScale = 200;
  int timeScale = 20;
  std::vector<Rect> bars;
  std::vector<Line> lines;  // time lines, then the axes and ticks
  std::vector<Text> texts;  // move numbers (centred), then the scale texts
  Line marker;
};

// The profile's state: the evaluation history, the chosen ply and the switches.
class EvalProfileModel {
 public:
  EvalProfileModel() = default;

  // Clears the history and the engine side.
  void Clear();
  void SetEngineSide(uint32_t side) { engineSide_ = side; }
  uint32_t EngineSide() const { return engineSide_; }
  // Entries ply.. become none; the entry before may take a shallower result again.
  void TruncateFrom(int ply);
  // True when stored and the depth is not 0.
  bool SetItem(int ply, const EvalValue& score, int16_t depth);
  void SelectPly(int ply, bool showClockTimes);
  int SelectedPly() const { return selected_; }
  // The length of the game's current line.
  void SetPlyCount(int plies) { plies_ = plies; }
  int PlyCount() const { return plies_; }
  // The evaluations that the moves of a line carry, by ply.
  void LoadFromGame(const MoveLine& line);

  // Menu commands 1 (evaluations), 2 (times), 3 (zoom): each toggles its switch;
  // with both evaluations and times off the evaluations come back.
  void Toggle(int command);
  bool showEvaluations = true;
  bool showTimes = true;
  bool zoom = false;
  bool clicksEnabled = true;
  bool showClockTimes = false;

  const EvalHistory& History() const { return history_; }

  // The picture for a window size; `times` is the engine's time control or null.
  ProfilePicture Draw(PaneSize window, const TimeControl* times, int labelWidth) const;
  // The ply a click goes to, or -1.
  int ClickedPly(PaneSize window, int x) const;

 private:
  ProfileRange Range() const { return ProfileShownRange(plies_, zoom, selected_); }

  EvalHistory history_;
  int selected_ = 0;
  int plies_ = 0;
  uint32_t engineSide_ = 0;
};

// The elapsed times a chosen ply shows on the clocks: White's and Black's, from the
// time used up to the ply before and the one before that (0 shows as 1 hundredth).
// `blackFirst`: the game's first ply is black's, so black moves at the even plies.
struct ProfileClockTimes {
  int32_t white = 0;
  int32_t black = 0;
  bool operator==(const ProfileClockTimes&) const = default;
};
ProfileClockTimes ProfileTimesAtPly(const TimeControl& times, int ply, bool blackFirst = false);
// The times left that a chosen ply shows on the clocks of a clock level: the side to
// move's at the start of its move, the other side's after its last move.
ProfileClockTimes ProfileTimesLeftAtPly(const TimeControl& times, int ply, bool blackFirst = false);

}  // namespace zh
