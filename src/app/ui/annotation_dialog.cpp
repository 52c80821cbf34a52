/*
 * Edits the texts of an annotation, one language slot at a time. The dialog keeps its own copy of
 * the slots, and the edit shows the current one; typed text reaches its slot when a radio is
 * clicked or Texts() is called. ShowCurrent brings the edit, the checked radio and the bold marks
 * in line with the slots. RunAnnotationDialog hands in the texts of a command and takes them back
 * after OK.
 */
#include "app/ui/annotation_dialog.h"

#include <QButtonGroup>
#include <QGuiApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScreen>

#include "shell/app_params.h"
#include "shell/message_ids.h"
#include "shell/shell_hooks.h"
#include "app/ui/symbol_edit.h"
#include "core/services.h"

namespace zh {

namespace {

// The languages of the text marks, slots 0 to 6.
constexpr char kLanguageMarks[] = "EDFSINC";
// Where the dialog stands beside the board.
constexpr int kBoardOffset = 10;

}  // namespace

ModalDialogANNO::ModalDialogANNO(QWidget* parent, const FontSpec& font)
    : ResourceDialog(kResourceId, kHelpId, parent) {
  edit_ = new TQMultiLineEdit(this);
  QFont f(QString::fromStdString(font.face));
  if (font.height > 0) f.setPixelSize(font.height);
  edit_->setFont(f);
  Register(ControlKind::Edit, 1, edit_);
  auto* group = new QButtonGroup(this);
  for (int slot = 0; slot < AnnotationTexts::kSlots; ++slot) {
    // kLanguageMarks covers slots 0 to 6 only, so slot 7 takes its label from the messages. The &
    // makes the letter an Alt shortcut.
    const QString text = slot == 7 ? MenuText(GetMessageText(msg::M_ANNO_ALL_LANGUAGES))
                                   : QString("&") + QChar(kLanguageMarks[slot]);
    auto* radio = new QRadioButton(text, this);
    group->addButton(radio, slot);
    radios_[static_cast<size_t>(slot)] = radio;
    Register(ControlKind::RadioButton, slot + 1, radio);
    // Qt sends clicked for a click but not for setChecked, so ShowCurrent can check a radio
    // without running OnRadio again.
    connect(radio, &QRadioButton::clicked, this, [this, slot] { OnRadio(slot); });
  }
  auto* ok = new QPushButton(MenuText(GetMessageText(msg::M_OK)), this);
  ok->setDefault(true);
  auto* cancel = new QPushButton(MenuText(GetMessageText(msg::M_CANCEL)), this);
  auto* help = new QPushButton(MenuText(GetMessageText(msg::M_TRAIN_HELP)), this);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(help, &QPushButton::clicked, this, [this] { emit helpRequested(HelpId()); });
  Register(ControlKind::OkButton, 1, ok);
  Register(ControlKind::CancelButton, 1, cancel);
  Register(ControlKind::HelpButton, 1, help);
  buttons_ = {ok, cancel, help};
  // Tab order: the edit, the radios as they stand, the buttons.
  QWidget* previous = edit_;
  auto chain = [&](QWidget* w) {
    setTabOrder(previous, w);
    previous = w;
  };
  // Slot 7 stands leftmost in DoLayout, so it also comes first among the radios here.
  chain(radios_[7]);
  for (int slot = 0; slot < 7; ++slot) chain(radios_[static_cast<size_t>(slot)]);
  for (QWidget* b : buttons_) chain(b);
  resize(460, 300);
}

void ModalDialogANNO::LoadTexts(const AnnotationSet& set, int kind, int key, int rememberedIndex) {
  texts_.LoadTexts(set, kind, key, rememberedIndex);
  ShowCurrent();
}

void ModalDialogANNO::SelectLanguage(int index) {
  texts_.SelectLanguage(index);
  ShowCurrent();
}

AnnotationTexts& ModalDialogANNO::Texts() {
  // The newest typing is only in the edit, so it must go into the current slot before a caller
  // reads or stores the slots.
  texts_.SetText(texts_.GetLanguage(), edit_->toPlainText().toStdString());
  return texts_;
}

void ModalDialogANNO::Show(const AnnotationTexts& texts) {
  texts_ = texts;
  ShowCurrent();
}

void ModalDialogANNO::StoreTexts(AnnotationSet& set, int kind, int key) { Texts().StoreTexts(set, kind, key); }

void ModalDialogANNO::OnRadio(int slot) {
  if (slot >= 0 && slot < AnnotationTexts::kSlots) {
    // This must come before SetCurrent: the edit still shows the old slot, and its text would
    // otherwise land in the new one.
    texts_.SetText(texts_.GetLanguage(), edit_->toPlainText().toStdString());
    texts_.SetCurrent(slot);
    ShowCurrent();
  }
  edit_->setFocus();
  RefreshBold();
}

// Replaces what the edit holds, so typed text that is to be kept must be in its slot before this
// runs.
void ModalDialogANNO::ShowCurrent() {
  const int slot = texts_.GetLanguage();
  edit_->setPlainText(ToQString(texts_.Text(slot)));
  radios_[static_cast<size_t>(slot)]->setChecked(true);
  RefreshBold();
}

void ModalDialogANNO::RefreshBold() {
  for (int slot = 0; slot < AnnotationTexts::kSlots; ++slot) {
    QRadioButton* radio = radios_[static_cast<size_t>(slot)];
    // The marks follow the stored slots, so typing alone does not turn a radio bold.
    const bool holds = texts_.HasText(slot);
    if (radio->font().bold() == holds) continue;
    QFont f = radio->font();
    f.setBold(holds);
    radio->setFont(f);
  }
}

void ModalDialogANNO::resizeEvent(QResizeEvent* event) {
  ResourceDialog::resizeEvent(event);
  DoLayout();
}

void ModalDialogANNO::DoLayout() {
  // Keeps a layout from starting inside another one while the geometry is being set.
  if (layingOut_) return;
  layingOut_ = true;
  const int w = width(), h = height();
  const QSize button = buttons_[0]->sizeHint().expandedTo(buttons_[1]->sizeHint()).expandedTo(buttons_[2]->sizeHint());
  int radioW = 0, radioH = 0;
  for (int slot = 0; slot < 7; ++slot) {
    radioW = std::max(radioW, radios_[static_cast<size_t>(slot)]->sizeHint().width());
    radioH = std::max(radioH, radios_[static_cast<size_t>(slot)]->sizeHint().height());
  }
  const QSize all = radios_[7]->sizeHint();
  radioH = std::max(radioH, all.height());
  // The 32 is four margins of 8: above the edit, below it, below the radios and below the buttons.
  edit_->setGeometry(kMargin, kMargin, w - 2 * kMargin, std::max(0, h - button.height() - radioH - 32));
  // Eight radios have nine gaps around them. With w 460, radioW 30 and the slot 7 radio 100 wide,
  // this is (460 - 294 - 100 - 16) / 9 = 5.
  const int gap = (w - 7 * (radioW + 12) - all.width() - 2 * kMargin) / 9;
  const int radioY = kMargin + edit_->height() + kMargin;
  int x = kMargin + gap;
  radios_[7]->setGeometry(x, radioY, all.width(), radioH);
  x += all.width() + gap;
  for (int slot = 0; slot < 7; ++slot) {
    radios_[static_cast<size_t>(slot)]->setGeometry(x, radioY, radioW + 12, radioH);
    x += radioW + 12 + gap;
  }
  // The step between the left edges of two buttons, chosen so that the third ends at the right
  // margin: with w 460 and buttons 80 wide it is 182, and the third runs from 372 to 452.
  const int g = button.width() + (w - 3 * button.width() - 2 * kMargin) / 2;
  const int buttonY = h - kMargin - button.height();
  for (int i = 0; i < 3; ++i)
    buttons_[static_cast<size_t>(i)]->setGeometry(kMargin + i * g, buttonY, button.width(), button.height());
  update();
  layingOut_ = false;
}

bool RunAnnotationDialog(QWidget* window, GameCursor& cursor, int kind, int key, AppParams& app,
                         const std::function<void()>& refresh) {
  // A copy, so that the language kept in app changes only when the command succeeds.
  int remembered = app.annotationLanguage;
  const bool ok = RunAnnotationCommand(cursor, kind, key, remembered,
                                       [&](const AnnotationRequest& request, AnnotationTexts& texts) {
    ModalDialogANNO dialog(window, app.fontNota);
    dialog.setWindowTitle(ToQString(GetMessageTextPlain(request.titleId)));
    dialog.Show(texts);
    const auto [bw, bh] = GameHost().BoardSize();
    // Right of the board and a little below three quarters of its height: a board of 400 by 400
    // gives 410, 310. Without a board width, a fixed point serves.
    QPoint at = bw > 0 ? QPoint(bw + kBoardOffset, bh - bh / 4 + kBoardOffset) : QPoint(50, 50);
    // The point is relative to the window until here, while PlaceOnScreen and move work with
    // screen positions.
    if (window != nullptr) at = window->mapToGlobal(at);
    QScreen* screen = QGuiApplication::primaryScreen();
    const QSize area = screen != nullptr ? screen->availableGeometry().size() : QSize(1024, 768);
    const auto placed = PlaceOnScreen({at.x(), at.y()}, {dialog.width(), dialog.height()}, 3,
                                      {area.width(), area.height()});
    dialog.move(placed.first, placed.second);
    if (!dialog.Run()) return false;
    // Read through Texts(), since the text typed last may still be only in the edit. After a
    // cancel, the request's texts stay as they were.
    texts = dialog.Texts();
    return true;
  });
  if (ok) {
    app.annotationLanguage = remembered;
    if (refresh) refresh();
  }
  return ok;
}

}  // namespace zh
