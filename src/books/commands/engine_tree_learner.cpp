/*
 * Teaches one game to the tree behind an engine object's book, looking up engine and settings
 * through the links at each call and committing what was learned before returning.
 */
#include "books/commands/engine_tree_learner.h"

#include "shell/message_ids.h"
#include "books/book_manager.h"
#include "books/learning/tree_learning.h"
#include "books/tree/opening_tree.h"
#include "books/tree/tree_book.h"
#include "core/services.h"
#include "engines/chess_engine.h"

namespace zh {

OpeningTree* TreeOfEngine(ChessEngine* engine) {
  auto* manager = engine ? dynamic_cast<OpeningBookManager*>(engine->Book) : nullptr;
  OpeningBook* book = manager ? manager->CurrentBook() : nullptr;
  TreeBook* tree = book ? book->AsTreeBook() : nullptr;
  OpeningTree* open = tree ? tree->Tree() : nullptr;
  // A null anywhere along the chain, or a status other than 0, ends here as null.
  return open && open->Status() == 0 ? open : nullptr;
}

void EngineTreeLearner::Learn(const TQGame& game, int engine, int side) {
  // An unset link is tested first, because calling an empty std::function throws.
  OpeningTree* tree = links_.engine ? TreeOfEngine(links_.engine(engine)) : nullptr;
  const TreeSettings* settings = links_.settings ? links_.settings() : nullptr;
  if (tree == nullptr || settings == nullptr) return;
  // Bit 2 of the access value grants writing.
  if ((tree->GetAccess() & 2) == 0) {
    if (links_.messageLine) links_.messageLine(GetMessageText(msg::M_GAME_TREE_READ_ONLY));
    return;
  }
  LearnGameInTree(TreeLearning{tree, &game}, side, settings->factLearn);
  // What was learned is committed as every other write of a tree is.
  tree->Commit();
}

}  // namespace zh
