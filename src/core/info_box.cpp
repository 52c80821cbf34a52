/*
 * Shows a notice as an information box, or as a warning where the box service offers none.
 */
#include "core/info_box.h"

#include "core/services.h"

namespace zh {

void InfoBox(std::string_view text) {
  MessageBoxService& boxes = Boxes();
  if (auto* info = dynamic_cast<InfoBoxService*>(&boxes))
    info->InfoBox(text);
  else
    boxes.WarningBox(text);
}

}  // namespace zh
