// The game annotator as the full-game analysis drives it: after the walk it explains
// the game in words from the evaluations the walk stored. The coach's annotator plugs
// in here through the maker; until one is installed the null form writes nothing.
#pragma once

#include <functional>
#include <memory>

#include "core/rules/move.h"

namespace zh {

class EvalHistory;
class TQGame;

class GameAnnotatorHooks {
 public:
  virtual ~GameAnnotatorHooks() = default;
  // Comments the game; `bookPly` is the ply at which the walk met the book (-1 none).
  // Answers whether it wrote anything.
  virtual bool Run(int bookPly) = 0;

  // Whether within the next `moves` moves of the same side (plies ply + 2, ply + 4,
  // ...) a move of the main line lands on the target square of `move`.
  virtual bool FindCaptureAhead(int ply, const Move& move, int moves) {
    (void)ply, (void)move, (void)moves;
    return false;
  }
  // What the analysis met at a ply: the capture at `ply` is part of an exchange, the
  // move gives check, or after it the mover threatens `threat` worth `value`
  // centipawns (for the mover, over the line the analysis expected).
  virtual void NoteExchange(int ply) { (void)ply; }
  virtual void NoteCheck(int ply) { (void)ply; }
  virtual void NoteThreat(int ply, const Move& threat, int value) { (void)ply, (void)threat, (void)value; }
  // The analysis commented the ply itself: its mark goes.
  virtual void ClearMark(int ply) { (void)ply; }
};

// Writes nothing.
class NullGameAnnotator final : public GameAnnotatorHooks {
 public:
  bool Run(int bookPly) override {
    (void)bookPly;
    return false;
  }
};

// Makes the annotator of a game from its evaluations and its result (0 black won,
// 1 draw, 2 white won, 3 none).
using GameAnnotatorMaker =
    std::function<std::unique_ptr<GameAnnotatorHooks>(TQGame& game, const EvalHistory& evals, int result)>;

// The installed maker's annotator, or the null form when none is installed.
std::unique_ptr<GameAnnotatorHooks> MakeGameAnnotator(TQGame& game, const EvalHistory& evals, int result);
// Installs a maker (an empty one brings the null form back); answers the one before.
GameAnnotatorMaker SetGameAnnotatorMaker(GameAnnotatorMaker maker);

}  // namespace zh
