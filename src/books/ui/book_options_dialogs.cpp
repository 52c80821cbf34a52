/*
 * Edits the book options of an engine in one of two dialogs, one for position trees and one for
 * book files. `RunBookOptionsDialog` picks the dialog and moves the data: a model is filled from
 * the settings, `Fill` puts it into the controls, and after OK `Values` reads a new model that is
 * stored back. The dialogs never touch the settings themselves, so a cancelled dialog changes
 * nothing.
 */
#include "books/ui/book_options_dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "shell/message_ids.h"
#include "core/services.h"

namespace zh {

namespace {

QString Text(int id) { return MenuText(GetMessageText(id)); }

// The index is the model's `choice` and also the offset from `kNoBook`: choice 2 shows
// `M_BOOK_GENERAL` on the control with id 3 + 2 = 5.
constexpr int kStyleTexts[4] = {msg::M_BOOK_NO_BOOK, msg::M_BOOK_TOURNAMENT, msg::M_BOOK_GENERAL, msg::M_BOOK_GAMBIT};
constexpr int kMaxMinGames = 99999;

// A number field of the tree dialog: control id, label message and largest value. The smallest
// value is 0 for each row.
struct FieldSpec {
  int id;
  int label;
  int maximum;
};
// The order must match the `fields` array in the `ModalTREEBOOK_OPT` constructor, which pairs row
// and member by index; swapping two rows here alone would put one setting into the other's field.
constexpr FieldSpec kTreeFields[] = {
    {ModalTREEBOOK_OPT::kWidth, msg::M_TREE_STAT_WIDTH, TreeBookOptionsModel::kMaxWidth},
    {ModalTREEBOOK_OPT::kFactStat, msg::M_TREE_FACT_STAT, TreeBookOptionsModel::kMaxFactStat},
    {ModalTREEBOOK_OPT::kFactLearn, msg::M_TREE_FACT_LEARN, TreeBookOptionsModel::kMaxFactLearn},
    {ModalTREEBOOK_OPT::kMinGames, msg::M_TREE_MIN_GAMES, kMaxMinGames},
};

}  // namespace

ModalDialogBOOK_OPT::ModalDialogBOOK_OPT(QWidget* parent) : ModalWithPalette(parent, kResourceId, kHelpId) {
  setWindowTitle(ToQString(GetMessageTextPlain(msg::M_GW_BOOK_OPTIONS)));
  auto* column = new QVBoxLayout(this);
  auto* styles = new QGroupBox(Text(msg::M_BOOK_STYLE_GROUP), this);
  Register(ControlKind::GroupBox, kStyleGroup, styles);
  auto* styleColumn = new QVBoxLayout(styles);
  auto* group = new QButtonGroup(this);
  for (size_t i = 0; i < radios_.size(); ++i) {
    radios_[i] = new QRadioButton(Text(kStyleTexts[i]), styles);
    group->addButton(radios_[i], static_cast<int>(i));
    // The four ids run from 3 to 6, directly below `kUseEcoBooks` at 7.
    Register(ControlKind::RadioButton, kNoBook + static_cast<int>(i), radios_[i]);
    styleColumn->addWidget(radios_[i]);
  }
  column->addWidget(styles);
  auto* eco = new QGroupBox(Text(msg::M_BOOK_ECO_GROUP), this);
  Register(ControlKind::GroupBox, kEcoGroup, eco);
  auto* ecoColumn = new QVBoxLayout(eco);
  useEco_ = new QCheckBox(Text(msg::M_BOOK_USE_BOOKS), eco);
  alwaysByEco_ = new QCheckBox(Text(msg::M_BOOK_ALWAYS_BY_ECO), eco);
  Register(ControlKind::CheckBox, kUseEcoBooks, useEco_);
  Register(ControlKind::CheckBox, kAlwaysByEco, alwaysByEco_);
  ecoColumn->addWidget(useEco_);
  ecoColumn->addWidget(alwaysByEco_);
  column->addWidget(eco);
  checkBook_ = new QCheckBox(Text(msg::M_SEARCH_SHOW_BOOK), this);
  Register(ControlKind::CheckBox, kCheckBook, checkBook_);
  column->addWidget(checkBook_);
  column->addWidget(MakeStandardButtons());
}

void ModalDialogBOOK_OPT::Fill(const BookOptionsModel& model) {
  // The clamp keeps the index inside `radios_` whatever was stored: -1 checks the first button and
  // 7 the fourth.
  radios_[static_cast<size_t>(std::clamp(model.choice, 0, 3))]->setChecked(true);
  useEco_->setChecked(model.useEcoBooks);
  alwaysByEco_->setChecked(model.alwaysByEco);
  checkBook_->setChecked(model.checkBook);
}

BookOptionsModel ModalDialogBOOK_OPT::Values() const {
  BookOptionsModel model;
  // The position of the checked button becomes the choice. If none is checked, as before the first
  // `Fill`, the model keeps its default choice.
  for (size_t i = 0; i < radios_.size(); ++i)
    if (radios_[i]->isChecked()) model.choice = static_cast<int>(i);
  model.useEcoBooks = useEco_->isChecked();
  model.alwaysByEco = alwaysByEco_->isChecked();
  model.checkBook = checkBook_->isChecked();
  return model;
}

ModalTREEBOOK_OPT::ModalTREEBOOK_OPT(QWidget* parent) : ResourceDialog(kResourceId, kHelpId, parent) {
  setWindowTitle(ToQString(GetMessageTextPlain(msg::M_GW_BOOK_OPTIONS)));
  auto* column = new QVBoxLayout(this);
  bookOn_ = new QCheckBox(Text(msg::M_BOOK_USE_BOOKS), this);
  checkBook_ = new QCheckBox(Text(msg::M_SEARCH_SHOW_BOOK), this);
  strict_ = new QCheckBox(Text(msg::M_TREE_STRICT), this);
  Register(ControlKind::CheckBox, kBookOn, bookOn_);
  Register(ControlKind::CheckBox, kCheckBook, checkBook_);
  Register(ControlKind::CheckBox, kStrict, strict_);
  for (QCheckBox* box : {bookOn_, checkBook_, strict_}) column->addWidget(box);
  auto* form = new QFormLayout;
  // Pointers to the members let the loop below create the fields and assign them, in the order of
  // `kTreeFields`.
  QSpinBox** fields[] = {&width_, &factStat_, &factLearn_, &minGames_};
  for (size_t i = 0; i < std::size(kTreeFields); ++i) {
    const FieldSpec& row = kTreeFields[i];
    auto* field = new QSpinBox(this);
    // The range must be set before `Fill` runs, because a spin box clamps what it is given. A
    // stored minimum of 120000 games would show as 99999, and `Values` would return 99999.
    field->setRange(0, row.maximum);
    auto* label = new QLabel(Text(row.label), this);
    label->setBuddy(field);
    Register(ControlKind::NumberField, row.id, field);
    // The offset gives each label its own id next to its field: the width field is 6 and its label
    // 16.
    Register(ControlKind::FixedText, row.id + kLabelOffset, label);
    form->addRow(label, field);
    *fields[i] = field;
  }
  column->addLayout(form);
  auto* defaults = new QPushButton(Text(msg::M_BOOK_DEFAULTS), this);
  // Keeps Enter in a number field from pressing this button and replacing the user's input.
  defaults->setAutoDefault(false);
  Register(ControlKind::PushButton, kDefaults, defaults);
  connect(defaults, &QPushButton::clicked, this, &ModalTREEBOOK_OPT::SetDefaults);
  column->addWidget(defaults, 0, Qt::AlignLeft);
  column->addWidget(MakeStandardButtons());
}

void ModalTREEBOOK_OPT::Fill(const TreeBookOptionsModel& model) {
  bookOn_->setChecked(model.bookOn);
  checkBook_->setChecked(model.checkBook);
  strict_->setChecked(model.strict);
  width_->setValue(model.width);
  factStat_->setValue(model.factStat);
  factLearn_->setValue(model.factLearn);
  minGames_->setValue(model.minGames);
}

TreeBookOptionsModel ModalTREEBOOK_OPT::Values() const {
  TreeBookOptionsModel model;
  model.bookOn = bookOn_->isChecked();
  model.checkBook = checkBook_->isChecked();
  model.strict = strict_->isChecked();
  model.width = width_->value();
  model.factStat = factStat_->value();
  model.factLearn = factLearn_->value();
  model.minGames = minGames_->value();
  return model;
}

void ModalTREEBOOK_OPT::SetDefaults() {
  // Starting from the current input means that whatever the model's `SetDefaults` leaves alone
  // keeps the value the user entered. Only the controls change here; the settings wait for OK.
  TreeBookOptionsModel model = Values();
  model.SetDefaults();
  Fill(model);
}

bool RunBookOptionsDialog(QWidget* parent, const BookManager* book, SearchParams& search, bool& checkBook,
                          BookOptions& options, TreeSettings& tree) {
  // The null test comes first because a missing book is allowed; it leads to the book file dialog
  // below.
  if (book != nullptr && book->IsPositionTree()) {
    ModalTREEBOOK_OPT dialog(parent);
    dialog.Fill(TreeBookOptionsModel::Fill(search, checkBook, options, tree));
    // Leaving before `Store` is what keeps all the caller's settings unchanged on Cancel.
    if (!dialog.Run()) return false;
    dialog.Values().Store(search, checkBook, options, tree);
    return true;
  }
  ModalDialogBOOK_OPT dialog(parent);
  // Without a book the dialog shows default options instead of the caller's. `Store` gets the same
  // condition as its last argument, so it can tell whether the options belong to a book.
  dialog.Fill(BookOptionsModel::Fill(search, checkBook, book != nullptr ? options : BookOptions{}));
  if (!dialog.Run()) return false;
  dialog.Values().Store(search, checkBook, options, book != nullptr);
  return true;
}

}  // namespace zh
