// Training questions over a whole game: counted and summed over the main line and,
// depth first, every variation; and attaching a move question to a game's move.
#pragma once

#include "core/rules/move.h"

namespace zh {

class GameBody;
class GameCursor;

// Moves whose training holder has a current question.
int CountTrainingQuestions(const GameBody& game);
// Sums of the items' max points and of their scores.
int TotalTrainingPoints(const GameBody& game);
int TotalTrainingScore(const GameBody& game);

// What every job that asks for a move attaches: 300 seconds, 10 tries.
inline constexpr int kMoveQuestionTime = 300;
inline constexpr int kMoveQuestionTries = 10;

// Attaches a move-input question to the move at the cursor's ply plus `plyOffset`
// (clamped to the moves of the cursor's line): the move to find is `move`, `time` its
// allowance in seconds, `tries` what it is worth: the question's points and the value
// of that answer, from which each retry, help and second of thought take their share.
// False when the line has no move.
bool AttachMoveQuestion(GameCursor& cursor, const MoveCode& move, int plyOffset, int time, int tries);

}  // namespace zh
