// The computer options and engine match dialogs offscreen, on engine objects that
// hold loaded stub engines.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "shell/message_ids.h"
#include "core/toolbox/int_array.h"
#include "database/database.h"
#include "engines/chess_engine.h"
#include "engines/engine_fixture.h"
#include "engines/engine_pool.h"
#include "engines/match_settings.h"
#include "engines/ui/engine_dialog_links.h"
#include "engines/ui/computer_options_dialog.h"
#include "engines/ui/match_dialog.h"
#include "engines/ui/engine_dialog_test.h"

namespace zh::test {
namespace {

// A database that only knows how many games it holds.
class CountedDatabase final : public Database {
 public:
  // The count is the one answer the match dialog tests depend on: it limits the first game and
  // gives the number of games. The remaining overrides return fixed values and leave their output
  // arguments untouched.
  explicit CountedDatabase(int count) : Database("counted"), count_(count) {}
  int GetCount() override { return count_; }
  int ReadGame(int, TQGame&, bool) override { return 1; }
  int ReadHeader(int, GameHeader&) override { return 1; }
  int WriteHeader(int, GameHeader&) override { return 1; }
  int ReadHeaderRecord(int, GameHeader&) override { return 1; }
  int ReadGameBody(int, TQGame&, int, bool) override { return 1; }
  int ReadGameTrace(int, TraceSink&, TQGame&, int) override { return 1; }
  int CopyGameRange(Database&, int, int&, CopyOptions&) override { return 1; }
  bool CapabilityC() const override { return false; }
  int SetDeleted(int, bool) override { return 1; }
  int ToggleMark(int) override { return 1; }
  int ToggleDeleted(int) override { return 1; }
  int CollectDeleted(std::vector<int32_t>&, PathList&) override { return 1; }
  bool CapabilityD() const override { return false; }
  // Sort and Search hand back null instead of an empty result.
  std::unique_ptr<std::vector<int32_t>> Sort(int) override { return nullptr; }
  int Reorganise(const std::vector<int32_t>&, bool, bool) override { return 1; }
  std::unique_ptr<SortedLONGArr> Search(SearchCriteria&, const SortedLONGArr*) override { return nullptr; }
  int64_t EstimateSize(int) override { return 0; }

 private:
  int count_;
};

// Two engine objects and three loaded stubs; the pool goes before the table.
class MatchDialogs : public EngineTest {
 protected:
  // The processor source reads the member at each call, so a test can change the number before it
  // builds a dialog. The stubs are loaded in a fixed order, which the tests use as the order of
  // the list entries.
  MatchDialogs() {
    EngineDialogApp();
    SetProcessorCountSource([this] { return processors; });
    for (const char* file : {"StubOne.eng", "StubTwo.eng", "StubThree.eng"}) engines.push_back(Load(ModulePath(file)));
  }
  // The installed source holds a pointer to this fixture and has to be removed before the fixture
  // is gone.
  ~MatchDialogs() override { SetProcessorCountSource(nullptr); }

  // Sessions are created up to the index asked for, so Session(1) on an empty pool makes both
  // sides. It returns the existing session when there is one.
  ChessEngine& Session(int index) {
    while (pool.Count() <= index) pool.CreateSession();
    return *pool.GetSession(index);
  }

  int processors = 4;
  std::vector<EngineInstance*> engines;
  // As a member of the derived class the pool is destroyed before the members of EngineTest, and
  // so before the table whose engines its sessions hold.
  EnginePool pool;
};

// Slots count from 1, and list entry n stands for engines[n - 1], with entry 0 for no engine. The
// test moves the other side's engine into this side's slot 2 and empties slot 1.
TEST_F(MatchDialogs, ChosenEngineLeavesTheOtherSideAndTheFirstEntryEmptiesASlot) {
  ASSERT_EQ(engines.size(), 3u);
  ChessEngine& mine = Session(0);
  ChessEngine& other = Session(1);
  mine.AttachEngine(engines[0]);
  other.AttachEngine(engines[1]);

  ModalDialogCOMP_OPT dialog(nullptr, table, &pool, nullptr);
  dialog.Fill(&mine, true);
  // Every list: "none", then the three engines in table order.
  for (int slot = 1; slot <= 3; ++slot) ASSERT_EQ(dialog.SlotList(slot)->count(), 4) << slot;
  EXPECT_EQ(dialog.SlotList(1)->itemText(0), "none");
  EXPECT_EQ(dialog.SlotList(1)->currentIndex(), 1);
  EXPECT_EQ(dialog.SlotList(2)->currentIndex(), 0);
  EXPECT_TRUE(dialog.SlotRadio(1)->isChecked());
  // The lookup by control kind and number has to find the same widget as the accessor for slot 2.
  EXPECT_EQ(dialog.Control(ControlKind::ListBox, 13), dialog.SlotList(2));

  dialog.SlotList(1)->setCurrentIndex(0);  // slot 1 emptied
  dialog.SlotList(2)->setCurrentIndex(2);  // the other side's engine into slot 2
  // The radio buttons exclude each other, and the checked one gives the EngineType that Apply
  // stores, here 2.
  dialog.SlotRadio(2)->setChecked(true);
  EXPECT_FALSE(dialog.SlotRadio(1)->isChecked());
  dialog.PermBrainBox()->setChecked(false);
  dialog.Apply();

  EXPECT_EQ(mine.Slots[1], nullptr);
  EXPECT_EQ(mine.Slots[2], engines[1]);
  // An engine serves one side at a time, so taking it here empties the other side's slot. It stays
  // in use because this side now holds it, while engines[0] is held by no slot and becomes free.
  EXPECT_EQ(other.Slots[1], nullptr);
  EXPECT_FALSE(engines[0]->InUse());
  EXPECT_TRUE(engines[1]->InUse());
  EXPECT_EQ(mine.Params.EngineType, 2);
  EXPECT_EQ(mine.Params.PermBrain, 0);
}

// The exclusion is set before Fill, which builds the lists. With engines[1] left out, entry 2
// stands for engines[2], so Apply must go by the engines offered and not by their place in the
// table.
TEST_F(MatchDialogs, ExcludedAndEndgameEnginesAreNotOffered) {
  ChessEngine& mine = Session(0);
  ModalDialogCOMP_OPT dialog(nullptr, table, &pool, nullptr);
  dialog.SetExcluded({engines[1]});
  dialog.Fill(&mine, true);
  ASSERT_EQ(dialog.SlotList(3)->count(), 3);
  dialog.SlotList(3)->setCurrentIndex(2);
  dialog.Apply();
  EXPECT_EQ(mine.Slots[3], engines[2]);
}

// Two loaded books by file name.
class NamedBook final : public BookManager {
 public:
  // The file name is what the book list shows and the one thing this stub supplies.
  explicit NamedBook(std::string name) : name_(std::move(name)) {}
  std::string FileName() const override { return name_; }

 private:
  std::string name_;
};
class TwoBooks final : public LoadedBooks {
 public:
  // Indices outside 0 and 1 give null.
  BookManager* At(int index) override { return index >= 0 && index < 2 ? &books_[index] : nullptr; }
  int Count() const override { return 2; }
  // The array is public so that the tests can compare a chosen book by address.
  NamedBook books_[2] = {NamedBook("Main.zbk"), NamedBook("Wide.zbk")};
};

// The book list starts with an entry for no book, so entry 1 is books_[0] and entry 0 clears the
// book. The session starts with the second book, which Fill must select.
TEST_F(MatchDialogs, BookListAndLoadButtonRefill) {
  ChessEngine& mine = Session(0);
  TwoBooks books;
  mine.Book = &books.books_[1];
  int loads = 0;
  // The handler stands in for the load dialog. It adds a fourth engine to the table and returns
  // true, after which the dialog fills its lists again.
  InstalledEngineDialogLinks().loadEngines = [&](QWidget*, ChessEngine* engine, bool attach) {
    ++loads;
    EXPECT_EQ(engine, &mine);
    EXPECT_TRUE(attach);
    return Load(ModulePath("Painter.eng")) != nullptr;
  };
  ModalDialogCOMP_OPT dialog(nullptr, table, &pool, &books);
  dialog.Fill(&mine, true);
  ASSERT_EQ(dialog.BookList()->count(), 3);
  EXPECT_EQ(dialog.BookList()->currentText(), "Wide.zbk");
  dialog.ControlAs<QPushButton>(ControlKind::PushButton, 7)->click();
  // The links are shared beyond this test and the handler refers to local variables, so it is
  // removed right after the click.
  InstalledEngineDialogLinks().loadEngines = nullptr;
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(dialog.SlotList(1)->count(), 5);  // refilled with the new engine
  dialog.BookList()->setCurrentIndex(1);
  dialog.Apply();
  EXPECT_EQ(mine.Book, &books.books_[0]);
  dialog.BookList()->setCurrentIndex(0);
  dialog.Apply();
  EXPECT_EQ(mine.Book, nullptr);
}

// The pool starts with one side. Refresh creates the second and gives it engines[1], the first
// engine not in use. The settings read afterwards show the defaults: alternating sides, no
// database and no limit on the games.
TEST_F(MatchDialogs, RefreshGivesTheSecondSideAFreeEngine) {
  Session(0).AttachEngine(engines[0]);
  ModalDialogCOMP_COMP dialog(nullptr, pool, table, nullptr, {});
  dialog.Refresh();
  ASSERT_EQ(pool.Count(), 2);
  EXPECT_EQ(pool.GetSession(1)->Slots[1], engines[1]);
  EXPECT_EQ(dialog.SideText(0)->text().toStdString(), engines[0]->GetName());
  EXPECT_FALSE(dialog.BookOptionsButton(0)->isEnabled());
  MatchSettings settings;
  dialog.GetSettings(settings);
  EXPECT_FALSE(settings.oneEngine);
  EXPECT_EQ(settings.games, kMatchGamesUnbounded);
  EXPECT_TRUE(settings.alternate);
  EXPECT_EQ(settings.database, nullptr);
  EXPECT_FALSE(dialog.grab().isNull());
}

TEST_F(MatchDialogs, SecondSideWithoutEngineMeansOneEngine) {
  Session(0).AttachEngine(engines[0]);
  // The second side exists before Refresh but holds no engine.
  Session(1);
  engines[1]->SetInUse(true);  // no free engine for the second side
  engines[2]->SetInUse(true);
  ModalDialogCOMP_COMP dialog(nullptr, pool, table, nullptr, {});
  dialog.Refresh();
  // The flags were set by hand with no session behind them, so the test clears them itself. The
  // settings still say one engine, because the second side was left empty by Refresh.
  engines[1]->SetInUse(false);
  engines[2]->SetInUse(false);
  MatchSettings settings;
  dialog.GetSettings(settings);
  EXPECT_TRUE(settings.oneEngine);
}

// The callbacks refer to local variables declared before the dialog, which therefore outlive it.
// Changing offered between the clicks lets one callback return two different databases.
TEST_F(MatchDialogs, DatabaseGamesTwiceAndSingleGameStored) {
  Session(0).AttachEngine(engines[0]);
  uint8_t single = 0;
  MatchDialogSetup setup;
  setup.singleGame = &single;
  setup.levelText = [] { return std::string("40/2h"); };
  setup.nameSuffix = "Club";
  CountedDatabase forty(40), twelve(12);
  Database* offered = &twelve;
  std::vector<Database*> released;
  setup.chooseDatabase = [&](QWidget*) { return offered; };
  setup.releaseDatabase = [&](Database* d) { released.push_back(d); };
  ModalDialogCOMP_COMP dialog(nullptr, pool, table, nullptr, setup);
  dialog.Refresh();
  EXPECT_EQ(dialog.NameField()->text(), "40/2h/Club");
  EXPECT_FALSE(dialog.FirstGameField()->isEnabled());
  EXPECT_FALSE(dialog.FirstGameLabel()->isEnabled());

  // The box is checked before a database is chosen, because the choice has to clear it again.
  dialog.SingleGameBox()->setChecked(true);
  // A second choice replaces the first, which is released.
  dialog.ControlAs<QPushButton>(ControlKind::PushButton, 1)->click();
  offered = &forty;
  dialog.ControlAs<QPushButton>(ControlKind::PushButton, 1)->click();
  // Exactly one release is expected: the second database is still in use by the dialog.
  EXPECT_EQ(released, std::vector<Database*>{&twelve});
  EXPECT_FALSE(dialog.SingleGameBox()->isChecked());
  EXPECT_TRUE(dialog.FirstGameField()->isEnabled());
  EXPECT_EQ(dialog.FirstGameField()->maximum(), 40);
  dialog.FirstGameField()->setValue(7);
  MatchSettings settings;
  dialog.GetSettings(settings);
  // Each of the 40 games is played twice, which makes 80. Starting at game 7 does not lower the
  // number.
  EXPECT_EQ(settings.games, 80);
  EXPECT_EQ(settings.database, &forty);
  EXPECT_EQ(settings.firstGame, 7);
  EXPECT_EQ(settings.text, "40/2h/Club");
  EXPECT_EQ(single, 0);

  // A single game overrides the number from the database, and GetSettings writes the box's state
  // to the byte behind singleGame.
  dialog.SingleGameBox()->setChecked(true);
  dialog.GetSettings(settings);
  EXPECT_EQ(settings.games, 1);
  EXPECT_EQ(single, 1);

  // The byte starts the box of the next run.
  ModalDialogCOMP_COMP next(nullptr, pool, table, nullptr, setup);
  EXPECT_TRUE(next.SingleGameBox()->isChecked());
}

// The number is changed before each dialog is built, since the box takes its state at
// construction. With one processor it is cleared and locked, with two it is checked and open.
TEST_F(MatchDialogs, OneProcessorClearsAndDisablesPermanentBrain) {
  for (int count : {1, 2}) {
    processors = count;
    ModalDialogCOMP_COMP dialog(nullptr, pool, table, nullptr, {});
    EXPECT_EQ(dialog.PermBrainBox()->isChecked(), count > 1) << count;
    EXPECT_EQ(dialog.PermBrainBox()->isEnabled(), count > 1) << count;
    MatchSettings settings;
    dialog.GetSettings(settings);
    EXPECT_EQ(settings.permBrain, count > 1) << count;
  }
}

// Refresh gives the second side engines[1], so each side has one engine to exclude from the
// other's choice.
TEST_F(MatchDialogs, SecondClickWhileASubDialogIsOpenDoesNothing) {
  Session(0).AttachEngine(engines[0]);
  ModalDialogCOMP_COMP dialog(nullptr, pool, table, nullptr, {});
  dialog.Refresh();
  int runs = 0;
  std::vector<EngineInstance*> excludedSeen;
  // The runner takes the place of the options dialog and is called within the click. Its own
  // clicks on both buttons arrive while it is still running and must not start it again, or the
  // count would pass 1.
  dialog.SetOptionsRunner([&](QWidget*, ChessEngine&, std::vector<EngineInstance*> excluded, bool attach) {
    ++runs;
    excludedSeen = excluded;
    EXPECT_TRUE(attach);
    dialog.EnginesButton(0)->click();
    dialog.EnginesButton(1)->click();
    return true;
  });
  dialog.EnginesButton(0)->click();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(excludedSeen, std::vector<EngineInstance*>{engines[1]});  // the other side's engine
  // The lock ends when the runner returns, so this click runs it once more, now for the other side
  // with engines[0] excluded.
  dialog.EnginesButton(1)->click();  // free again
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(excludedSeen, std::vector<EngineInstance*>{engines[0]});
}

}  // namespace
}  // namespace zh::test
