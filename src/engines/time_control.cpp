/*
 * Keeps a chess clock as two tables indexed by ply: budget_ holds the total time granted to a side
 * up to that ply, margin included, and used_ the total it has spent. Time left is therefore one
 * subtraction, the side's budget now minus its used total two plies earlier. Rebuild derives the
 * budgets from the periods and overwrites the used times, so KeepUsedOf has to come after a change
 * of periods. recorded_ tells how many plies of used_ count as played; taking back only lowers it.
 */
#include "engines/time_control.h"

#include <algorithm>
#include <limits>

namespace zh {
namespace {

// Sums are taken in 64 bits and stored saturated: a control read from a file may hold
// any 32-bit time.
int32_t Saturate(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

}  // namespace

TimeControl::TimeControl() {
  periods_[0] = {72000, 0, 40, 1};
  periods_[1] = {36000, 0, 20, 1};
  periods_[2] = {18000, 0, kRestOfGame, 0};
  Rebuild();
}

bool TimeControl::HasCountedPeriod() const {
  return std::any_of(periods_.begin(), periods_.end(), [](const TimePeriod& p) { return p.Moves > 0; });
}

// With no period that counts moves, the first one covers the whole game, whatever index is asked
// for.
TimePeriod TimeControl::Effective(int index) const {
  if (!HasCountedPeriod()) {
    TimePeriod whole = periods_[0];
    whole.Moves = kRestOfGame;
    return whole;
  }
  return periods_[static_cast<size_t>(index)];
}

int TimeControl::NextPeriod(int index) const {
  for (int k = index + 1; k < kPeriods; ++k)
    if (Effective(k).Moves > 0) return k;
  return index;  // the last counted period repeats
}

void TimeControl::GetPeriod(TimePeriod& period, int index) const {
  period = periods_[static_cast<size_t>(index >= 0 && index < kPeriods ? index : 0)];
}

int32_t TimeControl::SetPeriod(const TimePeriod& period, int index) {
  if (index < 0 || index >= kPeriods) return 0;
  periods_[static_cast<size_t>(index)] = period;
  return Rebuild();
}

// With the default periods the budgets above the margin are 72000 for plies 0 to 79, 108000 for
// plies 80 to 119 and 126000 from ply 120 on. The result is 0 unless the first period is time per
// move; then it is the whole allowance.
int32_t TimeControl::Rebuild() {
  budget_[0] = budget_[1] = kMargin;
  used_[0] = used_[1] = used_[2] = 0;
  int64_t allowance = kMargin;
  int p = 0;
  int j = 0;
  while (p < kPlies) {
    const TimePeriod period = Effective(j);
    allowance += period.Time;
    for (int k = 0; k < period.Moves && p < kPlies; ++k) {
      budget_[static_cast<size_t>(p)] = budget_[static_cast<size_t>(p + 1)] = Saturate(allowance);
      p += 2;
      if (p < kPlies) used_[static_cast<size_t>(p)] = used_[static_cast<size_t>(p + 1)] = Saturate(allowance);
      // Added after the entry is stored, so the increment earned by a move first shows in the
      // side's next entry.
      if (period.ControlType == kModeAddIncrement) allowance += period.TimePerMove;
    }
    if (period.Moves == kRestOfGame) break;
    // Only the first period can be uncounted here; a counted one always fills plies.
    j = NextPeriod(j);
  }
  extraSide_ = -1;
  if (!FirstPeriodIsTimePerMove()) {
    ClearUsed();
    return 0;
  }
  return Saturate(allowance);
}

void TimeControl::KeepUsedOf(const TimeControl& before) {
  const auto n = static_cast<size_t>(std::clamp<int>(before.recorded_, 0, kPlies));
  std::copy_n(before.used_.begin(), n, used_.begin());
  recorded_ = static_cast<int16_t>(n);
}

void TimeControl::Reset() {
  // A rebuild is needed only to take extra time out again; an amount from AddToAllBudgets leaves
  // no mark and by itself stays in force.
  if (extraSide_ != -1) Rebuild();
  ClearUsed();
}

void TimeControl::RecordMoveTime(int32_t time, int ply) {
  if (ply < 0) ply = 0;
  if (ply >= kPlies) return;
  int64_t t = time;
  if (std::any_of(periods_.begin(), periods_.end(),
                  [](const TimePeriod& p) { return p.ControlType == kModeDeductIncrement; })) {
    int covered = 0;
    for (int j = 0; j < kPeriods; ++j) {
      const TimePeriod period = Effective(j);
      const bool holds = period.Moves == kRestOfGame || ply < covered + 2 * std::max<int>(period.Moves, 0);
      if (holds) {
        // A move shorter than the increment counts as 0, not as a gain: with 30 per move, 50
        // becomes 20 and 20 becomes 0.
        if (period.ControlType == kModeDeductIncrement) t = std::max<int64_t>(t - period.TimePerMove, 0);
        break;
      }
      covered += 2 * std::max<int>(period.Moves, 0);
      if (covered >= kPlies) break;
    }
  }
  const auto p = static_cast<size_t>(ply);
  // A running total per side: times of 50 at ply 0 and 30 at ply 2 are stored as 50 and 80, from
  // which GetMoveTime gets the 30 back.
  used_[p] = ply < 2 ? Saturate(t) : Saturate(used_[p - 2] + t);
  // Recording an earlier ply again drops every later one.
  recorded_ = static_cast<int16_t>(ply + 1);
}

void TimeControl::FillFromMoveTimes(std::span<const int32_t> times) {
  const size_t n = std::min(times.size(), static_cast<size_t>(kPlies));
  for (size_t i = 0; i < n; ++i) RecordMoveTime(times[i], static_cast<int>(i));
}

int32_t TimeControl::GetMoveTime(int ply) const {
  if (ply < 0) ply = 0;
  if (ply >= recorded_) return 0;
  const auto p = static_cast<size_t>(ply);
  return ply < 2 ? used_[p] : Saturate(int64_t{used_[p]} - used_[p - 2]);
}

void TimeControl::TakeBackTo(int ply) {
  if (ply < 0) ply = 0;
  if (ply < recorded_) recorded_ = static_cast<int16_t>(ply);
}

bool TimeControl::AddToMove(int ply, int32_t time) {
  if (time == 0) return true;
  if (ply < 0 || ply >= recorded_) return false;
  // The side's later entries hold its running total too.
  for (int p = ply; p < recorded_; p += 2) {
    int32_t& used = used_[static_cast<size_t>(p)];
    used = Saturate(int64_t{used} + time);
  }
  return true;
}

int32_t TimeControl::LongestMove(int firstPly, int lastPly) const {
  if (firstPly > lastPly) return 0;
  // Negative plies read as ply 0; plies beyond the tables were never recorded.
  const int first = std::max(firstPly, 0);
  const int last = std::min(std::max(lastPly, 0), kPlies - 1);
  int32_t longest = 0;
  for (int p = first; p <= last; ++p) longest = std::max(longest, GetMoveTime(p));
  return longest;
}

int32_t TimeControl::GetBudget(int ply) const {
  if (ply < 0) return budget_[0];
  const int32_t budget = budget_[static_cast<size_t>(Index(ply))];
  if (ply < 2) return budget;
  const int n = recorded_;
  if (ply - 2 < n) return Saturate(int64_t{budget} - used_[static_cast<size_t>(ply - 2)]);
  // The side's latest recorded ply: the smallest even k from 4 on with ply - k < n.
  int64_t k = int64_t{ply} - n + 1;
  // Rounding up to even keeps to the same side: with 5 plies recorded, ply 9 gives k = 5, then 6,
  // and so the used total of ply 3.
  k += k & 1;
  k = std::max<int64_t>(k, 4);
  if (ply < k) return budget;
  return Saturate(int64_t{budget} - used_[static_cast<size_t>(ply - k)]);
}

int32_t TimeControl::GetUsedSoFar(int ply) const {
  const int n = recorded_;
  if (!FirstPeriodIsTimePerMove()) {
    // Stepping back from far beyond the tables ends at the same ply as from 602 or 603.
    if (ply > kPlies + 1) ply = kPlies + (ply & 1);
    while (ply >= n && ply > 1) ply -= 2;
  }
  if (ply < 0) ply = 0;
  return ply < n ? used_[static_cast<size_t>(ply)] : 0;
}

// Move numbers start at 0 and the moves to go include the current one: by default move 39 has 1
// left in period 0, and move 40 has 20 left in period 1.
int TimeControl::PeriodOfMove(int moveNumber, int16_t* movesToGo) const {
  int j = 0;
  int sum = 0;
  for (;;) {
    const TimePeriod period = Effective(j);
    if (period.Moves == kRestOfGame) {
      *movesToGo = kRestOfGame;
      return j;
    }
    if (period.Moves > 0) sum += period.Moves;
    if (sum > moveNumber) {
      *movesToGo = static_cast<int16_t>(sum - moveNumber);
      return j;
    }
    // The last counted period repeats without end, so the search stops once the summed moves reach
    // the table size.
    if (sum >= kPlies) {
      *movesToGo = 0;
      return -1;
    }
    j = NextPeriod(j);
  }
}

int16_t TimeControl::MovesToGo(int ply) const {
  int16_t togo = 0;
  PeriodOfMove(std::max(ply, 0) / 2, &togo);
  return togo;
}

int32_t TimeControl::IncrementAt(int ply) const {
  int16_t togo = 0;
  const int j = PeriodOfMove(std::max(ply, 0) / 2, &togo);
  return j < 0 ? 0 : Effective(j).TimePerMove;
}

void TimeControl::AddExtraTime(int side) {
  const TimePeriod& extra = periods_[1];
  if (side < 0 || extraSide_ != -1 || extra.ControlType != kModeExtraTime) return;
  if (extra.Time == 0 && extra.TimePerMove == 0) return;
  const int s = side % 2;
  for (int i = 0; i <= 300; ++i) {
    int32_t& entry = budget_[static_cast<size_t>(s + 2 * i)];
    // Raises the side's budget from its first move on, so it does not matter at which ply the time
    // is given. With 1000 and 10 per move the entries grow by 1010, 1020 and so on.
    entry = Saturate(int64_t{entry} + extra.Time + int64_t{i + 1} * extra.TimePerMove);
  }
  extraSide_ = static_cast<int16_t>(s);
}

void TimeControl::AddToAllBudgets(int32_t amount) {
  for (int32_t& entry : budget_) entry = Saturate(int64_t{entry} + amount);
}

PlyTimesLeft TimeLeftAtPly(const TimeControl& clock, int ply) {
  ply = std::max(ply, 0);
  PlyTimesLeft left;
  left.mover = clock.GetBudget(ply);
  if (ply == 0) {
    left.other = left.otherAtItsMove = clock.GetBudget(1);
    return left;
  }
  // What the other side had left when its last move was done, and what it has for its
  // next move: a new period's time (or an increment) that comes with that move is
  // already its own.
  left.otherAtItsMove = Saturate(int64_t{clock.GetBudget(ply - 1)} - clock.GetMoveTime(ply - 1));
  // By default at ply 80 the other side has just made its 40th move, so the step from ply 79 to
  // ply 81 adds 36000.
  left.other = Saturate(int64_t{left.otherAtItsMove} + clock.BudgetAt(ply + 1) - clock.BudgetAt(ply - 1));
  return left;
}

}  // namespace zh
