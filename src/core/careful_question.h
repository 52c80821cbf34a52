// A Yes/No question whose Yes loses data: No is the default button, so that Return
// keeps what is there.
#pragma once

#include <string_view>

#include "core/services.h"

namespace zh {

// A box service that can make No the default button implements this beside
// MessageBoxService.
class CarefulQuestionService {
 public:
  virtual ~CarefulQuestionService() = default;
  virtual bool AskYesNoDefaultNo(std::string_view text) = 0;
};

// True for Yes. A box service without the careful question asks its plain Yes/No.
inline bool AskYesNoDefaultNo(std::string_view text) {
  MessageBoxService& boxes = Boxes();
  if (auto* careful = dynamic_cast<CarefulQuestionService*>(&boxes)) return careful->AskYesNoDefaultNo(text);
  return boxes.AskYesNo(text);
}

}  // namespace zh
