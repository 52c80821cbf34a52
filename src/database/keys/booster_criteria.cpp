#include "database/keys/booster_criteria.h"

#include <algorithm>
#include <iterator>

#include "core/rules/board.h"
#include "core/rules/game_move.h"
#include "core/rules/move.h"
#include "database/game/game_cursor.h"
#include "database/game/game_item.h"
#include "database/search_mask.h"
#include "database/storage/game_file_trace.h"

namespace zh {

namespace {

// Piece types per group.
constexpr int kGroupTypes[3][2] = {{kPawn, 0}, {kKnight, kBishop}, {kRook, kQueen}};
// Words of the first two square sets among the placement words (record words 8-11).
constexpr int kFirstSetWord = 8 - 2;
constexpr int kSecondSetWord = 10 - 2;

uint8_t GroupMinimum(const SearchCriteria& mask, int side, int group) {
  int sum = 0;
  for (int type : kGroupTypes[group])
    if (type) sum += std::max(0, mask.MaterialMinimum(side, type));
  return static_cast<uint8_t>(std::min(sum, 7));
}

void PutSet(uint32_t* words, uint64_t set) {
  words[0] = static_cast<uint32_t>(set);
  words[1] = static_cast<uint32_t>(set >> 32);
}

// The presence index of a piece type among the material classes: 0 queens, 1 minor
// pieces, 2 rooks, 3 pawns; -1 for kings and empty squares.
int PresenceOfType(int type) {
  switch (type) {
    case kQueen: return 0;
    case kKnight:
    case kBishop: return 1;
    case kRook: return 2;
    case kPawn: return 3;
    default: return -1;
  }
}

int GroupOfType(int type) {
  switch (type) {
    case kPawn: return kPawnGroup;
    case kKnight:
    case kBishop: return kMinorGroup;
    case kRook:
    case kQueen: return kMajorGroup;
    default: return -1;
  }
}

}  // namespace

BoosterRecord OpenBoosterRecord() {
  BoosterRecord record;
  for (uint32_t& word : record.words) word = 0xFFFFFFFFu;
  // Count nibbles hold 7 - count: 0 admits every minimum.
  record.words[0] = 0x00FFFFFFu;
  record.words[1] = 0xFFFF0000u;
  return record;
}

// The men of each group are followed along the main line and each count's highest
// value kept. Captures lower a count; only a promotion raises one.
void BoosterRecordTrace::Start(const Board& board) {
  for (auto& side : now_) std::fill(std::begin(side), std::end(side), 0);
  for (int square = 0; square < 64; ++square) {
    const int code = board[square];
    const int group = GroupOfType(TypeOf(code));
    if (group >= 0) ++now_[ColourOf(code) ? 1 : 0][group];
  }
  std::copy(&now_[0][0], &now_[0][0] + 6, &most_[0][0]);
  std::fill(std::begin(present_), std::end(present_), 0);
  for (int square = 0; square < 64; ++square) {
    const int kind = PresenceOfType(TypeOf(board[square]));
    if (kind >= 0) ++present_[kind];
  }
  classes_ = 0;
  NoteClass();
}

void BoosterRecordTrace::NoteClass() {
  classes_ |= 1u << MaterialClassOf(present_[0] > 0, present_[1] > 0, present_[2] > 0, present_[3] > 0);
}

void BoosterRecordTrace::AppendMove(const GameMove& move, int sideToMove) {
  const int mover = sideToMove ? 1 : 0;
  if (move.IsCapture() && move.captured) {
    const int group = GroupOfType(TypeOf(move.captured));
    if (group >= 0 && now_[1 - mover][group] > 0) --now_[1 - mover][group];
    const int kind = PresenceOfType(TypeOf(move.captured));
    if (kind >= 0 && present_[kind] > 0) --present_[kind];
  }
  if (move.kind & kPromotion) {
    const int group = GroupOfType(TypeOf(move.promotion));
    if (group >= 0) {
      if (now_[mover][kPawnGroup] > 0) --now_[mover][kPawnGroup];
      ++now_[mover][group];
      most_[mover][group] = std::max(most_[mover][group], now_[mover][group]);
    }
    const int kind = PresenceOfType(TypeOf(move.promotion));
    if (kind >= 0) {
      if (present_[3] > 0) --present_[3];
      ++present_[kind];
    }
  }
  NoteClass();
}

BoosterRecord BoosterRecordTrace::Record() const {
  BoosterRecord record = OpenBoosterRecord();
  // Nibbles as the pattern orders them: group by group, White before Black.
  uint32_t nibbles[6];
  for (int group = 0; group < 3; ++group)
    for (int side = 0; side < 2; ++side)
      nibbles[group * 2 + side] = 7u - static_cast<uint32_t>(std::min(most_[side][group], 7));
  record.words[0] = 0x00FFFFFFu | nibbles[0] << 24 | nibbles[1] << 28;
  record.words[1] = 0xFFFF0000u | nibbles[2] | nibbles[3] << 4 | nibbles[4] << 8 | nibbles[5] << 12;
  // The material classes reached, in both five-byte groups: they do not depend on
  // colour, so that the colour-reversed pattern reads the same set.
  record.words[2] = 0xFFFF0000u | classes_;
  record.words[4] = 0xFFFF0000u | classes_;
  return record;
}

BoosterRecord BoosterRecordOf(TQGame& game) {
  // The stored moves carry what the record needs (captures and promotions): the main
  // line is walked without playing it.
  BoosterRecordTrace trace;
  const GameCursor cursor(&game);
  trace.Start(cursor.GetPosition().board);
  int side = static_cast<int>(cursor.GetPosition().side);
  const int plies = game.body.mainLine.Count();
  for (int i = 0; i < plies; ++i, side ^= 1) trace.AppendMove(*game.body.mainLine.GetMove(i), side);
  return trace.Record();
}

BoosterCriteria BoosterCriteriaOf(const SearchCriteria& mask) {
  BoosterCriteria c;
  c.material = mask.MaterialOn();
  if (c.material) {
    for (int side = 0; side < 2; ++side) {
      const bool exact = mask.MaterialExactSum(side);
      for (int group = 0; group < 3; ++group) {
        c.minimum[side][group] = GroupMinimum(mask, side, group);
        c.exact[side][group] = exact;
      }
    }
  }
  c.motif = mask.MotifOn();
  c.manoeuvre = mask.ManeuverOn();
  if (c.motif) {
    c.firstMove = mask.MotifFirstMove();
    c.lastMove = mask.MotifLastMove();
    c.squares[0] = mask.MotifSquares(0);
    c.squares[1] = mask.MotifSquares(1);
    PutSet(c.placement + kFirstSetWord, c.squares[0]);
    PutSet(c.placement + kSecondSetWord, c.squares[1]);
  }
  if (c.material) c.classes = mask.MaterialClasses() & kAllMaterialClasses;
  c.reversedColours = mask.BoosterOption(0);
  c.mirrored = mask.BoosterOption(1) || (c.motif && mask.MotifMirrored());
  return c;
}

}  // namespace zh
