/*
 * Moves criteria between a search mask and the plain values of its dialogs, and puts the user's
 * input in order on the way back. LoadMask and LoadAnnotations fill the fields; StoreMask and
 * StoreAnnotations clamp numbers, straighten ranges and work out which criteria are really on.
 * FinishMaskDialog ties a confirmed dialog to StoreMask and reports whether anything is left to
 * search for.
 */
#include "database/masks/search_mask_fields.h"

#include <algorithm>

#include "core/toolbox/code_pages.h"
#include "database/eco_text.h"
#include "database/game/header_items.h"
#include "database/masks/search_mask.h"

namespace zh {

namespace {

// Input beyond the range stops at its end instead of wrapping: 40000 becomes 32767.
int16_t ToInt16(int v) {
  return static_cast<int16_t>(std::clamp(v, -32768, 32767));
}

uint16_t ToUint16(int v) {
  return static_cast<uint16_t>(std::clamp(v, 0, 65535));
}

// The text of a range bound: an upper bound at the end of a whole code shows as the
// code, which reads back as that same bound.
std::string EcoBoundText(uint16_t value, bool upper) {
  // With the low seven bits all set, 0x0CFF is shown as the code 0x0C80.
  if (upper && (value & 127) == 127) return EcoToText(static_cast<uint16_t>(value & ~127));
  return EcoToText(value);
}

}  // namespace

void LoadMask(const SearchMask& mask, SearchMaskFields& f) {
  f.last1.clear(), f.first1.clear(), f.last2.clear(), f.first2.clear();
  if (!mask.HasPlayers()) {
    // Without players the stored switch is ignored and the box shows its default.
    f.ignoreColours = true;
  } else {
    TQPlayer player;
    mask.GetPlayer(0, player);
    f.last1 = player.LastName(), f.first1 = player.FirstName();
    mask.GetPlayer(1, player);
    f.last2 = player.LastName(), f.first2 = player.FirstName();
    f.ignoreColours = mask.header.ignoreColours;
  }
  const HeaderSearchMask& h = mask.header;
  f.tournament = h.tournamentText;
  f.annotator = h.annotatorText;
  f.yearOn = h.yearOn, f.yearFrom = h.yearFrom, f.yearTo = h.yearTo;
  f.eloOn = h.eloOn, f.eloMin = h.eloMin, f.eloMax = h.eloMax, f.eloMode = h.eloMode;
  f.ecoOn = h.ecoOn, f.ecoFrom = EcoBoundText(h.ecoFrom, false), f.ecoTo = EcoBoundText(h.ecoTo, true);
  f.moveCountOn = h.moveCountOn, f.moveCountFrom = h.moveCountFrom, f.moveCountTo = h.moveCountTo;
  // The result bits are 4 for a White win, 2 for a draw and 1 for a Black win, the same as
  // StoreMask writes.
  f.whiteWon = h.resultMask >> 2 & 1, f.blackWon = h.resultMask & 1, f.draw = h.resultMask >> 1 & 1;
  f.textsOnly = h.textsOnly;
  f.finalMate = mask.finalMate, f.finalStalemate = mask.finalStalemate, f.finalCheck = mask.finalCheck;
  f.motifBox = mask.motifOn, f.annotationsBox = mask.annotationsOn;
  f.material = mask.material;
  f.motif = mask.motif;
  f.maneuver = mask.maneuver;
  f.annotations = mask.annotations;
  f.medals = mask.annotations.medalMask;
}

void StoreMask(const SearchMaskFields& f, SearchMask& mask) {
  HeaderSearchMask& h = mask.header;
  mask.SetPlayers(f.last1, f.first1, f.last2, f.first2, f.ignoreColours);
  h.tournamentText = f.tournament;
  h.annotatorText = f.annotator;
  h.yearOn = f.yearOn;
  h.yearFrom = ToUint16(f.yearFrom);
  // An upper bound below the lower one is raised to it: 1990 to 0 becomes 1990 to 1990. Elo and
  // move count follow the same rule.
  h.yearTo = ToUint16(std::max(f.yearFrom, f.yearTo));
  h.eloOn = f.eloOn;
  h.eloMin = ToInt16(f.eloMin);
  h.eloMax = ToInt16(std::max(f.eloMin, f.eloMax));
  h.eloMode = ToInt16(f.eloMode == 1 || f.eloMode == 2 ? f.eloMode : 4);
  std::string from = f.ecoFrom, to = f.ecoTo;
  // A single code fills both ends, read once as a lower and once as an upper bound. With both
  // texts empty the criterion goes off even if its box is checked.
  if (to.empty()) to = from;
  if (from.empty()) from = to;
  h.ecoOn = f.ecoOn && !from.empty();
  const uint16_t low = TextToEco(from, false), high = TextToEco(to, true);
  h.ecoFrom = low;
  h.ecoTo = std::max(low, high);
  h.moveCountOn = f.moveCountOn;
  h.moveCountFrom = ToInt16(f.moveCountFrom);
  h.moveCountTo = ToInt16(std::max(f.moveCountFrom, f.moveCountTo));
  h.resultMask = static_cast<int16_t>((f.whiteWon ? 4 : 0) | (f.blackWon ? 1 : 0) | (f.draw ? 2 : 0));
  h.textsOnly = f.textsOnly;
  mask.finalMate = f.finalMate, mask.finalStalemate = f.finalStalemate, mask.finalCheck = f.finalCheck;
  mask.material = f.material;
  mask.motif = f.motif;
  mask.maneuver = f.maneuver;
  mask.annotations = f.annotations;
  // Has to follow the copy of the annotations, which would overwrite the medals, and come before
  // Recompute.
  mask.annotations.medalMask = f.medals;
  mask.annotations.Recompute();
  // A checked box without any square set leaves the motif off.
  mask.motifOn = f.motifBox && mask.motif.IsDefined();
  mask.annotationsOn = f.annotationsBox && AnyAnnotationCriterion(mask.annotations);
  // Counts the switches, so it must come after motifOn is settled.
  mask.severalPositionCriteria = (mask.materialOn != 0) + (mask.motifOn != 0) + (mask.maneuverOn != 0) > 1;
}

int FinishMaskDialog(bool confirmed, const SearchMaskFields& fields, SearchMask& mask) {
  if (!confirmed) return 0;
  StoreMask(fields, mask);
  // Material and maneuver switches and extraSelection keep their earlier state, so the answer can
  // be 1 even when all the fields are blank.
  return mask.IsAnyActive() ? 1 : -1;
}

void LoadAnnotations(const AnnotationMask& mask, AnnotationFields& f) {
  f.text1 = mask.text1;
  f.text2 = mask.text2;
  const bool anySymbol = mask.symbols.Pack() != 0;
  f.symbols = anySymbol ? mask.symbols.Text().ToUtf8() : std::string();
  for (int c = 0; c < AnnotationMask::kCriteria; ++c) f.boxes[static_cast<size_t>(c)] = mask.criteria[c] != 0;
  // A box stands for any text or any symbol, so it stays unchecked when one is given. Otherwise
  // deleting the text in the dialog would leave the criterion on after storing.
  f.boxes[AnnotationMask::kTextAnnotations] =
      mask.criteria[AnnotationMask::kTextAnnotations] && mask.text1.empty() && mask.text2.empty();
  f.boxes[AnnotationMask::kSymbolAnnotations] = mask.criteria[AnnotationMask::kSymbolAnnotations] && !anySymbol;
}

void StoreAnnotations(const AnnotationFields& f, AnnotationMask& mask) {
  mask.text1 = f.text1;
  mask.text2 = f.text2;
  mask.symbols = MoveSymbols::FromText(DisplayText(Utf8ToDisplay(f.symbols)));
  for (int c = 0; c < AnnotationMask::kCriteria; ++c) mask.criteria[c] = f.boxes[static_cast<size_t>(c)];
  // Overrides what the loop copied from the box, so the loop must run first.
  mask.criteria[AnnotationMask::kTextAnnotations] =
      !f.text1.empty() || !f.text2.empty() || f.boxes[AnnotationMask::kTextAnnotations];
  mask.criteria[AnnotationMask::kSymbolAnnotations] =
      mask.symbols.Pack() != 0 || f.boxes[AnnotationMask::kSymbolAnnotations];
  mask.Recompute();
}

// Medals aren't looked at either: they can leave annotationsOn at 0, yet SearchMask::AnnotationsOn
// still answers true for them.
bool AnyAnnotationCriterion(const AnnotationMask& mask) {
  // Whole words only qualifies the texts, and is set in a fresh mask.
  for (int c = 0; c < AnnotationMask::kCriteria; ++c)
    if (c != AnnotationMask::kWholeWords && mask.criteria[c]) return true;
  return false;
}

}  // namespace zh
