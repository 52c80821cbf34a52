/*
 * Builds a new record without changing either argument. A preset first picks its base, the
 * defaults or the shown values, then overwrites only its own fields, so the rest come through from
 * that base.
 */
#include "engines/handicap_presets.h"

namespace zh {
namespace {

constexpr int16_t kPawnBit = 32;
constexpr int16_t kKingBit = 1;

HandicapRecord Defaults(const HandicapRecord& shown) {
  // Starting from a copy keeps the shown value of any field not reset below.
  HandicapRecord r = shown;
  r.PlayStrength = 1600;
  r.EvalRange = 5;
  r.KingAttack = r.KingDefence = r.TakeRate = r.PlayDir1 = r.PlayDir2 = 50;
  r.PiecePlay = 50;
  r.Pieces = 0;
  return r;
}

}  // namespace

HandicapRecord ApplyHandicapPreset(int preset, const HandicapRecord& shown, const HandicapRecord& stored) {
  // Returned before the piece bits are cleared, so the stored ones survive.
  if (preset == 10) return stored;
  HandicapRecord r = preset <= 6 ? Defaults(shown) : shown;
  r.Pieces = 0;
  switch (preset) {
    case 1: r.KingAttack = 100; break;
    case 2: r.PlayDir1 = 100; r.Pieces = kPawnBit; r.PiecePlay = 70; break;
    case 3: r.KingDefence = 100; r.PlayDir1 = 30; r.Pieces = kPawnBit; r.PiecePlay = 30; break;
    case 4: r.KingAttack = 100; r.TakeRate = 30; r.Pieces = kPawnBit; r.PiecePlay = 70; r.EvalRange = 25; break;
    case 5: r.KingAttack = 70; r.TakeRate = 30; r.PlayDir1 = 80; r.Pieces = kPawnBit; r.PiecePlay = 70; break;
    case 6: r.TakeRate = 100; r.Pieces = kPawnBit; r.PiecePlay = 60; break;
    case 7: r.PlayStrength = 1400; r.EvalRange = 50; r.Pieces = kKingBit; r.PiecePlay = 60; break;
    case 8: r.PlayStrength = 1300; r.EvalRange = 10; r.Pieces = kKingBit; r.PiecePlay = 70; break;
    case 9: r.PlayStrength = 1300; r.EvalRange = 10; r.Pieces = kKingBit | kPawnBit; r.PiecePlay = 100; break;
    // An unknown number gives back the shown record with its piece bits, dropping the work done on
    // r.
    default: return shown;
  }
  return r;
}

std::string EvalRangeText(int value) {
  // The sign is split off because division truncates towards zero: -5 gives "-0.5", while / and %
  // alone would give "0.-5".
  if (value < 0) return "-" + EvalRangeText(-value);
  return std::to_string(value / 10) + "." + std::to_string(value % 10);
}

}  // namespace zh
