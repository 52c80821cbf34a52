/*
 * Picks weak but playable moves by matching exchange keys against evaluated lines, and spreads
 * three answers over the buttons from one number.
 */
#include "analysis/quiz/multiple_choice.h"

#include "core/rules/scored_movelist.h"
#include "core/rules/variation.h"

namespace zh {

int SelectWeakMoves(EvaluatedVariation& lines, const ScoredMoveList& scored, ScoredMoveList& chosen,
                    bool blackToMove) {
  const int count = lines.LineCount();
  if (count <= 3) return 0;
  const int nearBest = lines.CountNearBest(kWeakMargin, kWeakGap);
  bool firstTaken = false;
  for (int i = 0; i < scored.Count(); ++i) {
    const int16_t key = scored.KeyAt(i);
    // The ascending order makes the first key of zero or more the end of the losing moves.
    if (key >= 0) break;
    const Move& move = scored.MoveAt(i);
    for (int j = 0; j < count; ++j) {
      EvaluatedLine& line = lines.LineAt(j);
      if (line.value.GetComparableFor(blackToMove) <= kPlayableFloor) break;
      // Among the near-best lines any exchange loss counts; further down, a key of -150 is still
      // too mild and -151 passes.
      if (j >= nearBest && key >= kLooseLoss) break;
      if (line.line.Count() > 0 && move.Equals(line.line.Moves()[0])) {
        chosen.Append(move, key);
        firstTaken = firstTaken || i == 0;
        break;
      }
    }
  }
  if (scored.Count() > 0 && !firstTaken && scored.KeyAt(0) < kSureLoss) chosen.Append(scored.MoveAt(0), scored.KeyAt(0));
  return chosen.Count();
}

AnswerSlots PlaceAnswers(uint32_t r, const Move& answer, const Move& other1, const Move& other2) {
  AnswerSlots places;
  places.correct = static_cast<int>(r % 3);
  // With r = 5 the answer goes to slot 2, other1 to slot 0 and other2 to slot 1.
  const int next = (places.correct + 1) % 3;
  places.buttons[static_cast<size_t>(places.correct)] = answer;
  places.buttons[static_cast<size_t>(next)] = other1;
  places.buttons[static_cast<size_t>((next + 1) % 3)] = other2;
  return places;
}

}  // namespace zh
