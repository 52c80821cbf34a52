/*
 * Tests the positions of a game against a pattern of square sets, one 64-bit set for each table
 * and kind of men, in which bit 8 * file + rank stands for a square. Variant 0 holds the
 * definition, set by hand, taken from a board or read from a stream. Recompute derives the
 * colour-reversed and mirrored variants from it and has to run after each change, because matching
 * and equality read the derived sets too. FindMatch walks the window of moves, MatchPly tries the
 * variants switched on, and MatchVariant checks both sides through SetPasses.
 */
#include "database/masks/motif_mask.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/toolbox/stream.h"
#include "database/masks/mask_block.h"

namespace zh {

namespace {

// Every byte's bits in reverse order: rank r to rank 7 - r on every file.
constexpr uint64_t MirrorRanks(uint64_t v) {
  // Swaps neighbouring bits, then pairs, then halves of each byte: e2 is bit 33 (file 4, rank 1)
  // and ends as bit 38, e7.
  v = ((v >> 1) & 0x5555555555555555ull) | ((v & 0x5555555555555555ull) << 1);
  v = ((v >> 2) & 0x3333333333333333ull) | ((v & 0x3333333333333333ull) << 2);
  return ((v >> 4) & 0x0F0F0F0F0F0F0F0Full) | ((v & 0x0F0F0F0F0F0F0F0Full) << 4);
}

// File f to file 7 - f.
constexpr uint64_t MirrorFiles(uint64_t v) {
  // A file is one byte, so reversing the bytes leaves the ranks alone: e2, bit 33, becomes d2, bit
  // 25.
  return __builtin_bswap64(v);
}

// The White table of a table's pair, and its Black partner.
constexpr int Partner(int table) {
  // Relies on the Table enum: each White table has an even number and its Black one follows
  // directly.
  return table ^ 1;
}

// The stream's order of a kind's six sets.
constexpr int kStreamTables[6] = {MotifMask::kWhiteRequired, MotifMask::kBlackRequired,
                                  MotifMask::kWhiteOneOf,    MotifMask::kBlackOneOf,
                                  MotifMask::kWhiteForbidden, MotifMask::kBlackForbidden};

bool SetPasses(uint64_t s, uint64_t required, uint64_t forbidden, uint64_t oneOf, bool pawns) {
  if (required & ~s) return false;
  // A square that is both required and forbidden counts as required, so the forbidden set applies
  // only outside the required one.
  if (s & forbidden & ~required) return false;
  if (!oneOf) return true;
  if (!pawns) return (s & oneOf) != 0;
  // Pawns are judged file by file: with one-of squares c4, c5 and e4 there must be a pawn on c4 or
  // c5 and another on e4, while for other kinds a single hit anywhere is enough.
  for (int f = 0; f < 8; ++f) {
    const uint64_t file = uint64_t{0xFF} << (8 * f);
    if ((oneOf & file) && !(s & oneOf & file)) return false;
  }
  return true;
}

}  // namespace

void MotifMask::Recompute() {
  for (int t = 0; t < kTables; ++t) {
    for (int k = 1; k <= kAllPieces; ++k) {
      const uint64_t plain = variants[0][t][k];
      const uint64_t swapped = MirrorRanks(variants[0][Partner(t)][k]);
      // A variant that is switched off is zeroed, so it can't keep old sets that would upset
      // operator==. Empty sets pass every position, which is why MatchPly has to check the
      // switches before it tries a variant.
      variants[1][t][k] = colourReversed ? swapped : 0;
      variants[2][t][k] = mirrored ? MirrorFiles(plain) : 0;
      variants[3][t][k] = colourReversed && mirrored ? MirrorFiles(swapped) : 0;
    }
  }
}

void MotifMask::SetFromBoard(const Board& board, int ply) {
  uint64_t empty = 0;
  for (int square = 0; square < 64; ++square) {
    const int code = board[square];
    const int kind = TypeOf(code);
    if (kind < kKing || kind > kPawn) {
      empty |= uint64_t{1} << square;
      continue;
    }
    // Bits are added to what is already there, hence the need for a reset motif.
    Set(ColourOf(code) ? kBlackRequired : kWhiteRequired, kind) |= uint64_t{1} << square;
  }
  Set(kWhiteForbidden, kAllPieces) = empty;
  Set(kBlackForbidden, kAllPieces) = empty;
  Set(kWhiteOneOf, kKing) = 0;
  Set(kBlackOneOf, kKing) = 0;
  if (ply < 0) {
    firstMove = 1;
    lastMove = kMotifWholeGameLastMove;
  } else {
    // The window runs from the move before to two moves after f: ply 20 gives f = 10 and moves 9
    // to 12, which FindMatch walks as plies 16 to 23. Near the start of the game the first move
    // stays at 1.
    const int f = ply / 2;
    firstMove = static_cast<int16_t>(f - 1 >= 1 ? f - 1 : 1);
    lastMove = static_cast<int16_t>(f + 2);
  }
  requiredPlies = 1;
  Recompute();
}

bool MotifMask::MatchVariant(const GameTrace& trace, int ply, int variant) const {
  const Variant& v = variants[variant];
  const TracePly& p = trace.Ply(ply);
  for (int side = 0; side < 2; ++side) {
    const int required = side ? kBlackRequired : kWhiteRequired;
    const int forbidden = side ? kBlackForbidden : kWhiteForbidden;
    const int oneOf = side ? kBlackOneOf : kWhiteOneOf;
    const uint64_t pawns = p.pawns[side].squares;
    if (!SetPasses(pawns, v[required][kPawn], v[forbidden][kPawn], v[oneOf][kPawn], true))
      return false;
    // Collects the side's men of every kind, as the union sets can only be tested once all the
    // kinds are gathered.
    uint64_t all = pawns;
    for (int k = kKing; k <= kRook; ++k) {
      const uint64_t s = p.pieces[side].Set(k);
      all |= s;
      if (!SetPasses(s, v[required][k], v[forbidden][k], v[oneOf][k], false)) return false;
    }
    if (!SetPasses(all, v[required][kAllPieces], v[forbidden][kAllPieces], v[oneOf][kAllPieces],
                   false))
      return false;
  }
  return true;
}

bool MotifMask::MatchPly(const GameTrace& trace, int ply) const {
  if (trace.status != GameTrace::kReady || ply < 0 || ply >= trace.length) return false;
  return MatchVariant(trace, ply, 0) || (colourReversed && MatchVariant(trace, ply, 1)) ||
         (mirrored && MatchVariant(trace, ply, 2)) ||
         (colourReversed && mirrored && MatchVariant(trace, ply, 3));
}

int32_t MotifMask::FindMatch(const GameTrace& trace) const {
  if (trace.status != GameTrace::kReady) return kNoMatchingPly;
  const int needed = requiredPlies > 1 ? requiredPlies : 1;
  // Move m covers plies 2m - 2 and 2m - 1, so the default window of moves 5 to 40 is plies 8 to
  // 79; `end` is exclusive.
  const int first = firstMove > 0 ? 2 * firstMove - 2 : 0;
  const int end = std::min<int>(trace.length, 2 * lastMove);
  int run = 0;
  for (int ply = first; ply < end; ++ply) {
    // The plies must follow one another: a miss starts the count again, and the answer is the
    // first ply of the run.
    run = MatchPly(trace, ply) ? run + 1 : 0;
    if (run >= needed) return ply - run + 1;
  }
  return kNoMatchingPly;
}

bool MotifMask::IsDefined() const {
  for (const auto& table : variants[0])
    for (int k = 1; k <= kAllPieces; ++k)
      if (table[k]) return true;
  return false;
}

bool MotifMask::IsConsistent() const {
  for (int side = 0; side < 2; ++side) {
    const int forbidden = side ? kBlackForbidden : kWhiteForbidden;
    for (int k = kKing; k <= kPawn; ++k) {
      const uint64_t f = Set(forbidden, k);
      if ((Set(side ? kBlackRequired : kWhiteRequired, k) & f) ||
          (Set(side ? kBlackOneOf : kWhiteOneOf, k) & f))
        return false;
    }
  }
  return true;
}

bool MotifMask::operator==(const MotifMask& other) const {
  return std::memcmp(variants, other.variants, sizeof variants) == 0 &&
         colourReversed == other.colourReversed && mirrored == other.mirrored &&
         firstMove == other.firstMove && requiredPlies == other.requiredPlies &&
         lastMove == other.lastMove;
}

void MotifMask::Write(TQStream& out, int version) const {
  out.WriteInt16BE(firstMove);
  out.WriteInt16BE(requiredPlies);
  // The last move has only the low byte, so the whole-game value 302 is stored as 255 and Read
  // turns it back. The switches sit above it: last move 40 with both on gives 0x328.
  const int last = std::clamp<int>(lastMove, 0, kMotifLastMoveStored);
  out.WriteInt16BE(last | (colourReversed ? 0x100 : 0) | (mirrored ? 0x200 : 0));
  for (int k = 1; k <= kAllPieces; ++k) {
    for (int t : kStreamTables) {
      uint8_t bytes[8];
      for (int f = 0; f < 8; ++f) bytes[f] = static_cast<uint8_t>(variants[0][t][k] >> (8 * f));
      out.WriteBytes(bytes, sizeof bytes);
    }
  }
  if (version >= mask_block::kExtensibleVersion) out.WriteInt16BE(0);
}

int MotifMask::Read(TQStream& in, int version) {
  // Reads into a local mask, so that this one changes only by the final assignment or, on failure,
  // by the reset.
  MotifMask m;
  m.firstMove = mask_block::ReadInt16(in);
  m.requiredPlies = mask_block::ReadInt16(in);
  const int word = static_cast<uint16_t>(mask_block::ReadInt16(in));
  const int last = word & 0xFF;
  m.lastMove = static_cast<int16_t>(last == kMotifLastMoveStored ? kMotifWholeGameLastMove : last);
  m.colourReversed = (word >> 8) & 1;
  m.mirrored = (word >> 9) & 1;
  for (int k = 1; k <= kAllPieces; ++k) {
    for (int t : kStreamTables) {
      uint8_t bytes[8] = {};
      in.ReadBytes(bytes, sizeof bytes);
      uint64_t set = 0;
      for (int f = 0; f < 8; ++f) set |= uint64_t{bytes[f]} << (8 * f);
      m.variants[0][t][k] = set;
    }
  }
  bool ok = in.IsOk();
  if (ok && version >= mask_block::kExtensibleVersion) ok = mask_block::SkipCounted(in);
  if (!ok) {
    Reset();
    return 1;
  }
  // The stream holds variant 0 alone; the others are rebuilt from the switches just read.
  m.Recompute();
  *this = m;
  return 0;
}

}  // namespace zh
