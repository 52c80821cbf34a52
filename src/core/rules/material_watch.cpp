/*
 * Keeps a weighted material total per side and the totals before the last recount, delaying
 * recounts while captures are recent.
 */
#include "core/rules/material_watch.h"

#include <array>

namespace zh {

namespace {

// By piece type: empty, king, queen, knight, bishop, rook, pawn.
constexpr std::array<int32_t, 8> kWatchValue = {0, 90, 80, 31, 34, 44, 11, 0};

}  // namespace

MaterialWatch::MaterialWatch() {
  Board start;
  start.SetStartPosition();
  Reset(start);
  oldWhite_ = white_;
  oldBlack_ = black_;
}

int32_t MaterialWatch::Count(const Board& board, int side) {
  int32_t total = 0;
  for (int square = 0; square < 64; ++square) {
    const uint8_t piece = board[square];
    if (piece == kEmpty || ((piece & kBlackBit) != 0) != (side == 1)) continue;
    total += kWatchValue[piece & 7];
  }
  return total;
}

void MaterialWatch::Reset(const Board& board) {
  white_ = Count(board, 0);
  black_ = Count(board, 1);
}

void MaterialWatch::Update(const Board& board, int ply, bool captured) {
  if (captured) {
    capturePly_ = ply;
    return;
  }
  // After a capture at ply 20, plies 21 and 22 are skipped and 23 recounts. capturePly_ starts at
  // 0, so without counted_ the first quiet moves would be skipped too.
  if (counted_ && ply - capturePly_ <= 2) return;
  counted_ = true;
  oldWhite_ = white_;
  oldBlack_ = black_;
  Reset(board);
}

}  // namespace zh
