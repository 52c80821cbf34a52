// The game manager's engine side over a real engine manager playing ZelkoHome2: the
// turn and query operations answer what the engine object does at the moment.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "core/rules/movelist.h"
#include "engines/chess_engine.h"
#include "engines/engine_fixture.h"
#include "engines/engine_manager.h"
#include "engines/engine_pool.h"
#include "engines/game/engine_game_wiring.h"
#include "engines/search_params.h"
#include "support/fake_board.h"
#include "support/fake_timers.h"

namespace zh::test {
namespace {

class EngineControl : public EngineTest {
 protected:
  EngineControl() {
    services.waitScript = [this](int32_t maxMs) {
      if (maxMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(std::min(maxMs, 5)));
      inbox.Drain();
    };
    manager = std::make_unique<EngineManager>(token);
    engine = manager->Pool().GetSession(manager->Pool().CreateSession());
    instance = Load(ZH_ZELKOHOME2_MODULE);
    if (!engine || !instance) return;
    WireEngineGame(*manager, *engine, *instance, control, game);
    game->SetBoard(&board);
  }
  ~EngineControl() override {
    if (control) control->Attach(nullptr);
    game.reset();
  }

  FakeTimers timers{services.ticks};
  std::unique_ptr<EngineManager> manager;
  ChessEngine* engine = nullptr;
  EngineInstance* instance = nullptr;
  std::unique_ptr<ManagerEngineControl> control;
  std::unique_ptr<GameManager> game;
  FakeBoard board;
};

TEST_F(EngineControl, TurnOperationsFollowTheEnginesSearch) {
  ASSERT_TRUE(control);
  struct Row {
    const char* what;
    std::function<bool()> answer;
    int idle, searching, stopped;  // -1: either
  } rows[] = {
      {"HasEngine", [&] { return control->HasEngine(); }, 1, 1, 1},
      // Attaching the engine cancelled what it might have searched: blocked until the
      // next search starts.
      {"IsBlocked", [&] { return control->IsBlocked(); }, -1, 0, 0},
      {"IsSearching", [&] { return control->IsSearching(); }, 0, 1, 0},
      {"IsInputLocked", [&] { return control->IsInputLocked(); }, 0, 0, 0},
      {"IsSelfDriven", [&] { return control->IsSelfDriven(); }, 0, 0, 0},
      {"HasBestMove", [&] { return control->HasBestMove(); }, 0, 1, 1},
  };
  auto check = [&](const char* when, int Row::*expected) {
    for (const Row& row : rows) {
      if (row.*expected < 0) continue;
      EXPECT_EQ(row.answer(), row.*expected != 0) << row.what << " " << when;
    }
  };
  check("idle", &Row::idle);

  // An endless analysis of the start position, once the engine has a line.
  SearchParams params = engine->Params;
  params.SearchType = kLevelInfinite;
  engine->SetSearchParams(params);
  control->SearchPosition(Position());
  ASSERT_TRUE(WaitFor([&] { return !engine->AwaitingStart && control->HasBestMove(); }));
  check("searching", &Row::searching);

  control->StopSearch();
  ASSERT_TRUE(WaitFor([&] { return !control->IsSearching(); }));
  check("stopped", &Row::stopped);

  // The engine's move goes to the game manager once the link is bound.
  manager->ClientLink.Clear();
  control->BindMoveLink();
  EXPECT_TRUE(manager->ClientLink.IsSet());
  EXPECT_TRUE(Boxes().empty());
}

// A hint: one query at a time, answered with a legal first move and the engine's own
// level back.
TEST_F(EngineControl, OneQueryAtATimeAnswersALegalMove) {
  ASSERT_TRUE(control);
  SearchParams params = engine->Params;
  params.SearchType = kLevelFixedDepth;
  params.SearchDepth = 4;
  engine->SetSearchParams(params);
  const SearchParams before = engine->Params;
  ASSERT_TRUE(control->StartQuery(game->Cursor(), 1, 1));
  EXPECT_FALSE(control->StartQuery(game->Cursor(), 1, 1));
  ASSERT_TRUE(WaitFor([&] { return !control->IsQueryRunning(); }));
  const Move first = control->QueryFirstMove();
  MoveList legal;
  legal.GenerateLegal(Position());
  EXPECT_TRUE(legal.Contains(first));
  EXPECT_EQ(engine->Params.SearchType, before.SearchType);
  EXPECT_EQ(engine->Params.SearchDepth, before.SearchDepth);
  EXPECT_FALSE(control->EndQueries());
}

}  // namespace
}  // namespace zh::test
