// The parameter dialog offscreen: its layout from the geometry, the file buttons, the
// defaults and the runners on a loaded engine.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QtTest/QTest>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../../app/temp_folder.h"
#include "../param_list_builder.h"
#include "core/toolbox/profile_file.h"
#include "engines/engine_fixture.h"
#include "engines/engine_params.h"
#include "engines/ui/engine_params_dialog.h"
#include "engines/ui/engine_dialog_test.h"
#include "core/services.h"
#include "shell/message_ids.h"
#include "support/file_size_limit.h"

namespace zh::test {
namespace {

// The user's folder is a fresh one for each test.
class ParamsDialog : public EngineTest {
 protected:
  // The folder member is built before this body runs, so its path is ready here. Pointing
  // XDG_CONFIG_HOME at it makes the dialog's file buttons work on zelkohome/Engines.ini below the
  // temporary folder instead of the user's own settings.
  ParamsDialog() {
    EngineDialogApp();
    setenv("XDG_CONFIG_HOME", folder.path().c_str(), 1);
  }
  // The body runs before the folder member is destroyed, so the variable does not outlast the
  // directory it names.
  ~ParamsDialog() override { unsetenv("XDG_CONFIG_HOME"); }
  TempFolder folder;
};

// A null widget gives an empty rectangle, so a missing row control fails its comparison instead of
// crashing the test.
QRect Geometry(QWidget* w) { return w ? w->geometry() : QRect(); }

// Five entries split three and two, with the hash row below the two. A check box row takes 27
// pixels and a number row 31: A at 9, B at 36, C at 67. The second column repeats this 220 pixels
// further right, plus the extra field width.
TEST_F(ParamsDialog, TwoColumnsRowStepsButtonsAndSize) {
  ParamListBuilder b;
  b.Check("A", true).Number("B", 3, 0, 9).Choice("C", {"x", "y"}, 1).Check("D", false).Number("E", 4, 0, 9);
  ModalEngParams dialog(nullptr, b.List(), "Engine", 4096);
  // The number fields are as wide as the hash field's largest number needs (4194304,
  // wider than the least 60), and the second column and the dialog move over by as
  // much; the rest keeps the layout's sizes.
  const int field = std::max(60, dialog.HashField()->sizeHint().width()), more = field - 60;
  // Each pair is an entry's index in the list and the rectangle of its control. The index counts
  // through both columns, so D is 3 and E is 4.
  const std::pair<size_t, QRect> rows[] = {
      {0, QRect(20, 9, 180, 18)},         {1, QRect(165, 36, field, 22)}, {2, QRect(145, 67, 80, 110)},
      {3, QRect(240 + more, 9, 180, 18)}, {4, QRect(385 + more, 36, field, 22)},
  };
  for (const auto& [entry, rect] : rows) EXPECT_EQ(Geometry(dialog.RowControl(entry)), rect) << entry;
  EXPECT_EQ(Geometry(dialog.RowLabel(1)), QRect(20, 36, 140, 22));
  EXPECT_EQ(Geometry(dialog.RowLabel(2)), QRect(20, 67, 120, 22));
  EXPECT_EQ(dialog.RowLabel(1)->text(), "&B:");
  // The hash row closes the second column; B = 98.
  EXPECT_EQ(Geometry(dialog.HashField()), QRect(385 + more, 67, field, 22));
  // The range and step belong to the hash field itself; the 4096 passed to the constructor is the
  // value it opens with.
  EXPECT_EQ(dialog.HashField()->minimum(), 1024);
  EXPECT_EQ(dialog.HashField()->maximum(), 4194304);
  EXPECT_EQ(dialog.HashField()->singleStep(), 4096);
  // The buttons hang from the bottom of the longer column: 98 + 18 = 116 for the first row, and 37
  // further down, 153, for the second. Their places do not move with the wider number fields.
  EXPECT_EQ(Geometry(dialog.SaveButton()), QRect(20, 116, 110, 28));
  EXPECT_EQ(Geometry(dialog.LoadButton()), QRect(175, 116, 110, 28));
  EXPECT_EQ(Geometry(dialog.DefaultsButton()), QRect(330, 116, 110, 28));
  EXPECT_EQ(Geometry(dialog.OkButton()), QRect(20, 153, 110, 28));
  EXPECT_EQ(Geometry(dialog.CancelButton()), QRect(330, 153, 110, 28));
  // The height is the column bottom plus 92, so 98 + 92 = 190. The width grows twice by the extra,
  // once for each column's number field.
  EXPECT_EQ(dialog.size(), QSize(460 + 2 * more, 190));
  // No control is narrower than it asks to be: 65536 shows whole.
  for (QWidget* w : dialog.findChildren<QWidget*>()) {
    // The lists and push buttons have fixed sizes checked above and are left out of this
    // comparison.
    if (qobject_cast<QLabel*>(w) || qobject_cast<QSpinBox*>(w) || qobject_cast<QCheckBox*>(w)) {
      EXPECT_GE(w->width(), w->sizeHint().width()) << w->metaObject()->className();
    }
  }
  EXPECT_EQ(dialog.windowTitle(), "Parameters: Engine");
  // The values come in entry order: a check box as 0 or 1, a number as itself, a choice as its
  // zero-based index. The hash is not among them.
  EXPECT_EQ(dialog.ShownValues(), (std::vector<int32_t>{1, 3, 1, 0, 4}));
  // Grabbing the dialog paints it with its children, so the drawing code runs although no window
  // is shown.
  EXPECT_FALSE(dialog.grab().isNull());
}

// The split counts list entries, not visible rows: the skipped entry takes the third place of the
// left column, and D opens the right one. A hash of -1 leaves the hash row out.
TEST_F(ParamsDialog, FourEntriesSplitThreeAndOneThreeStayInOneColumn) {
  ParamListBuilder four;
  four.Number("A", 1, 0, 9).Number("B", 1, 0, 9).Other("skipped").Check("D", true);
  ModalEngParams split(nullptr, four.List(), "E", -1);
  // Without a hash field the number fields stay at the least width of 60. B follows one number
  // row, so it sits at 9 + 31 = 40.
  EXPECT_EQ(Geometry(split.RowControl(1)), QRect(165, 40, 60, 22));
  EXPECT_EQ(split.RowControl(2), nullptr);
  EXPECT_EQ(Geometry(split.RowControl(3)), QRect(240, 9, 180, 18));
  EXPECT_EQ(split.HashField(), nullptr);
  EXPECT_EQ(split.size(), QSize(460, 71 + 92));  // B is the left column's 71

  ParamListBuilder three;
  three.Check("A", true).Check("B", true).Check("C", true);
  ModalEngParams one(nullptr, three.List(), "E", -1);
  // Three check boxes lie at 9, 36 and 63 and end at 90. The dialog keeps the width of two columns
  // even with one in use.
  EXPECT_EQ(Geometry(one.RowControl(2)), QRect(20, 63, 180, 18));
  EXPECT_EQ(one.size(), QSize(460, 90 + 92));
}

// The test follows one set of values from the controls to the file, away to the defaults, back
// from the file and at last into the parameter list.
TEST_F(ParamsDialog, SaveLoadDefaultsAndTheHashRow) {
  ParamListBuilder b;
  b.Check("Ponder", false).Number("Contempt", 0, -50, 50).Choice("Style", {"a", "b", "c"}, 0);
  ModalEngParams dialog(nullptr, b.List(), "Engine 2.0: Pro", 8192);
  // The group name is derived from the engine name, here without its spaces, the colon and the
  // \".0\".
  EXPECT_EQ(dialog.Group(), "Engine2Pro");
  static_cast<QCheckBox*>(dialog.RowControl(0))->setChecked(true);
  static_cast<QSpinBox*>(dialog.RowControl(1))->setValue(-7);
  static_cast<QComboBox*>(dialog.RowControl(2))->setCurrentIndex(2);
  dialog.HashField()->setValue(65536);
  QTest::mouseClick(dialog.SaveButton(), Qt::LeftButton);
  // A separate reader opens the file, so the checks see what reached the disk and not what the
  // dialog remembers.
  ProfileFile file;
  ASSERT_TRUE(file.Open(folder / "zelkohome/Engines.ini"));
  file.SelectGroup("Engine2Pro");
  EXPECT_EQ(file.KeyNames(), (std::vector<std::string>{"Ponder", "Contempt", "Style", "HashSize"}));
  // A checked box is stored as 2, while ShownValues reports it as 1. Loading has to map the 2
  // back, which the values after the Load click confirm.
  EXPECT_EQ(file.ReadText("Ponder"), "2");
  EXPECT_EQ(file.ReadText("HashSize"), "65536");

  QTest::mouseClick(dialog.DefaultsButton(), Qt::LeftButton);
  EXPECT_EQ(dialog.ShownValues(), (std::vector<int32_t>{0, 0, 0}));
  EXPECT_EQ(dialog.HashField()->value(), 8192);
  QTest::mouseClick(dialog.LoadButton(), Qt::LeftButton);
  EXPECT_EQ(dialog.ShownValues(), (std::vector<int32_t>{1, -7, 2}));
  EXPECT_EQ(dialog.HashField()->value(), 65536);
  // The defaults go back to the hash the dialog opened with, not the loaded one.
  QTest::mouseClick(dialog.DefaultsButton(), Qt::LeftButton);
  EXPECT_EQ(dialog.HashField()->value(), 8192);

  // The defaults are showing at this point, so the file is loaded once more. The hash starts at 0,
  // so 65536 can come from nowhere but ReadValues.
  int32_t hash = 0;
  QTest::mouseClick(dialog.LoadButton(), Qt::LeftButton);
  EXPECT_TRUE(dialog.ReadValues(b.List(), hash));
  EXPECT_EQ(hash, 65536);
  // ReadValues puts the shown values into the list's entries; for the choice it is the selected
  // index that changes.
  EXPECT_EQ(b.Entry(0).current_value.value, 1);
  EXPECT_EQ(b.Entry(1).current_value.value, -7);
  EXPECT_EQ(b.Selected(2), 2);
}

// The Save button on a full disk (no file may grow): a box says that the settings file
// could not be written, with the cause and the file, and the file stays as it was.
TEST_F(ParamsDialog, ASaveThatCannotBeWrittenIsSaidWithItsCause) {
  ParamListBuilder b;
  b.Check("Ponder", false).Number("Contempt", 0, -50, 50);
  ModalEngParams dialog(nullptr, b.List(), "Engine 2.0: Pro", 8192);
  const std::filesystem::path ini = folder / "zelkohome/Engines.ini";
  std::filesystem::create_directories(ini.parent_path());
  // The stream is a temporary that closes at the end of the statement, so the old content is on
  // disk before the limit applies.
  std::ofstream(ini) << "[Other]\nx=1\n";
  services.calls.clear();
  {
    // The limit surrounds just the click. If it could not be set, the save would succeed and the
    // test would prove nothing, hence the assertion.
    ScopedFileSizeLimit full(4);
    ASSERT_TRUE(full.Active());
    QTest::mouseClick(dialog.SaveButton(), Qt::LeftButton);
  }
  // Comparing with a list of one text also proves that the failure is reported once.
  EXPECT_EQ(services.CallsStartingWith("ErrorBox"),
            std::vector<std::string>{"ErrorBox: " + GetMessageText(msg::M_SETTINGS_FILE_NOT_WRITTEN) + "\n" +
                                     GetMessageText(msg::M_FILE_NO_SPACE) + ": " + ini.string()});
  std::ifstream in(ini);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "[Other]\nx=1\n");
}

// The group is the part before the last slash: \"/Engine\" leaves nothing, \"Name/Sub/Ver\" leaves
// \"Name/Sub\". With no group there is no section to save to or load from.
TEST_F(ParamsDialog, AnEngineNameWithoutGroupDisablesTheFileButtons) {
  ParamListBuilder b;
  b.Check("Ponder", false);
  ModalEngParams dialog(nullptr, b.List(), "/Engine", 4096);
  EXPECT_EQ(dialog.Group(), "");
  EXPECT_FALSE(dialog.SaveButton()->isEnabled());
  EXPECT_FALSE(dialog.LoadButton()->isEnabled());
  // The direct call goes past the disabled button, so SaveToFile itself has to refuse an empty
  // group.
  dialog.SaveToFile();
  EXPECT_FALSE(std::filesystem::exists(folder / "zelkohome/Engines.ini"));
  ModalEngParams named(nullptr, b.List(), "Name/Sub/Ver", 4096);
  EXPECT_EQ(named.Group(), "Name/Sub");
}

// The requests that change an engine: its parameters and its hash size.
std::vector<std::pair<int32_t, intptr_t>> g_requests;
// Requests of other kinds are dropped, so the count and order checked later concern these two
// alone.
void Tap(int32_t, int32_t request, intptr_t param) {
  if (request == eng::kRequestParameters || request == eng::kRequestHashSize) g_requests.emplace_back(request, param);
}

// Both runs type the same hash of 32768. Cancel must leave engine and table alone although Save
// has already written the file; OK must pass on the parameters first and then the hash.
TEST_F(ParamsDialog, CancelSendsNothingEvenAfterASaveAndOkSendsBoth) {
  EngineInstance* engine = Load(std::string(ZH_PARAM_FOLDER) + "/Tuner.eng");
  ASSERT_NE(engine, nullptr);
  ASSERT_NE(engine->Parameters(), nullptr);
  table.SetDefaultHashKb(4096);
  // The engine's own hash is remembered instead of assumed to equal the table's default.
  const int32_t hash = engine->HashKb();
  g_requests.clear();
  SetRequestTap(&Tap);
  // EditEngineParameters blocks in its modal loop, so the clicks are queued beforehand. The timer
  // fires inside that loop, where the dialog is the active modal widget.
  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<ModalEngParams*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->HashField()->setValue(32768);
    QTest::mouseClick(dialog->SaveButton(), Qt::LeftButton);
    QTest::mouseClick(dialog->CancelButton(), Qt::LeftButton);
  });
  EXPECT_FALSE(EditEngineParameters(nullptr, *engine, table));
  EXPECT_TRUE(g_requests.empty());
  EXPECT_EQ(table.DefaultHashKb(), 4096);
  EXPECT_EQ(engine->HashKb(), hash);

  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<ModalEngParams*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->HashField()->setValue(32768);
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
  });
  EXPECT_TRUE(EditEngineParameters(nullptr, *engine, table));
  // The tap goes before the assertion on the count, which would leave the test early and keep the
  // tap installed.
  SetRequestTap(nullptr);
  EXPECT_EQ(table.DefaultHashKb(), 32768);
  ASSERT_EQ(g_requests.size(), 2u);
  EXPECT_EQ(g_requests[0].first, eng::kRequestParameters);
  EXPECT_EQ(g_requests[1], (std::pair<int32_t, intptr_t>{eng::kRequestHashSize, 32768}));
}

// A list edited without an engine has no hash row. The first run changes 1 to 5 and cancels, so
// the 1 must survive; the second makes the same change and keeps it.
TEST_F(ParamsDialog, ABareListIsChangedOnlyOnOk) {
  ParamListBuilder b;
  b.Number("N", 1, 0, 9);
  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<ModalEngParams*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->HashField(), nullptr);
    static_cast<QSpinBox*>(dialog->RowControl(0))->setValue(5);
    QTest::mouseClick(dialog->CancelButton(), Qt::LeftButton);
  });
  EXPECT_FALSE(EditParameterList(nullptr, *b.List(), "E"));
  EXPECT_EQ(b.Entry(0).current_value.value, 1);
  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<ModalEngParams*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    static_cast<QSpinBox*>(dialog->RowControl(0))->setValue(5);
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
  });
  EXPECT_TRUE(EditParameterList(nullptr, *b.List(), "E"));
  EXPECT_EQ(b.Entry(0).current_value.value, 5);
}

}  // namespace
}  // namespace zh::test
