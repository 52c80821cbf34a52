// A tree in a scratch folder with lines of coordinate moves, a game on a cursor and
// the pane's model over both, with recording services and fake timers.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "books/tree/opening_tree.h"
#include "books/tree/tree_test_util.h"
#include "books/treewindow/tree_pane_model.h"
#include "database/game/game_cursor.h"
#include "database/game_test_util.h"
#include "support/fake_timers.h"
#include "support/recording_services.h"
#include "support/test_fen.h"

namespace zh::test {

inline GameMove MoveOn(const Position& p, const std::string& uci) {
  int from = 0, to = 0, promotion = 0;
  ParseCoordinates(uci, from, to, promotion);
  GameMove m = GameMove::FromSquares(from, to, promotion);
  m.Complete(p);
  return m;
}

// The bytes of a tree file, for checking that nothing was written.
inline std::string DumpTreeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline Position PositionAfter(const std::string& moves, Position p = Position()) {
  size_t at = 0;
  while (at < moves.size()) {
    const size_t end = std::min(moves.find(' ', at), moves.size());
    if (end > at) p.DoGameMove(MoveOn(p, moves.substr(at, end - at)));
    at = end + 1;
  }
  return p;
}

struct TreePaneFixture {
  RecordingServices services;
  FakeTimers timers{services.ticks};
  ScratchFolder folder;
  std::unique_ptr<OpeningTree> tree = std::make_unique<OpeningTree>(folder.Base());
  TQGame game;
  GameCursor cursor{&game};
  TreeSettings settings;
  std::unique_ptr<TreePaneModel> model;
  // The model whose rows Row reads (a window's own); null: `model`.
  const TreePaneModel* shown = nullptr;

  // Each position of the line gets `games` games, each move its place in the list.
  void AddLine(const std::string& moves, int games = 1) {
    Position p;
    size_t at = 0;
    for (;;) {
      for (int g = 0; g < games; ++g) ASSERT_EQ(tree->AddPosition(p, nullptr), 0);
      if (at >= moves.size()) return;
      const size_t end = std::min(moves.find(' ', at), moves.size());
      const GameMove m = MoveOn(p, moves.substr(at, end - at));
      TreeMoveList one;
      one.Add(m, 0, 0);
      ASSERT_EQ(tree->MergeMoves(p, one), 0);
      p.DoGameMove(m);
      at = end + 1;
    }
  }
  TreePaneModel& Open() {
    model = std::make_unique<TreePaneModel>(*tree, cursor, settings);
    model->RefreshTree();
    return *model;
  }
  ZelkoItem ZelkoOf(const Position& p) {
    uint8_t z[2] = {};
    tree->FindPosition(p, nullptr, z);
    return ZelkoItem{z[0], z[1]};
  }
  // The row of a move among the continuations, -1 when absent.
  int Row(const std::string& uci) const {
    const TreePaneModel& read = shown ? *shown : *model;
    const TreeMoveTable& rows = read.Tables().continuations;
    const GameMove m = MoveOn(read.TablePosition(), uci);
    for (int i = 0; i < rows.count; ++i)
      if (rows.moves[i].from == m.from && rows.moves[i].to == m.to) return i;
    return -1;
  }
};

}  // namespace zh::test
