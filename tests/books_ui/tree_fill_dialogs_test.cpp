// The two dialogs that fill a tree from database games: filled from the settings and
// the database's game count, written back on OK, and the learning switches that
// clear each other when clicked.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include "books/ui/tree_fill_dialogs.h"
#include "core/services.h"
#include "support/recording_services.h"

namespace zh::test {
namespace {

// Follows the settings into the controls and back: the model built from the settings and a count
// of 40 games fills the dialog, Result() reads the edited controls into a new model, and
// StoreInto() writes that model to the settings.
TEST(TreeFillDialogs, ImportShowsTheSettingsAndTheRangeWithinTheGames) {
  RecordingServices services;
  TreeSettings settings;
  settings.inclVars = true;
  settings.ecoLength = false;
  settings.length = 14;
  ModalTREEIMPORT dialog(nullptr, TreeImportModel::From(settings, 40));
  // The last-game field both starts at the game count and is capped by it, so 40 games give the
  // range 1 to 40.
  auto* last = dialog.ControlAs<QSpinBox>(ControlKind::NumberField, 3);
  EXPECT_EQ(dialog.ControlAs<QSpinBox>(ControlKind::NumberField, 2)->value(), 1);
  EXPECT_EQ(last->value(), 40);
  EXPECT_EQ(last->maximum(), 40);
  EXPECT_TRUE(dialog.ControlAs<QCheckBox>(ControlKind::CheckBox, 1)->isChecked());
  // Radio button 1 stands for ecoLength false and button 2 for true, so checking button 2 below
  // must turn the flag over.
  EXPECT_TRUE(dialog.ControlAs<QRadioButton>(ControlKind::RadioButton, 1)->isChecked());
  EXPECT_EQ(dialog.ControlAs<QSpinBox>(ControlKind::NumberField, 1)->value(), 14);
  last->setValue(12);
  dialog.ControlAs<QRadioButton>(ControlKind::RadioButton, 2)->setChecked(true);
  const TreeImportModel result = dialog.Result();
  EXPECT_EQ(result.last, 12);
  EXPECT_TRUE(result.ecoLength);
  result.StoreInto(settings);
  EXPECT_TRUE(settings.ecoLength);
}

TEST(TreeFillDialogs, LearningSwitchesClearEachOtherWhenClicked) {
  RecordingServices services;
  TreeSettings settings;  // "Player" on
  ModalIMPLEARN dialog(nullptr, TreeLearnModel::From(settings, 5));
  dialog.show();
  QCheckBox& player = dialog.Switch(kLearnPlayer);
  EXPECT_TRUE(player.isChecked());
  EXPECT_EQ(dialog.ControlAs<QLineEdit>(ControlKind::Edit, 1)->text(), "Zelko");
  // Uses click() because setChecked() would not emit clicked(). The first pass turns the player
  // switch off; later passes check that it stays off. The loop relies on the other switches having
  // indexes below kLearnPlayer.
  for (int i = 0; i < kLearnPlayer; ++i) {
    dialog.Switch(i).click();
    EXPECT_TRUE(dialog.Switch(i).isChecked()) << i;
    EXPECT_FALSE(player.isChecked()) << i;
  }
  player.click();
  EXPECT_TRUE(player.isChecked());
  // One click on the player switch must clear whatever the loop left checked.
  for (int i = 0; i < kLearnPlayer; ++i) EXPECT_FALSE(dialog.Switch(i).isChecked()) << i;
  dialog.ControlAs<QLineEdit>(ControlKind::Edit, 1)->setText("Someone");
  dialog.Result().StoreInto(settings);
  EXPECT_EQ(settings.name, "Someone");
  EXPECT_TRUE(settings.player);
}

}  // namespace
}  // namespace zh::test
