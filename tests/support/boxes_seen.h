// The recording boxes, telling `seen` of each warning box as it comes up: a test acts
// while the program's box is up (an event that comes under the box, a clock read).
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "core/services.h"
#include "support/recording_services.h"

namespace zh::test {

class BoxesSeen final : public MessageBoxService {
 public:
  explicit BoxesSeen(RecordingServices& inner) : inner_(inner) {}
  std::function<void()> seen;
  std::function<void()> asked;  // runs while a Yes/No question waits for its answer

  void ErrorBox(std::string_view text) override { inner_.ErrorBox(text); }
  void WarningBox(std::string_view text) override {
    if (seen) seen();
    inner_.WarningBox(text);
  }
  bool AskOkCancel(std::string_view text) override { return inner_.AskOkCancel(text); }
  bool AskYesNo(std::string_view text) override {
    if (asked) asked();
    return inner_.AskYesNo(text);
  }
  bool AskNumber(std::string_view text, int32_t& value, int32_t minimum, int32_t maximum) override {
    return inner_.AskNumber(text, value, minimum, maximum);
  }
  void Beep() override { inner_.Beep(); }

 private:
  RecordingServices& inner_;
};

}  // namespace zh::test
