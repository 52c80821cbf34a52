/*
 * Lets the user edit a game's header through a model that stands between the header and the
 * controls. Fill or FillEco loads the model and ShowFields copies it to the controls; on OK,
 * TakeFields reads the controls back and the model writes the header. Result and evaluation
 * exclude each other, and their handlers tell the model at once. The showing_ flag marks changes
 * made by the program, so that the change handlers don't take them for the user's.
 */
#include "gamewindow/ui/save_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <string>
#include <vector>

#include "shell/message_file.h"
#include "shell/message_ids.h"
#include "app/ui/symbol_edit.h"
#include "core/services.h"
#include "core/toolbox/code_pages.h"
#include "database/game/game_item.h"
#include "database/game/header_items.h"

namespace zh {

namespace {

// Edit lengths that the header's library records hold.
constexpr std::array<int, 7> kEditLengths = {static_cast<int>(TQPlayer::kLastNameLength),
                                             static_cast<int>(TQPlayer::kFirstNameLength),
                                             static_cast<int>(TQPlayer::kLastNameLength),
                                             static_cast<int>(TQPlayer::kFirstNameLength),
                                             static_cast<int>(TQTournament::kTitleLength),
                                             static_cast<int>(TQAnnotator::kNameLength),
                                             6};

// One numbered box of the dialog: the text of its check box and the range of the spin box beside
// it.
struct NumberRow {
  int message;
  int minimum;
  int maximum;
};
// By box id 1..8 (the ECO box, 4, has a text field).
constexpr std::array<NumberRow, 8> kFields = {{{msg::M_SAVE_YEAR, 0, SaveDialogModel::kMaxYear},
                                               {msg::M_SAVE_MONTH, 1, 12},
                                               {msg::M_SAVE_DAY, 1, 31},
                                               {msg::M_SAVE_ECO, 0, 0},
                                               {msg::M_SAVE_WHITE_ELO, 0, SaveDialogModel::kMaxRating},
                                               {msg::M_SAVE_BLACK_ELO, 0, SaveDialogModel::kMaxRating},
                                               {msg::M_SAVE_ROUND, 0, SaveDialogModel::kMaxRound},
                                               {msg::M_SAVE_SUB_ROUND, 0, SaveDialogModel::kMaxRound}}};

QString Text(int id) { return MenuText(GetMessageText(id)); }

std::string Utf8(const QString& s) { return s.toUtf8().toStdString(); }

// Joins a box id to its number in the model. The ECO box holds text and gives null, which is how
// the loops in ShowFields and TakeFields skip it.
CheckedNumber* NumberOf(SaveDialogFields& f, int box) {
  switch (box) {
    case SaveDialog::kYear: return &f.year;
    case SaveDialog::kMonth: return &f.month;
    case SaveDialog::kDay: return &f.day;
    case SaveDialog::kWhiteElo: return &f.whiteElo;
    case SaveDialog::kBlackElo: return &f.blackElo;
    case SaveDialog::kRound: return &f.round;
    case SaveDialog::kSubRound: return &f.subRound;
    default: return nullptr;
  }
}

}  // namespace

SaveDialog::SaveDialog(QWidget* parent, const GameHeader& header, std::string_view annotator,
                       const HeaderLibraryCounts& libraries, uint32_t today)
    : ResourceDialog(kResourceId, kHelpId, parent), model_(header, annotator, libraries, today) {
  // Must come first: Disable, the lookup loop and ShowFields all use the control pointers that it
  // stores.
  BuildControls();
  if (!model_.HasLibraries()) {
    // Without libraries only these four boxes are locked, check box and number alike. The year,
    // the ECO code and the ratings stay open.
    for (int box : {kRound, kSubRound, kMonth, kDay}) Disable(box);
    for (QPushButton* b : lookups_) b->setEnabled(false);
  }
  ShowFields();
  edits_[kWhiteLast - 1]->setFocus();
}

// Creates the controls and registers each under its kind and id. Ids count separately for each
// kind, so edit 1 and check box 1 can both exist; the pointer arrays hold a control at its id
// minus one. Signals are connected here as well, before any header data is shown.
void SaveDialog::BuildControls() {
  auto* layout = new QVBoxLayout(this);
  auto* names = new QGridLayout;
  // The names, the tournament and the annotator take chess symbols from the symbol
  // keys, but Ctrl+A selects in them as in the ECO code's plain field: a name has no
  // use for the arrow that the key would insert.
  auto addEdit = [&](int id, QGridLayout* grid, int row, int column, int columns = 1) {
    QLineEdit* edit = nullptr;
    if (id == kEco) {
      edit = new QLineEdit(this);
    } else {
      auto* symbols = new TQEdit(this);
      symbols->SetSelectAllKey(true);
      edit = symbols;
    }
    // The table follows the order of the Edit ids, so a new edit needs its length at the same
    // place. The ECO edit, id 7, takes the last entry, 6.
    edit->setMaxLength(kEditLengths[static_cast<size_t>(id - 1)]);
    edit->setTextMargins(1, 0, 0, 0);
    edits_[static_cast<size_t>(id - 1)] = edit;
    Register(ControlKind::Edit, id, edit);
    // The tournament and the annotator pass 2 columns and so lie under both the last and the first
    // name.
    grid->addWidget(edit, row, column, 1, columns);
    return edit;
  };
  // A label's '&' marks the key that reaches its field: the field is its buddy, else
  // the mark would show as text.
  // The labels begin with a capital, the side words too ("white" in a sentence).
  auto addLabel = [&](int id, int message, int row) {
    auto* label = new QLabel(MenuText(GetMessageTextCapitalized(message)), this);
    Register(ControlKind::FixedText, id, label);
    names->addWidget(label, row, 0);
    return label;
  };
  auto addLookup = [&](int id, size_t index, int row) {
    // The lookup in the libraries is not offered: its buttons stay hidden.
    auto* button = new QPushButton(QStringLiteral("..."), this);
    button->hide();
    lookups_[index] = button;
    Register(ControlKind::PushButton, id, button);
    names->addWidget(button, row, 3);
  };
  // The label is created before its edit and the rows are built from top to bottom; Qt's default
  // tab order follows this order of creation.
  addLabel(5, msg::M_WHITE, 0)->setBuddy(addEdit(kWhiteLast, names, 0, 1));
  addEdit(kWhiteFirst, names, 0, 2);
  addLookup(1, 0, 0);
  addLabel(6, msg::M_BLACK, 1)->setBuddy(addEdit(kBlackLast, names, 1, 1));
  addEdit(kBlackFirst, names, 1, 2);
  addLookup(2, 1, 1);
  addLabel(1, msg::M_SAVE_TOURNAMENT, 2)->setBuddy(addEdit(kTournament, names, 2, 1, 2));
  addLookup(4, 2, 2);
  addLabel(4, msg::M_SAVE_ANNOTATOR, 3)->setBuddy(addEdit(kAnnotator, names, 3, 1, 2));
  layout->addLayout(names);

  auto* numbers = new QGridLayout;
  for (int box = 1; box <= 8; ++box) {
    const NumberRow& numberRow = kFields[static_cast<size_t>(box - 1)];
    auto* check = new QCheckBox(Text(numberRow.message), this);
    boxes_[static_cast<size_t>(box - 1)] = check;
    Register(ControlKind::CheckBox, box, check);
    // Two boxes share a row, each taking a column for the check box and one for the field. Box 5
    // gives row 2, column 0; box 6 gives row 2, column 2, with its field in column 3.
    const int row = (box - 1) / 2, column = (box - 1) % 2 * 2;
    numbers->addWidget(check, row, column);
    if (box == kEcoBox) {
      QLineEdit* eco = addEdit(kEco, numbers, row, column + 1);
      // textEdited reports typing only, not setText, so this handler needs no look at showing_,
      // unlike the one for the spin boxes.
      connect(eco, &QLineEdit::textEdited, check, [check] { check->setChecked(true); });
      continue;
    }
    auto* field = new QSpinBox(this);
    field->setRange(numberRow.minimum, numberRow.maximum);
    fields_[static_cast<size_t>(box - 1)] = field;
    // Field ids run 1..7, skipping the ECO box.
    Register(ControlKind::NumberField, box < kEcoBox ? box : box - 1, field);
    numbers->addWidget(field, row, column + 1);
    // Connected after setRange on purpose. For month and day the range itself moves the value from
    // 0 to 1, and that change would tick the box.
    connect(field, &QSpinBox::valueChanged, check, [this, check] {
      if (!showing_) check->setChecked(true);
    });
  }
  layout->addLayout(numbers);

  auto* frame = new QGroupBox(Text(msg::M_SAVE_RESULT), this);
  Register(ControlKind::GroupBox, 1, frame);
  auto* result = new QHBoxLayout(frame);
  auto* radios = new QVBoxLayout;
  radioGroup_.setExclusive(true);
  const int radioTexts[3] = {msg::M_SAVE_WHITE_WON, msg::M_SAVE_DRAW, msg::M_SAVE_BLACK_WON};
  for (int id = 1; id <= 3; ++id) {
    auto* radio = new QRadioButton(Text(radioTexts[id - 1]), frame);
    radios_[static_cast<size_t>(id - 1)] = radio;
    // The group ids 1 to 3 are the values of resultRadio in the model, where 0 means that no
    // result is chosen.
    radioGroup_.addButton(radio, id);
    Register(ControlKind::RadioButton, id, radio);
    radios->addWidget(radio);
    // clicked is not sent by setChecked, so ShowFields and OnEvaluationRow can set or clear the
    // radios without coming back into OnResultClicked.
    connect(radio, &QRadioButton::clicked, this, [this, id] { OnResultClicked(id); });
  }
  result->addLayout(radios);
  auto* evaluationLabel = new QLabel(Text(msg::M_SAVE_EVALUATION), frame);
  Register(ControlKind::FixedText, 2, evaluationLabel);
  result->addWidget(evaluationLabel);
  evaluations_ = new QListWidget(frame);
  for (std::string_view row : SaveDialogModel::kEvaluationTexts)
    evaluations_->addItem(QString::fromStdString(DisplayToUtf8(row)));
  Register(ControlKind::ListBox, kEvaluationList, evaluations_);
  connect(evaluations_, &QListWidget::currentRowChanged, this, [this](int row) {
    // Rows are also set by ShowFields and OnResultClicked. Without the test, such a change would
    // pass for the user's choice and clear the result radios.
    if (!showing_) OnEvaluationRow(row);
  });
  result->addWidget(evaluations_);
  layout->addWidget(frame);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(MakeStandardButtons(true));
  auto* reset = new QPushButton(Text(msg::M_SAVE_RESET), this);
  Register(ControlKind::PushButton, kResetButton, reset);
  connect(reset, &QPushButton::clicked, this, &SaveDialog::Reset);
  buttons->addWidget(reset);
  layout->addLayout(buttons);

  for (int id : {kWhiteLast, kBlackLast})
    connect(edits_[static_cast<size_t>(id - 1)], &QLineEdit::textChanged, this, [this] { UpdateLookups(); });
  // textChanged is sent for setText too, so the test keeps the model from getting its own text
  // back as if it had been typed.
  connect(edits_[kTournament - 1], &QLineEdit::textChanged, this, [this](const QString& text) {
    if (!showing_) model_.SetTournamentText(Utf8(text));
  });
}

void SaveDialog::Disable(int box) {
  boxes_[static_cast<size_t>(box - 1)]->setEnabled(false);
  // The ECO box has no spin box, so its entry in fields_ is null.
  if (QSpinBox* field = fields_[static_cast<size_t>(box - 1)]) field->setEnabled(false);
}

void SaveDialog::ShowFields() {
  // Stays on until every control is set. Otherwise setValue would tick the check boxes and
  // setCurrentRow would report an evaluation to the model halfway through the copying.
  showing_ = true;
  SaveDialogFields& f = model_.fields;
  // The order is that of the Edit ids 1 to 6 and must match the list in TakeFields, else the names
  // would change places between showing and saving.
  const std::string* texts[6] = {&f.whiteLast, &f.whiteFirst, &f.blackLast, &f.blackFirst, &f.tournament, &f.annotator};
  for (size_t i = 0; i < 6; ++i) edits_[i]->setText(ToQString(*texts[i]));
  edits_[kEco - 1]->setText(ToQString(f.ecoText));
  boxes_[kEcoBox - 1]->setChecked(f.ecoChecked);
  for (int box = 1; box <= 8; ++box) {
    if (const CheckedNumber* n = NumberOf(f, box)) {
      fields_[static_cast<size_t>(box - 1)]->setValue(n->value);
      boxes_[static_cast<size_t>(box - 1)]->setChecked(n->checked);
    }
  }
  // With the group exclusive, no radio could be cleared.
  radioGroup_.setExclusive(false);
  for (int id = 1; id <= 3; ++id) radios_[static_cast<size_t>(id - 1)]->setChecked(f.resultRadio == id);
  radioGroup_.setExclusive(true);
  evaluations_->setCurrentRow(f.evaluationRow);
  // A negative row means no evaluation; the highlight is cleared separately from the current row.
  if (f.evaluationRow < 0) evaluations_->clearSelection();
  showing_ = false;
  // Run once more at the end, when all the texts that it reads are in place.
  UpdateLookups();
}

// Copies the controls into the model, the reverse of ShowFields. The evaluation row is not read
// here, because the handlers of the list and the radios have already passed each choice on to the
// model.
void SaveDialog::TakeFields() {
  SaveDialogFields& f = model_.fields;
  std::string* texts[6] = {&f.whiteLast, &f.whiteFirst, &f.blackLast, &f.blackFirst, &f.tournament, &f.annotator};
  for (size_t i = 0; i < 6; ++i) *texts[i] = Utf8(edits_[i]->text());
  f.ecoText = Utf8(edits_[kEco - 1]->text());
  f.ecoChecked = boxes_[kEcoBox - 1]->isChecked();
  for (int box = 1; box <= 8; ++box) {
    if (CheckedNumber* n = NumberOf(f, box))
      *n = {boxes_[static_cast<size_t>(box - 1)]->isChecked(), fields_[static_cast<size_t>(box - 1)]->value()};
  }
  // Stays 0 when no radio is checked, as after the choice of an evaluation row.
  f.resultRadio = 0;
  for (int id = 1; id <= 3; ++id)
    if (radios_[static_cast<size_t>(id - 1)]->isChecked()) f.resultRadio = id;
}

void SaveDialog::UpdateLookups() {
  lookups_[0]->setEnabled(model_.LookupEnabled(SaveDialogModel::kPlayers, Utf8(edits_[kWhiteLast - 1]->text())));
  lookups_[1]->setEnabled(model_.LookupEnabled(SaveDialogModel::kPlayers, Utf8(edits_[kBlackLast - 1]->text())));
  lookups_[2]->setEnabled(model_.LookupEnabled(SaveDialogModel::kTournaments, Utf8(edits_[kTournament - 1]->text())));
}

// Choosing a result moves the evaluation list back to row 0. That happens under showing_, because
// OnEvaluationRow would otherwise clear the radio that was just clicked.
void SaveDialog::OnResultClicked(int radio) {
  model_.ChooseResult(radio);
  showing_ = true;
  evaluations_->setCurrentRow(0);
  showing_ = false;
}

void SaveDialog::OnEvaluationRow(int row) {
  // The list reports -1 when it has no current row, which is no choice by the user.
  if (row < 0) return;
  model_.ChooseEvaluationRow(row);
  // An exclusive group refuses to uncheck its checked radio, so the rule is lifted while all three
  // are cleared.
  radioGroup_.setExclusive(false);
  for (QRadioButton* radio : radios_) radio->setChecked(false);
  radioGroup_.setExclusive(true);
}

void SaveDialog::Fill(const GameHeader& header) {
  model_.Fill(header);
  ShowFields();
}

void SaveDialog::FillEco(const GameHeader& header) {
  // ShowFields rewrites every control, so what they hold now must first go into the model. Without
  // this, text already entered would be replaced by the model's older values.
  TakeFields();
  model_.FillEco(header);
  ShowFields();
}

// No TakeFields here, unlike in FillEco: entries not yet in the model are given up, and the
// controls show what the model holds after its own reset.
void SaveDialog::Reset() {
  model_.Reset();
  ShowFields();
}

void SaveDialog::WriteHeader(GameHeader& header) {
  TakeFields();
  model_.WriteHeader(header);
}

bool RunSaveDialog(GameHeader& header, std::string_view annotator, std::string_view title, bool full, bool full2,
                   Database* database, QWidget* parent) {
  // The constructor builds the model and shows it; the Fill or FillEco below then loads the header
  // data that the caller asked for.
  SaveDialog dialog(parent ? parent : QApplication::activeWindow(), header, annotator,
                    HeaderLibraryCounts::Of(database), SaveDialogModel::Today());
  // Either flag alone is enough for the full filling. FillEco runs only when both are false.
  if (full || full2)
    dialog.Fill(header);
  else
    dialog.FillEco(header);
  dialog.setWindowTitle(ToQString(title));
  // The header has only been read up to this point, so leaving without OK keeps it as it was.
  if (!dialog.Run()) return false;
  dialog.WriteHeader(header);
  // Letters that the stored names cannot hold became "?": the user is told which.
  if (const std::vector<std::string> lost = dialog.Model().NamesLosingLetters(); !lost.empty()) {
    // The warning comes after the header is written. It informs the user and takes nothing back,
    // and the function still returns true.
    std::string text = GetMessageText(msg::M_NAMES_LOST_LETTERS);
    for (const std::string& name : lost) text += "\n" + name;
    WarningBox(text);
  }
  return true;
}

bool RunEditGameData(GameHeader& header, Database* database, QWidget* parent) {
  return RunSaveDialog(header, {}, GetMessageTextPlain(msg::M_EDIT_GAME_DATA_TITLE), true, true, database, parent);
}

int SaveDialogAsker::Ask(TQGame& game, Database* database, const std::string& user, const std::string& title,
                         bool replace) {
  // full is always true here, so replace does not alter what is filled in. The result is 1 after
  // OK and 0 otherwise.
  return RunSaveDialog(game.header, user, title, true, replace, database) ? 1 : 0;
}

}  // namespace zh
