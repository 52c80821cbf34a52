/*
 * Builds and runs the tutor's modal box. The constructor takes the first words from the session,
 * and each button hands its number to Press, which drives the shared TutorSession. Buttons 1 and 2
 * change the words and leave the box open; 3 and 4 tell the session the decision and close it. The
 * decision therefore stays in the session, and RunTutorDialog returns only what became of the
 * check box.
 */
#include "analysis/ui/tutor_dialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <array>

#include "analysis/training/engine_tutor.h"
#include "shell/message_ids.h"
#include "core/services.h"
#include "gamewindow/ui/centered_text.h"
#include "gamewindow/ui/game_window.h"

namespace zh {
namespace {

// Buttons 1 to 4: explain, explain on the board, go on, take back.
constexpr std::array<int, 4> kButtonTexts = {msg::M_TUTOR_EXPLAIN, msg::M_TUTOR_SHOW, msg::M_TUTOR_GO_ON,
                                             msg::M_TUTOR_TAKE_BACK};
constexpr int kWordsHeight = 16;

}  // namespace

ModalDialogTUTOR1::ModalDialogTUTOR1(QWidget* parent, TutorSession& session)
    : ModalWithPalette(parent, kResourceId, kHelpId), session_(session) {
  setWindowTitle(ToQString(GetMessageTextPlain(msg::M_TUTOR_TITLE)));
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  layout->addLayout(top);
  top->addWidget(MakePicture(kPictureIndex), 0, Qt::AlignTop);
  auto* frame = new QGroupBox(this);
  Register(ControlKind::GroupBox, 1, frame);
  auto* inFrame = new QVBoxLayout(frame);
  words_ = new CenteredText(frame, false);
  QFont font = words_->font();
  font.setPixelSize(kWordsHeight);
  font.setBold(true);
  words_->setFont(font);
  words_->setMinimumSize(260, 90);
  words_->SetText(ToQString(session_.Text()));
  inFrame->addWidget(words_);
  top->addWidget(frame, 1);
  box_ = new QCheckBox(MenuText(GetMessageText(msg::M_GW_TUTOR)), this);
  // The box starts checked, and BoxChanged relies on that: unchecked at the end means changed.
  box_->setChecked(true);
  Register(ControlKind::CheckBox, 1, box_);
  layout->addWidget(box_);
  auto* row = new QHBoxLayout;
  layout->addLayout(row);
  for (int id = 1; id <= 4; ++id) {
    // Ids run from 1 while the table runs from 0, so id 4 reads entry 3.
    auto* button = new QPushButton(MenuText(GetMessageText(kButtonTexts[static_cast<size_t>(id - 1)])), this);
    connect(button, &QPushButton::clicked, this, [this, id] { Press(id); });
    Register(ControlKind::PushButton, id, button);
    row->addWidget(button);
  }
}

bool ModalDialogTUTOR1::BoxChanged() const { return !box_->isChecked(); }

void ModalDialogTUTOR1::Press(int button) {
  switch (button) {
    case 1:
    case 2:
      // Both explaining buttons share this path; only button 2 passes true. The session has to be
      // asked first, since Text is read afterwards for the new words.
      session_.Explain(button == 2);
      words_->SetText(ToQString(session_.Text()));
      return;
    case 3:
      session_.GoOn();
      break;
    default:
      session_.TakeBack();
      break;
  }
  done(button);
}

bool RunTutorDialog(TutorSession& session) {
  GameWindow* window = GameWindow::Current();
  ModalDialogTUTOR1 dialog(window, session);
  if (window != nullptr) {
    // The position is worked out from dialog.size(), so the layout must have settled the size
    // before the move.
    dialog.adjustSize();
    dialog.move(window->mapToGlobal(window->PlaceBelowClocks(dialog.size())));
  }
  dialog.exec();
  return dialog.BoxChanged();
}

}  // namespace zh
