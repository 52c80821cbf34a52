// The book options dialogs: what they show for a book file and for a tree, what OK,
// the defaults button and Cancel store, a new style's new book object, the settings
// reaching the tree book's weights, the book file picker, and grabs of the dialogs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <functional>

#include "shell/message_file.h"
#include "app/temp_folder.h"
#include "books/loaded_books.h"
#include "books/book_manager.h"
#include "books/tree/opening_tree.h"
#include "books/tree/tree_book.h"
#include "books/ui/book_load_dialog.h"
#include "books/ui/book_options_dialogs.h"
#include "books/ui/choose_book_file.h"
#include "core/rules/game_move.h"
#include "support/recording_services.h"

namespace zh::test {
namespace {

// Runs `act` on the next modal dialog, then `close` on it (accept or reject).
void OnNextDialog(std::function<void(ResourceDialog&)> act, bool accept) {
  // The timer fires only once an event loop runs, which is the dialog's own loop. So this must be
  // called before the dialog is opened; the opening call then blocks until the lambda closes it.
  QTimer::singleShot(0, [act = std::move(act), accept] {
    auto* dialog = qobject_cast<ResourceDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) {
      ADD_FAILURE() << "no dialog";
      return;
    }
    // Runs while the dialog is still open, so `act` sees the values as filled in, and its changes
    // are there when OK stores them.
    act(*dialog);
    accept ? dialog->accept() : dialog->reject();
  });
}

template <class T>
T& Get(ResourceDialog& d, ControlKind kind, int id) {
  // A wrong id or kind throws with the id in the message, so the callers can use the result
  // without a null check.
  T* control = d.ControlAs<T>(kind, id);
  if (control == nullptr) throw std::runtime_error("no control " + std::to_string(id));
  return *control;
}

// The values that the dialog reads at the start and writes on OK. A test keeps one of these
// through several runs to see what each run changed.
struct Stored {
  SearchParams search;
  bool checkBook = true;
  BookOptions options;
  TreeSettings tree;
};

class BookOptionsTest : public ::testing::Test {
 protected:
  // Runs the dialog for a book of `kind` (0: none) with `act` before OK or Cancel.
  bool Run(int kind, Stored& s, std::function<void(ResourceDialog&)> act, bool accept = true) {
    // Stays null for kind 0, which is how the dialog is told that there is no book.
    std::unique_ptr<OpeningBookManager> book;
    // The test names a tree or a book file by the extension alone; it writes no such file itself.
    if (kind != 0) book = std::make_unique<OpeningBookManager>(folder / (kind == 2 ? "t.ctg" : "b.zbk"), s.options);
    // Set up first, because the next call returns only when the dialog has closed. Its result is
    // true after OK and false after Cancel.
    OnNextDialog(std::move(act), accept);
    return RunBookOptionsDialog(nullptr, book.get(), s.search, s.checkBook, s.options, s.tree);
  }

  RecordingServices services;
  TempFolder folder;
};

TEST_F(BookOptionsTest, ABookFileShowsItsStyleOrNoBook) {
  using D = ModalDialogBOOK_OPT;
  struct Case {
    uint8_t bookOn;
    int16_t style;
    int radio;
  };
  // The first case has a style as well as the book switched off: the flag wins and "no book" is
  // shown. Otherwise the style is the offset from the first style's button, so style 2 is
  // `kFirstStyle + 2`.
  for (const Case& c : std::vector<Case>{{0, 1, D::kNoBook}, {1, 0, D::kFirstStyle}, {1, 1, D::kFirstStyle + 1}, {1, 2, D::kFirstStyle + 2}}) {
    Stored s;
    s.search.BookOn = c.bookOn;
    s.options.type = c.style;
    s.options.multiOn = true;
    s.options.earlySwitch = false;
    int checked = -1;
    // Each value starts as the opposite of what is expected, so a box that was never read would
    // fail the test.
    bool eco = false, always = true, check = false;
    EXPECT_FALSE(Run(1, s, [&](ResourceDialog& d) {
      // The four radio buttons have ids in a row, starting with `kNoBook`.
      for (int id = D::kNoBook; id < D::kNoBook + 4; ++id)
        if (Get<QRadioButton>(d, ControlKind::RadioButton, id).isChecked()) checked = id;
      eco = Get<QCheckBox>(d, ControlKind::CheckBox, D::kUseEcoBooks).isChecked();
      always = Get<QCheckBox>(d, ControlKind::CheckBox, D::kAlwaysByEco).isChecked();
      check = Get<QCheckBox>(d, ControlKind::CheckBox, D::kCheckBook).isChecked();
    }, false));
    EXPECT_EQ(checked, c.radio) << int(c.bookOn) << " " << c.style;
    EXPECT_TRUE(eco);
    EXPECT_FALSE(always);
    EXPECT_TRUE(check);
  }

  // OK stores the choice; a new style gives the book a new book object.
  Stored s;
  // A manager apart from the one that `Run` makes, so the stored options reach it only through
  // `SetOptions` below.
  OpeningBookManager manager(folder / "b.zbk", s.options);
  const OpeningBook* before = manager.DefaultBook();
  ASSERT_TRUE(Run(1, s, [](ResourceDialog& d) {
    Get<QRadioButton>(d, ControlKind::RadioButton, D::kFirstStyle + 2).setChecked(true);
    Get<QCheckBox>(d, ControlKind::CheckBox, D::kCheckBook).setChecked(false);
    Get<QCheckBox>(d, ControlKind::CheckBox, D::kUseEcoBooks).setChecked(true);
  }));
  EXPECT_EQ(s.options.type, 2);
  EXPECT_TRUE(s.options.multiOn);
  // No box sets this flag here: picking a style is what says that the book is in use.
  EXPECT_EQ(s.search.BookOn, 1);
  EXPECT_FALSE(s.checkBook);
  manager.SetOptions(s.options);
  // `before` is only compared and not read, because the old book object may be gone by now.
  EXPECT_NE(manager.DefaultBook(), before);
  EXPECT_EQ(manager.Options().type, 2);

  // No book: the defaults shown; only the book flag and "CheckBook" are stored.
  Stored none;
  // Differs from the style shown below, so the test can tell the defaults from the stored options.
  none.options.type = 1;
  int shown = -1;
  ASSERT_TRUE(Run(0, none, [&](ResourceDialog& d) {
    shown = Get<QRadioButton>(d, ControlKind::RadioButton, D::kFirstStyle).isChecked() ? D::kFirstStyle : -1;
    EXPECT_TRUE(Get<QCheckBox>(d, ControlKind::CheckBox, D::kAlwaysByEco).isChecked());
    Get<QRadioButton>(d, ControlKind::RadioButton, D::kNoBook).setChecked(true);
    Get<QCheckBox>(d, ControlKind::CheckBox, D::kUseEcoBooks).setChecked(true);
    Get<QCheckBox>(d, ControlKind::CheckBox, D::kCheckBook).setChecked(false);
  }));
  EXPECT_EQ(shown, D::kFirstStyle);
  EXPECT_EQ(none.search.BookOn, 0);
  EXPECT_FALSE(none.checkBook);
  // The dialog showed the first style and its opening books box was ticked, yet the style is still
  // 1 and `multiOn` still false.
  EXPECT_EQ(none.options.type, 1);
  EXPECT_FALSE(none.options.multiOn);
}

TEST_F(BookOptionsTest, ATreeShowsAndStoresItsSettingsAndDefaults) {
  using D = ModalTREEBOOK_OPT;
  Stored s;
  s.search.BookOn = 0;
  s.options.type = 1;
  // The width field shows 300 less this value, so 250 appears as 50. The other three numbers are
  // shown as they are.
  s.tree.statWidth = 250;
  s.tree.factStat = 40;
  s.tree.factLearn = 300;
  s.tree.minGames = 7;
  std::vector<int> fields;
  bool strict = true, bookOn = true;
  EXPECT_FALSE(Run(2, s, [&](ResourceDialog& d) {
    for (int id : {D::kWidth, D::kFactStat, D::kFactLearn, D::kMinGames})
      fields.push_back(Get<QSpinBox>(d, ControlKind::NumberField, id).value());
    strict = Get<QCheckBox>(d, ControlKind::CheckBox, D::kStrict).isChecked();
    bookOn = Get<QCheckBox>(d, ControlKind::CheckBox, D::kBookOn).isChecked();
    // If Cancel stored it, this would make `statWidth` 300 - 10 = 290.
    Get<QSpinBox>(d, ControlKind::NumberField, D::kWidth).setValue(10);
  }, false));
  EXPECT_EQ(fields, (std::vector<int>{50, 40, 300, 7}));
  EXPECT_FALSE(strict);
  EXPECT_FALSE(bookOn);
  // Cancel changed nothing.
  EXPECT_EQ(s.tree.statWidth, 250);
  EXPECT_EQ(s.search.BookOn, 0);
  EXPECT_EQ(s.options.type, 1);

  // The defaults, then OK.
  ASSERT_TRUE(Run(2, s, [](ResourceDialog& d) { Get<QPushButton>(d, ControlKind::PushButton, D::kDefaults).click(); }));
  // All four numbers differ from the ones set at the start, so each must have been written. 220
  // stands for a field value of 300 - 220 = 80.
  EXPECT_EQ(s.tree.statWidth, 220);
  EXPECT_EQ(s.tree.factStat, 100);
  EXPECT_EQ(s.tree.factLearn, 500);
  EXPECT_EQ(s.tree.minGames, 2u);
  EXPECT_EQ(s.search.BookOn, 1);
  // Style 0 is what the ticked strict box stores. It was 1 before, so the defaults button ticked
  // both this box and the book box.
  EXPECT_EQ(s.options.type, 0);
  EXPECT_EQ(s.options.mode, 2);

  // Strict off: style 1; the mode is always 2.
  s.options.mode = 3;
  ASSERT_TRUE(Run(2, s, [](ResourceDialog& d) { Get<QCheckBox>(d, ControlKind::CheckBox, D::kStrict).setChecked(false); }));
  EXPECT_EQ(s.options.type, 1);
  // The mode was set to 3 just before, so the 2 comes from this OK and is not left over from the
  // last one.
  EXPECT_EQ(s.options.mode, 2);
}

// Turns the letters into file and rank from 0, so "e2e4" goes from (4, 1) to (4, 3). `p` must be
// the position before the move, since `Complete` works from it. A fifth letter for a promotion is
// not read.
GameMove MoveOf(const Position& p, const char* uci) {
  GameMove m = GameMove::FromSquares(MakeSquare(uci[0] - 'a', uci[1] - '1'), MakeSquare(uci[2] - 'a', uci[3] - '1'));
  m.Complete(p);
  return m;
}

TEST_F(BookOptionsTest, TheTreeBookWeighsByTheSettingsTheDialogStored) {
  // Three moves from the start with 30, 3 and 1 games after them.
  const std::string base = folder / "weights";
  {
    // The tree lives in a block of its own, so it is closed before a TreeBook opens the same base
    // name.
    OpeningTree tree(base);
    const Position start;
    struct Child {
      const char* move;
      uint32_t white, black, draws;
    };
    for (const Child& c : {Child{"e2e4", 15, 5, 10}, Child{"d2d4", 2, 0, 1}, Child{"g1f3", 1, 0, 0}}) {
      const GameMove m = MoveOf(start, c.move);
      // Runs in each of the three rounds, so adding a position that is already there must also
      // return 0.
      ASSERT_EQ(tree.AddPosition(start, nullptr), 0);
      TreeMoveList one;
      one.Add(m, 0, 0);
      // Merging keeps the moves already there. With one move a round, the start position ends up
      // with all three.
      ASSERT_EQ(tree.MergeMoves(start, one), 0);
      Position after = start;
      after.DoGameMove(m);
      ASSERT_EQ(tree.AddPosition(after, nullptr), 0);
      // The results belong to the position after the move, which therefore has to be added before
      // it can be updated.
      StatisticItem stats;
      stats.whiteWins = c.white;
      stats.blackWins = c.black;
      stats.draws = c.draws;
      stats.games = c.white + c.black + c.draws;
      // A win counts 10 and a draw 5 for White, so e2e4 gets 10 * 15 + 5 * 10 = 200 points.
      stats.whitePoints = 10 * c.white + 5 * c.draws;
      const uint8_t zelko[2] = {0, 0};
      ASSERT_EQ(tree.UpdatePosition(after, stats, zelko, 0), 0);
    }
  }
  auto weights = [&](const TreeSettings& settings) {
    // The settings are shared by pointer, so they must live as long as the book uses them. They
    // are set before the book is made and cleared before the lambda returns.
    UseTreeBookSettings(&settings);
    TreeBook book(base + ".ctg");
    MoveList list;
    const int n = book.FindMoves(0, Position(), list);
    std::vector<int> w;
    // The index belongs to the list that `FindMoves` has just built in the same book, so that call
    // comes first.
    for (int i = 0; i < n; ++i) w.push_back(book.Weight(i));
    UseTreeBookSettings(nullptr);
    return w;
  };
  Stored s;
  ASSERT_TRUE(Run(2, s, [](ResourceDialog& d) {
    Get<QSpinBox>(d, ControlKind::NumberField, ModalTREEBOOK_OPT::kWidth).setValue(300);
    Get<QSpinBox>(d, ControlKind::NumberField, ModalTREEBOOK_OPT::kMinGames).setValue(1);
  }));
  // The field's top value of 300 gives a stored width of 300 - 300 = 0.
  EXPECT_EQ(s.tree.statWidth, 0);
  EXPECT_EQ(s.tree.minGames, 1u);
  TreeSettings same;
  same.statWidth = 0;
  same.minGames = 1;
  const std::vector<int> stored = weights(s.tree);
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored, weights(same));
  // Without this the test would also pass if the book ignored its settings, since the two lists
  // above would then be equal anyway.
  EXPECT_NE(stored, weights(TreeSettings{}));
}

TEST(ChooseBookFile, ProposalFiltersAndAnswers) {
  RecordingServices services;
  TempFolder config;
  const char* old = getenv("XDG_CONFIG_HOME");
  // Copied at once, because the pointer from `getenv` may no longer hold the old text after
  // `setenv`. Later `old` only tells whether the variable was set.
  const std::string kept = old ? old : "";
  setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
  // Not made by the test: the first call has to create this folder under the changed configuration
  // directory.
  const std::string books = config / "zelkohome/Books";
  const std::string existing = config / "mine.ctg";
  { std::FILE* f = std::fopen(existing.c_str(), "w"); ASSERT_TRUE(f); std::fclose(f); }

  // Cancel: false, the path as it was; the books folder made and proposed.
  std::string path = config / "gone.zbk";
  // No answer is queued, so the file dialog counts as cancelled.
  EXPECT_FALSE(ChooseBookFile(path));
  EXPECT_EQ(path, config / "gone.zbk");
  ASSERT_EQ(services.fileDialogRequests.size(), 1u);
  const FileDialogRequest& first = services.fileDialogRequests[0];
  // gone.zbk does not exist, so the proposal falls back to the books folder with a pattern for
  // both kinds. An existing path is proposed unchanged further down.
  EXPECT_EQ(first.fileName, books + "/*.ctg;*.zbk");
  EXPECT_TRUE(std::filesystem::is_directory(books));
  EXPECT_EQ(first.defaultExtension, "*.ctg;*.zbk");
  ASSERT_EQ(first.filters.size(), 3u);
  EXPECT_EQ(first.filters[0], (std::pair<std::string, std::string>{"Trees (*.ctg)", "*.ctg"}));
  EXPECT_EQ(first.filters[1], (std::pair<std::string, std::string>{"Old books (*.zbk)", "*.zbk"}));
  EXPECT_EQ(first.filters[2], (std::pair<std::string, std::string>{"Trees + old books", "*.ctg;*.zbk"}));

  // An existing file is proposed as it is; a chosen existing file is taken.
  FileDialogAnswer answer;
  answer.ok = true;
  answer.path = existing;
  services.fileDialogAnswers.push_back(answer);
  path = existing;
  EXPECT_TRUE(ChooseBookFile(path));
  EXPECT_EQ(services.fileDialogRequests[1].fileName, existing);
  EXPECT_EQ(path, existing);

  // A typed name that does not exist.
  answer.path = config / "typed.ctg";
  services.fileDialogAnswers.push_back(answer);
  // The file dialog said OK, but the result is still false and the path keeps its earlier value,
  // so a caller can go on using it.
  EXPECT_FALSE(ChooseBookFile(path));
  EXPECT_EQ(path, existing);
  // The calls are not cleared in this test, so this also shows that neither the cancel nor the
  // accepted file gave an error box.
  EXPECT_EQ(services.CallsStartingWith("ErrorBox"), std::vector<std::string>{"ErrorBox: Book doesn't exist"});
  // A variable that was not set is removed and not set to an empty text, which would be a
  // different state.
  if (old) setenv("XDG_CONFIG_HOME", kept.c_str(), 1); else unsetenv("XDG_CONFIG_HOME");
}

// Each dialog grabbed: its own texts, none missing.
TEST(BookDialogGrabs, TheDialogsShowTheirTexts) {
  RecordingServices services;
  ShellTexts texts(ZH_DATA_DIR, 0);
  Services installed;
  installed.texts = &texts;
  // The guard puts the loaded texts in place before the dialogs are built. It is declared after
  // `texts` and `installed`, so it goes before the objects it points to.
  ScopedServices guard(installed);
  LoadedBookList books;
  std::vector<std::unique_ptr<ResourceDialog>> dialogs;
  dialogs.push_back(std::make_unique<ModalDialogBOOK_LOAD>(nullptr, books));
  dialogs.push_back(std::make_unique<ModalDialogBOOK_OPT>(nullptr));
  dialogs.push_back(std::make_unique<ModalTREEBOOK_OPT>(nullptr));
  // In the same order as the dialogs above, because the loop uses one index for both.
  const std::vector<std::vector<std::string>> wanted = {
      {"Load opening book", "Loaded books:", "Add book..."},
      {"Book options", "No book", "Tournament book", "General book", "Gambit book", "Use opening books",
       "Always choose by opening code", "Show book moves"},
      {"Book options", "Use opening books", "Show book moves", "Strict", "Variety (0-300):",
       "Statistics factor (0-100):", "Learning factor (0-500):", "Minimum games:", "Defaults"}};
  for (size_t i = 0; i < dialogs.size(); ++i) {
    ResourceDialog* d = dialogs[i].get();
    d->show();
    EXPECT_FALSE(d->grab().isNull());
    QString all = d->windowTitle();
    for (QWidget* w : d->findChildren<QWidget*>()) {
      // The bar between the texts keeps a wanted text from matching across two neighbouring
      // widgets.
      if (auto* l = qobject_cast<QLabel*>(w)) all += "|" + l->text();
      // Push buttons, check boxes and radio buttons are all QAbstractButtons, so one cast covers
      // them.
      if (auto* b = qobject_cast<QAbstractButton*>(w)) all += "|" + b->text();
      if (auto* g = qobject_cast<QGroupBox*>(w)) all += "|" + g->title();
    }
    // Qt marks shortcut letters with '&', and one inside a word would hide it from the search.
    all.remove('&');
    for (const std::string& text : wanted[i]) EXPECT_TRUE(all.contains(QString::fromStdString(text))) << text;
    for (QWidget* w : d->findChildren<QWidget*>()) {
      QString text;
      if (auto* l = qobject_cast<QLabel*>(w)) text = l->text();
      if (auto* b = qobject_cast<QAbstractButton*>(w)) text = b->text();
      if (auto* g = qobject_cast<QGroupBox*>(w)) text = g->title();
      // Looks at one widget at a time, so that a failure can name the dialog and the text. Widgets
      // of other kinds leave the text empty and pass.
      EXPECT_FALSE(text.contains("NOTEXT")) << d->ResourceId() << " " << text.toStdString();
      EXPECT_FALSE(d->windowTitle().contains("NOTEXT"));
    }
  }
}

}  // namespace
}  // namespace zh::test
