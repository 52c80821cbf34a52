// A position tree used as an opening book: the moves of a position are looked up in
// the tree, weighted from the statistics, grades and learned values of the positions
// they lead to, and chosen by weight, avoiding a move that would repeat an earlier
// position of the game.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "books/opening_book.h"
#include "books/tree/tree_items.h"

namespace zh {

class OpeningTree;
struct TreeSettings;

// What the weighting knows of one candidate: the learned flags and signed value of the
// position after the move, the move's value p (-125..125, from the side to move after
// the move) and the games of that position.
struct TreeCandidate {
  uint8_t flags = 0;
  int value = 0;
  int p = 0;
  uint64_t games = 0;
};

// The weight of one candidate, -125 (never) to 125 (best); `factStat` is the
// "FactStat" setting.
int CombineTreeValues(uint8_t flags, int value, int p, int factStat, bool strict);
// Weights of n candidates in thousandths of their total (all 0 when every candidate is
// ruled out), found by the passes from the learned wins down to the plain statistics.
void WeighTreeCandidates(const TreeCandidate* candidates, int n, int factStat, bool strict,
                         int16_t* weights);
// The draw 1..sum of a weighted pick from one random value.
uint32_t WeightedDraw(uint32_t random, uint32_t sum);

// The tree settings the tree books read; the default record until one is installed.
const TreeSettings& TreeBookSettings();
void UseTreeBookSettings(const TreeSettings* settings);

// Tells the user of a tree that cannot be used because its files are damaged (the path
// of its .ctg file), in place of the plain error box; the program installs one that
// offers to rebuild the tree. Null: the error box.
using DamagedTreeReport = std::function<void(const std::string& path)>;
void SetDamagedTreeReport(DamagedTreeReport report);

class TreeBook final : public OpeningBook {
 public:
  static constexpr int kCandidates = 32;
  // The status of a book whose tree file does not exist (nothing is created then).
  static constexpr int kNoTreeFile = 9;

  static constexpr const char* kCannotOpenText = "Cannot open\n";

  // Opens the tree of `path` (<name>.ctg with its companion files). A tree file that
  // cannot be used (damaged, unreadable) is reported in an error box with its path and
  // in one line of the technical log; the book then finds nothing. A damaged tree goes
  // to the installed report instead of the box, and its files are let go, so that they
  // can be replaced.
  explicit TreeBook(std::string_view path);
  ~TreeBook() override;

  // 0 when the tree's three files are open, else the first failing file's status.
  int GetStatus() const;

  int16_t FindMoves(int ply, const Position& position, MoveList& out) override;
  Move ChooseMove(const Position& position) override { return ChooseMoveForPlay(position); }
  Move ChooseMoveForGame(const GameCursor& cursor) override;
  Move ChooseMoveForPlay(const Position& position) override;
  int16_t GetKind() const override { return kTreeBookKind; }
  TreeBook* AsTreeBook() override { return this; }
  int16_t FilterMoves(MoveList& list, int16_t count) override;

  // Weight of candidate i of the last FindMoves (after sorting).
  int16_t Weight(int i) const { return i >= 0 && i < kSlots ? weights_[i] : int16_t{0}; }
  OpeningTree* Tree() { return tree_.get(); }

  // Set: moves marked bad count for nothing and filtering keeps class 0 only.
  bool strict = true;

 private:
  static constexpr int kSlots = 256;

  // Mode 1 or 2: the stored legal moves; other modes: every legal move.
  int Candidates(const Position& position, MoveList& out, TreeMoveList& stored);
  int16_t Weigh(const Position& position, MoveList& out, int n, const uint8_t* grades);
  void SortByWeight(MoveList& out, int n);
  // Puts the move played from an earlier equal position last with weight 0.
  void AvoidRepetition(const GameCursor& cursor, MoveList& list, int n);
  Move Pick(const Position& position, const MoveList& list, int n) const;

  std::unique_ptr<OpeningTree> tree_;
  int status_ = 0;
  std::array<StatisticItem, kCandidates> statistics_{};
  std::array<ZelkoItem, kCandidates> zelko_{};
  std::array<EvalItem, kCandidates> evals_{};
  std::array<TreeMoveList, kCandidates> lists_{};
  MoveList treeMoves_;
  std::array<int16_t, kSlots> weights_{};
};

}  // namespace zh
