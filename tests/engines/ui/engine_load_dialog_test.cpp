// The engine load dialog offscreen: memory figures, radios and hash field, moves
// between the lists, and what OK does to the engines, the default hash and an engine
// object.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest/QTest>
#include <filesystem>

#include "../../app/temp_folder.h"
#include "engines/engine_pool.h"
#include "engines/search_params.h"
#include "engines/ui/engine_dialog_test.h"
#include "engines/ui/engine_load_dialog.h"

namespace zh::test {
namespace {

const std::string kTuner = "Tuner 1.0: Pro";
const std::string kNoEngine = "ErrorBox: No engine loaded!\nZelko Home 2 will not answer...";

std::string ParamFolder() { return ZH_PARAM_FOLDER; }

// A null list gives no texts, so a missing control shows up as a failed comparison.
std::vector<std::string> Texts(const QListWidget* list) {
  std::vector<std::string> texts;
  for (int i = 0; list && i < list->count(); ++i) texts.push_back(list->item(i)->text().toStdString());
  return texts;
}

// A copy of the tuner and a mate searcher: a module unloaded a moment ago may still
// be in use while its host ends.
struct FreshModules : TempFolder {
  FreshModules() {
    // The mate searcher is copied along so that the tests can show it is left out of the list.
    std::filesystem::copy_file(ParamFolder() + "/Tuner.eng", *this / "Tuner.eng");
    std::filesystem::copy_file(ParamFolder() + "/mate.eng", *this / "mate.eng");
  }
};

class EngineLoadDialog : public EngineDialogTest {
 protected:
  static QListWidget* Loaded(const ModalDialogENG_LOAD& d) { return d.ControlAs<QListWidget>(ControlKind::ListBox, 3); }
  static QListWidget* Available(const ModalDialogENG_LOAD& d) {
    return d.ControlAs<QListWidget>(ControlKind::ListBox, 7);
  }
  static QSpinBox* Hash(const ModalDialogENG_LOAD& d) { return d.ControlAs<QSpinBox>(ControlKind::NumberField, 9); }
  // Of the push buttons, 4 moves the selected available module to the loaded list and 5 moves the
  // selected loaded one out.
  static void Click(const ModalDialogENG_LOAD& d, ControlKind kind, int id) {
    if (kind == ControlKind::CheckBox)
      d.ControlAs<QCheckBox>(kind, id)->click();  // its text, not its whole width, takes clicks
    else
      QTest::mouseClick(d.Control(kind, id), Qt::LeftButton);
  }
  // Typed by the user, as the field's own editing marks it.
  static void TypeHash(const ModalDialogENG_LOAD& d, int mb) {
    QSpinBox* field = Hash(d);
    // With the old value selected, the typed digits replace it instead of being added to it.
    field->selectAll();
    QTest::keyClicks(field, QString::number(mb));
  }
  // A press on the row first: a double click counts on the row that was pressed.
  static void DoubleClick(QListWidget* list, int row) {
    const QPoint at = list->visualItemRect(list->item(row)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
  }
};

TEST_F(EngineLoadDialog, MemoryFiguresRadiosAndHashField) {
  struct Case {
    uint64_t physicalKb;
    const char* freeText;
    int maxMb;
    int radiosOn;
  };
  // The free memory is the larger of the physical memory less 16 MB and nine tenths of it. 262144
  // KB is 256 MB, giving 240 against 230. 40000 KB is about 39 MB, giving 23 against 35, so there
  // nine tenths wins.
  const Case cases[] = {
      {262144, "Free memory: 240MB", 240, 6},                // less 16 MB beats nine tenths
      {uint64_t{64} << 20, "Free memory: 65520MB", 65520, 6},  // 64 GiB: nothing overflows
      {40000, "Free memory: 35MB", 35, 3},
  };
  table.SetDefaultHashKb(45056);
  for (const Case& c : cases) {
    // The physical memory is passed in, so the figures do not depend on the machine.
    ModalDialogENG_LOAD dialog(nullptr, table, ParamFolder(), c.physicalKb);
    EXPECT_EQ(dialog.ResourceId(), 610);
    ASSERT_NE(dialog.Control(ControlKind::Image, 1), nullptr);
    EXPECT_EQ(dialog.ControlAs<QLabel>(ControlKind::FixedText, 1)->text().toStdString(), c.freeText);
    EXPECT_EQ(Hash(dialog)->maximum(), c.maxMb);
    int on = 0;
    for (int id = 1; id <= 6; ++id) {
      auto* radio = dialog.ControlAs<QRadioButton>(ControlKind::RadioButton, id);
      ASSERT_NE(radio, nullptr);
      on += radio->isEnabled() ? 1 : 0;
      // Radio 4 is checked in the 35 MB case too, where only three radios are enabled.
      EXPECT_EQ(radio->isChecked(), id == 4) << id;  // the default hash's size
    }
    EXPECT_EQ(on, c.radiosOn) << c.physicalKb;
  }

  ModalDialogENG_LOAD dialog(nullptr, table, ParamFolder(), 262144);
  dialog.FillLists(nullptr);
  // 45056 KB / 1024 = 44 MB.
  EXPECT_EQ(Hash(dialog)->value(), 44);
  // Without search parameters there is no engine object to set, so this choice is disabled.
  EXPECT_FALSE(dialog.ControlAs<QCheckBox>(ControlKind::CheckBox, 1)->isEnabled());
  EXPECT_FALSE(dialog.ControlAs<QCheckBox>(ControlKind::CheckBox, 10)->isChecked());
  Click(dialog, ControlKind::RadioButton, 2);
  EXPECT_EQ(Hash(dialog)->value(), 16);
  SearchParams automatic;
  // Engine type 0 is the engine chosen by position, which check box 1 shows.
  automatic.EngineType = 0;
  dialog.FillLists(&automatic);
  EXPECT_TRUE(dialog.ControlAs<QCheckBox>(ControlKind::CheckBox, 1)->isChecked());
  EXPECT_FALSE(dialog.grab().isNull());
}

TEST_F(EngineLoadDialog, HashFieldSizesAreLoadedRounded) {
  // Sizes just under a power of two are raised to it: 15 MB becomes 16, 30 becomes 32 and 60
  // becomes 64. 44 and 13 are too far below one and stay, 13 x 1024 being 13312.
  const std::pair<int, int32_t> cases[] = {{15, 16384}, {30, 32768}, {60, 65536}, {44, 45056}, {13, 13312}};
  for (const auto& [mb, kb] : cases) {
    const FreshModules folder;
    ModalDialogENG_LOAD dialog(nullptr, table, folder.path());
    dialog.FillLists(nullptr);
    ASSERT_EQ(Texts(Available(dialog)), std::vector<std::string>{kTuner}) << mb;  // no mate searcher
    Click(dialog, ControlKind::PushButton, 4);
    EXPECT_EQ(Texts(Loaded(dialog)), std::vector<std::string>{kTuner});
    TypeHash(dialog, mb);
    // No engine object and no pool are given, so the module is only loaded into the table and not
    // attached.
    const EngineLoadChoice::Outcome outcome = dialog.Apply(nullptr, false, token, nullptr);
    EXPECT_TRUE(outcome.loadAttempted);
    ASSERT_EQ(table.Count(), 1) << mb;
    EXPECT_EQ(table.GetInstance(0)->WantedHashKb(), kb) << mb;
    EXPECT_EQ(table.DefaultHashKb(), kb) << mb;
    // Leaves the table empty, so that the next size is again tested on instance 0.
    ASSERT_TRUE(table.Unload(table.GetInstance(0)));
  }
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(EngineLoadDialog, ANameMovedAndMovedBackChangesNothing) {
  EngineInstance* stub = Load(ModulePath("StubOne.eng"));
  ASSERT_NE(stub, nullptr);
  // The id identifies this instance; finding it again after Apply shows that the engine was kept
  // and not unloaded and loaded anew.
  const int32_t id = stub->Id();
  ASSERT_TRUE(WaitFor([&] { return table.QueryEngineInfo(); }));  // its name has come
  table.SetDefaultHashKb(8192);
  ModalDialogENG_LOAD dialog(nullptr, table, EngineFolder());
  dialog.FillLists(nullptr);
  const std::vector<std::string> loaded = Texts(Loaded(dialog));
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_TRUE(loaded[0].starts_with("Stub Engine (")) << loaded[0];
  const std::vector<std::string> available = Texts(Available(dialog));
  EXPECT_EQ(available, (std::vector<std::string>{"Hung Engine", "Painter 3", "Stub Engine", "Stub Engine"}));

  // The loaded engine out and back with the buttons, a module in and back by double clicks.
  Click(dialog, ControlKind::PushButton, 5);
  EXPECT_TRUE(Texts(Loaded(dialog)).empty());
  // The moved entry is selected in its new list, so the next press of button 4 takes the same one
  // back.
  EXPECT_EQ(Available(dialog)->currentItem()->text().toStdString(), loaded[0]);
  Click(dialog, ControlKind::PushButton, 4);
  // The double clicks need rows that are laid out on screen.
  dialog.show();
  DoubleClick(Available(dialog), 0);
  EXPECT_EQ(Texts(Loaded(dialog)), (std::vector<std::string>{loaded[0], "Hung Engine"}));
  DoubleClick(Loaded(dialog), 1);
  EXPECT_EQ(Texts(Loaded(dialog)), loaded);

  const EngineLoadChoice::Outcome outcome = dialog.Apply(nullptr, false, token, nullptr);
  EXPECT_FALSE(outcome.loadAttempted || outcome.hashSent);
  ASSERT_EQ(table.Count(), 1);
  EXPECT_EQ(table.GetInstance(0)->Id(), id);
  // The hash field was not touched, so the default stays as it was.
  EXPECT_EQ(table.DefaultHashKb(), 8192);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(EngineLoadDialog, OkWithNothingChangedRestoresTheDefaultHashAndNoEngineLeftIsSaid) {
  // 64 MB, more than the 35 MB that the dialog below finds free.
  table.SetDefaultHashKb(65536);
  {
    ModalDialogENG_LOAD dialog(nullptr, table, ParamFolder(), 40000);
    dialog.FillLists(nullptr);
    EXPECT_EQ(Hash(dialog)->value(), 35);  // the free memory is smaller than the default
    const EngineLoadChoice::Outcome outcome = dialog.Apply(nullptr, false, token, nullptr);
    EXPECT_FALSE(outcome.loadAttempted || outcome.hashSent);
    // The field could show only 35 MB, but as the user typed nothing, that limit must not replace
    // the default.
    EXPECT_EQ(table.DefaultHashKb(), 65536);
    EXPECT_EQ(Boxes(), std::vector<std::string>{kNoEngine});
  }

  // A typed hash without a load goes to the engines and stays the default.
  const FreshModules folder;
  ASSERT_NE(Load(folder / "Tuner.eng"), nullptr);
  {
    ModalDialogENG_LOAD dialog(nullptr, table, folder.path());
    dialog.FillLists(nullptr);
    EXPECT_TRUE(Texts(Available(dialog)).empty());  // the module is in use
    TypeHash(dialog, 32);
    EXPECT_TRUE(dialog.Apply(nullptr, false, token, nullptr).hashSent);
    EXPECT_EQ(table.DefaultHashKb(), 32768);
    // Boxes() gathers the messages of the whole test, so a count of 1 means that this dialog added
    // none.
    EXPECT_EQ(Boxes().size(), 1u);
  }

  // The last engine moved out is unloaded, and the user hears that none is left.
  ModalDialogENG_LOAD dialog(nullptr, table, folder.path());
  dialog.FillLists(nullptr);
  Click(dialog, ControlKind::PushButton, 5);
  // The 32 MB in the text is the hash that the dialog before sent to the engine.
  EXPECT_EQ(Texts(Available(dialog)), std::vector<std::string>{kTuner + " (32 MB)"});
  dialog.Apply(nullptr, false, token, nullptr);
  EXPECT_EQ(table.Count(), 0);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{kNoEngine, kNoEngine}));
}

TEST_F(EngineLoadDialog, EnginesMovedOutAreUnloadedButOneHeldElsewhere) {
  table.SetDefaultHashKb(8192);
  ASSERT_TRUE(Load(ModulePath("StubOne.eng")) && Load(ModulePath("Painter.eng")));
  // The lists show the engines' own names, which arrive some time after loading.
  ASSERT_TRUE(WaitFor([&] { return table.QueryEngineInfo(); }));
  {
    // Both out: the first unload moves the other's index in the engine table.
    ModalDialogENG_LOAD dialog(nullptr, table, EngineFolder());
    dialog.FillLists(nullptr);
    EXPECT_EQ(Texts(Loaded(dialog)), (std::vector<std::string>{"Stub Engine (8 MB)", "Painter 3 (8 MB)"}));
    // After the first press the remaining engine is selected, so the second press moves that one.
    Click(dialog, ControlKind::PushButton, 5);
    Click(dialog, ControlKind::PushButton, 5);
    dialog.Apply(nullptr, false, token, nullptr);
  }
  EXPECT_EQ(table.Count(), 0);
  EXPECT_EQ(Boxes(), std::vector<std::string>{kNoEngine});

  EngineInstance* held = Load(ModulePath("StubTwo.eng"));
  ASSERT_NE(held, nullptr);
  const int32_t id = held->Id();
  ASSERT_TRUE(WaitFor([&] { return table.QueryEngineInfo(); }));
  ModalDialogENG_LOAD dialog(nullptr, table, EngineFolder());
  dialog.FillLists(nullptr);
  Click(dialog, ControlKind::PushButton, 5);
  // Set after the lists were filled, so the dialog finds out only when Apply tries to unload.
  held->SetInUse(true);  // held by something that is no engine object
  dialog.Apply(nullptr, false, token, nullptr);
  ASSERT_EQ(table.Count(), 1);
  EXPECT_EQ(table.GetInstance(0)->Id(), id);
  // An engine is still loaded, so this error comes last and no message about a missing engine
  // follows it.
  EXPECT_EQ(Boxes().back(), "ErrorBox: Could not unload: Stub Engine (8 MB)");
  held->SetInUse(false);
}

TEST_F(EngineLoadDialog, AFailedLoadKeepsTheNewDefaultHash) {
  TempFolder folder;
  std::filesystem::copy_file(ParamFolder() + "/Tuner.eng", folder / "Tuner.eng");
  table.SetDefaultHashKb(8192);
  ModalDialogENG_LOAD dialog(nullptr, table, folder.path());
  dialog.FillLists(nullptr);
  Click(dialog, ControlKind::PushButton, 4);
  // The module goes away before OK: a folder stands in its place.
  std::filesystem::remove(folder / "Tuner.eng");
  // The marked path still exists but can no longer be loaded as a module.
  folder.MakeFolder("Tuner.eng");
  TypeHash(dialog, 30);
  const EngineLoadChoice::Outcome outcome = dialog.Apply(nullptr, false, token, nullptr);
  // The outcome reports the attempt, not its success.
  EXPECT_TRUE(outcome.loadAttempted);
  EXPECT_EQ(outcome.attached, nullptr);
  // The typed 30 MB is rounded up to 32 and stays the default though no engine took it.
  EXPECT_EQ(table.DefaultHashKb(), 32768);
  const std::vector<std::string> boxes = Boxes();
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back(), kNoEngine);
}

// The marked module is loaded meanwhile under another spelling: its host finds the
// module in use. The user is told, and nothing of it stays loaded or attached.
TEST_F(EngineLoadDialog, AModuleInUseIsSaidAndNeitherKeptNorAttached) {
  EnginePool pool;
  ChessEngine* engine = pool.GetSession(pool.CreateSession());
  ASSERT_NE(engine, nullptr);
  const FreshModules folder;
  ModalDialogENG_LOAD dialog(nullptr, table, folder.path());
  dialog.FillLists(&engine->Params);
  Click(dialog, ControlKind::PushButton, 4);
  int32_t error = 0;
  // The extra "/./" leads to the same file by a different string, so comparing paths as text does
  // not show that the module is loaded.
  const int first = table.LoadEngine(token, folder.path() + "/./Tuner.eng", error);
  ASSERT_GE(first, 0);
  const int32_t firstId = table.GetInstance(first)->Id();
  // The first host must have finished starting, and so hold the module, before Apply starts a
  // second one. The instance is looked up by id on each try.
  ASSERT_TRUE(WaitFor([&] { return table.FindById(firstId)->StartResultReceived(); }));
  const EngineLoadChoice::Outcome outcome = dialog.Apply(engine, true, token, &pool);
  EXPECT_TRUE(outcome.loadAttempted);
  EXPECT_EQ(outcome.attached, nullptr);
  ASSERT_EQ(table.Count(), 1);
  EXPECT_EQ(table.GetInstance(0)->Id(), firstId);
  // Slot 1 may be empty or hold the first instance, but not the one that failed.
  EXPECT_TRUE(engine->Slots[1] == nullptr || engine->Slots[1]->Id() == firstId);
  const std::vector<std::string> boxes = Boxes();
  ASSERT_FALSE(boxes.empty());
  // The reason has to be the first message the user sees.
  EXPECT_NE(boxes.front().find(": already in use"), std::string::npos) << boxes.front();
}

TEST_F(EngineLoadDialog, ModulesBeyondTheTableAreNotListed) {
  TempFolder folder;
  // One module more than the table's 64. Counting from 100 gives all names three digits.
  for (int i = 0; i < 65; ++i)
    std::filesystem::copy_file(ModulePath("StubOne.eng"), folder / ("Copy" + std::to_string(100 + i) + ".eng"));
  ModalDialogENG_LOAD dialog(nullptr, table, folder.path());
  dialog.FillLists(nullptr);
  EXPECT_EQ(Available(dialog)->count(), 64);
  EXPECT_EQ(dialog.Choice().Table().Size(), 64u);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"ErrorBox: Too many engines!"});
}

TEST_F(EngineLoadDialog, TheLoadedEngineGoesToTheEngineObjectAndLeavesItWhenUnloaded) {
  EnginePool pool;
  ChessEngine* engine = pool.GetSession(pool.CreateSession());
  ASSERT_NE(engine, nullptr);
  const FreshModules folder;
  {
    ModalDialogENG_LOAD dialog(nullptr, table, folder.path());
    dialog.FillLists(&engine->Params);
    Click(dialog, ControlKind::PushButton, 4);
    Click(dialog, ControlKind::CheckBox, 1);  // the engine chosen by position
    // With an engine object, the attach flag and the pool, the loaded engine is also put into slot
    // 1 of that object and marked as in use.
    const EngineLoadChoice::Outcome outcome = dialog.Apply(engine, true, token, &pool);
    ASSERT_EQ(table.Count(), 1);
    EXPECT_EQ(outcome.attached, table.GetInstance(0));
    EXPECT_EQ(engine->Slots[1], table.GetInstance(0));
    EXPECT_TRUE(table.GetInstance(0)->InUse());
    // Check box 1 was ticked before OK, so Apply stored type 0 in the engine's parameters.
    EXPECT_EQ(engine->Params.EngineType, 0);
  }
  ModalDialogENG_LOAD dialog(nullptr, table, folder.path());
  dialog.FillLists(&engine->Params);
  Click(dialog, ControlKind::PushButton, 5);
  // The engine is in use here as well, but by an engine object in the given pool. Apply can
  // therefore clear the slot and unload it, unlike an engine held by something else, which stays
  // loaded.
  dialog.Apply(engine, true, token, &pool);
  EXPECT_EQ(table.Count(), 0);
  EXPECT_EQ(engine->Slots[1], nullptr);
  EXPECT_EQ(Boxes(), std::vector<std::string>{kNoEngine});
}

}  // namespace
}  // namespace zh::test
