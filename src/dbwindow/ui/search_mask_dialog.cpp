/*
 * Lets the user edit a search mask in a dialog that works on its own copy of the values. Loading
 * turns the mask into working fields and shows them in the controls; storing reads the controls
 * back into the fields and then writes the mask. The position, the annotation criteria and the
 * medals are changed in the fields directly by their sub-dialogs, and reading the controls leaves
 * them alone. The controls are built in the constructor, because showing and reading look them up
 * by id. The runner hands the user's answer, the fields and the mask to FinishMaskDialog.
 */
#include "dbwindow/ui/search_mask_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "shell/message_ids.h"
#include "app/ui/app_window.h"
#include "shell/ui/app_shell.h"
#include "shell/ui/window_factories.h"
#include "core/services.h"
#include "database/masks/search_mask.h"
#include "dbwindow/ui/annotation_mask_dialog.h"
#include "dbwindow/ui/motif_input_dialog.h"
#include "gamewindow/ui/attr_dialog.h"

namespace zh {

namespace {

QString Text(int id) {
  return MenuText(GetMessageText(id));
}

std::string Std(const QString& s) {
  return s.toStdString();
}

}  // namespace

SearchMaskDialog::SearchMaskDialog(QWidget* parent, bool annotationsAllowed)
    : ResourceDialog(kResourceId, kHelpId, parent), annotationsAllowed_(annotationsAllowed) {
  setWindowTitle(ToQString(GetMessageTextPlain(msg::M_MASK_TITLE)));
  BuildControls();
}

// Fills the control arrays first, then connects signals, then lays out. EditField and Box return
// null for a control not yet created, so the loops must stay ahead of their first use.
void SearchMaskDialog::BuildControls() {
  for (int id = 1; id <= kEdits; ++id) {
    auto* edit = new QLineEdit(this);
    // Ids start at 1 and array slots at 0: kMovesTo is 14 and sits in slot 13.
    edits_[static_cast<size_t>(id - 1)] = edit;
    // The ECO bounds are left out because they are kept as text, not as numbers.
    const bool number = id == kYearFrom || id == kYearTo || id == kEloMin || id == kEloMax || id == kMovesFrom ||
                        id == kMovesTo;
    if (number) edit->setValidator(new QIntValidator(0, 32767, edit));
    Register(number ? ControlKind::NumberField : ControlKind::Edit, id, edit);
  }
  // The order must follow the Box enum, since the text is picked by id - 1: kYear is 2 and takes
  // the second entry. A new box needs its text at the matching place.
  const int boxTexts[kBoxes] = {msg::M_MASK_IGNORE_COLOURS, msg::M_SAVE_YEAR,     msg::M_MASK_ELO,
                                msg::M_MASK_ECO,            msg::M_MASK_MOVES,    msg::M_MASK_WHITE_WINS,
                                msg::M_MASK_BLACK_WINS,     msg::M_MASK_DRAW,     msg::M_MASK_TEXTS_ONLY,
                                msg::M_MASK_MATE,           msg::M_MASK_STALEMATE, msg::M_MASK_CHECK,
                                msg::M_MASK_MOTIF,          msg::M_ANNOTATIONS};
  for (int id = 1; id <= kBoxes; ++id) {
    auto* box = new QCheckBox(Text(boxTexts[id - 1]), this);
    boxes_[static_cast<size_t>(id - 1)] = box;
    Register(ControlKind::CheckBox, id, box);
  }
  const int modeTexts[3] = {msg::M_MASK_ELO_AVERAGE, msg::M_MASK_ELO_EITHER, msg::M_MASK_ELO_BOTH};
  // The buttons are registered under their rating mode, not their index, so the third one has id
  // 4.
  const int modes[3] = {1, 2, 4};
  for (int i = 0; i < 3; ++i) {
    // Radio buttons with the same parent exclude each other in Qt, so these three need no button
    // group as long as they share this dialog as parent.
    eloModes_[static_cast<size_t>(i)] = new QRadioButton(Text(modeTexts[i]), this);
    Register(ControlKind::RadioButton, modes[i], eloModes_[static_cast<size_t>(i)]);
  }
  // Typing into a range checks its box; loading the mask does not.
  const std::pair<int, int> ranges[] = {{kYearFrom, kYear}, {kYearTo, kYear},     {kEloMin, kElo},     {kEloMax, kElo},
                                        {kEcoFrom, kEco},   {kEcoTo, kEco},       {kMovesFrom, kMoves}, {kMovesTo, kMoves}};
  // Any edit by the user ticks the box, deleting text included: a change in kEloMax ticks kElo.
  // Nothing here unticks it again.
  for (const auto& [edit, box] : ranges)
    connect(EditField(edit), &QLineEdit::textEdited, this, [this, box] { Box(box)->setChecked(true); });

  auto* motif = new QPushButton(MenuText(GetMessageText(msg::M_MASK_MOTIF) + "..."), this);
  auto* annotations = new QPushButton(Text(msg::M_MASK_ANNOTATIONS), this);
  auto* medals = new QPushButton(MenuText(GetMessageText(msg::M_MEDALS_TITLE) + "..."), this);
  auto* reset = new QPushButton(Text(msg::M_MASK_RESET), this);
  Register(ControlKind::PushButton, kMotifButton, motif);
  Register(ControlKind::PushButton, kAnnotationButton, annotations);
  Register(ControlKind::PushButton, kMedalButton, medals);
  Register(ControlKind::PushButton, kResetButton, reset);
  connect(motif, &QPushButton::clicked, this, &SearchMaskDialog::EditMotif);
  // The position box means a position: ticked without one, it opens the position's
  // dialog, and stays ticked only when a position was set there.
  connect(Box(kMotif), &QCheckBox::clicked, this, [this](bool on) {
    // Unticking keeps the position in the working fields, so ticking again later finds it defined
    // and opens no dialog.
    if (!on || fields_.motif.IsDefined()) return;
    EditMotif();
    // EditMotif leaves the box alone on cancel, so the tick the click has just made is taken back
    // here. setChecked does not emit clicked, so this handler is not entered again.
    Box(kMotif)->setChecked(fields_.motif.IsDefined());
  });
  connect(annotations, &QPushButton::clicked, this, &SearchMaskDialog::EditAnnotations);
  connect(medals, &QPushButton::clicked, this, &SearchMaskDialog::EditMedals);
  connect(reset, &QPushButton::clicked, this, &SearchMaskDialog::ResetMask);
  // The button is still created and registered, and medals already in the fields are left as they
  // are. An explicit hide also holds when the dialog itself is shown.
  if (!annotationsAllowed_) medals->hide();

  auto* layout = new QVBoxLayout(this);
  auto* players = new QGridLayout;
  players->addWidget(new QLabel(Text(msg::M_MASK_LAST_NAME), this), 0, 1);
  players->addWidget(new QLabel(Text(msg::M_MASK_FIRST_NAME), this), 0, 2);
  const int playerTexts[2] = {msg::M_MASK_PLAYER1, msg::M_MASK_PLAYER2};
  for (int i = 0; i < 2; ++i) {
    auto* label = new QLabel(Text(playerTexts[i]), this);
    // Relies on last and first names alternating in the Edit enum: for i = 1 the ids are 3
    // (kLast2) and 4 (kFirst2).
    label->setBuddy(EditField(kLast1 + 2 * i));
    players->addWidget(label, i + 1, 0);
    players->addWidget(EditField(kLast1 + 2 * i), i + 1, 1);
    players->addWidget(EditField(kFirst1 + 2 * i), i + 1, 2);
  }
  players->addWidget(Box(kIgnoreColours), 3, 1, 1, 2);
  const std::pair<int, int> texts[] = {{msg::M_MASK_TOURNAMENT, kTournament}, {msg::M_MASK_ANNOTATOR, kAnnotator}};
  // Row 0 holds the headings, rows 1 and 2 the players and row 3 the colours box.
  int row = 4;
  for (const auto& [text, id] : texts) {
    auto* label = new QLabel(Text(text), this);
    label->setBuddy(EditField(id));
    players->addWidget(label, row, 0);
    players->addWidget(EditField(id), row++, 1, 1, 2);
  }
  layout->addLayout(players);

  auto* rangeGrid = new QGridLayout;
  const std::array<std::array<int, 3>, 4> rangeRows = {{{kYear, kYearFrom, kYearTo},
                                                       {kElo, kEloMin, kEloMax},
                                                       {kEco, kEcoFrom, kEcoTo},
                                                       {kMoves, kMovesFrom, kMovesTo}}};
  row = 0;
  for (const auto& r : rangeRows) {
    rangeGrid->addWidget(Box(r[0]), row, 0);
    rangeGrid->addWidget(EditField(r[1]), row, 1);
    rangeGrid->addWidget(new QLabel(Text(msg::M_MASK_RANGE_TO), this), row, 2);
    rangeGrid->addWidget(EditField(r[2]), row, 3);
    if (r[0] == kElo) {
      auto* modesRow = new QHBoxLayout;
      for (QRadioButton* b : eloModes_) modesRow->addWidget(b);
      rangeGrid->addLayout(modesRow, row, 4);
    }
    ++row;
  }
  layout->addLayout(rangeGrid);

  auto* results = new QGroupBox(Text(msg::M_MASK_RESULTS), this);
  auto* resultRow = new QHBoxLayout(results);
  // Adding the boxes to this layout makes the group box their parent; the dialog still reaches
  // them through its array.
  for (int id : {kWhiteWon, kBlackWon, kDraw}) resultRow->addWidget(Box(id));
  layout->addWidget(results);
  auto* finals = new QHBoxLayout;
  for (int id : {kTextsOnly, kMate, kStalemate, kCheck}) finals->addWidget(Box(id));
  layout->addLayout(finals);
  auto* criteria = new QGridLayout;
  criteria->addWidget(Box(kMotif), 0, 0);
  criteria->addWidget(motif, 0, 1);
  criteria->addWidget(Box(kAnnotations), 1, 0);
  criteria->addWidget(annotations, 1, 1);
  criteria->addWidget(medals, 2, 1);
  criteria->addWidget(reset, 3, 1);
  layout->addLayout(criteria);
  layout->addWidget(MakeStandardButtons(true));
}

// Setting text from code does not emit textEdited, so filling the ranges ticks no boxes and the
// stored box states are shown as they are.
void SearchMaskDialog::ShowFields() {
  const SearchMaskFields& f = fields_;
  const auto set = [this](int id, const std::string& text) { EditField(id)->setText(ToQString(text)); };
  const auto number = [this](int id, int value) { EditField(id)->setText(QString::number(value)); };
  set(kLast1, f.last1), set(kFirst1, f.first1), set(kLast2, f.last2), set(kFirst2, f.first2);
  set(kTournament, f.tournament), set(kAnnotator, f.annotator);
  number(kYearFrom, f.yearFrom), number(kYearTo, f.yearTo);
  number(kEloMin, f.eloMin), number(kEloMax, f.eloMax);
  set(kEcoFrom, f.ecoFrom), set(kEcoTo, f.ecoTo);
  number(kMovesFrom, f.moveCountFrom), number(kMovesTo, f.moveCountTo);
  const std::pair<int, bool> boxes[] = {
      {kIgnoreColours, f.ignoreColours}, {kYear, f.yearOn},         {kElo, f.eloOn},
      {kEco, f.ecoOn},                   {kMoves, f.moveCountOn},   {kWhiteWon, f.whiteWon},
      {kBlackWon, f.blackWon},           {kDraw, f.draw},           {kTextsOnly, f.textsOnly},
      {kMate, f.finalMate},              {kStalemate, f.finalStalemate}, {kCheck, f.finalCheck},
      {kMotif, f.motifBox},              {kAnnotations, f.annotationsBox}};
  // setChecked emits no clicked signal, so a mask with the position box on but no position does
  // not open the position dialog while loading.
  for (const auto& [id, on] : boxes) Box(id)->setChecked(on);
  // Exactly one of the three conditions holds for any value; a mode other than 1 or 2 shows as the
  // third button and is read back as 4. Qt ignores unchecking the current button of an exclusive
  // set, so the call with true moves the mark.
  eloModes_[0]->setChecked(f.eloMode == 1);
  eloModes_[1]->setChecked(f.eloMode == 2);
  eloModes_[2]->setChecked(f.eloMode != 1 && f.eloMode != 2);
}

void SearchMaskDialog::ReadFields() {
  SearchMaskFields& f = fields_;
  const auto text = [this](int id) { return Std(EditField(id)->text().trimmed()); };
  // An empty or unreadable number becomes 0, because toInt returns 0 when it fails.
  const auto number = [this](int id) { return EditField(id)->text().trimmed().toInt(); };
  f.last1 = text(kLast1), f.first1 = text(kFirst1), f.last2 = text(kLast2), f.first2 = text(kFirst2);
  f.tournament = text(kTournament), f.annotator = text(kAnnotator);
  f.yearFrom = number(kYearFrom), f.yearTo = number(kYearTo);
  f.eloMin = number(kEloMin), f.eloMax = number(kEloMax);
  f.ecoFrom = text(kEcoFrom), f.ecoTo = text(kEcoTo);
  f.moveCountFrom = number(kMovesFrom), f.moveCountTo = number(kMovesTo);
  f.ignoreColours = Box(kIgnoreColours)->isChecked();
  f.yearOn = Box(kYear)->isChecked(), f.eloOn = Box(kElo)->isChecked();
  f.ecoOn = Box(kEco)->isChecked(), f.moveCountOn = Box(kMoves)->isChecked();
  f.whiteWon = Box(kWhiteWon)->isChecked(), f.blackWon = Box(kBlackWon)->isChecked(), f.draw = Box(kDraw)->isChecked();
  f.textsOnly = Box(kTextsOnly)->isChecked(), f.finalMate = Box(kMate)->isChecked();
  f.finalStalemate = Box(kStalemate)->isChecked(), f.finalCheck = Box(kCheck)->isChecked();
  f.motifBox = Box(kMotif)->isChecked(), f.annotationsBox = Box(kAnnotations)->isChecked();
  f.eloMode = eloModes_[0]->isChecked() ? 1 : eloModes_[1]->isChecked() ? 2 : 4;
}

void SearchMaskDialog::LoadMask(const SearchMask& mask) {
  // The zh:: is needed: inside the class the plain name finds the member LoadMask, which hides the
  // free function.
  zh::LoadMask(mask, fields_);
  ShowFields();
}

void SearchMaskDialog::StoreMask(SearchMask& mask) {
  ReadFields();
  zh::StoreMask(fields_, mask);
}

// Rereads the controls on each call, so it is not const. The reference points into the dialog and
// must not be used after the dialog is gone.
const SearchMaskFields& SearchMaskDialog::Fields() {
  ReadFields();
  return fields_;
}

void SearchMaskDialog::EditMotif() {
  if (!RunMotivInputDialog(this, fields_.motif)) return;
  // The box follows the result: accepting without a defined position unticks it, while a cancel
  // returns above and changes nothing.
  Box(kMotif)->setChecked(fields_.motif.IsDefined());
}

void SearchMaskDialog::EditAnnotations() {
  if (!RunAnnoMaskDialog(this, fields_.annotations, annotationsAllowed_)) return;
  Box(kAnnotations)->setChecked(AnyAnnotationCriterion(fields_.annotations));
}

void SearchMaskDialog::EditMedals() {
  // No tick box belongs to the medals, so there is nothing to update afterwards and the result is
  // not looked at.
  RunGameAttrDialog(fields_.medals, this);
}

void SearchMaskDialog::ResetMask() {
  // Only the working copy and the controls go back to the values of a fresh mask; the caller's
  // mask is not touched here.
  LoadMask(SearchMask());
}

int RunSearchMaskDialog(bool annotationsAllowed, SearchCriteria& criteria) {
  // The pointer form of dynamic_cast gives null for another kind of criteria, which ends the call
  // before a dialog is created.
  auto* mask = dynamic_cast<SearchMask*>(&criteria);
  if (!mask) return 0;
  AppShell* app = AppShell::Instance();
  SearchMaskDialog dialog(app ? app->Frame() : nullptr, annotationsAllowed);
  dialog.LoadMask(*mask);
  const bool confirmed = dialog.Run() != 0;
  // The fields are read after a cancel too, which changes only the dialog's copy; the confirmed
  // flag tells FinishMaskDialog how the dialog ended.
  return FinishMaskDialog(confirmed, dialog.Fields(), *mask);
}

void InstallSearchMaskDialogs() {
  // The runner takes the mask first and the flag second, the reverse of RunSearchMaskDialog, so
  // the lambda swaps them.
  SetMaskDialogRunner(
      [](SearchCriteria& mask, bool annotationsAllowed) { return RunSearchMaskDialog(annotationsAllowed, mask); });
}

}  // namespace zh
