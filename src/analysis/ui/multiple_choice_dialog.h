// The tactics quiz's multiple-choice question: "What is the refutation of ...?" with
// three answers, a verdict on each click, and OK.
#pragma once

#include <array>
#include <cstdint>

#include "analysis/quiz/multiple_choice.h"
#include "widgets/resource_dialog.h"

class QLabel;
class QRadioButton;

namespace zh {

class ModalTFChoice final : public ResourceDialog {
  Q_OBJECT

 public:
  static constexpr int kResourceId = 262;

  explicit ModalTFChoice(QWidget* parent);

  // The question on `weak`; `r` places the answer among the buttons.
  void SetQuestion(uint32_t r, const Move& weak, const Move& answer, const Move& other1, const Move& other2);
  // The verdict on button `slot` (0..2); the user may try again.
  void OnAnswer(int slot);

  // Escape closes as OK does.
  void reject() override { accept(); }

 private:
  AnswerSlots places_;
  QLabel* question_;
  std::array<QRadioButton*, 3> buttons_;
  QLabel* verdict_;
};

// Shows the steps' questions modally over the game window, the answers placed by the
// random service.
class MultipleChoiceDialogView final : public MultipleChoiceView {
 public:
  void ShowQuestion(const Move& weak, const Move& answer, const Move& other1, const Move& other2) override;
  // The notes come at every engine move: the dump window takes them without coming up
  // over the game (it shows them when it is up for other lines).
  void Note(const std::string& line) override;
  void ClearMessageLine() override;
};

}  // namespace zh
