/*
 * Builds and runs the dialog that chooses the program's language and the languages of the games'
 * texts. Controls are registered under a kind and an id, and SetChoice and Choice reach the radios
 * only through these ids: 1-7, 8-14 and 15-17, one range per question. RunLanguageDialog fills the
 * dialog from the parameters, runs it and passes the answers to SwitchLanguage on OK.
 */
#include "app/ui/language_dialog.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QListWidget>
#include <QRadioButton>
#include <QVBoxLayout>
#include <vector>

#include "shell/languages.h"
#include "shell/message_ids.h"

namespace zh {
namespace {

// The first checked radio of ids first..last as 0-based index, or -1.
int CheckedIn(const ResourceDialog& d, int first, int last) {
  for (int id = first; id <= last; ++id) {
    auto* r = d.ControlAs<QRadioButton>(ControlKind::RadioButton, id);
    // An id without a registered radio is skipped.
    if (r && r->isChecked()) return id - first;
  }
  return -1;
}

void Check(const ResourceDialog& d, int id) {
  if (auto* r = d.ControlAs<QRadioButton>(ControlKind::RadioButton, id)) r->setChecked(true);
}

}  // namespace

ModalDialogLANG::ModalDialogLANG(QWidget* parent) : ResourceDialog(kResourceId, kHelpId, parent) {
  setWindowTitle(MenuText(GetMessageTextPlain(msg::M_LANGUAGE)));
  auto* layout = new QVBoxLayout(this);
  QWidget* buttons = MakeStandardButtons();

  // Each question in a group box of its own: the program's language in the list, the
  // first and second language of the games' texts and which of them to show in the
  // radio rows.
  auto addGroup = [&](int groupId, int textId) {
    auto* box = new QGroupBox(MenuText(GetMessageText(textId)), this);
    Register(ControlKind::GroupBox, groupId, box);
    layout->addWidget(box);
    return box;
  };
  auto addRadios = [&](QGridLayout* into, int firstId, const std::vector<QString>& texts, int columns) {
    // The button group makes the radios of one question exclude each other.
    auto* group = new QButtonGroup(this);
    for (size_t i = 0; i < texts.size(); ++i) {
      auto* r = new QRadioButton(texts[i], this);
      const int at = static_cast<int>(i);
      // Filled row by row: with 4 columns, index 5 lands in row 1, column 1.
      into->addWidget(r, at / columns, at % columns);
      group->addButton(r);
      Register(ControlKind::RadioButton, firstId + at, r);
    }
  };
  std::vector<QString> languages;
  for (int l = 0; l < kLanguageCount; ++l) languages.push_back(ToQString(Language(l).listText));

  auto* program = new QVBoxLayout(addGroup(1, msg::M_LANG_FIRST_ROW));
  list_ = new QListWidget(this);
  for (const QString& text : languages) list_->addItem(text);
  // Every language in sight, none behind a scroll bar.
  list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The items must be in the list before this, since the height is taken from their count and the
  // first row's size hint; the frame counts twice, for top and bottom.
  list_->setFixedHeight(list_->count() * list_->sizeHintForRow(0) + 2 * list_->frameWidth());
  program->addWidget(list_);
  Register(ControlKind::ListBox, kListId, list_);
  constexpr int kRadioColumns = 4;
  // The first ids 1 and 8 leave room for seven languages: an eighth here would take id 8, which
  // belongs to the next group.
  addRadios(new QGridLayout(addGroup(kTextsGroupId, msg::M_LANG_TEXTS_FIRST)), 1, languages, kRadioColumns);
  addRadios(new QGridLayout(addGroup(2, msg::M_LANG_SECOND_ROW)), 8, languages, kRadioColumns);

  QGroupBox* shown = addGroup(kShownGroupId, msg::M_LANG_TEXTS_SHOWN);
  auto* third = new QGridLayout(shown);
  addRadios(third, 15,
            {MenuText(GetMessageText(msg::M_LANG_FIRST_ONLY)),
             MenuText(GetMessageText(msg::M_LANG_SECOND_ALWAYS)),
             MenuText("~" + GetMessageText(msg::M_LANG_ALL))},
            1);
  layout->addWidget(buttons);
}

void ModalDialogLANG::SelectLanguage(int language) { list_->setCurrentRow(NormalizedLanguage(language)); }

// With no current row (-1) the answer is language 0.
int ModalDialogLANG::SelectedLanguage() const { return std::max(list_->currentRow(), 0); }

// The inverse of Choice: languages 2 and 0 with third option 1 check the radios 3, 8 and 16. A
// third value other than 0 or 1 checks 17, which Choice reads back as 2.
void ModalDialogLANG::SetChoice(const IntTriple& choice) {
  Check(*this, NormalizedLanguage(choice[0]) + 1);
  Check(*this, NormalizedLanguage(choice[1]) + 8);
  Check(*this, choice[2] == 0 ? 15 : choice[2] == 1 ? 16 : 17);
}

IntTriple ModalDialogLANG::Choice() const {
  int third = CheckedIn(*this, 15, 17);
  // A row with nothing checked counts as language 0, and the third row then as 2.
  return {std::max(CheckedIn(*this, 1, 7), 0), std::max(CheckedIn(*this, 8, 14), 0),
          third == 0 ? 0 : third == 1 ? 1 : 2};
}

bool RunLanguageDialog(QWidget* parent, AppParams& params, ShellTexts& texts, LanguageState& state) {
  ModalDialogLANG dialog(parent);
  dialog.SetChoice(params.langChoice);
  dialog.SelectLanguage(params.language);
  if (!dialog.Run()) return false;
  SwitchLanguage(params, texts, state, dialog.SelectedLanguage(), dialog.Choice());
  // Must follow SwitchLanguage, so that the help folder is the one in `state` after the switch.
  ResourceDialog::SetHelpFolder(state.helpFolder);
  return true;
}

}  // namespace zh
