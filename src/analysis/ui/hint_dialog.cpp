/*
 * Shows the words of a HintSession and lets the user ask it for more. Each hint button carries an
 * id to Press, which calls the matching session method and then shows the session's text again;
 * the dialog itself keeps no hint state. RunHintDialog first puts the session's lines into the
 * search display, then places the dialog over the game window and blocks until it is closed.
 */
#include "analysis/ui/hint_dialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <array>

#include "analysis/training/hint_session.h"
#include "shell/message_ids.h"
#include "core/services.h"
#include "gamewindow/ui/centered_text.h"
#include "gamewindow/ui/game_window.h"
#include "gamewindow/ui/search_display_window.h"

namespace zh {
namespace {

// `id` is both the number the button is registered under and the value that Press receives.
struct HintButton {
  int id;
  int text;
};

// The first row, then the last button below the coach's words.
constexpr std::array<HintButton, 5> kFirstRow = {{{1, msg::M_HINT_IN_WORDS},
                                                  {2, msg::M_HINT_THREATS},
                                                  {6, msg::M_HINT_ATTACKED},
                                                  {3, msg::M_HINT_UNDEFENDED},
                                                  {4, msg::M_HINT_DEFENDED}}};
// Id 5 has no case of its own in Press and is handled by the default branch.
constexpr HintButton kLastButton = {5, msg::M_HINT_PIECE_GROUP};
constexpr int kWordsHeight = 16;

}  // namespace

ModalDialogHINT::ModalDialogHINT(QWidget* parent, HintSession& session)
    : ModalWithPalette(parent, kResourceId, 0), session_(session) {
  setWindowTitle(ToQString(GetMessageTextPlain(msg::M_HINT_TITLE)));
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(MakePicture(kPictureIndex), 0, Qt::AlignTop);
  auto* right = new QVBoxLayout;
  layout->addLayout(right, 1);
  // The click handler copies the id, since the reference `b` is valid only during this call while
  // clicks come later.
  auto addButton = [this](QBoxLayout* row, const HintButton& b) {
    auto* button = new QPushButton(MenuText(GetMessageText(b.text)), this);
    const int id = b.id;
    connect(button, &QPushButton::clicked, this, [this, id] { Press(id); });
    Register(ControlKind::PushButton, id, button);
    row->addWidget(button);
  };
  auto* first = new QHBoxLayout;
  right->addLayout(first);
  for (const HintButton& b : kFirstRow) addButton(first, b);
  auto* frame = new QGroupBox(this);
  auto* inFrame = new QVBoxLayout(frame);
  words_ = new CenteredText(frame, false);
  // A widget's font can't be changed in place, so a copy is altered and set again.
  QFont font = words_->font();
  font.setPixelSize(kWordsHeight);
  font.setBold(true);
  words_->setFont(font);
  words_->setMinimumSize(360, 90);
  // The session's text is shown at once, so the opening remark must be in the session before the
  // dialog is built.
  words_->SetText(ToQString(session_.Text()));
  inFrame->addWidget(words_);
  right->addWidget(frame, 1);
  auto* last = new QHBoxLayout;
  right->addLayout(last);
  addButton(last, kLastButton);
  last->addStretch(1);
  auto* cancel = new QPushButton(MenuText(GetMessageText(msg::M_CANCEL)), this);
  // The hint buttons leave the dialog open, so several hints can be asked for in turn; this one
  // closes it.
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  Register(ControlKind::CancelButton, 1, cancel);
  last->addWidget(cancel);
}

// The text is read again after every button, including those that mark pieces, so whatever the
// session has to say after the call appears without a case of its own.
void ModalDialogHINT::Press(int button) {
  switch (button) {
    case 1:
      session_.HintInWords();
      break;
    case 2:
      session_.Threats();
      break;
    case 6:
      session_.MarkAttacked();
      break;
    case 3:
      session_.MarkUndefended();
      break;
    case 4:
      session_.MarkDefended();
      break;
    default:
      session_.MarkHintGroup();
      break;
  }
  words_->SetText(ToQString(session_.Text()));
}

// The window may be missing: the dialog then has no parent, the search display is left alone and
// the placing is skipped.
void RunHintDialog(HintSession& session) {
  GameWindow* window = GameWindow::Current();
  // The search display shows the hint's own lines, not the shallow search that
  // weighed it.
  if (SrchDisplWindow* search = window != nullptr ? window->SearchDisplay() : nullptr)
    search->ShowLines(session.Lines());
  ModalDialogHINT dialog(window, session);
  if (window != nullptr) {
    // The size must be settled first because PlaceBelowClocks works from it. The place is in the
    // window's coordinates, while a dialog is moved in screen coordinates, hence mapToGlobal.
    dialog.adjustSize();
    // Below the clocks and the notation's title, which stay in sight.
    dialog.move(window->mapToGlobal(window->PlaceBelowClocks(dialog.size())));
  }
  // The result is not needed, as there are no settings to write back.
  dialog.exec();
}

}  // namespace zh
