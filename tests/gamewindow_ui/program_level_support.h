// Levels that the tests of the running program set on its engine object.
#pragma once

#include "engines/chess_engine.h"
#include "engines/search_params.h"
#include "gamewindow_ui/program_play_support.h"

namespace zh::test {

// A fixed time of `seconds` a move, without the book and without thinking on the
// user's time.
inline void SetSecondsAMove(ProgramPlay& p, int32_t seconds) {
  p.engine->SetSearchParams(SearchParams{3, 99, kLevelFixedTime, 1, kNoSlot, 0, 0, 1});
  p.engine->SetTimePerMove(seconds);
  p.engine->GameParams = p.engine->Params;
}

}  // namespace zh::test
