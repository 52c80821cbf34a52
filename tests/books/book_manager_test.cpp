// Loaded books: the range books of a folder chosen by the game's opening code, the
// options that make a new book or leave it alone, and the list that hands books to
// the engine objects.
#include "books/book_manager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "books/book_fixtures.h"
#include "books/book_styles.h"
#include "books/loaded_books.h"
#include "books/tree/opening_tree.h"
#include "books/tree/tree_book.h"
#include "books/tree/tree_test_util.h"
#include "books/zbk_book.h"
#include "database/eco_text.h"
#include "database/game/game_cursor.h"
#include "database/game_test_util.h"
#include "engines/engine_pool.h"
#include "engines/engine_views.h"
#include "support/recording_services.h"

namespace zh {
namespace {

namespace fs = std::filesystem;
using test::ScratchFolder;

// With `upper` the code stands for the end of its range: "A00" gives sub-code 127 instead of 0.
// Range ends are compared with this form, range starts with the plain one.
uint16_t Eco(const char* text, bool upper = false) { return TextToEco(text, upper); }

// The cursor points at the game beside it, so `game` has to be declared first. The moves are given
// as from and to squares, such as "e2e4 c7c5".
struct CursorGame {
  TQGame game;
  GameCursor cursor{&game};
  explicit CursorGame(const char* moves) { test::Enter(cursor, moves); }
};

// A name counts as a whole: "A00-Bx" gives no range although its first half is a code, and "Caro"
// none although it begins with the letter C. A single code serves as both ends, so "C42" runs from
// the first to the last sub-code of C42, and "C" covers the whole letter.
TEST(BookFileNames, OnlyOpeningCodesGiveARange) {
  struct Case {
    const char* name;
    const char* first;  // null: no range
    const char* last;
  };
  const Case cases[] = {
      {"A00-B99.zbk", "A00", "B99"}, {"C42.zbk", "C42", "C42"},     {"C.zbk", "C", "C"},
      {"A00.zbk", "A00", "A00"},     {"A00-A00.zbk", "A00", "A00"}, {"b2-b3.ZBK", "B2", "B3"},
      {"Books.zbk", nullptr, nullptr}, {"Default.zbk", nullptr, nullptr}, {"Caro.zbk", nullptr, nullptr},
      {"A00-Bx.zbk", nullptr, nullptr}, {"F00.zbk", nullptr, nullptr},   {"A000.zbk", nullptr, nullptr},
      {"-B10.zbk", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    EcoBookEntry entry;
    ParseBookFileName(c.name, entry);
    EXPECT_EQ(entry.name, c.name);
    EXPECT_EQ(entry.first, c.first ? Eco(c.first) : 0) << c.name;
    EXPECT_EQ(entry.last, c.last ? Eco(c.last, true) : 0) << c.name;
  }
  // A00 with every sub-code.
  EcoBookEntry a00;
  ParseBookFileName("A00.zbk", a00);
  EXPECT_EQ(a00.first, MakeEco(0, 0));
  EXPECT_EQ(a00.last, MakeEco(0, 127));
}

// A folder of range books written from the opening lines; the loaded book knows only
// the E codes.
class BookFolderTest : public ::testing::Test {
 protected:
  // Writing the books is slow work beside the tests, so it is done once for a suite. A fixture
  // derived from this one is a suite of its own and gets a fresh folder through the same two
  // functions.
  static void SetUpTestSuite() {
    folder_ = new ScratchFolder;
    const fs::path& f = folder_->Path();
    ASSERT_TRUE(test::WriteEcoRangeBook((f / "Main.zbk").string(), "E00", "E99"));
    ASSERT_TRUE(test::WriteEcoRangeBook((f / "A00-B99.zbk").string(), "A00", "B99"));
    ASSERT_TRUE(test::WriteEcoRangeBook((f / "B20-B99.zbk").string(), "B20", "B99"));
    // The last two names sit on either side of the length limit: "C00-C99.old.zbk" has 15
    // characters and gives a range, "A00-B99.olde.zbk" has 16 and gives none. The first two are
    // books whose names are no codes.
    for (const char* copy : {"Books.zbk", "Default.zbk", "A00-B99.olde.zbk", "C00-C99.old.zbk"})
      fs::copy_file(f / "B20-B99.zbk", f / copy);
    // The name would be a range for the letter C if the extension were right, so it shows that
    // other files are left out.
    std::ofstream(f / "C.txt") << "not a book";
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }

  static std::string PathOf(const char* name) { return (folder_->Path() / name).string(); }
  // `useEcoBooks` turns the range books on; `alwaysByEco` makes a new code switch books at once,
  // even while the open range book still knows a move.
  static BookOptions Options(int16_t style, bool useEcoBooks, bool alwaysByEco) {
    BookOptions o;
    o.type = style;
    o.multiOn = useEcoBooks;
    o.earlySwitch = alwaysByEco;
    return o;
  }
  // Null when no entry has exactly this name, which is also how a test shows that a name is not in
  // the list.
  const EcoBookEntry* Entry(const OpeningBookManager& m, const char* name) {
    for (const EcoBookEntry& e : m.Entries())
      if (e.name == name) return &e;
    return nullptr;
  }

  test::RecordingServices services;
  static ScratchFolder* folder_;
};
ScratchFolder* BookFolderTest::folder_ = nullptr;

TEST_F(BookFolderTest, TheNarrowestRangeHoldingTheCodeIsUsed) {
  OpeningBookManager m(PathOf("Main.zbk"), Options(0, true, true));
  EXPECT_EQ(m.Kind(), kBookFileKind);
  ASSERT_EQ(m.Entries().size(), 7u);
  // Only names of opening codes of at most 15 characters take part.
  std::vector<std::string> ranged;
  // A first code of 0 marks an entry without a range. A00 itself must therefore not be stored as
  // 0, and "A00-B99.zbk" in the list below depends on that.
  for (const EcoBookEntry& e : m.Entries())
    if (e.first != 0) ranged.push_back(e.name);
  EXPECT_EQ(ranged, (std::vector<std::string>{"A00-B99.zbk", "B20-B99.zbk", "C00-C99.old.zbk"}));
  EXPECT_EQ(Entry(m, "C00-C99.old.zbk")->first, Eco("C00"));
  EXPECT_EQ(Entry(m, "A00-B99.olde.zbk"), nullptr);

  // Four plies, enough to get past the two that the loaded book keeps for itself.
  CursorGame sicilian("e2e4 c7c5 g1f3 b8c6");
  struct Case {
    const char* eco;
    const char* book;
  };
  // B33 lies in both A00-B99 and B20-B99, and the narrower one wins; A45 lies only in the wider;
  // E60 lies in neither, which leaves the loaded book. The choice follows the code passed in, not
  // the moves: the same Sicilian is used for all four.
  for (const Case& c : {Case{"B33", "B20-B99.zbk"}, Case{"A45", "A00-B99.zbk"}, Case{"E60", "Main.zbk"},
                        Case{"B33/05", "B20-B99.zbk"}}) {
    OpeningBook* book = m.SelectBookForGame(sicilian.cursor, Eco(c.eco));
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(m.GetBookName(), c.book) << c.eco;
    EXPECT_EQ(book == m.DefaultBook(), std::string(c.book) == "Main.zbk") << c.eco;
  }
  // The range book answers for the game; the loaded one knows no Sicilian.
  const Move move = m.GameBookMove(sicilian.cursor, Eco("B33"));
  EXPECT_FALSE(move.IsNull());
  EXPECT_TRUE(m.DefaultBook()->ChooseMoveForPlay(sicilian.cursor.GetPosition()).IsNull());

  // The first two plies always come from the loaded book.
  for (const char* moves : {"", "e2e4"}) {
    // Zero plies and one ply, both with a code that would pick B20-B99 later in the game.
    CursorGame early(moves);
    EXPECT_EQ(m.SelectBookForGame(early.cursor, Eco("B33")), m.DefaultBook()) << moves;
    EXPECT_EQ(m.GetBookName(), "Main.zbk");
  }
  // Without range books the loaded book serves every game.
  m.SetOptions(Options(0, false, true));
  EXPECT_EQ(m.SelectBookForGame(sicilian.cursor, Eco("B33")), m.DefaultBook());
  EXPECT_EQ(m.GetBookName(), "Main.zbk");
}

TEST_F(BookFolderTest, TheCurrentRangeBookStaysWhileItKnowsAMove) {
  OpeningBookManager m(PathOf("Main.zbk"), Options(0, true, false));
  CursorGame sicilian("e2e4 c7c5 g1f3 b8c6");
  OpeningBook* narrow = m.SelectBookForGame(sicilian.cursor, Eco("B33"));
  EXPECT_EQ(m.GetBookName(), "B20-B99.zbk");
  // It still knows the position: another code does not switch.
  EXPECT_EQ(m.SelectBookForGame(sicilian.cursor, Eco("A45")), narrow);
  EXPECT_EQ(m.GetBookName(), "B20-B99.zbk");
  // Going by the code at once switches.
  m.SetOptions(Options(0, true, true));
  // The same two codes as before, in the same order; only the option differs, so the change of
  // book comes from it.
  m.SelectBookForGame(sicilian.cursor, Eco("B33"));
  m.SelectBookForGame(sicilian.cursor, Eco("A45"));
  EXPECT_EQ(m.GetBookName(), "A00-B99.zbk");
  // Reset closes the range books.
  m.Reset();
  EXPECT_EQ(m.CurrentBook(), m.DefaultBook());
  for (const EcoBookEntry& e : m.Entries()) EXPECT_EQ(e.book, nullptr) << e.name;
}

// The loaded book's own name gives no range, and the range book has a mixed-case extension. Both
// must be found, and the name is reported as the folder spells it.
TEST_F(BookFolderTest, ExtensionsAndFolderNamesIgnoreCase) {
  const fs::path upper = folder_->Path() / "upper";
  fs::create_directories(upper);
  fs::copy_file(folder_->Path() / "B20-B99.zbk", upper / "X.ZBK", fs::copy_options::overwrite_existing);
  fs::copy_file(folder_->Path() / "B20-B99.zbk", upper / "B20-B99.Zbk", fs::copy_options::overwrite_existing);
  OpeningBookManager m((upper / "X.ZBK").string(), Options(0, true, true));
  EXPECT_EQ(m.Kind(), kBookFileKind);
  EXPECT_EQ(m.Entries().size(), 2u);
  EXPECT_TRUE(m.HasMoves(Position()));
  CursorGame sicilian("e2e4 c7c5 g1f3 b8c6");
  m.SelectBookForGame(sicilian.cursor, Eco("B33"));
  EXPECT_EQ(m.GetBookName(), "B20-B99.Zbk");
}

TEST_F(BookFolderTest, OptionsMakeANewBookOnlyWhenTheyChange) {
  OpeningBookManager m(PathOf("Main.zbk"), Options(0, true, true));
  CursorGame sicilian("e2e4 c7c5 g1f3 b8c6");
  m.SelectBookForGame(sicilian.cursor, Eco("B33"));
  // The range book has to be open at this point: finding it still open after the first SetOptions,
  // and closed after the second, is what tells the two cases apart.
  ASSERT_NE(Entry(m, "B20-B99.zbk")->book, nullptr);
  OpeningBook* before = m.DefaultBook();

  BookOptions same = m.Options();
  same.changed = true;  // the spare field does not count
  m.SetOptions(same);
  EXPECT_EQ(m.DefaultBook(), before);
  EXPECT_NE(Entry(m, "B20-B99.zbk")->book, nullptr);

  m.SetOptions(Options(2, true, true));
  EXPECT_NE(m.DefaultBook(), before);
  EXPECT_NE(dynamic_cast<GambitBook*>(m.DefaultBook()), nullptr);
  // A new style replaces the loaded book and closes the range books, so the current book cannot be
  // one made in the old style.
  EXPECT_EQ(m.CurrentBook(), m.DefaultBook());
  EXPECT_EQ(Entry(m, "B20-B99.zbk")->book, nullptr);
}

TEST_F(BookFolderTest, AStyleOutsideTheThreeIsTheTournamentStyle) {
  OpeningBookManager m(PathOf("Main.zbk"), Options(7, true, true));
  EXPECT_EQ(m.Options().type, 0);
  EXPECT_NE(dynamic_cast<TournamentBook*>(m.DefaultBook()), nullptr);
  CursorGame sicilian("e2e4 c7c5 g1f3 b8c6");
  m.SelectBookForGame(sicilian.cursor, Eco("B33"));
  // Style 1 comes between, so that -3 really has to bring the tournament style back. Without this
  // step the book left from style 7 would satisfy the checks.
  m.SetOptions(Options(1, true, true));
  m.SelectBookForGame(sicilian.cursor, Eco("B33"));
  m.SetOptions(Options(-3, true, true));
  EXPECT_EQ(m.Options().type, 0);
  EXPECT_NE(dynamic_cast<TournamentBook*>(m.DefaultBook()), nullptr);
  // The range book made before goes with the manager, once.
  m.SelectBookForGame(sicilian.cursor, Eco("B33"));
  EXPECT_NE(m.CurrentBook(), m.DefaultBook());
}

TEST(TreeBookManager, StyleSetsStrictAndModeFollowsTheOptions) {
  test::RecordingServices services;
  ScratchFolder folder;
  {
    // The block closes this tree before the manager opens the same files under the name with
    // ".ctg".
    OpeningTree tree(folder.Base());
    ASSERT_EQ(tree.AddPosition(Position(), nullptr), 0);
  }
  BookOptions options;
  options.type = 1;
  options.mode = 3;
  OpeningBookManager m(folder.Base() + ".ctg", options);
  EXPECT_EQ(m.Kind(), kTreeBookKind);
  TreeBook* tree = m.DefaultBook()->AsTreeBook();
  ASSERT_NE(tree, nullptr);
  EXPECT_FALSE(tree->strict);
  EXPECT_EQ(tree->Mode(), 3);
  EXPECT_TRUE(m.Entries().empty());
  options.type = 0;
  options.mode = 1;
  // Unlike a book file, which is made anew for a new style, the tree keeps its object and only
  // takes over the settings: style 0 turns `strict` on, and the mode goes from 3 to 1.
  m.SetOptions(options);
  EXPECT_EQ(m.DefaultBook(), tree) << "a tree stays open";
  EXPECT_TRUE(tree->strict);
  EXPECT_EQ(tree->Mode(), 1);
}

// HasMoves asks for a continuation, not whether the position occurs: after 2...Nc6 the first line
// has ended, so the answer is false, just as for 1. c4, which is in neither line.
TEST(BookFileHasMoves, TrueAlongItsLinesAndFalseBeyond) {
  TournamentBook book(test::BookFromLines({"1. e4 e5 2. Nf3 Nc6", "1. d4 d5"}));
  EXPECT_TRUE(book.HasMoves(Position()));
  EXPECT_TRUE(book.HasMoves(test::AfterMoves("1. e4 e5")));
  EXPECT_FALSE(book.HasMoves(test::AfterMoves("1. e4 e5 2. Nf3 Nc6")));
  EXPECT_FALSE(book.HasMoves(test::AfterMoves("1. c4")));
}

// The user's book folder: made on first use and given the shipped books that it lacks;
// the user's own files are never replaced.
TEST(BooksFolder, ShippedBooksAreCopiedWhenMissing) {
  ScratchFolder scratch;
  const fs::path program = scratch.Path() / "program";
  const fs::path config = scratch.Path() / "config";
  fs::create_directories(program / "data" / "Books");
  std::ofstream(program / "data" / "Books" / "Openings.zbk") << "shipped book";
  for (const char* ext : {"ctg", "ctb", "cto"}) std::ofstream(program / "data" / (std::string("General.") + ext)) << ext;
  const char* old = std::getenv("XDG_CONFIG_HOME");
  // The text is copied because setenv may invalidate what getenv returned; `old` serves later only
  // to tell whether the variable was set.
  const std::string saved = old ? old : "";
  // Sends the settings folder into the scratch folder, so the test does not touch the real one of
  // whoever runs it.
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  test::RecordingServices services;
  services.settings.programFolder = program.string();

  const fs::path books = config / "zelkohome" / "Books";
  fs::create_directories(books);
  std::ofstream(books / "Openings.zbk") << "the user's own";
  // The call that returns the path also does the copying, so the files are checked after it.
  EXPECT_EQ(GetBooksFolder(), books);
  auto text = [](const fs::path& p) {
    std::ifstream in(p);
    std::string s;
    std::getline(in, s);
    return s;
  };
  EXPECT_EQ(text(books / "Openings.zbk"), "the user's own");
  // Each shipped file holds its own extension as text, so a copy under the wrong name would show.
  for (const char* ext : {"ctg", "ctb", "cto"}) EXPECT_EQ(text(books / (std::string("General.") + ext)), ext);
  EXPECT_FALSE(fs::exists(books / "General.ctg.part"));

  // A file where the folder should be: the books stay where they are, nothing breaks.
  fs::remove_all(config / "zelkohome");
  std::ofstream(config / "zelkohome") << "in the way";
  // The path stays the same although the folder cannot be made under a regular file.
  EXPECT_EQ(GetBooksFolder(), books);
  EXPECT_TRUE(fs::is_regular_file(config / "zelkohome"));
  // The variable belongs to the whole process, so later tests would see the scratch path. The
  // checks above are EXPECTs, which do not return early, so a failed one still reaches this. A
  // variable that was unset is removed, not set to an empty text.
  if (old) setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else unsetenv("XDG_CONFIG_HOME");
}

// A search display that keeps the book names it is given.
class RecordingSearchView : public SearchView {
 public:
  // The view may not outlive the call, so the name is kept as a string of its own.
  void ShowBookName(std::string_view name) override { names.emplace_back(name); }
  std::vector<std::string> names;
};

class LoadedBookListTest : public BookFolderTest {
 protected:
  // The sessions exist before a test makes its list. As a member of the fixture the pool also
  // outlives that list, which is local to the test.
  LoadedBookListTest() {
    for (int i = 0; i < 3; ++i) pool.CreateSession();
  }
  ChessEngine& Engine(int i) { return *pool.GetSession(i); }

  EnginePool pool;
};

TEST_F(LoadedBookListTest, BooksGoToEveryEngineOrToTheTarget) {
  LoadedBookList books;
  const int all = books.AddBook(PathOf("Main.zbk"));
  ASSERT_EQ(all, 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Engine(i).Book, books.At(0)) << i;

  books.SetToAllEngines(false);
  // With the switch for all engines off, a new book goes to the target alone; the others keep the
  // one they have.
  books.SetTarget(&Engine(1));
  ASSERT_EQ(books.AddBookWithOptions(PathOf("A00-B99.zbk"), 1, 2, false, true), 1);
  EXPECT_EQ(Engine(1).Book, books.At(1));
  EXPECT_EQ(Engine(0).Book, books.At(0));
  EXPECT_EQ(Engine(2).Book, books.At(0));

  EXPECT_EQ(books.FindByName(PathOf("A00-B99.zbk")), 1);
  EXPECT_EQ(books.FindByName(PathOf("B20-B99.zbk")), -1);
  // Two books are loaded, so index 2 is just past the end; a bad index is refused without removing
  // anything.
  EXPECT_FALSE(books.RemoveAt(2));
  EXPECT_FALSE(books.RemoveAt(-1));
  // An engine object whose book goes keeps the last book still loaded; with none left,
  // it has none.
  ASSERT_TRUE(books.RemoveAt(0));
  EXPECT_EQ(books.Count(), 1);
  EXPECT_EQ(Engine(0).Book, books.At(0));
  EXPECT_EQ(Engine(2).Book, books.At(0));
  EXPECT_EQ(Engine(1).Book, books.At(0));
  EXPECT_FALSE(books.Remove(nullptr));
  EXPECT_TRUE(books.Remove(books.Get(0)));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Engine(i).Book, nullptr) << i;
}

TEST_F(LoadedBookListTest, InsertedBooksAreNamedInTheSearchDisplay) {
  RecordingSearchView view;
  ScopedEngineViews views(EngineViews{.search = &view});
  LoadedBookList books;
  // The list takes ownership of the manager. The display gets the file name without its folder,
  // and exactly once.
  EXPECT_EQ(books.InsertBook(std::make_unique<OpeningBookManager>(PathOf("Main.zbk"), BookOptions{})), 0);
  EXPECT_EQ(view.names, (std::vector<std::string>{"Main.zbk"}));
  EXPECT_EQ(Engine(2).Book, books.At(0));
}

TEST_F(LoadedBookListTest, ResetAllClosesRangeBooksAndMissingFilesFindNothing) {
  LoadedBookList books;
  ASSERT_EQ(books.AddBookWithOptions(PathOf("Main.zbk"), Options(0, true, true)), 0);
  CursorGame sicilian("e2e4 c7c5 g1f3 b8c6");
  // Asking for a move opens the range book for B33, which gives ResetAll something to close.
  EXPECT_FALSE(books.At(0)->GameBookMove(sicilian.cursor, Eco("B33")).IsNull());
  EXPECT_EQ(books.Get(0)->GetBookName(), "B20-B99.zbk");
  books.ResetAll();
  EXPECT_EQ(books.Get(0)->GetBookName(), "Main.zbk");
  for (const EcoBookEntry& e : books.Get(0)->Entries()) EXPECT_EQ(e.book, nullptr) << e.name;

  // One name for each kind of book. A missing file still takes a place in the list and acts as a
  // book without moves, and neither adding nor asking it may create the file.
  for (const char* missing : {"Missing.zbk", "Missing.ctg"}) {
    const int index = books.AddBook(PathOf(missing));
    ASSERT_GE(index, 0) << missing;
    EXPECT_FALSE(books.At(index)->HasMoves(Position())) << missing;
    EXPECT_TRUE(books.At(index)->BookMove(Position()).IsNull()) << missing;
    EXPECT_FALSE(fs::exists(PathOf(missing))) << missing;
  }
}

}  // namespace
}  // namespace zh
