// What the search-mask dialog and the annotation dialog show, as plain values: the
// texts, switches and numbers of their controls and the working copies of the
// criteria that have editors of their own. Loading and storing a mask through them
// holds every rule of the dialogs, so that the windows only copy values.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "database/masks/annotation_mask.h"
#include "database/masks/maneuver_mask.h"
#include "database/masks/material_mask.h"
#include "database/masks/motif_mask.h"

namespace zh {

class SearchMask;

struct SearchMaskFields {
  // Player 1 and 2: last name, first name.
  std::string last1, first1, last2, first2;
  bool ignoreColours = true;
  std::string tournament, annotator;
  bool yearOn = false;
  int yearFrom = 0, yearTo = 0;
  bool eloOn = false;
  int eloMin = 0, eloMax = 0;
  int eloMode = 4;  // 1 average, 2 either, 4 both
  bool ecoOn = false;
  std::string ecoFrom, ecoTo;
  bool moveCountOn = false;
  int moveCountFrom = 0, moveCountTo = 0;
  bool whiteWon = false, blackWon = false, draw = false;
  bool textsOnly = false, finalMate = false, finalStalemate = false, finalCheck = false;
  bool motifBox = false, annotationsBox = false;
  // Working copies.
  MaterialMask material;
  MotifMask motif;
  ManeuverMask maneuver;
  AnnotationMask annotations;
  uint16_t medals = 0;
};

void LoadMask(const SearchMask& mask, SearchMaskFields& fields);
// Stores the fields in the order of the dialog's rules; material and manoeuvre stay
// switched as they were.
void StoreMask(const SearchMaskFields& fields, SearchMask& mask);
// The dialog's answer: 0 on cancel (the mask unchanged), else the fields stored and
// 1 when any criterion is then active, -1 when none is.
int FinishMaskDialog(bool confirmed, const SearchMaskFields& fields, SearchMask& mask);

// The annotation dialog's controls: two texts, the symbols as text (UTF-8) and a box
// for each criterion byte.
struct AnnotationFields {
  std::string text1, text2, symbols;
  std::array<bool, AnnotationMask::kCriteria> boxes{};
};

// The texts as stored; the text box is checked only when its byte is set and both
// texts are empty, the symbol box only when its byte is set and no symbol is given.
void LoadAnnotations(const AnnotationMask& mask, AnnotationFields& fields);
// Texts and symbols stored; the text byte set when a text is given or its box is
// checked, the symbol byte when a symbol is given or its box is checked; every other
// byte follows its box; `active` recomputed.
void StoreAnnotations(const AnnotationFields& fields, AnnotationMask& mask);
// Whether any criterion byte but the whole-words switch is set (the search dialog's
// annotation box).
bool AnyAnnotationCriterion(const AnnotationMask& mask);

}  // namespace zh
