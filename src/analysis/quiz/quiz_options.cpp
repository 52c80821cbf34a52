/*
 * Holds the dialog's switch and level buttons as copies of the settings, which change only when Ok
 * writes the copies back.
 */
#include "analysis/quiz/quiz_options.h"

#include "shell/playing_params.h"

namespace zh {

QuizOptionsModel::QuizOptionsModel(PlayingParams& params) : params_(params), on_(params.sparringSignal) {
  if (params.sparringLevel >= 0 && params.sparringLevel < kLevels) checked_[static_cast<size_t>(params.sparringLevel)] = true;
}

bool QuizOptionsModel::IsChecked(int level) const {
  return level >= 0 && level < kLevels && checked_[static_cast<size_t>(level)];
}

void QuizOptionsModel::SetChecked(int level, bool checked) {
  if (level < 0 || level >= kLevels) return;
  // Only checking clears the others, so at most one level is checked; clearing that one leaves
  // none, and Ok then keeps the old level.
  if (checked) checked_.fill(false);
  checked_[static_cast<size_t>(level)] = checked;
}

bool QuizOptionsModel::Ok() {
  params_.sparringSignal = on_;
  for (int level = 0; level < kLevels; ++level) {
    if (checked_[static_cast<size_t>(level)]) {
      params_.sparringLevel = static_cast<int16_t>(level);
      break;
    }
  }
  return true;
}

}  // namespace zh
