/*
 * Judges moves by comparing the engine's score after a move with the score held from before it,
 * and keeps scores per ply for later lookup. OnNewPly opens a ply by freezing the latest score as
 * before_. Engine reports then pass through OnEngineInfo to Check, which stores the score, sets
 * the lamp and leaves the score as the next ply's starting point. After a step back or a jump that
 * point comes from the history instead. OnNewPly has to run before a ply's scores arrive, since
 * Check files them under ply_.
 */
#include "engines/eval_watch.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "core/rules/variation.h"
#include "engines/chess_engine.h"
#include "engines/engine_manager.h"
#include "engines/engine_views.h"

namespace zh {
namespace {

constexpr int16_t kRangeStart = 32700;
constexpr int16_t kRedrawDepth = 4;

EvalWatch*& CurrentWatch() {
  static EvalWatch* watch = nullptr;
  return watch;
}

bool HasScore(const EvalValue& v) { return v.kind != kEvalNone; }

// The score of the position at `ply` as the profile's history keeps it: the entry of the
// ply, else that of the ply before (the engine's search whose move led to it); none
// without either.
EvalValue KeptScore(int ply) {
  const EvalProfileView* profile = EvalProfile();
  const EvalHistory* history = profile != nullptr ? profile->History() : nullptr;
  if (history != nullptr)
    for (const int p : {ply, ply - 1})
      if (p >= 0 && p < EvalHistory::kPlies && history->GetItem(p).kind != kEvalNone) return history->GetItem(p).Score();
  return EvalValue{kEvalNone, 0, 0};
}

}  // namespace

// ---- history ----

void EvalHistory::Clear() { entries_.fill(EvalEntry{}); }

const EvalEntry& EvalHistory::GetItem(int ply) const {
  return entries_[ply < 0 || ply >= kPlies ? 0 : static_cast<size_t>(ply)];
}

void EvalHistory::ClearDepth(int ply) {
  if (ply >= 0 && ply < kPlies) entries_[static_cast<size_t>(ply)].depth = 0;
}

bool EvalHistory::SetItem(int ply, const EvalValue& score, int16_t depth) {
  if (ply < 0 || ply >= kPlies) return false;
  EvalEntry& entry = entries_[static_cast<size_t>(ply)];
  // An equal depth replaces the entry, so the newest score of a depth wins. ClearDepth leaves the
  // score readable but lets a search of any depth from 0 up overwrite it.
  if (depth < entry.depth) return false;
  entry = EvalEntry{score.kind, score.value, depth};
  return true;
}

bool EvalHistory::GetRange(int first, int last, int16_t& max, int16_t& min) const {
  max = -kRangeStart;
  min = kRangeStart;
  for (int ply = std::max(first, 0); ply <= last && ply < kPlies; ++ply) {
    const EvalEntry& entry = entries_[static_cast<size_t>(ply)];
    if (entry.kind == kEvalNone) continue;
    const int16_t c = entry.Score().GetComparable();
    min = std::min(min, c);
    max = std::max(max, c);
  }
  return min != kRangeStart && max != -kRangeStart;
}

int16_t EvalHistory::GetAverage(int ply, int window) const {
  int64_t sum = 0;
  int count = 0;
  // Both ends count: ply 10 with window 4 reads plies 10 down to 6, five entries.
  for (int p = std::min(ply, kPlies - 1); p >= ply - window && p >= 1; --p) {
    const EvalEntry& entry = entries_[static_cast<size_t>(p)];
    if (entry.kind == kEvalNone || entry.depth <= 1) continue;
    sum += entry.Score().GetComparable();
    ++count;
  }
  return count == 0 ? int16_t{0} : static_cast<int16_t>(sum / count);
}

// ---- watch ----

EvalWatch::EvalWatch() : previous_(CurrentWatch()) {
  CurrentWatch() = this;
  if (EngineManager* manager = EngineManager::Current())
    manager->AddInfoListener(CallbackLink::Bind<EvalWatch, &EvalWatch::OnEngineInfo>(this));
}

EvalWatch::~EvalWatch() {
  if (EngineManager* manager = EngineManager::Current())
    manager->RemoveInfoListener(CallbackLink::Bind<EvalWatch, &EvalWatch::OnEngineInfo>(this));
  // Watches nest: the constructor saved the one it replaced, and only a watch that is still
  // current puts it back.
  if (CurrentWatch() == this) CurrentWatch() = previous_;
}

EvalWatch* EvalWatch::Current() { return CurrentWatch(); }

void EvalWatch::Reset() {
  // A level score rather than none, together with ply_ = -1: a following OnNewPly(0) counts as the
  // next ply and has 0 to compare with.
  current_ = EvalValue{kEvalCentipawns, 0, 0};
  ply_ = -1;
  nextPly_ = queryRunning_ = false;
  lastDifference_ = lastSwing_ = 0;
  if (EvalProfileView* profile = EvalProfile()) profile->Clear();
  last_ = EvalValue{kEvalNone, 0, 0};
  checkedInPly_ = false;
  fromHistory_ = false;
}

void EvalWatch::OnNewPly(int ply) {
  nextPly_ = ply == ply_ + 1;
  // A score given on another line (before a step back) or for a position further on or
  // back is no measure of the next move: the history's score of the position before it
  // stands in.
  if (!nextPly_ || fromHistory_) {
    current_ = KeptScore(ply - 1);
    fromHistory_ = true;
  }
  ply_ = static_cast<int16_t>(ply);
  // Frozen here because Check overwrites current_ at every report; deeper scores of the same ply
  // are all measured from this one value.
  before_ = current_;
  // The latest score and its jump stay for the move that ends the ply (the live
  // commentator reads them after it); a step back or a jump drops both, a ply that
  // saw no score drops the jump.
  if (!nextPly_) {
    last_ = EvalValue{kEvalNone, 0, 0};
    lastDifference_ = lastSwing_ = 0;
  } else if (!checkedInPly_) {
    lastDifference_ = lastSwing_ = 0;
  }
  checkedInPly_ = false;
  queryRunning_ = false;
}

bool EvalWatch::Check(const EvalValue& s, bool notify, int16_t depth) {
  if (disabled_) return false;
  if (EvalProfileView* profile = EvalProfile()) {
    if (profile->StoreScore(ply_, s, depth) && depth > kRedrawDepth && profile->AutoRedraw()) profile->Redraw();
  }
  lastDifference_ = lastSwing_ = 0;
  bool blunder = false;
  if (!nextPly_ || !HasScore(s) || queryRunning_ || !HasScore(before_)) {
    SearchDisplay().SetLamp(SearchView::kLampOff);
  } else {
    const int32_t after = s.GetComparable();
    const int32_t d = after - before_.GetComparable();
    const int32_t t = PlayingSettings().blunderThresh;
    const bool even = (ply_ & 1) == 0;
    // Scores are white's view, so a rise counts against the move at an even ply and a fall at an
    // odd one.
    const bool suspect = even ? d > 0 && d > t : d < 0 && d < -t;
    // The jump must also exceed 0.4 of the new score, worked out in integers. With a threshold of
    // 100 at an even ply, 20 to 150 gives d = 130 and 1300 > 600, a blunder; 500 to 630 has the
    // same d, but 1300 < 2520, so the move is only doubtful.
    const bool jumped = std::abs(d) > t && std::abs(d) * 10 > 4 * std::abs(after);
    if (jumped) lastSwing_ = static_cast<int16_t>(std::clamp<int32_t>(d, INT16_MIN, INT16_MAX));
    if (suspect && jumped) {
      SearchDisplay().SetLamp(SearchView::kLampBlunder);
      lastDifference_ = static_cast<int16_t>(d);
      blunder = true;
      if (notify) BlunderLink.Call(reinterpret_cast<std::intptr_t>(this));
    } else {
      WarningFlagsLink.Call(0);
      const bool doubtful = even ? d > t / 2 && d > 0 : d < -t / 2 && d < 0;
      SearchDisplay().SetLamp(doubtful ? SearchView::kLampDoubtful : SearchView::kLampQuiet);
    }
  }
  // The score becomes before_ when the next ply in sequence opens. A score of kind none is taken
  // over as well, and that ply then goes unjudged.
  last_ = current_ = s;
  fromHistory_ = false;
  checkedInPly_ = true;
  return blunder;
}

int32_t EvalWatch::OnEngineInfo(std::intptr_t) {
  EngineManager* manager = EngineManager::Current();
  ChessEngine* engine = manager != nullptr ? manager->Engine() : nullptr;
  if (engine == nullptr) return 0;
  EvalValue score;
  int16_t depth = 0;
  const bool scored = engine->GetScore(score, &depth);
  if (!engine->Pondering && !engine->ExpectedSearch && !engine->Verifying) {
    if (!scored) score = EvalValue{kEvalNone, 0, 0};
    Check(score, true, depth);
  } else if (engine->Pondering && scored) {
    // Pondering scores go only into the profile, under this ply and the next; before_, last_ and
    // the lamp keep their state.
    if (EvalProfileView* profile = EvalProfile()) {
      profile->StoreScore(ply_, score, depth);
      profile->StoreScore(ply_ + 1, score, depth);
      if (depth > kRedrawDepth) profile->Redraw();
    }
  }
  return 0;
}

}  // namespace zh
