/*
 * Tests the plies of a game against ranges of piece counts and conditions on bishops and pawns,
 * and stores these criteria as a stream block. For each ply CountsOf gathers the counts by group,
 * CountsPass compares them with the ranges, and ConditionsPass then works on the square sets; own
 * is the index of the side taken as own, 0 White or 1 Black. FindMatch looks for a run of passing
 * plies, while MatchPly judges a single one. Write and Read share the tables of stream order, so a
 * change to a table changes both together.
 */
#include "database/masks/material_mask.h"

#include <bit>

#include "core/toolbox/stream.h"
#include "database/masks/mask_block.h"

namespace zh {

namespace {

// Each row is ownMin, otherMin, ownMax, otherMax. Together the defaults let only kings and pawns
// through: queens, rooks, bishops and knights are held at 0, and the last group starts at 1
// because it counts the king.
constexpr MaterialMask::Range kDefaultRanges[MaterialMask::kGroups] = {
    {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0},
    {0, 0, 8, 8}, {0, 0, 4, 4}, {1, 1, 8, 8},
};

// The stream's order of the range groups.
constexpr MaterialMask::Group kStreamGroups[MaterialMask::kGroups] = {
    MaterialMask::kQueens, MaterialMask::kKnights, MaterialMask::kBishops, MaterialMask::kRooks,
    MaterialMask::kPawns,  MaterialMask::kMinors,  MaterialMask::kPieces,
};

// Condition bytes and flags in the stream: byte index 0..2 and bit, in bit order;
// the byte 2 bit 0 is differenceMode and byte 1 bit 0 eitherColour (kConditions + n).
constexpr int kDifferenceModeFlag = MaterialMask::kConditions;
// Both flag numbers lie past the end of the conditions array, so Write and Read must sort them out
// before using a flag as an index.
constexpr int kEitherColourFlag = MaterialMask::kConditions + 1;
// Each condition and both flags appear exactly once, 24 in all; a repeated or dropped entry would
// lose a setting between Write and Read.
constexpr int kStreamFlags[3][8] = {
    {MaterialMask::kOppositeBishops, MaterialMask::kSameBishops, MaterialMask::kOwnPassedPawn,
     MaterialMask::kOwnNoPassedPawn, MaterialMask::kOtherPassedPawn,
     MaterialMask::kOtherNoPassedPawn, MaterialMask::kLockedPawns, MaterialMask::kOpenPawns},
    {kEitherColourFlag, MaterialMask::kOwnConnected, MaterialMask::kOwnNotConnected,
     MaterialMask::kOtherConnected, MaterialMask::kOtherNotConnected, MaterialMask::kOwnDoubled,
     MaterialMask::kOtherDoubled, MaterialMask::kPawnsBothWings},
    {kDifferenceModeFlag, MaterialMask::kBadBishop, MaterialMask::kGoodBishop,
     MaterialMask::kOwnNoDoubled, MaterialMask::kOtherNoDoubled, MaterialMask::kBalancedFiles,
     MaterialMask::kUnbalancedFiles, MaterialMask::kPawnsOneWing},
};

// Bit r of the result is rank r of the file: a pawn on e4, square 35, shows as bit 3 of file 4.
constexpr int FileByte(uint64_t set, int file) {
  return static_cast<int>((set >> (8 * file)) & 0xFF);
}

// The files that hold a square of the set, one bit each.
constexpr int FilesOf(uint64_t set) {
  int files = 0;
  for (int f = 0; f < 8; ++f)
    if (FileByte(set, f)) files |= 1 << f;
  return files;
}

// A pawn is passed when no enemy pawn stands ahead of it on its own or a neighbouring file. For a
// White pawn on e5, rank 4, the mask ahead is 0xE0: an enemy pawn on d6 (0x20) stops it, one on d5
// (0x10) does not. For Black the mask holds the lower ranks.
bool HasPassedPawn(uint64_t own, uint64_t enemy, bool black) {
  for (uint64_t rest = own; rest; rest &= rest - 1) {
    const int square = std::countr_zero(rest);
    const int file = square >> 3, rank = square & 7;
    if (rank < 1 || rank > 6) continue;
    int guards = FileByte(enemy, file);
    if (file > 0) guards |= FileByte(enemy, file - 1);
    if (file < 7) guards |= FileByte(enemy, file + 1);
    const int ahead = black ? (1 << rank) - 1 : (0xFF << (rank + 1)) & 0xFF;
    if (!(guards & ahead)) return true;
  }
  return false;
}

// The smaller of the widths of the first and the last run of adjacent pawn files.
int ConnectedMeasure(uint64_t pawns) {
  const unsigned files = static_cast<unsigned>(FilesOf(pawns));
  // Without pawns the shift below would be by 32, the full width of the type, which is undefined.
  if (!files) return 0;
  // Pawns on the a, b and d files give the bits 1011: the first run is 2 wide, the last 1, and the
  // result is 1. With a single run both widths are the same.
  const int first = std::countr_one(files >> std::countr_zero(files));
  const int top = 31 - std::countl_zero(files);
  int last = 0;
  for (int f = top; f >= 0 && (files >> f & 1); --f) ++last;
  return first < last ? first : last;
}

bool HasDoubledPawns(uint64_t pawns) {
  for (int f = 0; f < 8; ++f)
    if (std::popcount(static_cast<unsigned>(FileByte(pawns, f))) >= 2) return true;
  return false;
}

// White pawns on ranks 3 to 6 stopped by a Black pawn that no Black pawn stands
// beside.
int BlockedPawns(uint64_t white, uint64_t black) {
  int blocked = 0;
  for (uint64_t rest = white; rest; rest &= rest - 1) {
    const int square = std::countr_zero(rest);
    const int file = square >> 3, rank = square & 7;
    if (rank < 2 || rank > 5 || !(black >> (square + 1) & 1)) continue;
    // The file tests also keep the shifts valid: on the a-file the left shift would be negative.
    const bool left = file > 0 && (black >> (square + 1 - 8) & 1);
    const bool right = file < 7 && (black >> (square + 1 + 8) & 1);
    if (!left && !right) ++blocked;
  }
  return blocked;
}

// Compares how many pawns each file holds, not where they stand, so a White pawn on e4 balances a
// Black one on e6.
bool BalancedFiles(uint64_t white, uint64_t black) {
  for (int f = 0; f < 8; ++f)
    if (std::popcount(static_cast<unsigned>(FileByte(white, f))) !=
        std::popcount(static_cast<unsigned>(FileByte(black, f))))
      return false;
  return true;
}

// Own pawns off the bishop's colour less those on it, plus the other side's on it less
// those off it.
int BishopColourBalance(uint64_t bishop, uint64_t ownPawns, uint64_t otherPawns) {
  // The colour is read from the set as a whole, so the result means something only for a single
  // bishop.
  const uint64_t colour = (bishop & kDarkSquares) ? kDarkSquares : ~kDarkSquares;
  const int ownOn = std::popcount(ownPawns & colour), ownOff = std::popcount(ownPawns & ~colour);
  const int otherOn = std::popcount(otherPawns & colour);
  const int otherOff = std::popcount(otherPawns & ~colour);
  return (ownOff - ownOn) + (otherOn - otherOff);
}

// A pair of condition bytes: the first asks for the property, the second for its
// absence; the first wins when both are set. The property is worked out only when
// one of them is.
template <class Property>
bool Pair(uint8_t yes, uint8_t no, Property property) {
  if (yes) return property();
  if (no) return !property();
  return true;
}

// Both ends belong to the range; one with min above max accepts nothing.
bool InRange(int value, int min, int max) {
  return value >= min && value <= max;
}

}  // namespace

// The constructor needs this, because a Range starts with all zeros, and a piece range of 0 to 0
// would reject any side that has its king.
void MaterialMask::ResetRanges() {
  for (int g = 0; g < kGroups; ++g) ranges[g] = kDefaultRanges[g];
}

void MaterialMask::Reset() {
  *this = MaterialMask();
}

// Fills all seven groups, as Counts sets no values of its own. The minors must come before the
// pieces, which add them in: a king, queen, bishop, knight and two rooks make 6 pieces.
MaterialMask::Counts MaterialMask::CountsOf(const TracePly& p) {
  Counts counts;
  for (int s = 0; s < 2; ++s) {
    const TraceSide& side = p.pieces[s];
    int16_t* c = counts.v[s];
    c[kQueens] = side.counts[kQueen - 1];
    c[kRooks] = side.counts[kRook - 1];
    c[kBishops] = side.counts[kBishop - 1];
    c[kKnights] = side.counts[kKnight - 1];
    c[kPawns] = p.pawns[s].count;
    c[kMinors] = static_cast<int16_t>(c[kBishops] + c[kKnights]);
    c[kPieces] = static_cast<int16_t>(side.counts[kKing - 1] + c[kQueens] + c[kMinors] + c[kRooks]);
  }
  return counts;
}

bool MaterialMask::CountsPass(const Counts& counts, int own) const {
  const int16_t* mine = counts.v[own];
  const int16_t* theirs = counts.v[1 - own];
  for (int g = 0; g < kGroups; ++g)
    if (!InRange(mine[g], ranges[g].ownMin, ranges[g].ownMax)) return false;
  for (int g = 0; g < kGroups; ++g) {
    // In difference mode the second range limits the other side's surplus: 2 own rooks against 1
    // give -1, which needs otherMin at -1 or lower.
    const int v = differenceMode ? theirs[g] - mine[g] : theirs[g];
    if (!InRange(v, ranges[g].otherMin, ranges[g].otherMax)) return false;
  }
  return true;
}

// Lets FindMatch leave out ConditionsPass for the whole game when no condition is set.
bool MaterialMask::AnyCondition() const {
  for (uint8_t c : conditions)
    if (c) return true;
  return false;
}

bool MaterialMask::ConditionsPass(const TracePly& p, int own) const {
  const int other = 1 - own;
  const uint8_t* c = conditions;
  const uint64_t ownPawns = p.pawns[own].squares, otherPawns = p.pawns[other].squares;
  const int ownPawnCount = p.pawns[own].count, otherPawnCount = p.pawns[other].count;
  const uint64_t ownBishops = p.pieces[own].Set(kBishop);
  const uint64_t otherBishops = p.pieces[other].Set(kBishop);
  const bool ownOne = p.pieces[own].Count(kBishop) == 1;
  const bool otherOne = p.pieces[other].Count(kBishop) == 1;

  if (c[kOppositeBishops] || c[kSameBishops]) {
    // Both bishop colour conditions need exactly one bishop on each side; with any other number
    // the ply fails, whichever of the two is asked for.
    if (!ownOne || !otherOne) return false;
    const bool same = ((ownBishops & kDarkSquares) != 0) == ((otherBishops & kDarkSquares) != 0);
    if (c[kOppositeBishops] ? same : !same) return false;
  }
  // With both set, one side's bishop must be good and the other's bad, no matter which side has
  // which.
  if (c[kGoodBishop] && c[kBadBishop]) {
    if (!ownOne || !otherOne) return false;
    // The balance must exceed the bishop side's own pawn count. With 5 pawns each, 4 own pawns off
    // the bishop's colour and 1 on it give 3, and 4 enemy pawns on it and 1 off give 3 more: 6 is
    // above 5, a good bishop. Below -5 it would be a bad one.
    const int pOwn = BishopColourBalance(ownBishops, ownPawns, otherPawns);
    const int qOther = BishopColourBalance(otherBishops, otherPawns, ownPawns);
    if (!((pOwn > ownPawnCount && qOther < -otherPawnCount) ||
          (qOther > otherPawnCount && pOwn < -ownPawnCount)))
      return false;
  } else if (c[kGoodBishop] || c[kBadBishop]) {
    if (!ownOne && !otherOne) return false;
    const int pOwn = BishopColourBalance(ownBishops, ownPawns, otherPawns);
    if (c[kGoodBishop] ? !(pOwn > ownPawnCount) : !(pOwn < -ownPawnCount)) return false;
  }
  // The last argument turns the direction of advance, which follows the colour and not the role of
  // own or other.
  if (!Pair(c[kOwnPassedPawn], c[kOwnNoPassedPawn],
            [&] { return HasPassedPawn(ownPawns, otherPawns, own == 1); }))
    return false;
  if (!Pair(c[kOtherPassedPawn], c[kOtherNoPassedPawn],
            [&] { return HasPassedPawn(otherPawns, ownPawns, other == 1); }))
    return false;
  // The measure counts files, so it equals the pawn count only when the pawns form one unbroken
  // run with one pawn on each file. Doubled pawns or a gap make them not connected, and fewer than
  // two pawns fail both conditions.
  if (c[kOwnConnected] || c[kOwnNotConnected]) {
    if (ownPawnCount < 2) return false;
    if (!Pair(c[kOwnConnected], c[kOwnNotConnected],
              [&] { return ConnectedMeasure(ownPawns) == ownPawnCount; }))
      return false;
  }
  if (c[kOtherConnected] || c[kOtherNotConnected]) {
    if (otherPawnCount < 2) return false;
    if (!Pair(c[kOtherConnected], c[kOtherNotConnected],
              [&] { return ConnectedMeasure(otherPawns) == otherPawnCount; }))
      return false;
  }
  if (!Pair(c[kOwnDoubled], c[kOwnNoDoubled], [&] { return HasDoubledPawns(ownPawns); }))
    return false;
  if (!Pair(c[kOtherDoubled], c[kOtherNoDoubled], [&] { return HasDoubledPawns(otherPawns); }))
    return false;

  // From here on the sets go by colour, so these conditions give the same answer in either
  // orientation.
  const uint64_t white = p.pawns[0].squares, black = p.pawns[1].squares;
  if (c[kLockedPawns] || c[kOpenPawns]) {
    const int blocked = BlockedPawns(white, black);
    const int w = p.pawns[0].count, b = p.pawns[1].count;
    const int larger = w > b ? w : b;
    int smaller = w < b ? w : b;
    // Without this, a side with no pawns would make 0 blocked pawns count as locked and never as
    // open.
    if (smaller == 0) smaller = 1;
    bool pass;
    // With 6 pawns against 5, locked needs 5 blocked pawns and open allows at most 2. Both
    // together ask for at least two thirds of the larger count but not all of it, here 4 or 5.
    if (c[kLockedPawns] && c[kOpenPawns])
      pass = 2 * blocked < 2 * larger && 3 * blocked >= 2 * larger;
    else if (c[kLockedPawns])
      pass = blocked == smaller;
    else
      pass = 2 * blocked < smaller;
    if (!pass) return false;
  }
  if (!Pair(c[kBalancedFiles], c[kUnbalancedFiles], [&] { return BalancedFiles(white, black); }))
    return false;
  // The masks cover the files a to c and f to h, with the pawns of both colours taken together.
  // kPawnsOneWing is the plain opposite, so it also accepts pawns on the d and e files only, or
  // none at all.
  return Pair(c[kPawnsBothWings], c[kPawnsOneWing], [&] {
    const uint64_t all = white | black;
    return (all & 0x0000000000FFFFFFull) && (all & 0xFFFFFF0000000000ull);
  });
}

// Does not look at the trace's status or length, so a caller must have checked both, as MatchPly
// does.
bool MaterialMask::MatchOrientation(const GameTrace& trace, int ply, int orientation) const {
  const TracePly& p = trace.Ply(ply);
  return CountsPass(CountsOf(p), orientation) && ConditionsPass(p, orientation);
}

// Judges this ply alone; requiredPlies plays no part here.
bool MaterialMask::MatchPly(const GameTrace& trace, int ply) const {
  if (trace.status != GameTrace::kReady || ply < 0 || ply >= trace.length) return false;
  return MatchOrientation(trace, ply, 0) || (eitherColour && MatchOrientation(trace, ply, 1));
}

int32_t MaterialMask::FindMatch(const GameTrace& trace) const {
  if (trace.status != GameTrace::kReady) return kNoMatchingPly;
  // At least 1, because a needed run of 0 would end the search at ply 0 whatever the position.
  const int needed = requiredPlies > 1 ? requiredPlies : 1;
  const bool conditionsOn = AnyCondition();
  const auto passes = [&](const TracePly& p, const Counts& counts, int orientation) {
    return CountsPass(counts, orientation) && (!conditionsOn || ConditionsPass(p, orientation));
  };
  int runs[2] = {0, 0};
  int remembered = 0;
  for (int ply = 0; ply < trace.length; ++ply) {
    const TracePly& p = trace.Ply(ply);
    // Worked out once per ply, since the counts are kept by colour and serve both orientations.
    const Counts counts = CountsOf(p);
    int tested = 0;
    if (passes(p, counts, 0)) {
      // The first ply of a run is kept as the answer: with requiredPlies 2, White as own side
      // passing at plies 30 and 31 gives 30. A run cut short by the end of the game does not
      // count.
      if (runs[0]++ == 0) remembered = ply;
    } else {
      runs[0] = 0;
      if (eitherColour) {
        tested = 1;
        if (passes(p, counts, 1)) {
          if (runs[1]++ == 0) remembered = ply;
        } else {
          runs[1] = 0;
        }
      }
    }
    if (runs[tested] >= needed) return remembered;
  }
  return kNoMatchingPly;
}

void MaterialMask::Write(TQStream& out, int version) const {
  out.WriteInt16BE(requiredPlies);
  for (Group g : kStreamGroups) {
    out.WriteInt16BE(ranges[g].ownMin);
    out.WriteInt16BE(ranges[g].otherMin);
    out.WriteInt16BE(ranges[g].ownMax);
    out.WriteInt16BE(ranges[g].otherMax);
  }
  for (const auto& byte : kStreamFlags) {
    int bits = 0;
    for (int bit = 0; bit < 8; ++bit) {
      const int flag = byte[bit];
      const uint8_t value = flag == kDifferenceModeFlag ? differenceMode
                            : flag == kEitherColourFlag ? eitherColour
                                                        : conditions[flag];
      // Any non-zero value becomes a single bit, so a condition byte of 2 comes back from Read as
      // 1.
      if (value) bits |= 1 << bit;
    }
    out.WriteByte(bits);
  }
  // An empty extension: its length of 0 is what Read expects from this version on.
  if (version >= mask_block::kExtensibleVersion) out.WriteInt16BE(0);
}

// Fills a separate mask and copies it over only at the end, so a failed read leaves the defaults.
// The range values are taken as they come, without a check that min lies below max.
int MaterialMask::Read(TQStream& in, int version) {
  MaterialMask m;
  m.requiredPlies = mask_block::ReadInt16(in);
  for (Group g : kStreamGroups) {
    m.ranges[g].ownMin = mask_block::ReadInt16(in);
    m.ranges[g].otherMin = mask_block::ReadInt16(in);
    m.ranges[g].ownMax = mask_block::ReadInt16(in);
    m.ranges[g].otherMax = mask_block::ReadInt16(in);
  }
  for (const auto& byte : kStreamFlags) {
    const int bits = mask_block::ReadByte(in);
    for (int bit = 0; bit < 8; ++bit) {
      const uint8_t value = (bits >> bit) & 1;
      const int flag = byte[bit];
      if (flag == kDifferenceModeFlag)
        m.differenceMode = value;
      else if (flag == kEitherColourFlag)
        m.eitherColour = value;
      else
        m.conditions[flag] = value;
    }
  }
  // One check after all the fields is enough, because the loops run over fixed tables and no value
  // read decides their length.
  bool ok = in.IsOk();
  if (ok && version >= mask_block::kExtensibleVersion) ok = mask_block::SkipCounted(in);
  if (!ok) {
    Reset();
    return 1;
  }
  *this = m;
  return 0;
}

}  // namespace zh
