/*
 * Decides whether a game plays a set of move patterns, and stores that set as a stream block.
 * FindMatch and MatchFrom limit the plies to a window and pass it to MatchOrdered or
 * MatchAnyOrder, which put one entry and one ply at a time to EntryMatches, the entry either as it
 * stands or turned by Reversed. The trace is only read, and one that is not ready matches no
 * entry. Write and Read have to keep the same field order and version limits, because the block
 * names none of its fields.
 */
#include "database/masks/maneuver_mask.h"

#include <algorithm>

#include "core/toolbox/stream.h"
#include "database/masks/mask_block.h"

namespace zh {

namespace {

// kAny has to pass through unchanged: 7 - 255 cast to a byte is 8, a rank no square has, so an
// open field would stop matching.
constexpr uint8_t MirrorRank(uint8_t rank) {
  return rank == ManeuverEntry::kAny ? rank : static_cast<uint8_t>(7 - rank);
}

// Whether a field that may be "any" holds the value.
constexpr bool Fits(uint8_t field, int value) {
  return field == ManeuverEntry::kAny || field == value;
}

// The form of an entry that the search tests: plain, or with colours reversed.
bool Test(const ManeuverEntry& entry, bool reversed, const GameTrace& trace, int ply) {
  return ManeuverMask::EntryMatches(reversed ? entry.Reversed() : entry, trace, ply);
}

}  // namespace

// Files, piece kinds and materialChange stay as they are, the last because it is counted from the
// mover's side. A White pattern e2-e4, ranks 1 to 3, becomes Black's e7-e5, ranks 6 to 4.
ManeuverEntry ManeuverEntry::Reversed() const {
  ManeuverEntry e = *this;
  e.fromRank = MirrorRank(fromRank);
  e.toRank = MirrorRank(toRank);
  if (side == kWhite)
    e.side = kBlack;
  else if (side == kBlack)
    e.side = kWhite;
  return e;
}

bool ManeuverMask::EntryMatches(const ManeuverEntry& e, const GameTrace& trace, int ply) {
  // Ply 0 is the start position: no move led to it.
  if (trace.status != GameTrace::kReady || ply <= 0 || ply >= trace.length) return false;
  const TraceMove& m = trace.MoveAt(ply);
  // With sideOffset 0 the odd plies are White's: ply 1 gives 0, kWhite, and ply 2 gives 1, kBlack.
  if (e.side != ManeuverEntry::kEither && e.side != (1 - ply % 2) + trace.sideOffset) return false;
  const int kind = TypeOf(m.piece);
  if (e.pieceKind && e.pieceKind != kind) return false;
  if (!Fits(e.fromFile, FileOf(m.from)) || !Fits(e.fromRank, RankOf(m.from)) ||
      !Fits(e.toFile, FileOf(m.to)) || !Fits(e.toRank, RankOf(m.to)))
    return false;
  if (e.promotionOn) {
    if (e.promotion == 0) {
      if (m.promotion) return false;
    } else {
      const bool lastRank = RankOf(m.to) == 0 || RankOf(m.to) == 7;
      if (kind != kPawn || !lastRank || !m.promotion) return false;
      // The wanted kind is stored one higher because 1 stands for any: a queen, kind 2, is asked
      // for as 3. The capture test below shifts its kinds in the same way.
      if (e.promotion != 1 && e.promotion != m.promotion + 1) return false;
    }
  }
  if (e.captureOn) {
    if (e.capture == 0) {
      if (m.captured) return false;
    } else {
      if (!m.captured) return false;
      if (e.capture != 1 && e.capture != TypeOf(m.captured) + 1) return false;
    }
  }
  if (e.materialOn) {
    int before = 0, after = 0;
    trace.MaterialAround(ply, before, after);
    // The balance is White minus Black, so Black's loss has the opposite sign. If White's queen
    // takes a rook and is retaken, the balance falls by 4 and White's loss is 4. A materialChange
    // of 3 accepts that; -3 asks for a gain of at least 3, and 0 for any move that gains nothing.
    const int loss = ply % 2 ? before - after : after - before;
    if (e.materialChange < 0 ? loss > e.materialChange : loss < e.materialChange) return false;
  }
  return true;
}

// The end is exclusive: lastMove 40 gives 80, so ply 79 is the last one tested.
int ManeuverMask::WindowEnd(const GameTrace& trace) const {
  return std::min<int>(trace.length, 2 * lastMove);
}

// Each positive entry takes the earliest ply that fits after the one before it, and no choice is
// taken back later; FindMatch makes up for part of this by trying every start.
bool ManeuverMask::MatchOrdered(const GameTrace& trace, int start, int end,
                                bool laterReversed) const {
  bool reversed = false;
  int firstPly = -1;  // the first positive match, from which the span counts
  int next = start;   // where the next entry is searched
  const auto inWindow = [&](int ply) {
    // The span counts the first match itself: from ply 10 with span 10, plies 10 to 19 are open.
    return ply < end && (firstPly < 0 || ply < firstPly + span);
  };
  for (int i = 0; i < count; ++i) {
    const ManeuverEntry& e = entries[i];
    if (e.negated) {
      // Must not be played before the window ends; then the next entry is searched
      // from where this one was.
      for (int ply = next; inWindow(ply); ++ply)
        if (Test(e, reversed, trace, ply)) return false;
      continue;
    }
    // Once reversed is set it stays set, so a later entry cannot switch back to the plain form.
    const bool tryReversed = colourReversedToo && !reversed && (i == 0 || laterReversed);
    int found = -1;
    // The first entry must match at the start itself.
    for (int ply = next; inWindow(ply) && (i > 0 || ply == start); ++ply) {
      if (Test(e, reversed, trace, ply)) {
        found = ply;
      } else if (tryReversed && Test(e, true, trace, ply)) {
        reversed = true;
        found = ply;
      }
      if (found >= 0) break;
    }
    if (found < 0) return false;
    if (firstPly < 0) firstPly = found;
    next = found + 1;
  }
  return true;
}

// Walks the plies once and gives each ply to at most one positive entry, the first unmatched one
// in list order that fits. Two equal entries therefore need two different plies.
int32_t ManeuverMask::MatchAnyOrder(const GameTrace& trace, int first, int end) const {
  bool matched[kMaxEntries] = {};
  int needed = 0;
  for (int i = 0; i < count; ++i)
    if (!entries[i].negated) ++needed;
  if (needed == 0) return kNoMatchingPly;
  int done = 0;
  int earliest = -1;
  bool reversed = false;
  for (int ply = first; ply < end; ++ply) {
    if (earliest >= 0 && ply >= earliest + span) break;
    for (int i = 0; i < count; ++i) {
      const ManeuverEntry& e = entries[i];
      if (matched[i]) continue;
      if (e.negated) {
        // Played after the first match, a negated entry spoils the manoeuvre.
        if (earliest >= 0 && Test(e, reversed, trace, ply)) return kNoMatchingPly;
        continue;
      }
      bool hit = Test(e, reversed, trace, ply);
      // The reversed form is tried only while nothing has matched; after a plain first match the
      // whole manoeuvre stays plain.
      if (!hit && colourReversedToo && done == 0 && Test(e, true, trace, ply)) {
        // From a reversed first match on, every entry is looked for reversed.
        reversed = true;
        hit = true;
      }
      if (!hit) continue;
      matched[i] = true;
      if (earliest < 0) earliest = ply;
      if (++done == needed) return earliest;
      break;
    }
  }
  return kNoMatchingPly;
}

int32_t ManeuverMask::FindMatch(const GameTrace& trace) const {
  // This comes before the status test, so a mask without entries matches even a trace that is not
  // ready.
  if (count <= 0) return 0;
  if (trace.status != GameTrace::kReady) return kNoMatchingPly;
  const int first = WindowStart(), end = WindowEnd(trace);
  if (!inOrder) return MatchAnyOrder(trace, first, end);
  for (int start = first; start < end; ++start)
    if (MatchOrdered(trace, start, end, false)) return start;
  return kNoMatchingPly;
}

bool ManeuverMask::MatchFrom(const GameTrace& trace, int ply) const {
  if (count <= 0) return true;
  if (trace.status != GameTrace::kReady) return false;
  // Bit 15 marks a negative 16-bit ply held in a wider int, such as 65535 for -1; it starts at 0
  // like a plain negative.
  const int start = (ply < 0 || (ply & 0x8000)) ? 0 : ply;
  return MatchOrdered(trace, start, WindowEnd(trace), true);
}

void ManeuverMask::Write(TQStream& out, int version) const {
  const int n = std::clamp<int>(count, 0, kMaxEntries);
  out.WriteInt16BE(n);
  out.WriteInt16BE(firstMove);
  out.WriteInt16BE(span);
  out.WriteInt16BE(lastMove);
  for (int i = 0; i < n; ++i) {
    const ManeuverEntry& e = entries[i];
    // The stream puts both files before both ranks, unlike the order of the struct's fields.
    const uint8_t head[] = {e.side,   e.pieceKind, e.fromFile,  e.toFile,  e.fromRank,
                            e.toRank, e.captureOn, e.capture,   e.materialOn};
    out.WriteBytes(head, sizeof head);
    if (version >= 3) out.WriteByte(e.negated);
    if (version >= 6) {
      out.WriteByte(e.promotionOn);
      out.WriteByte(e.promotion);
    }
    out.WriteInt16BE(e.materialChange);
    if (version >= mask_block::kExtensibleVersion) out.WriteInt16BE(0);
  }
  if (version >= mask_block::kExtensibleVersion) {
    // The length of the extension in bytes; it must grow with each byte added after it, since
    // readers use it to find the end.
    out.WriteInt16BE(2);
    out.WriteByte(inOrder);
    out.WriteByte(colourReversedToo);
  }
}

int ManeuverMask::Read(TQStream& in, int version) {
  // Filled apart from this mask, so that a block that breaks off leaves the defaults and not half
  // of its values. Fields an older version lacks keep their defaults as well.
  ManeuverMask m;
  const int n = mask_block::ReadInt16(in);
  m.firstMove = mask_block::ReadInt16(in);
  m.span = mask_block::ReadInt16(in);
  m.lastMove = mask_block::ReadInt16(in);
  // The count must be checked before the loop, because it indexes the fixed array of entries.
  bool ok = in.IsOk() && n >= 0 && n <= kMaxEntries;
  if (ok) m.count = static_cast<int16_t>(n);
  for (int i = 0; ok && i < n; ++i) {
    ManeuverEntry& e = m.entries[i];
    uint8_t head[9] = {};
    in.ReadBytes(head, sizeof head);
    e.side = head[0];
    e.pieceKind = head[1];
    e.fromFile = head[2];
    e.toFile = head[3];
    e.fromRank = head[4];
    e.toRank = head[5];
    e.captureOn = head[6];
    e.capture = head[7];
    e.materialOn = head[8];
    e.negated = version >= 3 ? mask_block::ReadByte(in) : 0;
    if (version >= 6) {
      e.promotionOn = mask_block::ReadByte(in);
      e.promotion = mask_block::ReadByte(in);
    }
    e.materialChange = mask_block::ReadInt16(in);
    ok = in.IsOk();
    if (ok && version >= mask_block::kExtensibleVersion) ok = mask_block::SkipCounted(in);
  }
  if (ok && version >= mask_block::kExtensibleVersion) {
    const int c = mask_block::ReadInt16(in);
    ok = in.IsOk() && c >= 0;
    // The two flags are taken only if both are there, and the rest is skipped: a length of 5 gives
    // the flags and 3 skipped bytes.
    if (ok && c > 1) {
      m.inOrder = mask_block::ReadByte(in);
      m.colourReversedToo = mask_block::ReadByte(in);
      ok = in.IsOk() && mask_block::Skip(in, c - 2);
    } else if (ok) {
      ok = mask_block::Skip(in, c);
    }
  }
  if (!ok) {
    Reset();
    return 1;
  }
  *this = m;
  return 0;
}

}  // namespace zh
