/*
 * Turns a measured drawing time into a speed figure and that figure into message text.
 */
#include "app/hardware_test.h"

#include "shell/message_ids.h"
#include "core/services.h"

namespace zh {

int32_t HardwareSpeedResult(uint64_t elapsedMs) {
  // The 2.5 makes the truncation round to the nearest multiple of 5: 2000 ms gives 65, then 67.5 *
  // 0.2 = 13.5, cut to 13, result 65.
  const double q = elapsedMs < 1 ? 1.0 : 130000.0 / static_cast<double>(elapsedMs);
  return static_cast<int32_t>((q + 2.5) * 0.2) * 5;
}

std::string HardwareVerdict(int32_t result, int64_t memoryKb, int screenWidth) {
  int rating = msg::M_SPEED_FAST;
  // Each limit belongs to the slower class: 30 is still slow, 35 average.
  if (result <= 30)
    rating = msg::M_SPEED_SLOW;
  else if (result <= 70)
    rating = msg::M_SPEED_AVERAGE;
  else if (result <= 130)
    rating = msg::M_SPEED_GOOD;
  std::string text = GetMessageText(msg::M_SPEED_VERDICT) + GetMessageText(rating);
  if (memoryKb < 32768) text += GetMessageText(msg::M_LOW_MEMORY);
  if (screenWidth < 800) text += GetMessageText(msg::M_NARROW_SCREEN);
  return text;
}

}  // namespace zh
