// The settings of the correspondence analysis as its dialog shows and edits them: a
// time-or-depth choice that shows one of the two fields, the numeric fields and the
// three side buttons.
#pragma once

#include <cstdint>

namespace zh {

class CorrAnalParams;

struct CorrAnalysisDialogModel {
  // The side buttons: white, black, both.
  enum Side { kWhite = 0, kBlack = 1, kBoth = 2 };

  bool byDepth = false;
  int32_t time = 0;
  int16_t plyDepth = 0;
  int16_t branch1 = 0, branch2 = 0, branch3 = 0;
  int16_t nAhead = 0;
  int16_t nWindow = 0;
  int32_t extraTime = 0;
  int16_t extraPly = 0;
  bool sideChecked[3] = {false, false, false};

  void Fill(const CorrAnalParams& params);
  // On OK: every field goes back; the side is the first checked of both, white and
  // black, in that order (black when none is).
  void WriteBack(CorrAnalParams& params) const;

  // The time choice shows the "Time" field, the depth choice the "PlyDepth" field.
  bool ShowsTime() const { return !byDepth; }
  bool ShowsDepth() const { return byDepth; }
};

}  // namespace zh
