// The evaluation watch judges the user's moves by the engine's score before and
// after them and lights the search display's lamp; the evaluation history keeps one
// score per ply of the game.
#pragma once

#include <array>
#include <cstdint>

#include "core/rules/eval_value.h"
#include "core/services.h"

namespace zh {

class GameCursor;

// One entry of the history: a score with the depth it was searched to.
struct EvalEntry {
  int32_t kind = kEvalNone;
  int16_t value = 0;
  int16_t depth = 0;
  EvalValue Score() const { return EvalValue{kind, value, 0}; }
};
static_assert(sizeof(EvalEntry) == 8);

class EvalHistory {
 public:
  static constexpr int kPlies = 600;

  EvalHistory() { Clear(); }
  void Clear();
  // Plies outside 0..599 give entry 0.
  const EvalEntry& GetItem(int ply) const;
  int16_t GetDepth(int ply) const { return GetItem(ply).depth; }
  void ClearDepth(int ply);
  // False outside 0..599 or when the depth is below the stored one.
  bool SetItem(int ply, const EvalValue& score, int16_t depth);
  // The largest and smallest comparable score over first..last; false unless both.
  bool GetRange(int first, int last, int16_t& max, int16_t& min) const;
  // The average comparable score from ply down to ply - window (not below ply 1) of
  // the entries searched deeper than 1; 0 when none.
  int16_t GetAverage(int ply, int window) const;

 private:
  std::array<EvalEntry, kPlies> entries_;
};

class EvalWatch {
 public:
  // Registers its info handler with the engine manager, when one exists.
  EvalWatch();
  ~EvalWatch();
  EvalWatch(const EvalWatch&) = delete;
  EvalWatch& operator=(const EvalWatch&) = delete;
  static EvalWatch* Current();

  void Reset();
  // The game's ply is the cursor's. Along the game the score before the move into the
  // new ply is the engine's latest one; after a step back or a jump, and on each ply
  // after it until the engine scores again, it is the evaluation history's score of the
  // position before the move (its own entry, else the entry of the ply before it, the
  // search whose move led there), and without one nothing is judged.
  void OnNewPly(int ply);
  const EvalValue& GetScoreBefore() const { return before_; }
  // The latest score checked (white's view): it stays when the game goes on by a ply,
  // so that it is the engine's evaluation as of the move just played; kind none after
  // a reset, a step back or a jump.
  const EvalValue& GetLastScore() const { return last_; }
  // True when the move is a blunder.
  bool Check(const EvalValue& score, bool notify, int16_t depth);
  int32_t OnEngineInfo(std::intptr_t engine);
  void SetQueryRunning(bool running) { queryRunning_ = running; }
  void SetDisabled(bool disabled) { disabled_ = disabled; }
  bool IsDisabled() const { return disabled_; }
  // The latest score jump of a blunder (white's view); 0 once a ply passed unchecked.
  int16_t LastDifference() const { return lastDifference_; }
  // The engine's latest score swing over the move before its search (white's view),
  // in either direction: non-zero only when the score moved by more than the blunder
  // threshold and by more than 0.4 of the new score. It outlasts the ply change as the
  // blunder's jump does; the live commentator reads it.
  int16_t LastSwing() const { return lastSwing_; }
  int CurrentPly() const { return ply_; }

  // Called with the watch on a blunder.
  CallbackLink BlunderLink;
  // The game manager's warning flags are cleared through it (called with 0).
  CallbackLink WarningFlagsLink;

 private:
  bool nextPly_ = false;
  bool queryRunning_ = false;
  bool disabled_ = false;
  int16_t ply_ = -1;
  int16_t lastDifference_ = 0;
  int16_t lastSwing_ = 0;
  EvalValue before_{kEvalNone, 0, 0};
  EvalValue current_{};
  EvalValue last_{kEvalNone, 0, 0};
  bool checkedInPly_ = false;
  // The current score was read from the history (after a step back or a jump) and no
  // check has given one since.
  bool fromHistory_ = false;
  EvalWatch* previous_ = nullptr;
};

}  // namespace zh
