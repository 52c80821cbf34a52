// The questions of a mate-training position: the "Find the mate in n" item on the
// solution with one answer per engine line and two hints, the "How to continue?"
// items on the defender's moves, and the position's annotator text. Texts come in
// pairs: slot 0 English, slot 1 German.
#pragma once

#include <memory>
#include <string>

#include "analysis/training/training_question.h"
#include "core/rules/eval_value.h"
#include "core/rules/variation.h"

namespace zh {

inline constexpr int kEnglishSlot = 0;
inline constexpr int kGermanSlot = 1;
inline constexpr int kContinueValue = 60;

// The mate distance in moves of `value` for the side to move, 0 when it is no mate
// for that side.
int MateMovesFor(const EvalValue& value, bool blackToMove);

// The "Check all ..." hint pair by the kind (1 king .. 6 pawn) of the solution's piece.
void AddPieceHint(MoveInputItem& item, int pieceKind, bool givesCheck);
// The "The mating square is ..." hint pair.
void AddMatingSquareHint(MoveInputItem& item, int square);

// The item on the solution from the engine's lines at the start (the side to move
// mates in n), or nullptr when a second line mates as fast as the first.
std::unique_ptr<MoveInputItem> BuildMateQuestion(int n, bool givesCheck, int solutionKind,
                                                 EvaluatedVariation& lines, bool blackToMove);

// The continuation item on a defender's move: `played` right, the engine's second
// line as a second answer when it has the first one's value and kind.
std::unique_ptr<MoveInputItem> BuildContinueQuestion(const Move& played, EvaluatedVariation& lines);

// "M" n ["+" for a checking solution when n > 1] "." piece letter "." square.
std::string MateAnnotator(int n, bool givesCheck, int matingPiece, int matingSquare);

}  // namespace zh
