// Which moves of a game an analysis job looks at: one byte per ply, 1 = the move
// played from that ply is analysed.
#pragma once

#include <array>
#include <cstdint>

namespace zh {

inline constexpr int kMaskPlies = 600;
using PlyMask = std::array<uint8_t, kMaskPlies>;

// Sides modes, as the dialogs store them: 0 white's moves, 1 black's, 2 all, 16 the
// loser's, 32 the winner's; any other value selects all moves.
enum MaskSides : int { kMaskWhite = 0, kMaskBlack = 1, kMaskBoth = 2, kMaskLoser = 16, kMaskWinner = 32 };

// Entry i is the move played from ply i (0: the game's start position), so a mode
// selects the moves of its own side whichever side moves first.
// `firstSide`: the side to move in the game's start position (0 white, 1 black).
// `result`: 0 black won, 1 draw, 2 white won, 3 none.
PlyMask BuildPlyMask(int sides, int firstSide, int result);

}  // namespace zh
