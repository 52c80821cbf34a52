/*
 * Builds the dialog for the 3D board's settings and carries values between its controls and a
 * settings record. The constructor registers each control under its kind and id, and the other
 * methods find them again by that pair. LoadControls fills the controls, and StoreControls writes
 * them back and notes whether the board or the pieces must be rebuilt. Colours have no control
 * here and pass through colours_, so LoadControls has to run before StoreControls.
 */
#include "board/ui/d3/d3_settings_dialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <cmath>

#include "shell/message_ids.h"
#include "core/services.h"

namespace zh::d3 {
namespace {

// The light bar counts hundredths of a radian, so its end, 1.57, lies just short of a right angle.
constexpr int kLightRange = 157;
constexpr int kContrastRange = 100;
constexpr double kShadowlessAngle = 1.2707963267948965;  // 0.3 below the horizon
// Indexed by detail level and put into the rotation field by OnPieceDetail.
constexpr int kSegmentsOfDetail[] = {6, 10, 14};

// Message texts mark the shortcut letter with '~', while Qt controls expect '&'.
QString Text(int id) { return QString::fromStdString(GetMessageText(id)).replace('~', '&'); }
QString PlainText(int id) { return QString::fromStdString(GetMessageTextPlain(id)); }

}  // namespace

ModalDialogD3SET::ModalDialogD3SET(QWidget* parent) : QDialog(parent) {
  setWindowTitle(PlainText(msg::M_D3_TITLE));
  setFixedSize(360, 300);
  auto label = [&](int id, int text, QRect place, bool plain = false) {
    // A negative text id makes an empty label, as for label 5.
    auto* l = new QLabel(text < 0 ? QString() : plain ? PlainText(text) : Text(text), this);
    l->setGeometry(place);
    Register(Kind::FixedText, id, l);
  };
  auto group = [&](int id, int text, QRect place) {
    auto* g = new QGroupBox(Text(text), this);
    g->setGeometry(place);
    // The controls are siblings of the box, not its children, so it goes to the bottom of the
    // stack and does not cover them.
    g->lower();
    Register(Kind::GroupBox, id, g);
  };
  group(1, msg::M_D3_LIGHT, QRect(8, 4, 170, 130));
  group(2, msg::M_BOARD_WORD, QRect(186, 4, 166, 130));
  group(3, msg::M_D3_DETAIL, QRect(8, 138, 170, 110));

  label(1, msg::M_D3_LIGHT_HEIGHT, QRect(16, 22, 150, 16));
  label(2, msg::M_D3_CONTRAST, QRect(16, 62, 150, 16));
  label(3, msg::M_D3_SQUARE_SIZE, QRect(194, 22, 100, 16));
  label(4, msg::M_D3_SEGMENTS, QRect(16, 224, 90, 16), true);
  label(5, -1, QRect(194, 46, 100, 16));
  label(6, msg::M_D3_ANIMATION, QRect(194, 140, 100, 16));

  auto bar = [&](int id, QRect place) {
    auto* b = new QScrollBar(Qt::Horizontal, this);
    b->setGeometry(place);
    Register(Kind::ScrollBar, id, b);
  };
  bar(kLightBar, QRect(16, 40, 150, 16));
  bar(kContrastBar, QRect(16, 80, 150, 16));

  const D3Ranges& r = kD3Ranges;
  auto field = [&](int id, int low, int high, QRect place) {
    auto* f = new QSpinBox(this);
    f->setRange(low, high);
    f->setGeometry(place);
    Register(Kind::NumericField, id, f);
  };
  field(kAnimationField, r.minAnimation, r.maxAnimation, QRect(296, 140, 52, 20));
  field(kRotationField, r.minRotation, r.maxRotation, QRect(110, 222, 52, 20));
  // Spin boxes hold whole numbers, so square size and margin are kept in tenths: 9.5 appears as
  // 95.
  field(kSqSizeField, static_cast<int>(r.minSqSize * 10), static_cast<int>(r.maxSqSize * 10), QRect(296, 20, 52, 20));
  field(kMarginField, static_cast<int>(r.minBoardMargin * 10), static_cast<int>(r.maxBoardMargin * 10),
        QRect(296, 44, 52, 20));

  auto check = [&](int id, int text, QRect place) {
    auto* c = new QCheckBox(Text(text), this);
    c->setGeometry(place);
    Register(Kind::CheckBox, id, c);
  };
  check(kGratingBox, msg::M_D3_GRID, QRect(16, 104, 150, 20));
  check(kShadowsBox, msg::M_D3_SHADOWS, QRect(194, 80, 150, 20));

  for (int level = 0; level < 3; ++level) {
    // The three texts must have consecutive message ids. The buttons share the dialog as parent,
    // so Qt keeps at most one of them checked.
    auto* radio = new QRadioButton(Text(msg::M_D3_DETAIL_LOW + level), this);
    radio->setGeometry(16, 156 + 20 * level, 150, 20);
    // clicked comes from the user and not from setChecked(), so loading a record does not
    // overwrite its rotation value with the level's default.
    connect(radio, &QRadioButton::clicked, this, [this, level] { OnPieceDetail(level); });
    Register(Kind::RadioButton, level + 1, radio);
  }

  auto button = [&](Kind kind, int id, const QString& text, QRect place) {
    auto* b = new QPushButton(text, this);
    b->setGeometry(place);
    Register(kind, id, b);
    return b;
  };
  connect(button(Kind::OkButton, 1, Text(msg::M_WIDGET_OK), QRect(16, 262, 72, 26)), &QPushButton::clicked, this,
          &QDialog::accept);
  connect(button(Kind::CancelButton, 1, Text(msg::M_WIDGET_CANCEL), QRect(96, 262, 72, 26)), &QPushButton::clicked,
          this, &QDialog::reject);
  button(Kind::HelpButton, 1, Text(msg::M_TRAIN_HELP), QRect(176, 262, 72, 26));
  connect(button(Kind::PushButton, kDefaultsButton, Text(msg::M_D3_DEFAULTS), QRect(256, 262, 92, 26)),
          &QPushButton::clicked, this, [this] { OnDefaults(); });
  ControlAs<QPushButton>(Kind::OkButton, 1)->setDefault(true);
}

// Gives null for an unregistered pair. The callers here use the result unchecked, so each id they
// ask for must be registered in the constructor.
QWidget* ModalDialogD3SET::Control(Kind kind, int id) const {
  const auto it = controls_.find({kind, id});
  return it == controls_.end() ? nullptr : it->second;
}

void ModalDialogD3SET::LoadControls(const D3Settings& s) {
  auto* light = ControlAs<QScrollBar>(Kind::ScrollBar, kLightBar);
  auto* contrast = ControlAs<QScrollBar>(Kind::ScrollBar, kContrastBar);
  // The ranges come before the values, because setValue() clamps to the current range and a new
  // scroll bar ends at 99.
  light->setRange(0, kLightRange);
  contrast->setRange(0, kContrastRange);
  Vec3 v = s.lightVec;
  // Works on a copy; only the angle v.y has a control, and it is cut to whole hundredths: 0.785
  // becomes 78.
  ToSpherical(v);
  light->setValue(static_cast<int>(v.y * 100));
  // Contrast is the opposite of ambient light: an ambient share of 0.25 shows as 75.
  contrast->setValue(static_cast<int>((1 - s.lightAmbient) * 100));
  ControlAs<QCheckBox>(Kind::CheckBox, kGratingBox)->setChecked(s.grating);
  ControlAs<QCheckBox>(Kind::CheckBox, kShadowsBox)->setChecked(s.shadows);
  ControlAs<QSpinBox>(Kind::NumericField, kRotationField)->setValue(s.rotation);
  ControlAs<QSpinBox>(Kind::NumericField, kAnimationField)->setValue(s.animation);
  ControlAs<QSpinBox>(Kind::NumericField, kSqSizeField)->setValue(static_cast<int>(s.sqSize * 10));
  ControlAs<QSpinBox>(Kind::NumericField, kMarginField)->setValue(static_cast<int>(s.boardMargin * 10));
  colours_[0] = s.colWhiteSquares;
  colours_[1] = s.colBlackSquares;
  colours_[2] = s.colWhitePieces;
  colours_[3] = s.colBlackPieces;
  colours_[4] = s.colBackground;
  // A level outside 0 to 2 leaves the radio buttons as they are.
  if (s.pieces >= 0 && s.pieces <= 2) ControlAs<QRadioButton>(Kind::RadioButton, s.pieces + 1)->setChecked(true);
}

// Writes the controls into the record and compares each value with the old one before replacing
// it. The rebuild flags are only ever raised here, never cleared.
void ModalDialogD3SET::StoreControls(D3Settings& s) {
  if (defaultsChosen_) {
    // The defaults go in first, to reach the values without a control; what the controls show then
    // overwrites the rest. A zero sizeCoeff makes the board derive its scale from its nominal
    // width.
    s.sizeCoeff = 0;
    s.SetDefaults();
  }
  s.grating = ControlAs<QCheckBox>(Kind::CheckBox, kGratingBox)->isChecked();
  s.shadows = ControlAs<QCheckBox>(Kind::CheckBox, kShadowsBox)->isChecked();

  const double angle = ControlAs<QScrollBar>(Kind::ScrollBar, kLightBar)->value() * 0.01;
  // A light this low switches shadows off even if the box is checked: bar value 127 (1.27) still
  // keeps them, 128 does not.
  if (s.shadows && angle >= kShadowlessAngle) s.shadows = false;
  Vec3 v = s.lightVec;
  ToSpherical(v);
  // Replaces the height angle alone, so the light keeps its direction round the board.
  v.y = angle;
  FromSpherical(v);
  s.lightVec = v;
  s.lightAmbient = 1 - ControlAs<QScrollBar>(Kind::ScrollBar, kContrastBar)->value() * 0.01;
  // Must follow the changes to lightVec and lightAmbient above.
  s.RebuildLight();

  s.colWhiteSquares = colours_[0];
  s.colBlackSquares = colours_[1];
  s.colWhitePieces = colours_[2];
  s.colBlackPieces = colours_[3];
  s.colBackground = colours_[4];

  const double sqSize = ControlAs<QSpinBox>(Kind::NumericField, kSqSizeField)->value() * 0.1;
  const double margin = ControlAs<QSpinBox>(Kind::NumericField, kMarginField)->value() * 0.1;
  // A new square size affects both board and pieces, a new margin only the board.
  if (sqSize != s.sqSize) rebuildBoard_ = rebuildPieces_ = true;
  if (margin != s.boardMargin) rebuildBoard_ = true;
  s.sqSize = sqSize;
  s.boardMargin = margin;

  const int rotation = ControlAs<QSpinBox>(Kind::NumericField, kRotationField)->value();
  // The rotation count shapes the piece models, so they need rebuilding; the animation speed below
  // needs no rebuild.
  if (rotation != s.rotation) rebuildPieces_ = true;
  s.rotation = static_cast<int16_t>(rotation);
  s.animation = static_cast<int16_t>(ControlAs<QSpinBox>(Kind::NumericField, kAnimationField)->value());

  for (int16_t level = 0; level < 3; ++level) {
    // If no button is checked, the record keeps its level.
    if (!ControlAs<QRadioButton>(Kind::RadioButton, level + 1)->isChecked()) continue;
    if (level != s.pieces) rebuildPieces_ = true;
    s.pieces = level;
  }
}

void ModalDialogD3SET::OnPieceDetail(int level) {
  // Only suggests a value, 10 for level 1; the user can still change the field before it is
  // stored.
  ControlAs<QSpinBox>(Kind::NumericField, kRotationField)->setValue(kSegmentsOfDetail[level]);
}

// The defaults take effect with OK; Cancel keeps the settings as they were.
void ModalDialogD3SET::OnDefaults() {
  D3Settings defaults;
  LoadControls(defaults);
  defaultsChosen_ = true;
  // Raised here because StoreControls puts the defaults into the record before it compares, and
  // would then find no difference.
  rebuildBoard_ = rebuildPieces_ = true;
}

}  // namespace zh::d3
