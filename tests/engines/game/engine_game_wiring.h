// A game manager played against a loaded engine through the engine manager: the
// manager's one engine object plays the instance with its book off, and the game
// manager reaches it through a ManagerEngineControl.
#pragma once

#include <memory>

#include "engines/chess_engine.h"
#include "engines/engine_manager.h"
#include "engines/engine_pool.h"
#include "engines/game/game_manager.h"
#include "engines/game/manager_engine_control.h"

namespace zh::test {

inline void WireEngineGame(EngineManager& manager, ChessEngine& engine, EngineInstance& instance,
                           std::unique_ptr<ManagerEngineControl>& control, std::unique_ptr<GameManager>& game) {
  engine.AttachEngine(&instance);
  manager.SetEngine(&engine);
  manager.BindLinks(engine);
  engine.Params.BookOn = 0;
  control = std::make_unique<ManagerEngineControl>(manager);
  GameManager::Links links;
  links.engine = control.get();
  game = std::make_unique<GameManager>(links);
  control->Attach(game.get());
}

}  // namespace zh::test
