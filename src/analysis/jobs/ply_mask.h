// Which moves of a game an analysis job looks at: one byte per ply, 1 = the move
// played from that ply is analysed.
#pragma once

#include <array>
#include <cstdint>

namespace zh {

inline constexpr int kMaskPlies = 600;
using PlyMask = std::array<uint8_t, kMaskPlies>;

// Sides modes: 0 black's moves, 1 white's, 2 all, 16 the loser's, 32 the winner's;
// any other value selects all moves.
enum MaskSides : int { kMaskBlack = 0, kMaskWhite = 1, kMaskBoth = 2, kMaskLoser = 16, kMaskWinner = 32 };

// `firstSide`: the side to move in the game's start position (0 white, 1 black).
// `result`: 0 black won, 1 draw, 2 white won, 3 none.
PlyMask BuildPlyMask(int sides, int firstSide, int result);

}  // namespace zh
