/*
 * Edits a private copy of the board's colours and writes to the settings only on OK or the apply
 * button. The constructor fills the controls from the settings, choosing a colour changes the copy
 * and selects the user scheme, and Store turns controls and copy into a look. RunBoardColorsDialog
 * moves that look into the settings first and then tells the game host to change the board style.
 * A board request gets there through the shared delayed call.
 */
#include "app/ui/board_colors_dialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include "shell/app_params.h"
#include "shell/message_ids.h"
#include "shell/shell_hooks.h"
#include "app/ui/delayed_call.h"
#include "core/services.h"

namespace zh {

namespace {

// Keeps the high byte of each 16-bit channel, which is all a chooser colour can hold.
QColor ToColor(const ColorRecord& c) { return QColor::fromRgb(c.red >> 8, c.green >> 8, c.blue >> 8); }

// Multiplying by 257 repeats the byte in both halves, so 255 becomes 65535 and 128 becomes 32896.
// ToColor shifts 32896 back to 128, so a colour survives the round trip.
ColorRecord FromColor(const QColor& c) {
  auto wide = [](int v) { return static_cast<uint16_t>(v * 257); };
  return ColorRecord::Rgb(wide(c.red()), wide(c.green()), wide(c.blue()));
}

// Returns a reference into the given record, so assigning to it edits that record. Any number
// other than 1 to 3 means the dark squares.
ColorRecord& Element(BoardColors& colors, int button) {
  switch (button) {
    case 1:
      return colors.whitePieces;
    case 2:
      return colors.blackPieces;
    case 3:
      return colors.lightSquares;
    default:
      return colors.darkSquares;
  }
}

QString Text(int id) { return MenuText(GetMessageText(id)); }

// The hatched box's text: "~" and the message without its own marks.
QString HatchedText() {
  std::string text = GetMessageText(msg::M_HATCHED);
  std::erase(text, '~');
  return MenuText("~" + text);
}

}  // namespace

ModalPIECECOLS::ModalPIECECOLS(QWidget* parent, const BoardColors& colors, bool coordinates, bool simpleBoard,
                               int16_t animSpeed)
    : ResourceDialog(kResourceId, 0, parent), own_(colors) {
  setWindowTitle(ToQString(GetMessageTextPlain(msg::M_BOARD_COLOURS_TITLE)));
  auto* grid = new QGridLayout(this);
  const int buttonTexts[4] = {msg::M_WHITE, msg::M_BLACK, msg::M_LIGHT_SQUARES, msg::M_DARK_SQUARES};
  QWidget* previous = nullptr;
  // Tab order follows the order of the chain calls, so a new control must be chained where the
  // focus should reach it.
  auto chain = [&](QWidget* w) {
    if (previous) setTabOrder(previous, w);
    previous = w;
  };
  for (int i = 0; i < 4; ++i) {
    // Messages 133 and 134 carry their own mark; the buttons give theirs in front.
    std::string text = GetMessageText(buttonTexts[i]);
    if (i < 2) {
      std::erase(text, '~');
      text = "~" + text;
    }
    auto* button = new QPushButton(MenuText(text), this);
    // Push buttons in a QDialog are auto-default, so Enter would open the chooser of a focused
    // colour button.
    button->setAutoDefault(false);
    grid->addWidget(button, i / 2, i % 2);
    Register(ControlKind::PushButton, i + 1, button);
    connect(button, &QPushButton::clicked, this, [this, i] { ChooseColour(i + 1); });
    chain(button);
  }
  hatched_ = new QCheckBox(HatchedText(), this);
  hatched_->setChecked(own_.texture != 0);
  grid->addWidget(hatched_, 2, 0);
  Register(ControlKind::CheckBox, 1, hatched_);
  chain(hatched_);
  coordinates_ = new QCheckBox(Text(msg::M_COORDINATES), this);
  coordinates_->setChecked(coordinates);
  grid->addWidget(coordinates_, 2, 1);
  Register(ControlKind::CheckBox, 3, coordinates_);
  chain(coordinates_);

  schemes_ = new QComboBox(this);
  // Items are added in scheme order, which makes the box index the scheme number that Scheme
  // returns and DetectScheme supplies.
  for (int s = 0; s < kSchemeCount; ++s) schemes_->addItem(ToQString(GetMessageTextPlain(SchemeNameId(s))));
  schemes_->setCurrentIndex(DetectScheme(own_, simpleBoard));
  grid->addWidget(schemes_, 3, 0, 1, 2);
  Register(ControlKind::ListBox, 1, schemes_);
  chain(schemes_);

  auto* speedLabel = new QLabel(Text(msg::M_ANIM_SPEED_2D), this);
  speed_ = new QSpinBox(this);
  speed_->setRange(0, AppParams::kMaxAnimationSpeed);
  // The spin box clamps to its range, so a stored speed above the maximum is shown, and later
  // stored, as the maximum.
  speed_->setValue(animSpeed);
  speedLabel->setBuddy(speed_);
  grid->addWidget(speedLabel, 4, 0);
  grid->addWidget(speed_, 4, 1);
  Register(ControlKind::FixedText, 1, speedLabel);
  Register(ControlKind::NumberField, 1, speed_);
  chain(speed_);

  auto* apply = new QPushButton(Text(msg::M_APPLY), this);
  apply->setAutoDefault(false);
  grid->addWidget(apply, 5, 0);
  Register(ControlKind::PushButton, 5, apply);
  connect(apply, &QPushButton::clicked, this, &ModalPIECECOLS::applyRequested);
  chain(apply);
  QWidget* buttons = MakeStandardButtons();
  grid->addWidget(buttons, 6, 0, 1, 2);
}

int ModalPIECECOLS::Scheme() const { return schemes_->currentIndex(); }

// Cancelling the chooser leaves both the colour and the selected scheme as they were.
void ModalPIECECOLS::ChooseColour(int button) {
  ColorRecord& element = Element(own_, button);
  QColorDialog chooser(ToColor(element), this);
  if (chooser.exec() != QDialog::Accepted) return;
  element = FromColor(chooser.selectedColor());
  schemes_->setCurrentIndex(kSchemeUser);
}

// The hatching is passed from its check box, since a click there does not change the texture in
// the own colours.
void ModalPIECECOLS::Store(BoardLook& look) const {
  StoreScheme(Scheme(), own_, hatched_->isChecked(), coordinates_->isChecked(),
              static_cast<int16_t>(speed_->value()), look);
}

namespace {

void StoreInto(const ModalPIECECOLS& dialog, AppParams& app) {
  // The look starts from the current settings, so a field that StoreScheme does not set goes back
  // unchanged.
  BoardLook look{app.boardColors, app.coordinates, app.zelko4Board, app.animSpeed2D};
  dialog.Store(look);
  app.boardColors = look.colors;
  app.coordinates = look.coordinates;
  app.zelko4Board = look.simpleBoard;
  app.animSpeed2D = look.animSpeed2D;
}

}  // namespace

bool RunBoardColorsDialog(QWidget* parent, AppParams& app) {
  ModalPIECECOLS dialog(parent, app.boardColors, app.coordinates, app.zelko4Board, app.animSpeed2D);
  // Apply stores at once while the dialog stays open. A later cancel returns false but does not
  // take back what was applied.
  QObject::connect(&dialog, &ModalPIECECOLS::applyRequested, &dialog, [&] {
    StoreInto(dialog, app);
    GameHost().ChangeBoardStyle(app.boardType);
  });
  if (!dialog.Run()) return false;
  StoreInto(dialog, app);
  GameHost().ChangeBoardStyle(app.boardType);
  return true;
}

int32_t BoardColorsRequest::OnBoardColorsRequest(std::intptr_t) {
  // The link holds this object, which must therefore outlive the pending call. A second request
  // before the timer expires replaces the first, so the dialog opens once.
  CallLater(CallbackLink::Bind<BoardColorsRequest, &BoardColorsRequest::RunNow>(this), 0);
  return 0;
}

int32_t BoardColorsRequest::RunNow(std::intptr_t) {
  ++runs_;
  return RunBoardColorsDialog(parent_, app_) ? 1 : 0;
}

}  // namespace zh
