// The tree pane off screen over a headless game: scrolling with its value boxes,
// title clicks, the context menu's items and symbol codes, the weeding, options and
// font dialogs, and the game manager's calls.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include "app/ui/small_dialogs.h"
#include "app/ui/small_widgets.h"
#include "widgets/touch_box.h"
#include "app_ui/qt_app.h"
#include "books/treewindow/tree_menu_items.h"
#include "books/ui/tree_dialogs.h"
#include "books/ui/tree_list_window.h"
#include "books/ui/tree_menu.h"
#include "books/ui/tree_nota_window.h"
#include "books/ui/tree_title_panes.h"
#include "core/toolbox/profile_file.h"
#include "engines/game/game_manager.h"
#include "books/treewindow/tree_pane_fixture.h"

namespace zh::test {
namespace {

// Runs `act` on the next modal dialog of type T once it shows.
template <class T>
void OnNextModal(std::function<void(T&)> act) {
  // Call this before the action that opens the dialog, because that action returns only when the
  // dialog is closed; the timer fires inside the dialog's own event loop. While no modal dialog of
  // type T is active, the function queues itself again. `act` is captured by value since it runs
  // after this call has returned.
  QTimer::singleShot(0, [act] {
    if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget()))
      act(*dialog);
    else
      OnNextModal<T>(act);
  });
}

// The constructor calls `TestApp()` before `Show` can create a widget, as Qt needs an application
// object first.
struct PaneFixture : TreePaneFixture {
  GameManager games;
  FontSpec font{"DejaVu Sans", 0, 14};
  // Declared last, so it is destroyed first: the pane was given `games`, `font`, and the tree and
  // settings of the base by reference or pointer.
  std::unique_ptr<TreeNotaWindow> pane;

  PaneFixture() { TestApp(); }
  // A second call replaces the pane, which ends the life of references to the first one. `shown`
  // is pointed at the new model each time.
  TreeNotaWindow& Show(QSize size = {420, 400}) {
    pane = std::make_unique<TreeNotaWindow>(nullptr, games, nullptr, *tree, settings, nullptr, &font);
    shown = &pane->Model();
    pane->resize(size);
    pane->show();
    return *pane;
  }
  StatisticItem Statistics(const Position& p) {
    StatisticItem s;
    tree->FindPosition(p, &s);
    return s;
  }
};

// Twelve first moves, each with as many games as its place from the end.
void AddTwelveFirstMoves(PaneFixture& f) {
  // e2e4 gets 12 games, d2d4 11, and so on down to 1 for a2a3. Ordered by games, a row number is
  // therefore the index in this array, which the tests below use when they expect d2-d4 in the
  // second row.
  const char* moves[] = {"e2e4", "d2d4", "c2c4", "g1f3", "b2b3", "f2f4", "g2g3", "b1c3", "b2b4", "e2e3", "d2d3", "a2a3"};
  int games = 12;
  for (const char* m : moves) f.AddLine(m, games--);
}

// The pane is only 200 pixels high so that the twelve rows don't fit and the scroll bar has a
// range.
TEST(TreePaneWindow, ScrollingMovesTheRowsAndTheirValueBoxesByWholeLines) {
  PaneFixture f;
  AddTwelveFirstMoves(f);
  TreeNotaWindow& pane = f.Show({420, 200});
  TreeListWindow& list = pane.List();
  ASSERT_EQ(list.BoxCount(), 12);
  const int lh = pane.Columns().lineHeight;
  const int rows = TreeRowsHeight(12, 0, lh);
  QScrollBar& bar = pane.ScrollBar();
  EXPECT_TRUE(bar.isEnabled());
  // At the maximum the last row just reaches the lower edge of the list.
  EXPECT_EQ(bar.maximum(), rows - list.height());
  EXPECT_EQ(bar.singleStep(), lh);
  // A page is a third of the list's height, but at least one line.
  EXPECT_EQ(bar.pageStep(), std::max(lh, list.height() / 3));
  EXPECT_EQ(list.Box(3)->y(), kTreeFirstRowY + 3 * lh + 2);
  // The value lies three pixels past two lines and is rounded down to 2 * lh. Box 3 then moves up
  // by two lines, from 3 * lh to lh below the first row.
  bar.setValue(2 * lh + 3);
  EXPECT_EQ(list.ScrollOffset(), 2 * lh);
  EXPECT_EQ(list.Box(3)->y(), kTreeFirstRowY + lh + 2);
  EXPECT_EQ(pane.Model().Selection(), (TreeSelection{kTreeContinuation, 2})) << "the top row is selected";
  // Grabbing the pane paints it, so the drawing code runs once with a scrolled list.
  const QImage shot = pane.grab().toImage();
  EXPECT_FALSE(shot.isNull());

  // A key that moves the selection off the view scrolls it back in.
  pane.HandleKey(1025);  // Up
  // The scroll left row 2 selected, so two Up keys reach row 0 and the offset has to follow to 0.
  pane.HandleKey(1025);
  EXPECT_EQ(list.ScrollOffset(), 0);
}

// The order matters: an edit still pending in the model has to be written before sorting, or the
// rows would be ordered by the old value.
TEST(TreePaneWindow, ATitleClickCommitsPendingEditsThenSorts) {
  PaneFixture f;
  AddTwelveFirstMoves(f);
  TreeNotaWindow& pane = f.Show();
  // The click below aims at the learned column, so the column has to fit at this width.
  ASSERT_TRUE(pane.Fit().learned);
  pane.Model().SetValue(0, 30);  // e2e4's row
  const TreeColumns& c = pane.Columns();
  QTest::mouseClick(&pane.Top(), Qt::LeftButton, {}, QPoint(c.learned + 5, 10));
  EXPECT_EQ(pane.Model().SortOrder(), kSortLearned);
  // The value is stored with the position after the move, where the other side is to move, so its
  // sign is turned: 30 in the row is -30 there, byte 226.
  EXPECT_EQ(f.ZelkoOf(PositionAfter("e2e4")).value, static_cast<uint8_t>(-30));
  EXPECT_EQ(f.Row("e2e4"), 0) << "the highest value first";
  QTest::mouseClick(&pane.Top(), Qt::LeftButton, {}, QPoint(c.move + 1, 10));
  EXPECT_EQ(pane.Model().SortOrder(), kSortScore);
}

TEST(TreePaneWindow, MenuItemsAndSymbolCodes) {
  PaneFixture f;
  TestApp();
  // Separators are listed as id 0, so one comparison covers the order, the grouping and the
  // enabled state.
  const auto ids = [](const MenuTREE& menu) {
    std::vector<std::pair<int, bool>> out;
    for (QAction* a : menu.actions()) out.emplace_back(a->isSeparator() ? 0 : a->data().toInt(), a->isEnabled());
    return out;
  };
  using Items = std::vector<std::pair<int, bool>>;
  // The first flag chooses between the menu of a row and the general one. With the second flag
  // off, the row items turn grey; in the general menu with both off, items 14, 19 and 20 stay
  // enabled.
  EXPECT_EQ(ids(MenuTREE(nullptr, true, true, true)),
            (Items{{8, true}, {9, true}, {6, true}, {7, true}, {0, true}, {11, true}, {12, true}}));
  EXPECT_EQ(ids(MenuTREE(nullptr, true, false, true)),
            (Items{{8, false}, {9, false}, {6, false}, {7, false}, {0, true}, {11, false}, {12, false}}));
  EXPECT_EQ(ids(MenuTREE(nullptr, false, false, false)),
            (Items{{1, false}, {14, true}, {0, true}, {13, false}, {10, false}, {0, true}, {19, true}, {20, true}}));
  MenuTREE general(nullptr, false, true, true);
  EXPECT_EQ(general.Sort().actions().size(), 4);
  MenuTREE row(nullptr, true, true, true);
  EXPECT_EQ(row.Marks().actions().size(), 9);
  EXPECT_EQ(row.Evals().actions().size(), 17);

  // Items count from 1, so item 5 gives `marks[4]`, code 6. Item 10 lies past the nine actions of
  // the menu and gives 0, as does item 18 of the evaluations below.
  const std::vector<int> marks{0, 1, 2, 5, 6, 3, 4, 22, 8, 0};
  for (int a = 1; a <= 10; ++a) EXPECT_EQ(TreeMoveSymbolOfItem(a), marks[static_cast<size_t>(a - 1)]) << a;
  const std::vector<int> evals{0, 18, 16, 14, 11, 13, 15, 17, 19, 44, 132, 36, 40, 138, 32, 146, 0, 0};
  for (int a = 1; a <= 18; ++a) EXPECT_EQ(TreeEvalSymbolOfItem(a), evals[static_cast<size_t>(a - 1)]) << a;

  // Through the list: symbol 5 of the marks menu on e2e4 stores code 6.
  AddTwelveFirstMoves(f);
  TreeNotaWindow& pane = f.Show();
  pane.List().ActOnMenu(kTreeMoveSymbols, f.Row("e2e4"), 5);
  TreeMoveList stored;
  ASSERT_TRUE(f.tree->FindPosition(Position(), nullptr, nullptr, nullptr, &stored));
  // The moves read from the tree are completed against the position they are played from before
  // their long text is compared.
  stored.Complete(Position());
  for (int i = 0; i < stored.count; ++i) {
    if (stored.moves[i].LongText() != "e2-e4") continue;
    EXPECT_EQ(stored.values[i], 6);
  }
  pane.List().ActOnMenu(kTreeEvalSymbols, f.Row("e2e4"), 17);
  // Starts at 1 so that the 0 expected for item 17 has to come from the tree. A move mark is kept
  // with the move in the start position, but the evaluation with the position after it.
  uint8_t eval = 1;
  f.tree->FindPosition(PositionAfter("e2e4"), nullptr, nullptr, &eval);
  EXPECT_EQ(eval, 0);
}

TEST(TreePaneWindow, WeedingDialogShowsItsPresetsAndPassesTheEditedNumbers) {
  PaneFixture f;
  f.AddLine("e2e4", 6);
  f.AddLine("d2d4", 4);
  TreeNotaWindow& pane = f.Show();
  std::array<int, 3> shown{};
  // The preset numbers are read before they are replaced. Capturing `shown` by reference works
  // because the dialog opens and closes within `ActOnMenu`.
  OnNextModal<ModalWEED_TREE>([&](ModalWEED_TREE& d) {
    d.GetNumbers(shown[0], shown[1], shown[2]);
    d.SetNumbers(3, 5, 2);
    d.accept();
  });
  pane.List().ActOnMenu(kTreeWeed, -1);
  EXPECT_EQ(shown, (std::array{10, 10, 1}));
  EXPECT_EQ(f.Row("e2e4"), 0) << "six games stay with a minimum of five";
  // Row -1 means the move is not in the table: its four games are below the minimum of five.
  EXPECT_EQ(f.Row("d2d4"), -1);
}

TEST(TreePaneWindow, OptionsDialogStoresTheSwitchesAndTheBottomPaneFollows) {
  PaneFixture f;
  AddTwelveFirstMoves(f);
  TreeNotaWindow& pane = f.Show();
  ASSERT_EQ(pane.Bottom(), nullptr);
  QString count;
  std::array<bool, 4> shown{};
  OnNextModal<ModalTREE_OPT>([&](ModalTREE_OPT& d) {
    count = d.Count().text();
    for (int i = 0; i < 4; ++i) shown[static_cast<size_t>(i)] = d.Box(i + 1).isChecked();
    // Every box is turned over, so false, false, true, false becomes true, true, false, true, and
    // a switch wired to the wrong box shows up in the settings.
    for (int i = 1; i <= 4; ++i) d.Box(i).setChecked(!d.Box(i).isChecked());
    d.accept();
  });
  pane.List().ActOnMenu(kTreeOptions, -1);
  EXPECT_EQ(count.toStdString(), "Np = " + std::to_string(f.tree->Files().Pages().PositionCount()));
  EXPECT_EQ(shown, (std::array{false, false, true, false}));
  EXPECT_TRUE(f.settings.transpositions && f.settings.retroMoves && f.settings.bottomWin);
  EXPECT_FALSE(f.settings.elos);
  ASSERT_NE(pane.Bottom(), nullptr);
  EXPECT_GT(pane.Bottom()->height(), 0);
  EXPECT_FALSE(pane.Columns().elos);
  // Turns off the one switch, to show that the bottom pane is removed as soon as the dialog is
  // accepted.
  OnNextModal<ModalTREE_OPT>([](ModalTREE_OPT& d) {
    d.Box(ModalTREE_OPT::kBottomWin).setChecked(false);
    d.accept();
  });
  pane.RunOptionsDialog();
  EXPECT_EQ(pane.Bottom(), nullptr);
  EXPECT_FALSE(f.settings.bottomWin);
}

TEST(TreePaneWindow, TheChosenFontIsStoredAndCappedInThePanes) {
  PaneFixture f;
  // Set before `Show`, so that a bottom pane exists whose font can be checked.
  f.settings.bottomWin = true;
  TreeNotaWindow& pane = f.Show();
  OnNextModal<ModalFONTSEL>([](ModalFONTSEL& d) {
    // The size is found by its text. If 30 were not offered, the selection would stay as it was
    // and the height check would fail.
    for (int i = 0; i < d.Sizes().count(); ++i)
      if (d.Sizes().item(i)->text() == "30") d.Sizes().setCurrentRow(i);
    d.accept();
  });
  pane.List().ActOnMenu(kTreeFont, -1);
  EXPECT_EQ(f.font.height, 30);
  // The pane itself takes the full 30 pixels, while the title and the list stop at 24 and the
  // bottom pane at 22.
  EXPECT_EQ(pane.font().pixelSize(), 30);
  EXPECT_EQ(pane.Top().font().pixelSize(), 24);
  EXPECT_EQ(pane.List().font().pixelSize(), 24);
  ASSERT_NE(pane.Bottom(), nullptr);
  EXPECT_EQ(pane.Bottom()->font().pixelSize(), 22);
}

// The inner scope ends the pane's life, so the checks after it see what its destructor hands back.
TEST(TreePaneWindow, BindsItselfToTheGameInPlaceOfTheNotation) {
  PaneFixture f;
  AddTwelveFirstMoves(f);
  NotationView notation;
  f.games.SetNotationWindow(&notation);
  ASSERT_TRUE(notation.moveClick.IsSet());
  {
    TreeNotaWindow pane(nullptr, f.games, &notation, *f.tree, f.settings, nullptr, &f.font);
    f.shown = &pane.Model();
    EXPECT_FALSE(notation.moveClick.IsSet());
    EXPECT_TRUE(pane.moveClick.IsSet());
    EXPECT_EQ(pane.Model().Tables().continuations.count, 12) << "bound and refreshed";
    // The cast picks the `TreeViews` base, whose address may differ from that of the pane.
    EXPECT_EQ(&InstalledTreeViews(), static_cast<TreeViews*>(&pane)) << "the learning jobs refresh it";
    // A click in the move column of the second row plays it.
    pane.resize(420, 400);
    const int lh = pane.Columns().lineHeight;
    // The point is half a line below the top of the second row.
    QTest::mouseClick(&pane.List(), Qt::LeftButton, {},
                      QPoint(pane.Columns().move + 2, kTreeFirstRowY + lh + lh / 2));
    EXPECT_EQ(f.games.Cursor().Ply(), 1);
    EXPECT_EQ(f.games.Cursor().LastMove()->LongText(), "d2-d4");
    f.games.NewGame();
    pane.RefreshTree();
    // The game manager's move: into the tree with the green mark.
    f.games.settings.enginePlays = 0;
    // h2h4 is not one of the twelve moves, so its position can be in the tree only because it was
    // played here.
    f.games.PlayMove(Move::FromSquares(MakeSquare(7, 1), MakeSquare(7, 3)));  // h2-h4
    EXPECT_EQ(f.ZelkoOf(PositionAfter("h2h4")).flags, kTreeGreenFlag);
    EXPECT_GE(f.Row("h7h5"), -1);
    EXPECT_EQ(pane.Model().TablePosition().IsBlackToMove(), true) << "refreshed after the move";
  }
  EXPECT_TRUE(notation.moveClick.IsSet()) << "handed back";
  // The destructor also withdraws the pane as the installed views, so a learning job can't reach a
  // pane that is gone.
  EXPECT_NE(dynamic_cast<NullTreeViews*>(&InstalledTreeViews()), nullptr);
}

}  // namespace
}  // namespace zh::test

namespace zh::test {
namespace {

// The pane asks its book source whether its tree is still the current one. Once the answer
// differs, updates, keys, timers, menu commands and the destructor have to leave the tree alone.
TEST(TreePaneWindow, AGoneTreeIsNotTouchedAgain) {
  PaneFixture f;
  AddTwelveFirstMoves(f);
  TreeNotaWindow& pane = f.Show();
  TreeBook* current = nullptr;  // the pane's own book
  // Captured by reference, so the assignment further down changes what the pane is told.
  pane.SetBookSource([&current] { return current; });
  pane.Model().SetValue(0, 40);
  const std::string before = DumpTreeFile(f.folder.File("ctg"));
  current = reinterpret_cast<TreeBook*>(&f);  // another book: never used
  pane.Update(true);
  EXPECT_FALSE(pane.HandleKey(1024));
  // Lets delayed work come due while the book is already another one.
  f.timers.Advance(1000);
  pane.List().ActOnMenu(kTreeDeleteMove, 0);
  EXPECT_FALSE(pane.Model().HasPendingEdits());
  // The pane is destroyed before the files are compared, because an edit could also be written on
  // closing.
  f.pane.reset();
  EXPECT_EQ(DumpTreeFile(f.folder.File("ctg")), before) << "the edit is dropped, nothing written";
}

}  // namespace
}  // namespace zh::test
