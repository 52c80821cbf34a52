/*
 * Builds the quiz question's dialog and the view that opens it. The constructor creates the
 * controls without question or answers, so SetQuestion has to run before the dialog is shown. A
 * click is judged against the placement SetQuestion stored. The view makes a new dialog for each
 * question, so no verdict carries over.
 */
#include "analysis/ui/multiple_choice_dialog.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/ui/message_log.h"
#include "core/services.h"
#include "gamewindow/message_window.h"
#include "gamewindow/ui/game_window.h"

namespace zh {

ModalTFChoice::ModalTFChoice(QWidget* parent) : ResourceDialog(kResourceId, 0, parent) {
  auto* layout = new QVBoxLayout(this);
  question_ = new QLabel(this);
  layout->addWidget(question_);
  Register(ControlKind::FixedText, 1, question_);
  auto* frame = new QGroupBox(this);
  auto* inFrame = new QVBoxLayout(frame);
  Register(ControlKind::GroupBox, 1, frame);
  for (int slot = 0; slot < 3; ++slot) {
    auto* button = new QRadioButton(frame);
    inFrame->addWidget(button);
    // The slot is captured by value, so each button reports its own index; the registered id is
    // one higher, slot 0 being button 1.
    connect(button, &QRadioButton::clicked, this, [this, slot] { OnAnswer(slot); });
    buttons_[static_cast<size_t>(slot)] = button;
    Register(ControlKind::RadioButton, slot + 1, button);
  }
  layout->addWidget(frame);
  verdict_ = new QLabel(this);
  layout->addWidget(verdict_);
  Register(ControlKind::FixedText, 2, verdict_);
  auto* ok = new QPushButton(tr("OK"), this);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(ok, 0, Qt::AlignHCenter);
  Register(ControlKind::OkButton, 1, ok);
}

void ModalTFChoice::SetQuestion(uint32_t r, const Move& weak, const Move& answer, const Move& other1,
                                const Move& other2) {
  question_->setText(ToQString("What is the refutation of " + weak.ToLongText() + "?"));
  // Kept for OnAnswer: captions and verdicts come from the same placement, so they agree.
  places_ = PlaceAnswers(r, answer, other1, other2);
  for (size_t slot = 0; slot < buttons_.size(); ++slot)
    buttons_[slot]->setText(ToQString(places_.buttons[slot].ToLongText()));
}

void ModalTFChoice::OnAnswer(int slot) {
  verdict_->setText(IsCorrectAnswer(places_, slot) ? QString("Correct") : QString("Wrong"));
}

void MultipleChoiceDialogView::ShowQuestion(const Move& weak, const Move& answer, const Move& other1,
                                            const Move& other2) {
  ModalTFChoice dialog(GameWindow::Current());
  dialog.SetQuestion(Random().Next(), weak, answer, other1, other2);
  dialog.exec();
}

void MultipleChoiceDialogView::Note(const std::string& line) {
  // A null answer sends the line on to DumpText instead.
  if (AddDumpTextQuietly(line) == nullptr) DumpText(line);
}

// The qualifier is needed: the bare name would find this method and recurse without end.
void MultipleChoiceDialogView::ClearMessageLine() { zh::ClearMessageLine(); }

}  // namespace zh
