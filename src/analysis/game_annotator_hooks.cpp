/*
 * Keeps one process-wide maker and builds each annotator through it, with the null form as
 * fallback.
 */
#include "analysis/game_annotator_hooks.h"

#include <utility>

namespace zh {

namespace {

GameAnnotatorMaker& InstalledMaker() {
  static GameAnnotatorMaker maker;
  return maker;
}

}  // namespace

std::unique_ptr<GameAnnotatorHooks> MakeGameAnnotator(TQGame& game, const EvalHistory& evals, int result) {
  if (const GameAnnotatorMaker& maker = InstalledMaker()) {
    // A maker may itself answer null; the null form then stands in, so callers still get an
    // object.
    if (std::unique_ptr<GameAnnotatorHooks> made = maker(game, evals, result)) return made;
  }
  return std::make_unique<NullGameAnnotator>();
}

GameAnnotatorMaker SetGameAnnotatorMaker(GameAnnotatorMaker maker) {
  return std::exchange(InstalledMaker(), std::move(maker));
}

}  // namespace zh
