// The book load dialog: the add checks in their order, marks by click, Space and
// Enter (not by the cursor keys), what OK does with the entries, a list of more books
// than the dialog may add, removal of several marked books, and the scope of a new book.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>
#include <QTest>
#include <unistd.h>

#include "app/temp_folder.h"
#include "books/loaded_books.h"
#include "books/ui/book_load_dialog.h"
#include "books/ui/book_commands.h"
#include "books_ui/load_dialog_script.h"
#include "engines/engine_manager.h"
#include "engines/engine_pool.h"
#include "engines/ui/computer_options_dialog.h"
#include "engines/ui/engine_dialog_links.h"
#include "gamewindow/command_registry.h"
#include "gamewindow/ui/search_display_window.h"
#include "support/recording_services.h"

namespace zh::test {
namespace {

// Members go in reverse order, so the book list is destroyed before the folder and the services
// declared above it.
class BookLoadDialogTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return folder / name; }
  // Dereferences without a check, so `i` must be below `books.Count()`; the tests assert the count
  // first where it could be wrong.
  std::string LoadedPath(int i) const { return books.Get(i)->GetPath(); }
  // The add button with the file dialog answering `path`; the error boxes it gave.
  std::vector<std::string> Add(ModalDialogBOOK_LOAD& dialog, const std::string& path) {
    // The answer is queued before the click, because the click runs the file dialog and takes the
    // answer before it returns. The calls are cleared so that the boxes returned come from this
    // one click.
    FileDialogAnswer answer;
    answer.ok = true;
    answer.path = path;
    services.fileDialogAnswers.push_back(answer);
    services.calls.clear();
    dialog.ControlAs<QPushButton>(ControlKind::PushButton, ModalDialogBOOK_LOAD::kAddButton)->click();
    return services.CallsStartingWith("ErrorBox");
  }
  // Gives the texts as they are shown, so a marked line starts with "*".
  std::vector<std::string> Lines(const ModalDialogBOOK_LOAD& dialog) const {
    std::vector<std::string> lines;
    for (int i = 0; i < dialog.List()->count(); ++i) lines.push_back(dialog.List()->item(i)->text().toStdString());
    return lines;
  }
  // `visualItemRect` counts from the viewport, so the click goes there and not to the list widget.
  // Both tests that use it show the dialog first, so that the lines have been laid out.
  void ClickLine(ModalDialogBOOK_LOAD& dialog, int row) {
    QListWidget* list = dialog.List();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
  }

  RecordingServices services;
  TempFolder folder;
  LoadedBookList books;
};

TEST_F(BookLoadDialogTest, AddChecksComeInTheirOrder) {
  books.AddBook(Path("loaded.zbk"));
  ModalDialogBOOK_LOAD dialog(nullptr, books);
  dialog.FillBookList();
  // The current directory belongs to the whole process. It moves to the folder so that the
  // relative cases below name files in it, and it is put back afterwards.
  const std::string cwd = std::filesystem::current_path().string();
  ASSERT_EQ(chdir(folder.path().c_str()), 0);
  struct Case {
    std::string path;
    std::vector<std::string> errors;
  };
  const std::string notABook = "ErrorBox: Not an openings book!", inUse = "ErrorBox: Book already in use!";
  // All cases run on one dialog, so their order counts: the second tree.CTG is refused only
  // because the first was accepted. The relative and "sub/.." forms show that files are compared
  // by the place they lead to, not by their spelling.
  const std::vector<Case> cases = {
      {Path("x.pgn"), {notABook}},
      {Path("x"), {notABook}},
      {Path("tree.CTG"), {}},
      {Path("tree.CTG"), {inUse}},
      {Path("sub/../loaded.zbk"), {inUse}},
      {"loaded.zbk", {inUse}},
      {"./tree.CTG", {inUse}},
      {Path("book.ZBK"), {}},
  };
  // EXPECT, not ASSERT, so that a failing case still reaches the line that restores the directory.
  for (const Case& c : cases) EXPECT_EQ(Add(dialog, c.path), c.errors) << c.path;
  ASSERT_EQ(chdir(cwd.c_str()), 0);
  // Of the eight cases two are accepted, which gives 1 + 2 = 3 lines. The newest one becomes the
  // current line, row 2.
  EXPECT_EQ(Lines(dialog), (std::vector<std::string>{LoadedPath(0), Path("tree.CTG"), Path("book.ZBK")}));
  EXPECT_EQ(dialog.List()->currentRow(), 2);
  // The request: trees first, in the books folder.
  const FileDialogRequest& request = services.fileDialogRequests.back();
  ASSERT_EQ(request.filters.size(), 3u);
  EXPECT_EQ(request.filters[0].second, "*.CTG");
  EXPECT_EQ(request.filters[1].second, "*.ZBK");
  EXPECT_EQ(request.filters[2].second, "*.*");
  EXPECT_EQ(request.defaultExtension, "ZBK");
  EXPECT_EQ(request.fileName, "*.CTG");

  // The 21st entry is refused; a cancelled file dialog adds nothing.
  for (int i = 3; i < 20; ++i) EXPECT_TRUE(Add(dialog, Path("b" + std::to_string(i) + ".zbk")).empty());
  // The 3 lines from above and 17 more (i = 3 to 19) make 20, so this add would be the 21st.
  EXPECT_EQ(Add(dialog, Path("b20.zbk")), std::vector<std::string>{"ErrorBox: Too many books loaded!"});
  // With no answer waiting, the recording services act as a cancelled dialog. The button is
  // clicked directly because `Add` would queue an answer.
  services.fileDialogAnswers.clear();
  dialog.ControlAs<QPushButton>(ControlKind::PushButton, ModalDialogBOOK_LOAD::kAddButton)->click();
  EXPECT_EQ(dialog.List()->count(), 20);
}

TEST_F(BookLoadDialogTest, MarksToggleByClickSpaceAndEnterNotByCursorKeys) {
  books.AddBook(Path("one.zbk"));
  books.AddBook(Path("two.zbk"));
  ModalDialogBOOK_LOAD dialog(nullptr, books);
  dialog.FillBookList();
  dialog.show();
  // The first line is selected by filling, not marked.
  EXPECT_EQ(dialog.List()->currentRow(), 0);
  EXPECT_EQ(Lines(dialog)[0], LoadedPath(0));
  ClickLine(dialog, 1);
  EXPECT_EQ(Lines(dialog)[1], "*" + LoadedPath(1));
  // The click left row 1 current. Up, Down, Up passes over both lines and ends on row 0, the line
  // that Space and Enter then act on.
  QTest::keyClick(dialog.List(), Qt::Key_Up);
  QTest::keyClick(dialog.List(), Qt::Key_Down);
  QTest::keyClick(dialog.List(), Qt::Key_Up);
  EXPECT_EQ(Lines(dialog), (std::vector<std::string>{LoadedPath(0), "*" + LoadedPath(1)}));
  // The model's selection follows the cursor although the marks stay as they were.
  EXPECT_EQ(dialog.Model().Selected(), 0);
  QTest::keyClick(dialog.List(), Qt::Key_Space);
  EXPECT_EQ(Lines(dialog)[0], "*" + LoadedPath(0));
  // A second toggle of the same row, so the mark that Space set goes away again.
  QTest::keyClick(dialog.List(), Qt::Key_Return);
  EXPECT_EQ(Lines(dialog)[0], LoadedPath(0));
  ClickLine(dialog, 1);
  EXPECT_EQ(Lines(dialog)[1], LoadedPath(1));
}

TEST_F(BookLoadDialogTest, OkLoadsUnmarkedNewFilesRemovesMarkedBooksAndEndsBookEditing) {
  // The dialog's lines will be 0 old.zbk, 1 kept.zbk, 2 dropped.zbk and 3 failing.ctg. The toggles
  // below use these rows.
  books.AddBook(Path("old.zbk"));
  ModalDialogBOOK_LOAD dialog(nullptr, books);
  dialog.FillBookList();
  ASSERT_TRUE(Add(dialog, Path("kept.zbk")).empty());
  ASSERT_TRUE(Add(dialog, Path("dropped.zbk")).empty());
  ASSERT_TRUE(Add(dialog, Path("failing.ctg")).empty());
  dialog.Model().Toggle(0);  // the loaded book goes
  dialog.Model().Toggle(2);  // the new file is not loaded
  // The model's loader can be replaced. The real one is kept and wrapped, so only failing.ctg
  // reports -1 and kept.zbk is really loaded.
  const auto load = dialog.Model().load;
  dialog.Model().load = [&](const std::string& path, const BookOptions& options) {
    return path == Path("failing.ctg") ? -1 : load(path, options);
  };
  int editingEnded = 0;
  // The three adds above were recorded as well; without this the check for exactly one error box
  // would not be about OK alone.
  services.calls.clear();
  dialog.ApplyChoice(nullptr, true, [&] { ++editingEnded; });
  EXPECT_EQ(services.CallsStartingWith("ErrorBox"), std::vector<std::string>{"ErrorBox: Could not load book!"});
  // One book goes, one is loaded, one is skipped and one fails: 1 - 1 + 1 = 1. As a book is left,
  // the callback must not run.
  ASSERT_EQ(books.Count(), 1);
  EXPECT_EQ(LoadedPath(0), Path("kept.zbk"));
  EXPECT_EQ(editingEnded, 0);

  // The last book removed: book editing goes off.
  ModalDialogBOOK_LOAD last(nullptr, books);
  // A new dialog takes its lines from the books as they are now, so row 0 is kept.zbk.
  last.FillBookList();
  last.Model().Toggle(0);
  last.ApplyChoice(nullptr, true, [&] { ++editingEnded; });
  EXPECT_EQ(books.Count(), 0);
  EXPECT_EQ(editingEnded, 1);
}

TEST_F(BookLoadDialogTest, MoreBooksThanTheDialogAddsAreListedAndTwoMarkedOnesGo) {
  // `AddBook` returns the new book's index. The list itself takes more than 20 books; the limit is
  // the dialog's.
  for (int i = 0; i < 22; ++i) ASSERT_EQ(books.AddBook(Path("b" + std::to_string(i) + ".zbk")), i);
  ModalDialogBOOK_LOAD dialog(nullptr, books);
  dialog.FillBookList();
  ASSERT_EQ(dialog.List()->count(), 22);
  // The count is already past 20, so the check must refuse from 20 upwards and not just at 20.
  EXPECT_EQ(Add(dialog, Path("more.zbk")), std::vector<std::string>{"ErrorBox: Too many books loaded!"});
  dialog.show();
  ClickLine(dialog, 1);
  ClickLine(dialog, 2);
  services.calls.clear();
  // Marks refer to the lines as shown. Once b1 is gone, index 2 holds b3, so a removal by stale
  // index would take b3 and leave b2.
  dialog.ApplyChoice(nullptr, true, {});
  EXPECT_TRUE(services.CallsStartingWith("ErrorBox").empty());
  ASSERT_EQ(books.Count(), 20);
  std::vector<std::string> expected;
  for (int i = 0; i < 22; ++i)
    if (i != 1 && i != 2) expected.push_back(Path("b" + std::to_string(i) + ".zbk"));
  for (int i = 0; i < 20; ++i) EXPECT_EQ(LoadedPath(i), expected[static_cast<size_t>(i)]) << i;
}

TEST_F(BookLoadDialogTest, ANewBookGoesToOneEngineObjectOrTheSelectedOneToAll) {
  // Both sessions exist before the first book is added, so the checks below show that adding a
  // book reaches engine objects already there.
  EnginePool pool;
  ASSERT_EQ(pool.CreateSession(), 0);
  ASSERT_EQ(pool.CreateSession(), 1);
  ChessEngine& first = *pool.GetSession(0);
  ChessEngine& second = *pool.GetSession(1);
  books.AddBook(Path("shared.zbk"));
  BookManager* shared = books.Get(0);
  EXPECT_EQ(first.Book, shared);
  EXPECT_EQ(second.Book, shared);

  // From the computer options: the new book goes to that engine object alone.
  ModalDialogBOOK_LOAD own(nullptr, books);
  own.FillBookList();
  ASSERT_TRUE(Add(own, Path("own.ctg")).empty());
  // Here the engine object is named and the flag for all is off, so the first one must keep the
  // shared book.
  own.ApplyChoice(&second, false, {});
  ASSERT_EQ(books.Count(), 2);
  EXPECT_EQ(second.Book, books.Get(1));
  EXPECT_EQ(first.Book, shared);
  EXPECT_TRUE(books.ToAllEngines());

  // From the game window: the selected loaded line goes to every engine object.
  ModalDialogBOOK_LOAD all(nullptr, books);
  all.FillBookList();
  // Row 1 is own.ctg, which the second engine object already uses, so the change shows in the
  // first. With no new file and no mark, the selected line alone decides.
  all.List()->setCurrentRow(1);
  all.ApplyChoice(nullptr, true, {});
  EXPECT_EQ(first.Book, books.Get(1));
  EXPECT_EQ(second.Book, books.Get(1));
}

// The computer options' book button, as the program installs it: the new book goes to
// that dialog's engine object alone.
TEST_F(BookLoadDialogTest, TheComputerOptionsBookButtonLoadsForItsEngineObject) {
  // This fills program-wide registrations, which the last lines of the test take out again.
  InstallBookDialogs();
  // The manager owns a book list of its own; the fixture's `books` plays no part in this test.
  EngineManager manager(0, std::make_unique<LoadedBookList>(), 8ull << 20);
  const int first = manager.Pool().CreateSession();
  const int other = manager.Pool().CreateSession();
  ASSERT_GE(first, 0);
  ASSERT_GE(other, 0);
  ChessEngine* engine = manager.Pool().GetSession(first);
  ASSERT_NE(engine, nullptr);
  ModalDialogCOMP_OPT options(nullptr, manager.Table(), &manager.Pool(), &manager.Books());
  options.Fill(engine, true);
  bool seen = false;
  // Has to come before the click, since the button opens a modal dialog and the click returns only
  // after it closes. `seen` tells whether the script really met the dialog.
  AddOnNextLoadDialog(services, Path("own.zbk"), seen);
  options.ControlAs<QPushButton>(ControlKind::PushButton, 22)->click();
  EXPECT_TRUE(seen);
  ASSERT_EQ(manager.Books().Count(), 1);
  EXPECT_EQ(engine->Book, manager.Books().At(0));
  ChessEngine* second = manager.Pool().GetSession(other);
  ASSERT_NE(second, engine);
  EXPECT_EQ(second->Book, nullptr);
  // The dialog's book list now offers it.
  EXPECT_EQ(options.BookList()->count(), 2);
  // The commands, the links and the factory outlive this test's objects, so they are cleared for
  // the tests that follow in the same process.
  CommandRegistry::Program().Unregister(79);
  CommandRegistry::Program().Unregister(80);
  InstalledEngineDialogLinks() = {};
  SrchDisplWindow::SetBookListFactory(nullptr);
}

}  // namespace
}  // namespace zh::test
