// Message boxes of the running program that answer as the test says, with a hook
// that runs while a question waits for its answer (the user reading it).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/services.h"
#include "gamewindow_ui/program_play_support.h"

namespace zh::test {

class AnsweringBoxes final : public MessageBoxService {
 public:
  explicit AnsweringBoxes(ProgramPlay& p) : p_(p) {}
  void ErrorBox(std::string_view text) override { p_.services.ErrorBox(text); }
  void WarningBox(std::string_view text) override { p_.services.WarningBox(text); }
  bool AskOkCancel(std::string_view text) override { return Answer(text); }
  bool AskYesNo(std::string_view text) override { return Answer(text); }
  void Beep() override {}

  std::function<void()> underTheBox;
  bool answer = false;
  int asked = 0;

 private:
  bool Answer(std::string_view text) {
    p_.services.calls.push_back("Ask: " + std::string(text));
    ++asked;
    if (underTheBox) underTheBox();
    return answer;
  }
  ProgramPlay& p_;
};

}  // namespace zh::test
