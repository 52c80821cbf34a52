// After a game, the position tree of each engine object's book learns it: the engine
// object 0 is the current one, n the engine pool's session n - 1. A tree that cannot
// be written learns nothing and the message line says so.
#pragma once

#include <functional>
#include <string_view>

#include "engines/game/game_views.h"

namespace zh {

class ChessEngine;
class OpeningTree;
struct TreeSettings;

// The open tree of the engine object's book; null when its book is no tree.
OpeningTree* TreeOfEngine(ChessEngine* engine);

class EngineTreeLearner final : public TreeLearner {
 public:
  struct Links {
    std::function<ChessEngine*(int engine)> engine;
    std::function<const TreeSettings*()> settings;
    std::function<void(std::string_view)> messageLine;
  };
  explicit EngineTreeLearner(Links links) : links_(std::move(links)) {}
  void Learn(const TQGame& game, int engine, int side) override;

 private:
  Links links_;
};

}  // namespace zh
