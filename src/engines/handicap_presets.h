// The ten presets of the handicap dialog and the texts it shows for a record.
#pragma once

#include <string>

#include "engines/handicap.h"

namespace zh {

inline constexpr int kHandicapPresets = 10;
inline constexpr int kStrengthBelowBaseMin = 1100;  // the strength slider's range below base
inline constexpr int kStrengthBelowBaseMax = 300;
// The strengths fun play sets (2250 + its threshold, held to this span).
inline constexpr int kFunStrengthMin = 1600;
inline constexpr int kFunStrengthMax = 2400;
// The other sliders run 0 to 100, the evaluation range to five pawns; the piece boxes
// are six bits.
inline constexpr int kHandicapSliderMax = 100;
inline constexpr int kEvalRangeMax = 50;
inline constexpr int kHandicapPieceBits = 63;

// The controls after choosing `preset` (1-10) on the controls `shown`: presets 1-6 the
// defaults and their own values, 7-9 their own values on the shown ones, 10 the stored
// record. Every preset clears the piece boxes first (10 shows the stored ones).
HandicapRecord ApplyHandicapPreset(int preset, const HandicapRecord& shown, const HandicapRecord& stored);

// EvalRange in pawns: tenths as "0.5".
std::string EvalRangeText(int value);

}  // namespace zh
