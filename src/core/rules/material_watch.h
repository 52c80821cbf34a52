// The material of both sides as engine games watch it for an adjudication: totals
// counted with king 90, queen 80, knight 31, bishop 34, rook 44 and pawn 11. The
// totals are recounted only once the position has settled, more than two plies after
// the last capture, so that the middle of an exchange never counts.
#pragma once

#include <cstdint>

#include "core/rules/board.h"

namespace zh {

class MaterialWatch {
 public:
  // Counted from the start position.
  MaterialWatch();

  // Recounts both totals from `board`.
  void Reset(const Board& board);
  // The move that led to ply `ply`: a capture only notes its ply; a quiet move more
  // than two plies after the last noted capture recounts, keeping the totals before.
  // The first move after creation always recounts.
  void Update(const Board& board, int ply, bool captured);

  int32_t White() const { return white_; }
  int32_t Black() const { return black_; }
  int32_t OldWhite() const { return oldWhite_; }
  int32_t OldBlack() const { return oldBlack_; }
  // White's total less Black's.
  int32_t Difference() const { return white_ - black_; }

  // The total of one side (0 White, 1 Black) on a board.
  static int32_t Count(const Board& board, int side);

 private:
  int32_t white_ = 0;
  int32_t black_ = 0;
  int32_t oldWhite_ = 0;
  int32_t oldBlack_ = 0;
  int32_t capturePly_ = 0;
  bool counted_ = false;  // a move has recounted since creation
};

// The result an adjudication proposes for a material difference (White less Black):
// below -1 Black wins (0), from -1 to 1 a draw (1), above 1 White wins (2).
constexpr int AdjudicationProposal(int32_t difference) {
  return difference < -1 ? 0 : difference > 1 ? 2 : 1;
}

}  // namespace zh
