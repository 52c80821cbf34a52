/*
 * Turns evaluations and move times into plain rectangles, lines and texts, and a click back into a
 * ply. Drawing fixes the shown range first, builds the geometry from it, derives the two scales
 * and then places bars, time lines and labels. Drawing and clicking each rebuild range and
 * geometry from the model's state, so a click fits the picture only while ply count, zoom,
 * selection and window size stay the same. Ranges exclude their last ply and must not be empty,
 * because their length is a divisor.
 */
#include "gamewindow/eval_profile_model.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "database/game/annotation_set.h"
#include "database/game/move_tree.h"
#include "engines/time_control.h"

namespace zh {

ProfileRange ProfileShownRange(int plies, bool zoom, int currentPly) {
  ProfileRange r;
  // Leaves 6 to 15 free plies after the line, up to the limit: 74 plies give 80 and 75 give 90.
  // The outer minimum of 40 decides for short games.
  r.last = std::max(std::clamp((plies + 15) / 10 * 10, 20, kProfileMaxPlies), 40);
  // With 100 plies, ply 50 shows 20 to 79. Near an end the window shifts instead of shrinking: ply
  // 10 shows 0 to 59, ply 95 shows 40 to 99.
  if (zoom) {
    const int c = currentPly;
    if (c >= 31) r.first = c - 30;
    if (c + 30 < r.last) r.last = c + 30;
    if (r.last < r.first + 60) r.last = std::min(r.first + 60, plies);
    if (r.last - 60 < r.first) r.first = std::max(r.last - 60, 0);
  }
  // Zooming into a line without plies ends with 0 and 0; one ply is forced so that the layout
  // never divides by zero.
  if (r.first >= r.last) r.last = r.first + 1;
  return r;
}

ProfileGeometry ProfileLayout(PaneSize window, ProfileRange range) {
  ProfileGeometry g;
  g.width = window.width;
  g.height = window.height;
  g.middleY = window.height / 2;
  g.usableWidth = std::max(window.width - 2 * kProfileLeftMargin, 1);
  g.usableHeight = std::max(window.height - 4, 1);
  g.range = range;
  const double perPly = static_cast<double>(g.usableWidth) / (range.last - range.first);
  // The rounded pixels per ply plus one, so at least 2; bars are drawn one pixel narrower and keep
  // a width of 1 or more.
  g.pitch = static_cast<int>(std::max(perPly + 0.5, 1.0) + 1);
  return g;
}

int ProfileBarX(const ProfileGeometry& g, int ply) {
  // The added 1 puts a ply at the right end of its slot: with 600 usable pixels and plies 0 to 59,
  // ply 0 lies at 16 and ply 59 at 606, the end of the axis.
  const double x = static_cast<double>(g.usableWidth) * (ply - g.range.first + 1) /
                   (g.range.last - g.range.first);
  return static_cast<int>(x + kProfileLeftMargin + 0.5);
}

int ProfileClickPly(const ProfileGeometry& g, int x) {
  // Floored, so that every pixel left of the axis asks for a negative ply.
  const int64_t offset = int64_t{x - kProfileLeftMargin} * (g.range.last - g.range.first);
  const int64_t w = g.usableWidth;
  const int64_t q = offset >= 0 ? offset / w : -((-offset + w - 1) / w);
  return g.range.first + static_cast<int>(q);
}

int ProfilePlyX(const ProfileGeometry& g, int ply) {
  const int64_t n = int64_t{ply - g.range.first} * g.usableWidth;
  const int64_t range = g.range.last - g.range.first;
  // Rounds up where the click rounds down. With 600 pixels for 70 plies, ply 1 gives offset 9: 9 *
  // 70 / 600 is 1, while offset 8 still gives 0.
  const int64_t q = n >= 0 ? (n + range - 1) / range : -(-n / range);
  return kProfileLeftMargin + static_cast<int>(q);
}

int ProfileEvalScale(const EvalHistory& history, ProfileRange range) {
  int e = 0;
  const int last = std::min(range.last, EvalHistory::kPlies);
  for (int p = std::max(range.first, 0); p < last; ++p) {
    const EvalEntry& entry = history.GetItem(p);
    if (entry.kind == kEvalNone) continue;
    e = std::max(e, std::abs(static_cast<int>(entry.Score().GetComparable())));
  }
  // The sum rounds to a hundred strictly above twice the largest value, so nothing is clipped
  // below the cap: 130 gives 300, whose half is 150. At the cap of 1600, values from 800 on are
  // clipped.
  return std::min(std::max((2 * e + 100) / 100 * 100, 200), 1600);
}

int ProfileTimeScale(int32_t longestMove) {
  // Rounded up to 50 hundredths, but never beyond what an int holds: the time table
  // saturates its sums.
  constexpr int64_t kLargest = INT32_MAX / 50 * 50;
  // Widened before the addition, so a saturated time cannot overflow. An exact multiple moves up a
  // step too: 150 gives 200.
  const int64_t scale = std::min((int64_t{longestMove} + 50) / 50 * 50, kLargest);
  return static_cast<int>(std::max<int64_t>(scale, 20));
}

ProfileBar ProfileBarFor(int comparable, int scale, int usableHeight, uint32_t engineSide) {
  const int half = scale / 2;
  const int v = std::clamp(comparable, -half, half);
  ProfileBar bar;
  // Half the scale fills half the height: a value of 100 on scale 300 with 200 pixels gives 66.
  bar.height = v * usableHeight / scale;
  if (std::abs(v) >= half)
    bar.colour = kProfileClippedColour;
  else if ((engineSide == 0 && v > 0) || (engineSide != 0 && v < 0))
    bar.colour = kProfileGoodColour;
  else
    bar.colour = kProfileBadColour;
  return bar;
}

int ProfileTimeY(const ProfileGeometry& g, int32_t moveTime, int timeScale) {
  // The full time scale reaches half the usable height above the middle; the product needs 64 bits
  // for long times.
  return g.middleY - static_cast<int>(int64_t{moveTime} * g.usableHeight / 2 / timeScale);
}

int ProfileLabelStep(ProfileRange range, int labelWidth, int usableWidth) {
  // The number of moves that one label with its 5-pixel gap covers, two plies to a move. For 80
  // plies, width 25 and 300 pixels this is 4, so the step becomes 5.
  const int a = static_cast<int>((range.last - range.first) * 0.5 * (labelWidth + 5) /
                                 std::max(usableWidth, 1));
  if (a <= 2) return 2;
  if (a <= 4) return 5;
  return (a + 9) / 10 * 10;
}

std::vector<ProfileLabel> ProfileLabels(const ProfileGeometry& g, int labelWidth) {
  std::vector<ProfileLabel> labels;
  const ProfileRange r = g.range;
  const int step = ProfileLabelStep(r, labelWidth, g.usableWidth);
  // Counts in moves and stays a step away from both ends: plies 0 to 79 with step 5 give 5 to 35.
  for (int k = step + r.first / 2; k <= r.last / 2 - step; k += step)
    labels.push_back(
        {k, kProfileLeftMargin + g.usableWidth * (2 * k - r.first) / (r.last - r.first)});
  return labels;
}

// --- The model ---

void EvalProfileModel::Clear() {
  history_.Clear();
  engineSide_ = 0;
}

void EvalProfileModel::TruncateFrom(int ply) {
  for (int p = std::max(ply, 0); p < EvalHistory::kPlies; ++p) {
    // The depth is cleared before the empty entry is stored, because a recorded depth can keep a
    // shallower result out.
    history_.ClearDepth(p);
    history_.SetItem(p, EvalValue{kEvalNone, 0, 0}, 0);
  }
  // This entry keeps its score and loses only its depth.
  if (ply > 0 && ply <= EvalHistory::kPlies) history_.ClearDepth(ply - 1);
}

bool EvalProfileModel::SetItem(int ply, const EvalValue& score, int16_t depth) {
  // The result is stored before the depth is tested, so false does not mean that the history is
  // unchanged.
  return history_.SetItem(ply, score, depth) && depth != 0;
}

void EvalProfileModel::SelectPly(int ply, bool clockTimes) {
  selected_ = ply;
  showClockTimes = clockTimes;
}

void EvalProfileModel::LoadFromGame(const MoveLine& line) {
  history_.Clear();
  for (int i = 0; i < line.Count() && i < EvalHistory::kPlies; ++i) {
    const GameMove* move = line.GetMove(i);
    if (move == nullptr || move->annotations == nullptr || !move->annotations->HasEngineEval())
      continue;
    const EvalValue score = move->annotations->GetEngineEval();
    history_.SetItem(i, score, score.extra);
  }
}

void EvalProfileModel::Toggle(int command) {
  if (command == 1) showEvaluations = !showEvaluations;
  if (command == 2) showTimes = !showTimes;
  if (command == 3) zoom = !zoom;
  // Switching off the last visible graph therefore shows the evaluations, even when they were the
  // one just switched off.
  if (!showEvaluations && !showTimes) showEvaluations = true;
}

ProfilePicture EvalProfileModel::Draw(PaneSize window, const TimeControl* times,
                                      int labelWidth) const {
  ProfilePicture pic;
  const ProfileGeometry g = ProfileLayout(window, Range());
  const ProfileRange r = g.range;
  pic.geometry = g;
  pic.evalScale = ProfileEvalScale(history_, r);
  pic.timeScale = ProfileTimeScale(times ? times->LongestMove(0, plies_) : 0);
  // Both time lines start on the axis at the left margin, and each remembers its own last point.
  PanePoint white{kProfileLeftMargin, g.middleY}, black = white;
  const int penWidth = showEvaluations && g.pitch < 5 ? 1 : 2;
  for (int p = r.first; p < r.last; ++p) {
    const int x = ProfileBarX(g, p);
    const EvalEntry& entry = history_.GetItem(p);
    if (p < EvalHistory::kPlies && entry.kind != kEvalNone && showEvaluations) {
      const ProfileBar bar =
          ProfileBarFor(entry.Score().GetComparable(), pic.evalScale, g.usableHeight, engineSide_);
      const int w = g.pitch - 1;
      // Bars above end just before the middle row and bars below start after it, leaving that row
      // to the axis. Height 0 draws nothing.
      if (bar.height > 0)
        pic.bars.push_back({{x, g.middleY - bar.height, w, bar.height}, bar.colour});
      else if (bar.height < 0)
        pic.bars.push_back({{x, g.middleY + 1, w, -bar.height}, bar.colour});
    }
    if (times != nullptr && showTimes) {
      const PanePoint point{x + g.pitch - 2, ProfileTimeY(g, times->GetMoveTime(p), pic.timeScale)};
      PanePoint& previous = (p & 1) ? black : white;
      pic.lines.push_back(
          {previous, point, (p & 1) ? kProfileBlackTimeColour : kProfileWhiteTimeColour, penWidth});
      previous = point;
    }
  }
  pic.lines.push_back(
      {{kProfileLeftMargin, g.middleY}, {kProfileLeftMargin + g.usableWidth, g.middleY}, 0, 1});
  pic.lines.push_back({{kProfileLeftMargin, 2}, {kProfileLeftMargin, g.usableHeight + 2}, 0, 1});
  for (const ProfileLabel& label : ProfileLabels(g, labelWidth)) {
    pic.lines.push_back({{label.x, g.middleY - 3}, {label.x, g.middleY + 3}, 0, 1});
    pic.texts.push_back({std::to_string(label.number), label.x, g.height - 12, true});
  }
  // Both texts name the value at the top edge. Evaluations use both halves, so scale 300 reads
  // 150cp; times use the upper half alone, and whole seconds are cut off, so 150 reads 1s.
  pic.texts.push_back({std::to_string(pic.evalScale / 2) + "cp", 10, 3, false});
  pic.texts.push_back({std::to_string(pic.timeScale / 100) + "s", g.usableWidth - 14, 3, false});
  const int mx = ProfileBarX(g, selected_);
  pic.marker = {{mx, 2}, {mx, 6}, kProfileMarkerColour, 2};
  return pic;
}

// The result is not limited to the line's length: a 10-ply game still shows 40 plies, so a click
// far right can return 39.
int EvalProfileModel::ClickedPly(PaneSize window, int x) const {
  if (!clicksEnabled) return -1;
  const int ply = ProfileClickPly(ProfileLayout(window, Range()), x);
  return ply >= 0 ? ply : -1;
}

namespace {

// The mover's and the other side's times on the faces of their own colours.
ProfileClockTimes OnFaces(int ply, bool blackFirst, int32_t mover, int32_t other) {
  // A black first ply flips the parity: ply 4 is White's turn normally and Black's with
  // blackFirst.
  const bool whiteMoves = ((ply + (blackFirst ? 1 : 0)) & 1) == 0;
  return whiteMoves ? ProfileClockTimes{mover, other} : ProfileClockTimes{other, mover};
}

}  // namespace

ProfileClockTimes ProfileTimesAtPly(const TimeControl& times, int ply, bool blackFirst) {
  auto used = [&](int p) {
    const int32_t t = p < 0 ? 0 : times.GetUsedSoFar(p);
    return t == 0 ? 1 : t;
  };
  // The mover's own last move is two plies back: at ply 4 White gets the time at ply 2 and Black
  // that at ply 3.
  return OnFaces(ply, blackFirst, used(ply - 2), used(ply - 1));
}

ProfileClockTimes ProfileTimesLeftAtPly(const TimeControl& times, int ply, bool blackFirst) {
  const PlyTimesLeft left = TimeLeftAtPly(times, ply);
  return OnFaces(ply, blackFirst, left.mover, left.other);
}

}  // namespace zh
