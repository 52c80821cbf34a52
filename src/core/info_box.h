// The box that tells the outcome of something done as the user asked (a count of what
// was added, a job finished): an information box, not a warning.
#pragma once

#include <string_view>

namespace zh {

// A box service that has an information box of its own implements this beside
// MessageBoxService.
class InfoBoxService {
 public:
  virtual ~InfoBoxService() = default;
  virtual void InfoBox(std::string_view text) = 0;
};

// The installed box service's information box; a service without one shows the text
// in its warning box.
void InfoBox(std::string_view text);

}  // namespace zh
