/*
 * Combines the header, position, final-position and annotation criteria of a search and answers
 * for them as a whole. Besides the full tests it gives cheap bounds, such as the ply limit, the
 * minimum of men and the material classes, which have to stay weaker than the full test or
 * matching games would be lost. Position tests need a ready GameTrace; any other sink yields
 * kNoMatchingPly. FindMatchingPly joins the material, motif and maneuver criteria on the same
 * plies, whereas the separate FindMatch methods each judge one criterion alone.
 */
#include "database/masks/search_mask.h"

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <bit>
#include <cstdlib>
#include <new>

#include "core/rules/position.h"
#include "core/search/search_entry.h"
#include "database/game/header_items.h"

namespace zh {

namespace {

// A mate the small search sees, on its own scale (10001 - n for a mate in n).
constexpr int kMateScore = 9900;

// Null both for a sink of another class and for a trace that isn't ready; the callers turn null
// into kNoMatchingPly.
const GameTrace* AsGameTrace(const TraceSink& trace) {
  const auto* t = dynamic_cast<const GameTrace*>(&trace);
  return t && t->status == GameTrace::kReady ? t : nullptr;
}

// The material group of a piece kind; -1 for the king and others.
int GroupOf(int type) {
  switch (type) {
    case kQueen: return MaterialMask::kQueens;
    case kRook: return MaterialMask::kRooks;
    case kBishop: return MaterialMask::kBishops;
    case kKnight: return MaterialMask::kKnights;
    case kPawn: return MaterialMask::kPawns;
    default: return -1;
  }
}

// The first ply of a move: move 5 starts at ply 8. Zero or less means the start of the game.
int WindowStart(int firstMove) {
  return firstMove > 0 ? 2 * firstMove - 2 : 0;
}

// The fewest men a side can have where the material ranges pass; `own` picks the
// own or the other side's bounds.
int SideMenFloor(const MaterialMask& m, bool own) {
  // A negative minimum counts as 0, so it can't lower the sum.
  const auto low = [&](int g) {
    const int v = own ? m.ranges[g].ownMin : m.ranges[g].otherMin;
    return std::max(v, 0);
  };
  // A sum group and its members overlap, so the larger bound is taken instead of adding both. With
  // minimums of 1 bishop, 1 knight, 3 minors, 1 queen, 1 rook, 4 pieces and 5 pawns, minors come
  // to 3, pieces to max(4, 1 + 1 + 3) = 5 and the floor to 10.
  const int minors = std::max(low(MaterialMask::kMinors), low(MaterialMask::kBishops) + low(MaterialMask::kKnights));
  const int pieces = std::max(low(MaterialMask::kPieces), low(MaterialMask::kQueens) + low(MaterialMask::kRooks) + minors);
  return pieces + low(MaterialMask::kPawns);
}

}  // namespace

void SearchMask::Reset() {
  header.Reset();
  material.ResetRanges();
  motif.Reset();
  // Only the count is cleared here; the other fields of the maneuver keep their values.
  maneuver.count = 0;
  annotations.Reset();
  materialOn = motifOn = maneuverOn = severalPositionCriteria = annotationsOn = 0;
  finalMate = finalStalemate = finalCheck = 0;
}

bool SearchMask::IsAnyActive() const {
  return IsActive() || materialOn || motifOn || maneuverOn || annotationsOn || annotations.medalMask ||
         finalMate || finalStalemate || finalCheck || extraSelection;
}

// The number of plies from the start that the active position criteria can look at, 0 when none is
// on. Material has no window here and takes the whole trace; a motif up to move 40 needs 80 plies.
int SearchMask::GetPlyLimit() const {
  int limit = materialOn ? kTracePlies : 0;
  if (motifOn) limit = std::max(limit, 2 * static_cast<int>(motif.lastMove));
  if (maneuverOn) limit = std::max(limit, maneuver.GetPlyBound());
  return limit;
}

int SearchMask::MinimumMen() const {
  // Each criterion on its own may match at a different ply, so the weakest floor holds.
  if (maneuverOn) return 0;
  int floor = INT32_MAX;
  if (materialOn)
    floor = SideMenFloor(material, true) + (material.differenceMode ? 0 : SideMenFloor(material, false));
  if (motifOn) {
    uint64_t required = 0;
    // A square required by several kinds or by both sides is counted once, since one man can fill
    // it. The derived variants only move the squares, so their number holds for those too.
    for (int kind = 1; kind <= MotifMask::kAllPieces; ++kind)
      required |= motif.Set(MotifMask::kWhiteRequired, kind) | motif.Set(MotifMask::kBlackRequired, kind);
    floor = std::min(floor, std::popcount(required));
  }
  return floor == INT32_MAX ? 0 : floor;
}

std::unique_ptr<TraceSink> SearchMask::MakeTrace() const {
  std::unique_ptr<GameTrace> trace(new (std::nothrow) GameTrace());
  // Null when memory runs out or when the new trace doesn't come up ready, so callers must check
  // the result.
  if (!trace || trace->status != GameTrace::kReady) return nullptr;
  return trace;
}

int SearchMask::MaterialMinimum(int side, int type) const {
  const int g = GroupOf(type);
  if (!materialOn || g < 0) return 0;
  const int own = std::max<int>(material.ranges[g].ownMin, 0);
  // In difference mode the other side's range isn't a count of men, so it gives no bound.
  const int other = material.differenceMode ? 0 : std::max<int>(material.ranges[g].otherMin, 0);
  // Either colour: the booster's colour-reversed pattern (BoosterOption 0) stands for
  // the games where the own side is Black.
  return side == 0 ? own : other;
}

uint32_t SearchMask::MaterialClasses() const {
  if (!materialOn) return kAllMaterialClasses;
  const MaterialMask& m = material;
  // Per kind of men: whether the criterion needs some on the board (1), none (0), or
  // says nothing (-1). The other side's ranges count only when they are not
  // differences.
  const auto side = [&](int g, bool own) {
    const MaterialMask::Range& r = m.ranges[g];
    return std::pair<int, int>{own ? r.ownMin : r.otherMin, own ? r.ownMax : r.otherMax};
  };
  // `some` is set when either side must have such men; `none` survives only when neither side may
  // have them. In difference mode the other side is unknown, so the answer can't be 0.
  const auto need = [&](std::initializer_list<int> groups, int sumGroup) {
    bool some = false, none = true;
    for (const bool own : {true, false}) {
      if (!own && m.differenceMode) {
        none = false;
        continue;
      }
      int sideSome = 0;
      bool sideNone = true;
      for (int g : groups) {
        sideSome = std::max(sideSome, side(g, own).first);
        sideNone &= side(g, own).second <= 0;
      }
      if (sumGroup >= 0) {
        sideSome = std::max<int>(sideSome, side(sumGroup, own).first);
        // A maximum of 0 for the sum group rules out all its members, whatever their own ranges
        // say.
        sideNone |= side(sumGroup, own).second <= 0;
      }
      some |= sideSome >= 1;
      none &= sideNone;
    }
    return some ? 1 : none ? 0 : -1;
  };
  const int needs[4] = {need({MaterialMask::kQueens}, -1),
                        need({MaterialMask::kBishops, MaterialMask::kKnights}, MaterialMask::kMinors),
                        need({MaterialMask::kRooks}, -1), need({MaterialMask::kPawns}, -1)};
  uint32_t classes = 0;
  // Bits 0 to 3 of a class stand for queens, minors, rooks and pawns on the board. If queens are
  // needed and the rest is open, the odd classes fit, giving 0xAAAA; if pawns are also excluded,
  // only classes 1, 3, 5 and 7 remain, giving 0x00AA.
  for (int c = 0; c < 16; ++c) {
    bool fits = true;
    for (int k = 0; k < 4; ++k)
      if (needs[k] >= 0 && ((c >> k) & 1) != needs[k]) fits = false;
    if (fits) classes |= 1u << c;
  }
  return classes;
}

// Option 0 asks for the colour-reversed pattern, option 1 for the mirrored one. A single active
// criterion that accepts either colour is enough for option 0, as the bounds would otherwise
// reject its reversed matches.
bool SearchMask::BoosterOption(int which) const {
  if (which == 1) return motifOn && motif.mirrored;
  if (which != 0) return false;
  if (materialOn && material.eitherColour) return true;
  if (motifOn && motif.colourReversed) return true;
  if (maneuverOn) {
    if (maneuver.colourReversedToo) return true;
    // The count is clamped so that the loop stays within the entries array.
    for (int i = 0; i < std::clamp<int>(maneuver.count, 0, ManeuverMask::kMaxEntries); ++i)
      if (maneuver.entries[i].side == ManeuverEntry::kEither) return true;
  }
  return false;
}

int32_t SearchMask::MaterialFindMatch(const TraceSink& trace) const {
  const GameTrace* t = AsGameTrace(trace);
  return t ? material.FindMatch(*t) : kNoMatchingPly;
}

int32_t SearchMask::MotifFindMatch(const TraceSink& trace) const {
  const GameTrace* t = AsGameTrace(trace);
  return t ? motif.FindMatch(*t) : kNoMatchingPly;
}

int32_t SearchMask::ManeuverFindMatch(const TraceSink& trace) const {
  const GameTrace* t = AsGameTrace(trace);
  return t ? maneuver.FindMatch(*t) : kNoMatchingPly;
}

int32_t SearchMask::FindMatchingPly(const TraceSink& trace) const {
  const GameTrace* t = AsGameTrace(trace);
  return t ? FindMatchingPly(*t) : kNoMatchingPly;
}

int32_t SearchMask::FindMatchingPly(const GameTrace& trace) const {
  if (trace.status != GameTrace::kReady) return kNoMatchingPly;
  // Clamped to the size of the flag arrays below.
  const int n = std::clamp<int>(trace.length, 0, kTracePlies);
  if (n == 0 || !(materialOn || motifOn || maneuverOn)) return kNoMatchingPly;
  uint8_t flags[3][kTracePlies] = {};
  enum { kMat, kMot, kMan };
  if (materialOn)
    for (int p = 0; p < n; ++p) flags[kMat][p] = material.MatchPly(trace, p);
  if (motifOn) {
    const int end = std::min(n, 2 * static_cast<int>(motif.lastMove));
    for (int p = WindowStart(motif.firstMove); p < end; ++p)
      flags[kMot][p] = !(materialOn && !flags[kMat][p]) && motif.MatchPly(trace, p);
  }
  if (maneuverOn) {
    const int end = std::min(n, 2 * static_cast<int>(maneuver.lastMove));
    for (int p = WindowStart(maneuver.firstMove); p < end; ++p)
      flags[kMan][p] = !(materialOn && !flags[kMat][p]) && !(motifOn && !flags[kMot][p]) &&
                       maneuver.MatchFrom(trace, p);
  }
  // The stricter of the motif and material plies applies, but with a maneuver one common ply is
  // enough.
  int required = motifOn ? motif.requiredPlies : 1;
  if (materialOn) required = std::max<int>(required, material.requiredPlies);
  if (maneuverOn) required = 1;
  required = std::max(required, 1);

  int first = -1, seen = 0;
  for (int p = 0; p < n; ++p) {
    if ((materialOn && !flags[kMat][p]) || (motifOn && !flags[kMot][p]) || (maneuverOn && !flags[kMan][p]))
      continue;
    if (first < 0) first = p;
    // The count isn't reset by a miss, unlike in MotifMask::FindMatch: with 2 plies required, hits
    // at plies 10 and 14 answer 10.
    if (++seen >= required) return first;
  }
  return kNoMatchingPly;
}

// The criteria rank mate, stalemate, check, and only the first one switched on is tested. A forced
// mate counts like a mate on the board, and the absolute value accepts it for either side. A hit
// answers the index of the last ply.
int32_t SearchMask::MatchFinalPosition(const Position& position, const GameMove&, int plies) const {
  if (plies <= 0) return kNoMatchingPly;
  bool hit = false;
  if (finalMate)
    hit = position.IsCheckmate() || std::abs(MiniSearchScore(position, 1)) > kMateScore;
  else if (finalStalemate)
    hit = position.IsStalemate();
  else if (finalCheck)
    hit = position.IsInCheck();
  return hit ? plies - 1 : kNoMatchingPly;
}

// Only last names count; a first name alone is no player, and GetPlayer leaves such an entry blank
// too.
int SearchMask::CountPlayers() const {
  return !PlayerLast(0).empty() + !PlayerLast(1).empty();
}

void SearchMask::GetPlayer(int index, TQPlayer& player) const {
  player = TQPlayer();
  if (PlayerLast(index).empty()) return;
  player.SetLastName(PlayerLast(index));
  player.SetFirstName(PlayerFirst(index));
}

void SearchMask::SetMotifVariants(bool colourReversed, bool mirrored) {
  motif.colourReversed = colourReversed;
  motif.mirrored = mirrored;
  motif.Recompute();
}

void SearchMask::SetMotifFromBoard(const Board& board, int ply) {
  // The reset also turns both variant switches off, so SetMotifVariants has to be called after
  // this method, not before.
  motif.Reset();
  motif.SetFromBoard(board, ply);
  motifOn = 1;
  if (materialOn || maneuverOn) severalPositionCriteria = 1;
}

// Compares header fields one by one, so a new criterion must be added here or masks that differ in
// it compare equal. The order of the players matters.
bool SearchMask::operator==(const SearchMask& o) const {
  const HeaderSearchMask &a = header, &b = o.header;
  for (int i = 0; i < 2; ++i)
    if (a.PlayerLast(i) != b.PlayerLast(i) || a.PlayerFirst(i) != b.PlayerFirst(i)) return false;
  return a.ignoreColours == b.ignoreColours && a.tournamentText == b.tournamentText &&
         a.annotatorText == b.annotatorText && a.resultMask == b.resultMask && a.yearOn == b.yearOn &&
         a.yearFrom == b.yearFrom && a.yearTo == b.yearTo && a.eloOn == b.eloOn && a.eloMode == b.eloMode &&
         a.eloMin == b.eloMin && a.eloMax == b.eloMax && a.ecoOn == b.ecoOn && a.ecoFrom == b.ecoFrom &&
         a.ecoTo == b.ecoTo && a.moveCountOn == b.moveCountOn && a.moveCountFrom == b.moveCountFrom &&
         a.moveCountTo == b.moveCountTo && a.textsOnly == b.textsOnly && material == o.material &&
         motif == o.motif && maneuver == o.maneuver && annotations == o.annotations &&
         materialOn == o.materialOn && motifOn == o.motifOn && maneuverOn == o.maneuverOn &&
         severalPositionCriteria == o.severalPositionCriteria && annotationsOn == o.annotationsOn &&
         finalMate == o.finalMate && finalStalemate == o.finalStalemate && finalCheck == o.finalCheck &&
         extraSelection == o.extraSelection;
}

}  // namespace zh
