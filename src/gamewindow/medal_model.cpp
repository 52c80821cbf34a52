/*
 * Sets or clears one bit per box number, ignoring numbers outside 1 to 16.
 */
#include "gamewindow/medal_model.h"

namespace zh {

void MedalModel::SetBox(int box, bool checked) {
  if (box < 1 || box > kBoxes) return;
  const auto bit = static_cast<uint16_t>(1u << (box - 1));
  value_ = static_cast<uint16_t>(checked ? value_ | bit : value_ & ~bit);
}

}  // namespace zh
