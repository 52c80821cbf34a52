// What the coach says in the game window: the remark of a general event for the mode
// switches, and the explanation of the position ("?"), which weighs the position with
// a short engine search and lets the coach say who stands better.
#pragma once

#include <functional>
#include <string>

#include "core/rules/eval_value.h"

namespace zh {

class CommandRegistry;
class GameCursor;
class GameManager;

// "?": the coach explains the position.
inline constexpr int kExplainPositionCommand = 25;

// The coach's remark of event `event` (empty without a coach). The talk it prepares
// is spoken.
std::string CoachEventRemark(int event);

// The coach's remark on the user's margin: 0 or more, the user stands better by it;
// below 0, the engine by its negation.
std::string MarginRemark(int userMargin);

// The user's margin from a score of White's view; the engine plays `engineSide`
// (0 White, 1 Black).
int UserMargin(const EvalValue& whiteView, int engineSide);

// Scores the cursor's position searched `depth` plies deep (White's view); false when
// no answer came.
using PositionScorer = std::function<bool(const GameCursor& cursor, int depth, EvalValue& score)>;
// The program's: the engine query's synchronous search.
PositionScorer EngineProbeScorer();

// The game manager's commands that the game window's keys and menus reach: "?"
// (command 25) explains the position through `scorer`; Ctrl+E stores the board's
// marks into the move.
void RegisterGameManagerCommands(CommandRegistry& registry, GameManager& game,
                                 PositionScorer scorer);

}  // namespace zh
