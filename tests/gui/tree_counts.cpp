// Prints what a position tree holds for one position, for the virtual-screen tests that
// read what the program stored: zh_tree_counts <tree base path> [PGN moves]. The
// position is the one after the moves (the start position without them); the line is
// "games white-wins draws black-wins moves", or "none" when the tree does not hold the
// position. Exits 1 when the tree cannot be opened or the moves cannot be read.
#include <cstdio>
#include <string>

#include "books/tree/opening_tree.h"
#include "books/tree/tree_items.h"
#include "books/tree/tree_page_records.h"
#include "core/rules/game_move.h"
#include "core/rules/position.h"
#include "database/game/game_item.h"
#include "database/pgn/pgn_reader.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: zh_tree_counts <tree base path> [PGN moves]\n");
    return 2;
  }
  std::string base = argv[1];
  if (base.size() > 4 && base.compare(base.size() - 4, 4, ".ctg") == 0) base.resize(base.size() - 4);
  zh::OpeningTree tree(base);
  if (tree.Status() != 0) {
    std::fprintf(stderr, "%s: cannot be opened (%d)\n", base.c_str(), tree.Status());
    return 1;
  }
  zh::TQGame game;
  const std::string moves = argc == 3 ? argv[2] : "";
  zh::ReadPgnGame(moves + " *\n", game, zh::PgnSource{}, true);
  zh::Position position = game.body.start.start.position;
  int played = 0;
  for (const zh::GameMove& move : game.body.mainLine) {
    position.DoGameMove(move);
    ++played;
  }
  if (!moves.empty() && played == 0) {
    std::fprintf(stderr, "%s: no moves read\n", moves.c_str());
    return 1;
  }
  zh::StatisticItem statistics;
  zh::TreeMoveList list;
  if (!tree.FindPosition(position, &statistics, nullptr, nullptr, &list)) {
    std::printf("none\n");
    return 0;
  }
  std::printf("%u %u %u %u %d\n", statistics.games, statistics.whiteWins, statistics.draws, statistics.blackWins,
              list.count);
  return 0;
}
