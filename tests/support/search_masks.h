// Search masks that more than one test and benchmark run.
#pragma once

#include "database/masks/search_mask.h"

namespace zh::test {

// Queens and minor pieces off, one rook each, any pawns, for three plies; either colour.
inline SearchMask RookEndingMask() {
  SearchMask m;
  m.materialOn = 1;
  MaterialMask& mm = m.material;
  mm.eitherColour = 1;
  mm.requiredPlies = 3;
  mm.ranges[MaterialMask::kQueens] = {0, 0, 0, 0};
  mm.ranges[MaterialMask::kRooks] = {1, 1, 1, 1};
  mm.ranges[MaterialMask::kBishops] = {0, 0, 0, 0};
  mm.ranges[MaterialMask::kKnights] = {0, 0, 0, 0};
  mm.ranges[MaterialMask::kPawns] = {0, 0, 8, 8};
  mm.ranges[MaterialMask::kMinors] = {0, 0, 16, 16};
  mm.ranges[MaterialMask::kPieces] = {0, 0, 16, 16};
  return m;
}

}  // namespace zh::test
