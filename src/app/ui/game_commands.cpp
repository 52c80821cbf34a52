/*
 * Connects the 3D board size question to the two-number dialog and converts between QSize and
 * plain integers.
 */
#include "app/ui/game_commands.h"

#include "app/game_offers.h"
#include "app/ui/small_dialogs.h"

namespace zh {

bool Ask3DBoardSize(AppParams& app, QSize screen, QSize& size) {
  // Puts the arguments in AskTwoShorts' order: both labels first, then each value with its limits,
  // narrowed to 16 bits.
  const AskTwoShortsFn ask = [](const std::string& title, const std::string& label1, int min1, int max1,
                                int16_t& value1, const std::string& label2, int min2, int max2, int16_t& value2) {
    return AskTwoShorts(title, label1, label2, value1, static_cast<int16_t>(min1), static_cast<int16_t>(max1), value2,
                        static_cast<int16_t>(min2), static_cast<int16_t>(max2));
  };
  std::pair<int, int> answer;
  // On false, `size` keeps its old value.
  if (!Ask3DBoardSize(app, screen.width(), screen.height(), ask, answer)) return false;
  size = QSize(answer.first, answer.second);
  return true;
}

}  // namespace zh
