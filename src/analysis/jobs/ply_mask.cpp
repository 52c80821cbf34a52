/*
 * Turns a side mode and a game result into a selection of plies: the mode is first resolved to one
 * side or both, then each ply is matched by parity.
 */
#include "analysis/jobs/ply_mask.h"

#include <cstddef>

namespace zh {

namespace {

constexpr int kBlackWon = 0;
constexpr int kWhiteWon = 2;

// The side whose moves are analysed: 0 white, 1 black, -1 both.
int ChosenSide(int sides, int result) {
  switch (sides) {
    case kMaskWhite:
      return 0;
    case kMaskBlack:
      return 1;
    case kMaskLoser:
      // Without a winner there is no loser either, so both sides are selected.
      return result == kWhiteWon ? 1 : result == kBlackWon ? 0 : -1;
    case kMaskWinner:
      return result == kWhiteWon ? 0 : result == kBlackWon ? 1 : -1;
    default:
      return -1;
  }
}

}  // namespace

PlyMask BuildPlyMask(int sides, int firstSide, int result) {
  PlyMask mask;
  const int side = ChosenSide(sides, result);
  // With black moving first and side 0, entry 1 is set: (1 + 1) & 1 is 0.
  for (int i = 0; i < kMaskPlies; ++i) mask[static_cast<std::size_t>(i)] = side < 0 || ((firstSide + i) & 1) == side;
  return mask;
}

}  // namespace zh
