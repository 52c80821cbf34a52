// The mate search options over copies of the stockfish bridge that claim one kind of
// mate search (option 0x200), named mate, mate2 and mate10.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>

#include "../../app/temp_folder.h"
#include "engines/chess_engine.h"
#include "engines/engine_fixture.h"
#include "engines/search_params.h"
#include "engines/ui/mate_options_dialog.h"
#include "engines/ui/engine_dialog_test.h"

namespace zh::test {
namespace {

std::string MateFolder() { return std::string(ZH_BRIDGE_FOLDER) + "/mate"; }

// Qt needs its application object before the first widget, so the constructor calls
// EngineDialogApp ahead of each test body. The engine table and the token used by the tests come
// from the base fixture.
class MateDialog : public EngineTest {
 protected:
  MateDialog() { EngineDialogApp(); }
  // The loaded engine has told its options.
  bool OptionsKnown(int index) {
    // The instance is looked up anew on each poll, and a null one just counts as not ready yet.
    return WaitFor([&] {
      EngineInstance* e = table.GetInstance(index);
      return e != nullptr && e->HasOptions();
    });
  }
};

TEST_F(MateDialog, LoadsTheHighestMateModuleAndOffersItsOneKind) {
  ModalDialogMATE_OPT dialog(nullptr, table, token, MateFolder());
  ASSERT_EQ(table.Count(), 1);
  EngineInstance* mate = table.GetInstance(0);
  // The number decides, not the text: in plain text order mate2 would sort after mate10 and be
  // taken for the highest.
  EXPECT_EQ(mate->GetPath(), MateFolder() + "/mate10.eng");
  // The radios depend on the engine's options, so these must have arrived before SetLevel is
  // called below.
  ASSERT_TRUE(OptionsKnown(0));
  EXPECT_TRUE(WaitFor([&] { return !mate->GetName().empty(); }));

  SearchParams level;
  level.SearchType = kLevelMate2;
  dialog.SetLevel(level, nullptr);
  ASSERT_EQ(dialog.EngineList()->count(), 1);
  EXPECT_EQ(dialog.EngineList()->currentItem()->text(), "Mate Bridge");
  EXPECT_FALSE(dialog.KindRadio(0)->isEnabled());
  EXPECT_TRUE(dialog.KindRadio(1)->isEnabled());
  EXPECT_FALSE(dialog.KindRadio(2)->isEnabled());
  EXPECT_TRUE(dialog.KindRadio(1)->isChecked());
  EXPECT_FALSE(dialog.DepthField()->isEnabled());
  EXPECT_EQ(dialog.DepthField()->value(), 30);

  EngineInstance* chosen = nullptr;
  EXPECT_TRUE(dialog.GetLevel(level, chosen));
  // The disabled depth field still supplies the depth: 59 is 2 * 30 - 1, the half-moves of a mate
  // in 30.
  EXPECT_EQ(level.MateDepth, 59);
  EXPECT_EQ(level.SearchType, kLevelMate2);
  EXPECT_EQ(chosen, mate);

  // setChecked works on a disabled radio too, which makes a level the engine does not offer.
  // GetLevel then returns false but still writes the search type.
  dialog.KindRadio(0)->setChecked(true);
  EXPECT_FALSE(dialog.GetLevel(level, chosen));
  EXPECT_EQ(level.SearchType, kLevelMate);
  EXPECT_FALSE(dialog.grab().isNull());

  // A mate engine loaded already: nothing more is loaded.
  ModalDialogMATE_OPT again(nullptr, table, token, MateFolder());
  EXPECT_EQ(table.Count(), 1);
}

// OK on the dialog that runs modally, once it is shown.
void AcceptWhenShown() {
  // The zero timer fires only once an event loop runs, here the dialog's own, so this must be
  // called before the blocking call. With no modal dialog the cast gives null and nothing is
  // accepted.
  QTimer::singleShot(0, [] {
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->accept();
  });
}

TEST_F(MateDialog, RunnerInstallsTheChosenMateEngine) {
  ChessEngine engine;
  const SearchParams playing = engine.Params;
  SearchParams level = engine.Params;
  level.SearchType = kLevelMate2;
  { ModalDialogMATE_OPT loader(nullptr, table, token, MateFolder()); }
  ASSERT_EQ(table.Count(), 1);
  // The dialog below is accepted as soon as it runs, which leaves no time there for options to
  // arrive.
  ASSERT_TRUE(OptionsKnown(0));
  AcceptWhenShown();
  EXPECT_TRUE(RunMateOptions(nullptr, engine, table, token, MateFolder(), level));
  EXPECT_EQ(engine.Slots[kMateSlot], table.GetInstance(0));
  EXPECT_EQ(engine.Slots[1], nullptr);
  EXPECT_TRUE(table.GetInstance(0)->InUse());
  // The run's level comes back; the engine object keeps its playing level.
  EXPECT_EQ(level.MateDepth, 59);
  EXPECT_EQ(level.SearchType, kLevelMate2);
  EXPECT_EQ(engine.Params.MateDepth, playing.MateDepth);
  EXPECT_EQ(engine.Params.SearchType, playing.SearchType);
  // Undoes the binding checked above while the table still exists and before the local engine goes
  // out of scope.
  engine.UnbindInstance(engine.Slots[kMateSlot]);
}

TEST_F(MateDialog, NoMateModuleLeavesEveryKindDisabled) {
  TempFolder empty;
  ModalDialogMATE_OPT dialog(nullptr, table, token, empty.path());
  EXPECT_EQ(table.Count(), 0);
  SearchParams level;
  level.SearchType = kLevelMate3;
  dialog.SetLevel(level, nullptr);
  EXPECT_EQ(dialog.EngineList()->count(), 0);
  for (int kind = 0; kind < 3; ++kind) EXPECT_FALSE(dialog.KindRadio(kind)->isEnabled()) << kind;
  // SetLevel checks the radio of the level even when it is disabled, so the search type survives
  // GetLevel although that fails for want of an engine.
  EXPECT_TRUE(dialog.KindRadio(2)->isChecked());
  EngineInstance* chosen = nullptr;
  EXPECT_FALSE(dialog.GetLevel(level, chosen));
  EXPECT_EQ(chosen, nullptr);
  EXPECT_EQ(level.SearchType, kLevelMate3);
}

}  // namespace
}  // namespace zh::test
