// The multiple-choice question of the tactics quiz: which of the user's moves lose
// material by exchange yet look playable, where the three answers stand, and the
// view that shows the question.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/rules/move.h"
#include "core/services.h"

namespace zh {

class EvaluatedVariation;
class ScoredMoveList;

// Shows "What is the refutation of <weak>?" with three answers; the null form shows nothing.
class MultipleChoiceView {
 public:
  virtual ~MultipleChoiceView() = default;
  virtual void ShowQuestion(const Move& weak, const Move& answer, const Move& other1, const Move& other2) {
    (void)weak, (void)answer, (void)other1, (void)other2;
  }
  // A working note of the question's builder: a line of the dump window.
  virtual void Note(const std::string& line) { DumpText(line); }
  // Takes the steps' working lines off the message line below the board.
  virtual void ClearMessageLine() {}
};

// Lines of the shallow search that count as near-best here.
inline constexpr int kWeakMargin = 50, kWeakGap = 35;
// A move the user's view of whose line is at most this is not playable.
inline constexpr int kPlayableFloor = -50;
// Outside the near-best lines a move must lose more than this by exchange.
inline constexpr int kLooseLoss = -150;
// The cheapest move is taken when it loses more than this.
inline constexpr int kSureLoss = -500;

// Appends to `chosen` the moves of `scored` (sorted by exchange key, ascending) that
// lose by exchange and start a playable line of `lines` (values from white's view,
// `blackToMove` the user's side). Answers the count of `chosen`.
int SelectWeakMoves(EvaluatedVariation& lines, const ScoredMoveList& scored, ScoredMoveList& chosen,
                    bool blackToMove);

// The three buttons: the answer in slot r mod 3, the others cyclically after it.
struct AnswerSlots {
  std::array<Move, 3> buttons;
  int correct = 0;
};
AnswerSlots PlaceAnswers(uint32_t r, const Move& answer, const Move& other1, const Move& other2);
// The verdict on a click of button `slot`.
inline bool IsCorrectAnswer(const AnswerSlots& places, int slot) { return slot == places.correct; }

}  // namespace zh
