/*
 * Lays out the two clock dialogs and moves values between their spin boxes and ClockPeriods. Each
 * dialog reads its fields on OK, converts them and lets the shared base class decide whether it
 * may close. The base class also ties the ticking sound to the dialog's visibility. The fields are
 * held in plain arrays, so the order in which a constructor fills them is the order that the
 * conversions rely on.
 */
#include "engines/ui/clock_dialogs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>

#include "shell/message_ids.h"
#include "core/services.h"
#include "engines/engine_views.h"

namespace zh {
namespace {

// Message texts mark the shortcut letter with a tilde, Qt with an ampersand.
QString Message(int id) { return QString::fromStdString(GetMessageText(id)).replace(QLatin1Char('~'), QLatin1Char('&')); }

QSpinBox* MakeField(QWidget* parent, int max) {
  auto* box = new QSpinBox(parent);
  box->setRange(0, max);
  return box;
}

// The dialog's fields go into the grid, beside the clock picture.
QGridLayout* LayoutBesidePicture(ModalWithPalette* dialog) {
  auto* top = new QHBoxLayout(dialog);
  top->addWidget(dialog->MakePicture(kClockDialogPicture), 0, Qt::AlignTop);
  auto* grid = new QGridLayout;
  top->addLayout(grid, 1);
  return grid;
}

}  // namespace

void TickingDialog::showEvent(QShowEvent* event) {
  ModalWithPalette::showEvent(event);
  // Spontaneous events come from the window system, as when a minimized window is restored. Only a
  // show by the program starts the tick, which matches the test in hideEvent.
  if (!event->spontaneous()) EngineCoach().PlayTick();
}

void TickingDialog::hideEvent(QHideEvent* event) {
  if (!event->spontaneous()) EngineCoach().StopTick();
  ModalWithPalette::hideEvent(event);
}

void TickingDialog::AcceptWithTime(const ClockPeriods& periods) {
  if (!ClockHasTime(periods)) {
    ErrorBox(GetMessageText(msg::M_CLOCK_WITHOUT_TIME));
    return;
  }
  // Names the base class on purpose: the derived accept() calls this function, so a virtual call
  // here would recurse without end.
  ModalWithPalette::accept();
}

ModalDialogTOURN_CLOCK::ModalDialogTOURN_CLOCK(QWidget* parent) : TickingDialog(parent, 0, kHelpId) {
  setWindowTitle(Message(msg::M_TOURN_CLOCK_TITLE));
  QGridLayout* grid = LayoutBesidePicture(this);
  grid->addWidget(new QLabel(Message(msg::M_CLOCK_TIME), this), 0, 1);
  grid->addWidget(new QLabel(Message(msg::M_CLOCK_MOVES), this), 0, 3);
  const int labels[3] = {msg::M_CLOCK_PERIOD_1, msg::M_CLOCK_PERIOD_2, msg::M_CLOCK_REST};
  size_t next = 0;
  for (int row = 0; row < 3; ++row) {
    grid->addWidget(new QLabel(Message(labels[row]), this), row + 1, 0);
    fields_[next] = MakeField(this, 99);
    grid->addWidget(fields_[next++], row + 1, 1);
    fields_[next] = MakeField(this, 59);
    grid->addWidget(fields_[next++], row + 1, 2);
    // The rest of the game has no move count, so the last row gets two fields: 3 + 3 + 2 = 8, in
    // the order that SetTimeControl and GetTimeControl use.
    if (row < 2) {
      fields_[next] = MakeField(this, 999);
      grid->addWidget(fields_[next++], row + 1, 3);
    }
  }
  grid->addWidget(MakeStandardButtons(), 4, 0, 1, 4);
}

void ModalDialogTOURN_CLOCK::SetTimeControl(const ClockPeriods& periods) {
  const TournamentClockFields f = TournamentFieldsFrom(periods);
  const int32_t values[8] = {f.hours1, f.minutes1, f.moves1, f.hours2, f.minutes2, f.moves2, f.restHours, f.restMinutes};
  // A spin box limits a value to its range, so 120 hours would show as 99.
  for (size_t i = 0; i < 8; ++i) fields_[i]->setValue(values[i]);
}

void ModalDialogTOURN_CLOCK::GetTimeControl(ClockPeriods& periods) const {
  auto v = [&](size_t i) { return static_cast<int32_t>(fields_[i]->value()); };
  periods = TournamentFieldsTo(TournamentClockFields{v(0), v(1), v(2), v(3), v(4), v(5), v(6), v(7)});
}

// OK and the Enter key end here. The periods are only read for the check; the caller fetches them
// with GetTimeControl.
void ModalDialogTOURN_CLOCK::accept() {
  ClockPeriods periods{};
  GetTimeControl(periods);
  AcceptWithTime(periods);
}

ModalDialogBLITZ_CLOCK::ModalDialogBLITZ_CLOCK(QWidget* parent) : TickingDialog(parent, 0, kHelpId) {
  setWindowTitle(Message(msg::M_BLITZ_CLOCK_TITLE));
  QGridLayout* grid = LayoutBesidePicture(this);
  const int labels[4] = {msg::M_BLITZ_GAME_TIME, msg::M_BLITZ_INCREMENT, msg::M_BLITZ_EXTRA_TIME,
                         msg::M_BLITZ_EXTRA_INCREMENT};
  const int maxima[4] = {999, 59, 999, 59};
  for (size_t i = 0; i < 4; ++i) {
    grid->addWidget(new QLabel(Message(labels[i]), this), static_cast<int>(i), 0);
    fields_[i] = MakeField(this, maxima[i]);
    grid->addWidget(fields_[i], static_cast<int>(i), 1);
  }
  const char* presetTexts[6] = {"5 min", "10 min", "25 min", "60 min", "4 min + 2 s", "2 min + 12 s"};
  for (int b = 1; b <= 6; ++b) {
    auto* button = new QPushButton(QString::fromLatin1(presetTexts[b - 1]), this);
    // Keeps Enter from pressing a preset instead of the dialog's default button.
    button->setAutoDefault(false);
    presets_[static_cast<size_t>(b - 1)] = button;
    // Presets fill two columns of three: number 4 goes to row 0, column 3.
    grid->addWidget(button, (b - 1) % 3, 2 + (b - 1) / 3);
    // The fields now shown are passed along, so BlitzPreset works from the current entries, and
    // its result is written back into them.
    connect(button, &QPushButton::clicked, this, [this, b] { Show(BlitzPreset(b, Shown())); });
  }
  grid->addWidget(MakeStandardButtons(), 4, 0, 1, 4);
}

void ModalDialogBLITZ_CLOCK::Show(const BlitzClockFields& f) {
  fields_[0]->setValue(f.minutes);
  fields_[1]->setValue(f.incrementSeconds);
  fields_[2]->setValue(f.extraMinutes);
  fields_[3]->setValue(f.extraIncrementSeconds);
}

BlitzClockFields ModalDialogBLITZ_CLOCK::Shown() const {
  return BlitzClockFields{fields_[0]->value(), fields_[1]->value(), fields_[2]->value(), fields_[3]->value()};
}

void ModalDialogBLITZ_CLOCK::SetTimeControl(const ClockPeriods& periods) { Show(BlitzFieldsFrom(periods)); }

void ModalDialogBLITZ_CLOCK::GetTimeControl(ClockPeriods& periods) const { BlitzFieldsTo(Shown(), periods); }

void ModalDialogBLITZ_CLOCK::accept() {
  // Zeroed first, because GetTimeControl fills just the blitz periods and the check takes the
  // whole structure.
  ClockPeriods periods{};
  GetTimeControl(periods);
  AcceptWithTime(periods);
}

}  // namespace zh
