// Levels that the tests of the running program set on its engine object.
#pragma once

#include <gtest/gtest.h>

#include <QWidget>
#include <functional>

#include "app/ui/commands/levels_dialog.h"
#include "engines/chess_engine.h"
#include "engines/search_params.h"
#include "gamewindow_ui/game_window_fixture.h"
#include "gamewindow_ui/program_play_support.h"

namespace zh::test {

// A fixed time of `seconds` a move, without the book and without thinking on the
// user's time.
inline void SetSecondsAMove(ProgramPlay& p, int32_t seconds) {
  p.engine->SetSearchParams(SearchParams{3, 99, kLevelFixedTime, 1, kNoSlot, 0, 0, 1});
  p.engine->SetTimePerMove(seconds);
  p.engine->GameParams = p.engine->Params;
}

// The levels dialog (Ctrl+V) answered by `act`, then OK.
inline void RunLevels(ProgramPlay& p, const std::function<void(ModalLEVELS&)>& act) {
  bool seen = false;
  OnNextModal([&](QWidget& modal) {
    auto* levels = qobject_cast<ModalLEVELS*>(&modal);
    if (!levels) return;
    seen = true;
    act(*levels);
    levels->accept();
  });
  p.Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_TRUE(seen);
}

}  // namespace zh::test
