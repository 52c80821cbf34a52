// The language dialog: the user-interface language from a list, and the three
// rows of the language choice, each in a group box that says what it asks.
#pragma once

#include <array>

#include "shell/help_ids.h"
#include "app/language_switch.h"
#include "widgets/resource_dialog.h"

class QListWidget;

namespace zh {

class ModalDialogLANG final : public ResourceDialog {
  Q_OBJECT

 public:
  static constexpr int kResourceId = 411;
  static constexpr int kHelpId = help::kLanguage;
  static constexpr int kListId = 1;
  // The group boxes of the first language of texts and of which texts to show (the
  // program's language is group 1, the second language of texts group 2).
  static constexpr int kTextsGroupId = 3;
  static constexpr int kShownGroupId = 4;

  explicit ModalDialogLANG(QWidget* parent);

  // The language list (list texts in language order) and its selection.
  void SelectLanguage(int language);
  int SelectedLanguage() const;
  // Radios 1-7 (first row), 8-14 (second row), 15-17 (third option).
  void SetChoice(const IntTriple& choice);
  IntTriple Choice() const;

 private:
  QListWidget* list_;
};

// The language command: runs the dialog; on OK switches to the chosen language
// (also when it is the current one). True on OK.
bool RunLanguageDialog(QWidget* parent, AppParams& params, ShellTexts& texts, LanguageState& state);

}  // namespace zh
