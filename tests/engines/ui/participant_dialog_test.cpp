// The participant dialog and the engine selection dialog offscreen: fields and
// controls by id, the engine choice, parameters and the colour.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest/QTest>

#include "widgets/dialogs.h"
#include "engines/engine_params.h"
#include "engines/ui/engine_dialog_test.h"
#include "engines/ui/engine_selection_dialog.h"
#include "engines/ui/participant_dialog.h"

namespace zh::test {
namespace {

// 256 MB in KB. Passing a fixed size makes the hash limit the same on every machine: 80 % of
// 262144 is 209715.2, cut to 209715.
constexpr uint64_t kSmallMachineKb = 262144;
const std::string kTuner = "Tuner 1.0: Pro";

std::string ParamFolder() { return ZH_PARAM_FOLDER; }

class RatingTable : public RatingList {
 public:
  // The whole engine name is expected as the last name with an empty first name; anything else is
  // unrated and gives 0. The value differs from the 2500 in Participant, so the two cannot be
  // confused.
  int32_t RatingOf(std::string_view last, std::string_view first) const override {
    return last == kTuner && first.empty() ? 2750 : 0;
  }
};

// The hash and the rating lie within the limits of the dialog's number fields (1024 to 209715, and
// at most 3200), so they pass through unclamped. The name and value lists run in parallel and must
// keep the length given to SetParamCount.
EngineSpec Participant() {
  EngineSpec participant;
  participant.path = "Tuner.eng";
  participant.title = "Typed";
  participant.name = kTuner;
  participant.book = "/books/main.bkz";
  participant.hash = 8192;
  participant.elo = 2500;
  participant.color = 0x123456;
  participant.SetParamCount(2);
  participant.paramNames = {"Contempt", "Style"};
  participant.paramValues = {-30, 2};
  return participant;
}

// Picks `name` in the list dialog that the engine button opens.
void ChooseInListDialog(const std::string& name, std::vector<std::string>* shown = nullptr) {
  // Call this before the click that opens the list, because that click does not return until the
  // dialog closes. The name is captured by copy since the lambda runs later; the vector is
  // captured as a pointer and must live until then.
  WhenModal<class ListDialog>([name, shown](class ListDialog& dialog) {
    QListWidget& list = dialog.List();
    for (int i = 0; i < list.count(); ++i) {
      if (shown) shown->push_back(list.item(i)->text().toStdString());
      // The loop runs on after a match so that every row is recorded; among equal names the last
      // one stays current. Without a match, OK is clicked on whatever row was current.
      if (list.item(i)->text().toStdString() == name) list.setCurrentRow(i);
    }
    QTest::mouseClick(&dialog.OkButton(), Qt::LeftButton);
  });
}

using ParticipantDialog = EngineDialogTest;

TEST_F(ParticipantDialog, ShowsTheRecordAndGivesBackWhatTheFieldsHold) {
  ModalENGSPEC dialog(nullptr, table, ParamFolder(), token, kSmallMachineKb);
  auto* hash = dialog.ControlAs<QSpinBox>(ControlKind::NumberField, 1);
  auto* elo = dialog.ControlAs<QSpinBox>(ControlKind::NumberField, 2);
  auto* title = dialog.ControlAs<QLineEdit>(ControlKind::Edit, 1);
  ASSERT_TRUE(hash && elo && title);
  // Before any record is set, the field shows the default hash of the table.
  EXPECT_EQ(hash->value(), table.DefaultHashKb());
  EXPECT_EQ(hash->minimum(), 1024);
  EXPECT_EQ(hash->maximum(), 209715);  // 80 % of the memory
  EXPECT_EQ(elo->maximum(), 3200);
  EXPECT_EQ(dialog.ResourceId(), 270);

  const EngineSpec given = Participant();
  dialog.SetSpec(given);
  EXPECT_EQ(dialog.ControlAs<QLabel>(ControlKind::FixedText, 2)->text().toStdString(), kTuner);
  EXPECT_EQ(dialog.ControlAs<QLabel>(ControlKind::FixedText, 4)->text(), "/books/main.bkz");
  // The box is ticked because the record carries parameters.
  EXPECT_TRUE(dialog.ControlAs<QCheckBox>(ControlKind::CheckBox, 1)->isChecked());
  // This record starts blank, so GetSpec has to supply everything the comparison covers, not just
  // what the fields show.
  EngineSpec back;
  dialog.GetSpec(back);
  EXPECT_EQ(back, given);

  title->setText("Renamed");
  hash->setValue(16384);
  elo->setValue(2600);
  dialog.GetSpec(back);
  EXPECT_EQ(back.title, "Renamed");
  EXPECT_EQ(back.hash, 16384);
  EXPECT_EQ(back.elo, 2600);
  EXPECT_EQ(back.paramValues, given.paramValues);
  EXPECT_FALSE(dialog.grab().isNull());
}

TEST_F(ParticipantDialog, AChosenEngineKeepsATypedTitleAndBringsItsRating) {
  ModalENGSPEC dialog(nullptr, table, ParamFolder(), token, kSmallMachineKb);
  RatingTable ratings;
  dialog.SetRatingList(&ratings);
  auto* title = dialog.ControlAs<QLineEdit>(ControlKind::Edit, 1);
  auto* engineButton = dialog.ControlAs<QPushButton>(ControlKind::PushButton, 1);
  title->setText("My player");
  std::vector<std::string> shown;
  ChooseInListDialog(kTuner, &shown);
  QTest::mouseClick(engineButton, Qt::LeftButton);
  // Only the first mate searcher is left out.
  EXPECT_EQ(shown, (std::vector<std::string>{"Mate Finder", "Mate Finder", kTuner}));
  EngineSpec chosen;
  dialog.GetSpec(chosen);
  EXPECT_EQ(chosen.title, "My player");
  EXPECT_EQ(chosen.name, kTuner);
  // The path is the bare file name, without the folder the dialog was given.
  EXPECT_EQ(chosen.path, "Tuner.eng");
  // No rating was typed: this one was looked up in RatingTable under the name of the chosen
  // engine.
  EXPECT_EQ(chosen.elo, 2750);

  // An empty title takes the name.
  title->clear();
  ChooseInListDialog(kTuner);
  QTest::mouseClick(engineButton, Qt::LeftButton);
  dialog.GetSpec(chosen);
  EXPECT_EQ(chosen.title, kTuner);
}

TEST_F(ParticipantDialog, ParametersAreEditedOnTheEngineAndClearedWithTheBox) {
  ModalENGSPEC dialog(nullptr, table, ParamFolder(), token, kSmallMachineKb);
  std::string editedName;
  // Takes the place of the parameter dialog: it changes the second entry and returns true, as if
  // the user had confirmed.
  dialog.SetParameterEditor([&](eng::ParameterList& list, const std::string& name) {
    editedName = name;
    StoreRowValue(list.entries[1], 25);
    return true;
  });
  // Only the path is filled in, so the name the editor receives below cannot have come from this
  // record.
  EngineSpec participant;
  participant.path = "Tuner.eng";
  dialog.SetSpec(participant);
  auto* box = dialog.ControlAs<QCheckBox>(ControlKind::CheckBox, 1);
  EXPECT_FALSE(box->isChecked());
  QTest::mouseClick(dialog.ControlAs<QPushButton>(ControlKind::PushButton, 3), Qt::LeftButton);
  EXPECT_EQ(editedName, kTuner);
  EXPECT_TRUE(box->isChecked());
  dialog.GetSpec(participant);
  // Changing one entry stores the whole list of three, not just the changed one.
  EXPECT_EQ(participant.ParamCount(), 3u);
  EXPECT_EQ(participant.paramValues[1], 25);
  EXPECT_EQ(table.Count(), 0);  // loaded for the moment only

  QTest::mouseClick(box, Qt::LeftButton);
  dialog.GetSpec(participant);
  EXPECT_EQ(participant.ParamCount(), 0u);

  // An engine without parameters says so, and the box stays clear.
  ModalENGSPEC plain(nullptr, table, EngineFolder(), token, kSmallMachineKb);
  participant.path = "StubOne.eng";
  plain.SetSpec(participant);
  auto* plainBox = plain.ControlAs<QCheckBox>(ControlKind::CheckBox, 1);
  // Clicking the clear box asks for parameters. As the engine has none, the dialog reports that
  // and takes the tick back.
  QTest::mouseClick(plainBox, Qt::LeftButton);
  EXPECT_FALSE(plainBox->isChecked());
  EXPECT_EQ(Boxes(), std::vector<std::string>{"ErrorBox: Engine doesn't have parameters"});
}

using EngineSelection = EngineDialogTest;

TEST_F(EngineSelection, ADoubleClickEndsAsOkAndTheChoiceSetsNameTitlePathAndHash) {
  ModalENGINE dialog(nullptr, table, ParamFolder(), token, kSmallMachineKb);
  auto* list = dialog.ControlAs<QListWidget>(ControlKind::ListBox, 1);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count(), 3);
  EXPECT_EQ(list->item(2)->text().toStdString(), kTuner);
  EngineSpec record = Participant();
  // No list entry has this name, so SetSpec leaves the list without a selection and the later
  // choice comes from the mouse alone.
  record.name = "Other";
  record.title = "Old title";
  dialog.SetSpec(record);
  EXPECT_TRUE(list->selectedItems().isEmpty());  // no entry of that name

  // Registered before Run, which blocks until the dialog ends. The hash is set first, because the
  // double click closes the dialog.
  WhenModal<ModalENGINE>([](ModalENGINE& d) {
    auto* l = d.ControlAs<QListWidget>(ControlKind::ListBox, 1);
    d.ControlAs<QSpinBox>(ControlKind::NumberField, 1)->setValue(65536);
    // visualItemRect answers in viewport coordinates, so the mouse events must go to the viewport
    // and not to the list itself.
    const QRect row = l->visualItemRect(l->item(2));
    QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(l->viewport(), Qt::LeftButton, {}, row.center());
    QTimer::singleShot(0, &d, &QDialog::reject);  // ends the run when the double click did not
  });
  // 1 is QDialog::Accepted; the fallback reject would give 0.
  EXPECT_EQ(dialog.Run(), 1);
  dialog.GetSelection(record);
  EXPECT_EQ(record.name, kTuner);
  // Unlike the participant dialog, this one replaces a title that is already there.
  EXPECT_EQ(record.title, kTuner);
  EXPECT_EQ(record.path, "Tuner.eng");
  EXPECT_EQ(record.hash, 65536);
  EXPECT_EQ(record.color, 0x123456u);  // the rest comes from the record given
  EXPECT_EQ(record.paramNames, (std::vector<std::string>{"Contempt", "Style"}));
}

TEST_F(EngineSelection, WithoutASelectionNothingHappensAndTheColourIsPacked) {
  ModalENGINE dialog(nullptr, table, ParamFolder(), token, kSmallMachineKb);
  EngineSpec record = Participant();
  record.name = "Nobody";
  dialog.SetSpec(record);
  bool edited = false;
  // The assignment is also the return value, so the editor notes its call and reports success in
  // one expression.
  dialog.SetParameterEditor([&](eng::ParameterList&, const std::string&) { return edited = true; });
  // With no row selected the button neither calls the editor nor leaves an engine in the table.
  QTest::mouseClick(dialog.ControlAs<QPushButton>(ControlKind::PushButton, 2), Qt::LeftButton);
  EXPECT_FALSE(edited);
  EXPECT_EQ(table.Count(), 0);
  EngineSpec untouched;
  dialog.GetSelection(untouched);
  // GetSelection does not touch its argument when nothing is selected, so it still equals a blank
  // record.
  EXPECT_EQ(untouched, EngineSpec());

  QColor offered;
  dialog.SetColourPicker([&](QWidget*, QColor initial) -> std::optional<QColor> {
    offered = initial;
    return QColor(0x10, 0x20, 0x30);
  });
  QTest::mouseClick(dialog.ControlAs<QPushButton>(ControlKind::PushButton, 1), Qt::LeftButton);
  // Unpacking 0x123456 from the low byte up gives red 0x56, green 0x34 and blue 0x12.
  EXPECT_EQ(offered, QColor(0x56, 0x34, 0x12));  // red in the low byte
  // Packed the same way, red 0x10, green 0x20 and blue 0x30 become 0x302010.
  EXPECT_EQ(dialog.Participant().color, 0x302010u);
  // An empty optional stands for a cancelled picker and must leave the colour alone.
  dialog.SetColourPicker([](QWidget*, QColor) { return std::optional<QColor>(); });
  QTest::mouseClick(dialog.ControlAs<QPushButton>(ControlKind::PushButton, 1), Qt::LeftButton);
  EXPECT_EQ(dialog.Participant().color, 0x302010u);

  // A selected entry has its parameters edited on its engine.
  dialog.ControlAs<QListWidget>(ControlKind::ListBox, 1)->setCurrentRow(2);
  QTest::mouseClick(dialog.ControlAs<QPushButton>(ControlKind::PushButton, 2), Qt::LeftButton);
  EXPECT_TRUE(edited);
}

}  // namespace
}  // namespace zh::test
