// The tree commands over a host of the test's own: opening and creating trees,
// attaching them as the engines' book, the guards of book editing, importing and
// learning from databases, clearing learned values, other programs' books, merging
// and saving under a new name, each with the failures that must change nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "shell/message_ids.h"
#include "books/book_manager.h"
#include "books/commands/engine_tree_learner.h"
#include "books/commands/tree_command_host.h"
#include "books/commands/tree_commands.h"
#include "books/commands/tree_dialog_models.h"
#include "books/learning/tree_learning.h"
#include "books/loaded_books.h"
#include "books/tree/opening_tree.h"
#include "books/tree/tree_book.h"
#include "books/tree/tree_test_util.h"
#include "core/rules/movelist.h"
#include "core/rules/position.h"
#include "database/database_manager.h"
#include "engines/chess_engine.h"
#include "database/file_database.h"
#include "database/game/game_cursor.h"
#include "database/game/game_item.h"
#include "support/file_size_limit.h"
#include "support/recording_services.h"

namespace zh {
namespace {

namespace fs = std::filesystem;
using test::ScratchFolder;

// The two games share no position but the start. Four plies each give 1 + 4 + 4 = 9 positions, and
// the start counts one white and one black win. The rebuild test relies on both numbers, so a
// changed move or result here changes what it must expect.
constexpr char kTwoGames[] =
    "[Event \"a\"]\n[White \"W\"]\n[Black \"B\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 Nc6 1-0\n\n"
    "[Event \"b\"]\n[White \"W\"]\n[Black \"B\"]\n[Result \"0-1\"]\n\n1. d4 d5 2. c4 e6 0-1\n";

// A file that is missing reads as an empty string, the same as an empty file, because the stream
// just fails to open. A test that must tell the two apart asks fs::exists as well.
std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The bar after each file keeps bytes that move from the end of one file to the start of the next
// from comparing equal. Only what is on disk is seen, so a test whose open tree may hold changes
// in memory calls Flush before it compares.
std::string TreeBytes(const std::string& base) {
  std::string all;
  for (const char* e : {".ctg", ".ctb", ".cto"}) all += Bytes(base + e) + "|";
  return all;
}

// Answers are queued and taken in order, one for each file dialog. A dialog that finds the queue
// empty counts as cancelled, which some tests use on purpose.
FileDialogAnswer Chosen(const std::string& path) {
  FileDialogAnswer answer;
  answer.ok = true;
  answer.path = path;
  return answer;
}

// The book list and the database manager are real, so the commands work on real files. The rest is
// switches the tests set and counters they read.
class FakeHost final : public TreeCommandHost {
 public:
  bool BookEditOn() const override { return bookEdit; }
  bool BookEditBusy() const override { return busy; }
  // Each call is counted, so a test can tell "left on" from "turned off and on again", which end
  // in the same state.
  void ToggleBookEdit() override {
    ++toggles;
    bookEdit = !bookEdit;
  }
  OpeningTree* PaneTree() override {
    // The tree is looked up in the book list at each call and not remembered, so the pane follows
    // whatever the commands attach or remove. The first position tree wins, and without one the
    // result is null.
    for (int i = 0; i < books.Count(); ++i)
      if (OpeningBookManager* m = books.Get(i); m->IsPositionTree()) return m->DefaultBook()->AsTreeBook()->Tree();
    return nullptr;
  }
  void DropTreePane() override { ++drops; }
  void RefreshTree() override { ++refreshes; }
  TreeSettings& Settings() override { return settings; }
  // A null list makes attaching fail after the earlier steps of a command have worked. The end of
  // the save test needs this.
  LoadedBookList* Books() override { return noBooks ? nullptr : &books; }
  DatabaseManager* Databases() override { return &databases; }
  void SuspendDatabase() override { ++suspends; }
  void ResumeDatabase() override { ++resumes; }
  // A handler that was not set stands for Cancel. The check is needed because calling an empty
  // std::function throws.
  bool AskImport(TreeImportModel& model) override { return askImport && askImport(model); }
  bool AskLearn(TreeLearnModel& model) override { return askLearn && askLearn(model); }
  std::string TreeFolderSetting() override { return folder; }
  fs::path BooksFolder() override { return booksFolder; }

  bool bookEdit = false, busy = false, noBooks = false;
  int toggles = 0, drops = 0, refreshes = 0, suspends = 0, resumes = 0;
  TreeSettings settings;
  LoadedBookList books;
  DatabaseManager databases;
  std::function<bool(TreeImportModel&)> askImport;
  std::function<bool(TreeLearnModel&)> askLearn;
  std::string folder;
  fs::path booksFolder;
};

class TreeCommandsTest : public ::testing::Test {
 protected:
  TreeCommandsTest() {
    // The tests compare whole message boxes, so each text they expect must be set here or in the
    // test itself. "Cannot open" ends in a line break because the commands put the path after it.
    const std::pair<int, const char*> texts[] = {
        {msg::M_TREE_CANNOT_OPEN, "Cannot open\n"},
        {msg::M_TREE_WRITE_PROTECTED_CD, "Tree is write protected (CD)"},
        {msg::M_TREE_WRITE_PROTECTED, "Tree is write protected"},
        {msg::M_TREE_NOTHING_SELECTED, "Nothing selected"},
        {msg::M_TREE_NO_DISK_SPACE, "Not enough disk space"},
        {msg::M_TREE_MERGE_ITSELF, "A tree cannot be merged into itself"},
        {msg::M_TREE_COPY_ITSELF, "A tree cannot be copied onto its own files"},
        {msg::M_TREE_COPY_FAILED, "The tree could not be copied"},
        {msg::M_TREE_NEW_BOOK_FAILED, "Couldn't open new book"},
        {msg::M_TREE_WRITE_ERROR, "Write error in tree"},
        {msg::M_TREE_NEW_POSITIONS, "new positions."},
    };
    for (const auto& [id, text] : texts) services_.texts[id] = text;
  }
  // An empty tree's files.
  void Make(const char* name) { OpeningTree tree(Base(name)); }
  // The path has no extension. Callers add .ctg, .ctb, .cto or .tqj to reach the single files of
  // one tree.
  std::string Base(const char* name) const { return (folder_.Path() / name).string(); }
  // A tree with the two games, attached with book editing on.
  OpeningTree& AttachFilled(const char* name = "open") {
    {
      // The inner block closes this tree before AttachTree opens the same files a second time.
      OpeningTree tree(Base(name));
      AddGames(tree);
    }
    // These are EXPECT checks because ASSERT expands to a plain return, which a function with a
    // result cannot have.
    EXPECT_TRUE(AttachTree(host_, Base(name) + ".ctg"));
    EXPECT_TRUE(host_.bookEdit);
    return *host_.PaneTree();
  }
  // A failed ASSERT leaves only this helper, not the test that called it. Games are numbered from
  // 1, and the database is released at the end so that later checks for open databases start from
  // none.
  void AddGames(OpeningTree& tree) {
    const std::string pgn = Pgn();
    TQFileDatabase* db = host_.databases.Open(pgn, DatabaseManager::kPgn);
    ASSERT_TRUE(db != nullptr);
    for (int i = 1; i <= db->GetCount(); ++i) {
      TQGame game;
      ASSERT_EQ(db->ReadGame(i, game, false), 0);
      ASSERT_EQ(tree.AddGameToTree(game), 0);
    }
    host_.databases.Release(db);
  }
  std::string Pgn() {
    const std::string path = (folder_.Path() / "two.pgn").string();
    // The file is written once for each test and then reused. The stream is a temporary, so the
    // file is complete and closed at the end of this statement.
    if (!fs::exists(path)) std::ofstream(path) << kTwoGames;
    return path;
  }
  // A tree of split buckets: games of legal moves picked by their number.
  void MakeSplitTree(const char* name) {
    OpeningTree tree(Base(name));
    for (int seed = 0; seed < 40; ++seed) ASSERT_EQ(tree.AddGameToTree(test::WalkedGame(seed, 16)), 0);
    // This guards the test data itself: if a page came to hold more, the tests that need split
    // buckets would fail here instead of passing on a tree that is too simple.
    ASSERT_GT(tree.Files().Pages().PageCount(), 2u) << "a tree of split buckets";
  }
  // The list covers everything since services_.calls was last cleared, so a test with several
  // steps clears it between them or sees older boxes again.
  std::vector<std::string> Errors() const { return services_.CallsStartingWith("ErrorBox"); }
  void ReadOnly(const std::string& base) {
    // The permissions are replaced, not added to: the owner keeps reading and nobody can write.
    // Trees must be closed before this, or they keep the write access they already have.
    for (const char* e : {".ctg", ".ctb", ".cto"}) fs::permissions(base + e, fs::perms::owner_read);
  }

  test::RecordingServices services_;
  ScratchFolder folder_;
  // Members are destroyed in reverse order. As the last one, the host closes its trees and
  // databases while the folder and the services still exist.
  FakeHost host_;
};

TEST_F(TreeCommandsTest, CreatingOverANameRemovesItsFilesAndTurnsBookEditingOn) {
  // With the journal of a write that was cut off: it belongs to the old tree.
  for (const char* e : {".ctg", ".ctb", ".cto", ".tqj"}) std::ofstream(Base("fresh") + e) << "not a tree";
  host_.folder = folder_.Path().string();
  // The old files hold text that is no tree, so the creation can only succeed with zero positions
  // if they are removed first and not opened.
  services_.fileDialogAnswers.push_back(Chosen(Base("fresh") + ".CTG"));
  EXPECT_TRUE(OpenTree(host_, true));
  ASSERT_EQ(services_.fileDialogRequests.size(), 1u);
  const FileDialogRequest& request = services_.fileDialogRequests[0];
  EXPECT_TRUE(request.IsSave());
  EXPECT_EQ(request.fileName, (folder_.Path() / "NEWBOOK.CTG").string());
  EXPECT_EQ(request.filters.size(), 1u);
  EXPECT_EQ(request.filters[0].second, "*.CTG");
  EXPECT_EQ(Errors(), std::vector<std::string>{});
  ASSERT_TRUE(host_.PaneTree() != nullptr);
  EXPECT_EQ(host_.PaneTree()->Files().Pages().PositionCount(), 0u);
  EXPECT_TRUE(host_.bookEdit);
  // From the menu with book editing on: off and on again.
  services_.fileDialogAnswers.push_back(Chosen(Base("second") + ".ctg"));
  EXPECT_TRUE(OpenTree(host_, true));
  EXPECT_TRUE(host_.bookEdit);
  // The first creation turns editing on, which is one toggle. The second starts with it on and
  // goes off and on, which makes 1 + 2 = 3.
  EXPECT_EQ(host_.toggles, 3);
  EXPECT_EQ(host_.books.Count(), 1);
}

TEST_F(TreeCommandsTest, ATreeThatCannotBeOpenedKeepsTheOldOne) {
  OpeningTree& old = AttachFilled();
  // The manager's address is kept to show that the very same book object stays in the list, not a
  // second one opened on the same path.
  const OpeningBookManager* before = host_.books.Get(0);
  const int drops = host_.drops;
  fs::create_directory(Base("bad") + ".ctb");  // a folder where a tree file should be
  services_.fileDialogAnswers.push_back(Chosen(Base("bad") + ".ctg"));
  EXPECT_FALSE(OpenTree(host_, false));
  EXPECT_EQ(Errors(), std::vector<std::string>{"ErrorBox: Cannot open\n" + Base("bad") + ".ctg"});
  ASSERT_EQ(host_.books.Count(), 1);
  EXPECT_EQ(host_.books.Get(0), before);
  EXPECT_EQ(host_.PaneTree(), &old);
  // The pane points into the old tree, so it may be dropped only once the new tree has opened. An
  // unchanged count shows that the failure came before that step.
  EXPECT_EQ(host_.drops, drops);
  // Cancel does nothing.
  EXPECT_FALSE(OpenTree(host_, false));
  EXPECT_EQ(host_.books.Get(0), before);
}

TEST_F(TreeCommandsTest, AttachingCarriesTheFirstTreeBooksSettings) {
  host_.busy = true;  // as when book editing asks for the tree
  for (const char* name : {"a", "b"}) Make(name);
  ASSERT_TRUE(AttachTree(host_, Base("a") + ".ctg"));
  // While book editing itself is asking for the tree, attaching must not toggle it, or the two
  // would call each other. Elsewhere an attach with editing off turns it on.
  EXPECT_EQ(host_.toggles, 0);
  const BookOptions defaults = host_.books.Get(0)->Options();
  EXPECT_EQ(defaults.type, 0);
  EXPECT_EQ(defaults.mode, 2);
  EXPECT_FALSE(defaults.multiOn);
  EXPECT_TRUE(defaults.earlySwitch);
  // Type, mode and early switch all differ from the values checked above (0 to 1, 2 to 3, true to
  // false), so options that were carried over cannot be mistaken for fresh ones.
  host_.books.Get(0)->SetOptions(BookOptions{1, 3, false, false});
  host_.books.AddBook(Base("other") + ".zbk");
  ASSERT_TRUE(AttachTree(host_, Base("b") + ".ctg"));
  ASSERT_EQ(host_.books.Count(), 2) << "the tree book is replaced, the other book stays";
  // The list goes from [a, other] to [other, b]: the old tree book leaves and the new one is added
  // at the end, so the tree is now at index 1.
  const OpeningBookManager* tree = host_.books.Get(1);
  EXPECT_TRUE(tree->IsPositionTree());
  EXPECT_EQ(tree->Options().type, 1);
  EXPECT_EQ(tree->Options().mode, 3);
  EXPECT_FALSE(tree->Options().earlySwitch);
  // An attachment that fails removes nothing and drops no pane.
  fs::create_directory(Base("c") + ".cto");
  const int drops = host_.drops;
  EXPECT_FALSE(AttachTree(host_, Base("c") + ".ctg"));
  EXPECT_EQ(host_.books.Get(1), tree);
  EXPECT_EQ(host_.drops, drops);
}

TEST_F(TreeCommandsTest, ATreeThatLostItsTreeFileIsNotMadeAnewOverItsOtherFiles) {
  OpeningTree& old = AttachFilled();
  MakeSplitTree("lost");
  const std::string ctb = Bytes(Base("lost") + ".ctb");
  const std::string cto = Bytes(Base("lost") + ".cto");
  // Both losses must be refused: a .ctg that is gone and one of zero bytes. Opening either as a
  // new tree would put an empty .ctg beside the old .ctb and .cto.
  for (const bool removed : {true, false}) {
    SCOPED_TRACE(removed ? "removed" : "emptied");
    if (removed) {
      fs::remove(Base("lost") + ".ctg");
    } else {
      std::ofstream(Base("lost") + ".ctg", std::ios::trunc);
    }
    services_.calls.clear();
    services_.fileDialogAnswers.push_back(Chosen(Base("lost") + ".ctg"));
    EXPECT_FALSE(OpenTree(host_, false));
    EXPECT_EQ(Errors(), std::vector<std::string>{"ErrorBox: Cannot open\n" + Base("lost") + ".ctg"});
    EXPECT_EQ(host_.PaneTree(), &old);
    // The refusal must leave the .ctg as it was found: not created where it was missing, and not
    // deleted where it was empty.
    EXPECT_EQ(fs::exists(Base("lost") + ".ctg"), !removed);
    if (!removed) {
      EXPECT_EQ(fs::file_size(Base("lost") + ".ctg"), 0u);
    }
    EXPECT_TRUE(Bytes(Base("lost") + ".ctb") == ctb);
    EXPECT_TRUE(Bytes(Base("lost") + ".cto") == cto);
  }
}

TEST_F(TreeCommandsTest, ADamagedTreeIsRebuiltFromADatabaseAndReplacedOnlyWhenComplete) {
  services_.texts[msg::M_TREE_REBUILD_FAILED] = "The tree could not be rebuilt:\n";
  MakeSplitTree("lost");
  fs::remove(Base("lost") + ".ctg");
  // The journal of a write the damage cut off: it must not be played over the new tree.
  std::ofstream(Base("lost") + ".tqj") << "a journal of the damaged tree";
  // The missing .ctg counts as empty here. The journal is added by hand because TreeBytes reads
  // only the three tree files, and a failed rebuild must leave the journal alone too.
  const std::string damaged = TreeBytes(Base("lost")) + Bytes(Base("lost") + ".tqj");
  const std::string path = Base("lost") + ".ctg";
  std::string pgn25;
  // Twenty-five copies of two games make 50, which gives the stop case room to end the import
  // before its last game.
  for (int i = 0; i < 25; ++i) pgn25 += kTwoGames + std::string("\n");
  std::ofstream(Base("many") + ".pgn") << pgn25;
  // The new tree's place is taken by a folder that cannot be removed.
  const fs::path blocked = folder_.Path() / ("__TMP$tree-" + std::to_string(getpid()) + "-lost.ctb");

  struct Case {
    const char* name;
    bool chooseDatabase, confirm, stop, blockTemporary;
    const char* error;
  };
  // The cases are ordered by how far the rebuild gets: no database, no confirmation, stopped
  // during the import, and a new tree that cannot be written. Only the last shows a box; an empty
  // error text means that none is expected.
  for (const Case& c : {Case{"no database chosen", false, false, false, false, ""},
                        Case{"import dialog cancelled", true, false, false, false, ""},
                        Case{"stopped before the last game", true, true, true, false, ""},
                        Case{"the new tree cannot be written", true, true, false, true,
                             "ErrorBox: The tree could not be rebuilt:\n"}}) {
    SCOPED_TRACE(c.name);
    services_.calls.clear();
    if (c.chooseDatabase) services_.fileDialogAnswers.push_back(Chosen(Base("many") + ".pgn"));
    // The handler holds a reference to this round's case. That is sound because the next round, or
    // the code after the loop, replaces it before it is called again.
    host_.askImport = [&c](TreeImportModel&) { return c.confirm; };
    if (c.stop) services_.stopAnswers.push_back(true);
    if (c.blockTemporary) {
      fs::create_directory(blocked);
      // A file inside keeps the folder from being removed by a plain remove, which takes empty
      // folders only.
      std::ofstream(blocked / "x") << "x";
    }
    EXPECT_FALSE(RebuildTree(host_, path));
    // An answer that was not used up must not stop the rebuild of the next round.
    services_.stopAnswers.clear();
    // The blocking folder has to go before the scan below, which would otherwise take it for a
    // temporary file the rebuild left behind.
    fs::remove_all(blocked);
    EXPECT_EQ(Errors(), *c.error ? std::vector<std::string>{c.error + path} : std::vector<std::string>{});
    EXPECT_TRUE(TreeBytes(Base("lost")) + Bytes(Base("lost") + ".tqj") == damaged);
    EXPECT_EQ(host_.books.Count(), 0);
    EXPECT_EQ(host_.databases.OpenCount(), 0u);
    // rfind with start 0 can match only at the beginning of the name, so npos means that the name
    // does not start with the temporary prefix.
    for (const auto& entry : fs::directory_iterator(folder_.Path()))
      EXPECT_EQ(entry.path().filename().string().rfind("__TMP$", 0), std::string::npos) << entry.path();
  }

  // Complete: the database's games, attached as the engines' tree.
  services_.calls.clear();
  services_.fileDialogAnswers.push_back(Chosen(Pgn()));
  host_.askImport = [](TreeImportModel& m) {
    // The dialog is offered the number of games in the database as its last game: two here.
    EXPECT_EQ(m.last, 2);
    return true;
  };
  ASSERT_TRUE(RebuildTree(host_, path));
  EXPECT_EQ(Errors(), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(Base("lost") + ".tqj"));
  for (const auto& entry : fs::directory_iterator(folder_.Path()))
    EXPECT_EQ(entry.path().filename().string().rfind("__TMP$", 0), std::string::npos) << entry.path();
  OpeningTree* tree = host_.PaneTree();
  ASSERT_TRUE(tree != nullptr);
  // The files are compared by identity, so a different spelling of the same path passes.
  EXPECT_TRUE(fs::equivalent(tree->GetPath(), path));
  EXPECT_EQ(tree->Status(), 0);
  Position p;
  StatisticItem found;
  ASSERT_TRUE(tree->FindPosition(p, &found));
  // Both games start here, so the start counts one game for each.
  EXPECT_EQ(found.whiteWins + found.draws + found.blackWins, 2u);
  MoveList legal;
  legal.GenerateLegal(p);
  for (int i = 0; i < legal.Count(); ++i)
    if (SquareName(legal.At(i).from) == "e2" && SquareName(legal.At(i).to) == "e4") {
      // The move is built from its squares alone and completed from the position, so Complete must
      // run before DoGameMove changes that position.
      GameMove e4 = GameMove::FromSquares(legal.At(i).from, legal.At(i).to);
      e4.Complete(p);
      p.DoGameMove(e4);
    }
  // Black to move proves that e2-e4 was found and played. Without this check a loop that found
  // nothing would go on with the start position.
  ASSERT_EQ(p.side, 1u);
  ASSERT_TRUE(tree->FindPosition(p, &found));
  // Only the first game opens with e4 and it ended 1-0: one white win, no draw and no black win.
  EXPECT_EQ(found.whiteWins, 1u);
  EXPECT_EQ(found.blackWins + found.draws, 0u);
  EXPECT_EQ(tree->Files().Pages().PositionCount(), 9u);  // the start and 4 + 4 plies
  EXPECT_TRUE(host_.bookEdit);
}

TEST_F(TreeCommandsTest, WithoutBookEditingTheCommandsDoNothing) {
  AttachFilled();
  // Attaching turned book editing on, so it is turned off by hand afterwards.
  host_.bookEdit = false;
  const std::string bytes = TreeBytes(Base("open"));
  for (auto command : {ImportGamesIntoTree, LearnFromDatabase, ClearLearnedValues, SaveTreeAs})
    command(host_);
  EXPECT_TRUE(services_.fileDialogRequests.empty());
  // These two ask for their file first.
  services_.fileDialogAnswers.push_back(Chosen(Base("x") + ".zbk"));
  services_.fileDialogAnswers.push_back(Chosen(Base("x") + ".ctg"));
  ImportBookIntoTree(host_);
  MergeTreeIntoOpenTree(host_);
  EXPECT_EQ(services_.fileDialogRequests.size(), 2u);
  // The whole call list is compared, so it also shows that no message box of any kind appeared.
  EXPECT_EQ(services_.calls, (std::vector<std::string>{"FileDialog: ", "FileDialog: "}));
  EXPECT_EQ(host_.suspends, 0);
  EXPECT_TRUE(TreeBytes(Base("open")) == bytes);
}

TEST_F(TreeCommandsTest, ImportStoresTheKeysAndReleasesTheDatabaseInEveryCase) {
  OpeningTree& tree = AttachFilled();
  const std::string pgn = Pgn();
  // Cancel in the dialog.
  services_.fileDialogAnswers.push_back(Chosen(pgn));
  // No import handler is set yet, so the dialog answers Cancel after the database was chosen. The
  // database must still be released.
  ImportGamesIntoTree(host_);
  EXPECT_EQ(host_.databases.Find(pgn), nullptr);
  // OK: the keys, the number of new positions.
  host_.askImport = [](TreeImportModel& m) {
    EXPECT_EQ(m.last, 2);
    m.inclVars = true, m.ecoLength = false, m.length = 3;
    return true;
  };
  // The same two games are already in the tree, so the expected number is worked out from the
  // counts before and after and not written as a constant.
  const uint32_t before = tree.Files().Pages().PositionCount();
  services_.fileDialogAnswers.push_back(Chosen(pgn));
  ImportGamesIntoTree(host_);
  EXPECT_TRUE(host_.settings.inclVars);
  EXPECT_FALSE(host_.settings.ecoLength);
  EXPECT_EQ(host_.settings.length, 3);
  EXPECT_EQ(host_.databases.Find(pgn), nullptr);
  // Done as asked: an information box, not a warning.
  EXPECT_EQ(services_.CallsStartingWith("InfoBox"),
            std::vector<std::string>{"InfoBox: " + std::to_string(tree.Files().Pages().PositionCount() - before) +
                                     " new positions."});
  EXPECT_EQ(services_.CallsStartingWith("WarningBox"), std::vector<std::string>{});
  // Suspending and resuming come in pairs, one for the cancelled run and one for the finished run.
  // A missing resume would leave the host's database suspended.
  EXPECT_EQ(host_.suspends, 2);
  EXPECT_EQ(host_.resumes, 2);
}

TEST_F(TreeCommandsTest, AReadOnlyTreeIsRefusedBeforeAnyDatabaseIsAskedFor) {
  {
    OpeningTree tree(Base("ro"));
    AddGames(tree);
  }
  ReadOnly(Base("ro"));
  ASSERT_TRUE(AttachTree(host_, Base("ro") + ".ctg"));
  ImportGamesIntoTree(host_);
  EXPECT_EQ(Errors(), std::vector<std::string>{"ErrorBox: Tree is write protected (CD)"});
  EXPECT_TRUE(services_.fileDialogRequests.empty());
  // The database is resumed even though the command was refused before any dialog.
  EXPECT_EQ(host_.resumes, 1);
  services_.calls.clear();
  const std::string bytes = TreeBytes(Base("ro"));
  // Neither file exists. The boxes below speak of write protection and not of a file that cannot
  // be opened, so the tree is checked before the chosen file.
  services_.fileDialogAnswers.push_back(Chosen(Base("x") + ".zbk"));
  services_.fileDialogAnswers.push_back(Chosen(Base("x") + ".ctg"));
  ImportBookIntoTree(host_);
  MergeTreeIntoOpenTree(host_);
  EXPECT_EQ(Errors(), std::vector<std::string>(2, "ErrorBox: Tree is write protected"));
  EXPECT_TRUE(TreeBytes(Base("ro")) == bytes);
}

TEST_F(TreeCommandsTest, LearningNeedsASwitchAndStoresTheNameOnlyWithPlayer) {
  AttachFilled();
  const std::string pgn = Pgn();
  host_.askLearn = [](TreeLearnModel& m) {
    for (bool& s : m.switches) s = false;
    m.name = "Other";
    return true;
  };
  const std::string bytes = TreeBytes(Base("open"));
  services_.fileDialogAnswers.push_back(Chosen(pgn));
  LearnFromDatabase(host_);
  EXPECT_EQ(Errors(), std::vector<std::string>{"ErrorBox: Nothing selected"});
  // The name is still the default of TreeSettings: the "Other" typed in the dialog was not stored.
  EXPECT_EQ(host_.settings.name, "Zelko");
  EXPECT_TRUE(TreeBytes(Base("open")) == bytes);
  EXPECT_EQ(host_.databases.Find(pgn), nullptr);
  host_.askLearn = [](TreeLearnModel& m) {
    m.Click(kLearnWins, true);
    m.name = "Other";
    m.useMarks = true;
    return true;
  };
  services_.fileDialogAnswers.push_back(Chosen(pgn));
  LearnFromDatabase(host_);
  EXPECT_TRUE(host_.settings.wins);
  EXPECT_FALSE(host_.settings.player);
  EXPECT_TRUE(host_.settings.useMarks);
  EXPECT_EQ(host_.settings.name, "Zelko") << "the name is kept without the player switch";
  // One resume for the refused run and one for the run that learned.
  EXPECT_EQ(host_.resumes, 2);
}

TEST(TreeLearnModel, PlayerClearsTheOthersAndEachOtherClearsPlayer) {
  TreeLearnModel m;
  // The loops take the indexes below kLearnPlayer as the other switches, so a new switch has to be
  // placed before it to be covered.
  for (int i = 0; i < kLearnPlayer; ++i) m.Click(i, true);
  EXPECT_FALSE(m.switches[kLearnPlayer]);
  m.Click(kLearnPlayer, true);
  for (int i = 0; i < kLearnPlayer; ++i) EXPECT_FALSE(m.switches[i]) << i;
  EXPECT_TRUE(m.AnySelected());
  m.Click(kLearnBlack, true);
  EXPECT_FALSE(m.switches[kLearnPlayer]);
  EXPECT_TRUE(m.switches[kLearnBlack]);
}

TEST_F(TreeCommandsTest, ClearingAsksRunsAsAJobAndRefreshesInEveryCase) {
  OpeningTree& tree = AttachFilled();
  const Position start = Position();
  // The first byte is 0xA4. Its part under 0x3F is 0x24, the learned flags that must go, and 0x80
  // is a mark that must stay. After clearing, the two bytes are 0x80 and 0 instead of 0xA4 and 50.
  const uint8_t marked[2] = {0x80 | 0x04 | 0x20, 50};
  ASSERT_EQ(tree.SetZelko(start, marked), 0);
  const std::string bytes = TreeBytes(Base("open"));
  services_.answers = {false};
  ClearLearnedValues(host_);
  // Flushing first brings any change held in memory to the files, so equal bytes mean that nothing
  // was cleared.
  tree.Flush();
  EXPECT_TRUE(TreeBytes(Base("open")) == bytes);
  EXPECT_EQ(host_.refreshes, 1);
  // Another long job runs: refused.
  services_.processRunning = true;
  // The question is answered with yes this time, so only the running job can be what stops the
  // clearing.
  services_.answers = {true};
  ClearLearnedValues(host_);
  tree.Flush();
  EXPECT_TRUE(TreeBytes(Base("open")) == bytes);
  EXPECT_EQ(host_.refreshes, 2);
  services_.processRunning = false;
  services_.answers = {true};
  ClearLearnedValues(host_);
  uint8_t zelko[2] = {};
  ASSERT_TRUE(tree.FindPosition(start, nullptr, zelko));
  EXPECT_EQ(zelko[0] & 0x3F, 0) << "learned flags go, the marks stay";
  EXPECT_EQ(zelko[0] & 0x80, 0x80);
  EXPECT_EQ(zelko[1], 0);
  EXPECT_EQ(host_.refreshes, 3);
}

TEST_F(TreeCommandsTest, OtherBooksFiltersAndFailures) {
  OpeningTree& tree = AttachFilled();
  tree.Flush();
  const std::string bytes = TreeBytes(Base("open"));
  services_.fileDialogAnswers.push_back(Chosen(Base("missing") + ".bok"));
  ImportBookIntoTree(host_);
  const FileDialogRequest& request = services_.fileDialogRequests.at(0);
  EXPECT_EQ(request.defaultExtension, "ZBK");
  const std::vector<std::pair<std::string, std::string>> filters = {
      {"All", "*.ZBK;*.MVS;*.OBK;*.BOK;*.CGS"}, {"Zelko Books", "*.ZBK"}, {"Genius Books", "*.BOK;*.CGS"},
      {"Rebel Books", "*.MVS"}, {"ChessMaster Books", "*.OBK"}};
  // The order counts as well as the content: the filter for all books has to come first.
  EXPECT_EQ(request.filters, filters);
  EXPECT_EQ(Errors(), std::vector<std::string>{"ErrorBox: Cannot open\n" + Base("missing") + ".bok"});
  // A file without its signature: the import's own message, the tree untouched.
  services_.calls.clear();
  std::ofstream(Base("junk") + ".mvs") << std::string(600, 'x');
  services_.fileDialogAnswers.push_back(Chosen(Base("junk") + ".mvs"));
  ImportBookIntoTree(host_);
  // Only the number of boxes is fixed here, because the text belongs to the import and not to this
  // command.
  EXPECT_EQ(Errors().size(), 1u);
  EXPECT_TRUE(TreeBytes(Base("open")) == bytes);
}

TEST_F(TreeCommandsTest, MergeFindsBothTreesPositionsAndRefusesTheTreeItself) {
  OpeningTree& tree = AttachFilled();
  Position other = Position();
  {
    OpeningTree source(Base("source"));
    // Squares are given as file and rank counted from 0, so this is the knight from g1 to f3. The
    // two games begin with e4 and d4, so the position after it is new to the open tree.
    GameMove move = GameMove::FromSquares(MakeSquare(6, 0), MakeSquare(5, 2));
    move.Complete(other);
    other.DoGameMove(move);
    ASSERT_EQ(source.AddPosition(other, nullptr), 0);
  }
  ASSERT_FALSE(tree.FindPosition(other));
  // A source that is not there is named and not made.
  services_.fileDialogAnswers.push_back(Chosen(Base("absent") + ".ctg"));
  MergeTreeIntoOpenTree(host_);
  EXPECT_EQ(Errors(), std::vector<std::string>{"ErrorBox: Cannot open\n" + Base("absent") + ".ctg"});
  EXPECT_FALSE(fs::exists(Base("absent") + ".ctg"));
  services_.calls.clear();
  // The extension is in capitals while the files on disk are in small letters. The merge must
  // still find them on a file system that tells the two apart.
  services_.fileDialogAnswers.push_back(Chosen(Base("source") + ".CTG"));
  MergeTreeIntoOpenTree(host_);
  EXPECT_EQ(Errors(), std::vector<std::string>{});
  EXPECT_TRUE(tree.FindPosition(other));
  EXPECT_TRUE(tree.FindPosition(Position()));
  // A write that fails (the tree is busy with a job of its own) is named.
  {
    // The scope marks the open tree as busy, so its writes fail while it lasts. It must end before
    // the flush below.
    OpeningTree::PumpScope busy(tree);
    services_.fileDialogAnswers.push_back(Chosen(Base("source") + ".ctg"));
    MergeTreeIntoOpenTree(host_);
  }
  EXPECT_EQ(Errors(), std::vector<std::string>{"ErrorBox: Write error in tree"});
  // The open tree as the source, also through a link.
  tree.Flush();
  const std::string bytes = TreeBytes(Base("open"));
  // Only the .ctg is linked. Comparing path names would miss that it is the open tree, so the
  // refusal has to look at the file behind the name.
  fs::create_symlink(Base("open") + ".ctg", Base("link") + ".ctg");
  for (const char* chosen : {"open", "link"}) {
    services_.calls.clear();
    services_.fileDialogAnswers.push_back(Chosen(Base(chosen) + ".ctg"));
    MergeTreeIntoOpenTree(host_);
    EXPECT_EQ(Errors(), std::vector<std::string>{"ErrorBox: A tree cannot be merged into itself"}) << chosen;
  }
  EXPECT_TRUE(TreeBytes(Base("open")) == bytes);
}

// A merge on a full disk: the write error of the tree with its cause and the file that
// could not grow, for every file of the tree that holds the first failure.
TEST_F(TreeCommandsTest, AMergeOnAFullDiskSaysNoSpaceIsLeftWithTheTreeFile) {
  OpeningTree& tree = AttachFilled();
  MakeSplitTree("source");
  tree.Flush();
  services_.calls.clear();
  {
    // No file may grow past the largest file of the tree as it is.
    uintmax_t largest = 0;
    // The sizes are measured after the flush, so nothing is left waiting that could raise them.
    // The smaller files may still grow up to the limit, so which file fails first is not fixed.
    for (const char* e : {".ctg", ".ctb", ".cto"}) largest = std::max(largest, fs::file_size(Base("open") + e));
    test::ScopedFileSizeLimit full(largest);
    // The block around the limit ends before the checks, so that the test's own output is not
    // limited too.
    ASSERT_TRUE(full.Active());
    services_.fileDialogAnswers.push_back(Chosen(Base("source") + ".ctg"));
    MergeTreeIntoOpenTree(host_);
  }
  const std::vector<std::string> errors = Errors();
  ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(services_.calls);
  // The expected text stops at ".ct" so that it fits .ctg, .ctb and .cto alike.
  const std::string head = "ErrorBox: Write error in tree\n" + GetMessageText(msg::M_FILE_NO_SPACE) + ": " + Base("open") + ".ct";
  EXPECT_EQ(errors[0].rfind(head, 0), 0u) << errors[0];
}

TEST_F(TreeCommandsTest, SaveAsCopiesAttachesAndRefusesWhatWouldLoseTheTree) {
  OpeningTree& tree = AttachFilled();
  host_.booksFolder = folder_.Path() / "Books";
  fs::create_directory(host_.booksFolder);
  // 1 << 30 kilobytes are one terabyte, more than enough for the copy.
  host_.freeDiskSpaceKB = [](const fs::path&) { return uint64_t{1} << 30; };
  tree.Flush();
  const std::string bytes = TreeBytes(Base("open"));
  // The tree's own file as the target.
  services_.fileDialogAnswers.push_back(Chosen(Base("open") + ".ctg"));
  SaveTreeAs(host_);
  EXPECT_EQ(services_.fileDialogRequests.at(0).fileName, (host_.booksFolder / "open.ctg").string());
  EXPECT_EQ(Errors(), std::vector<std::string>{"ErrorBox: A tree cannot be copied onto its own files"});
  EXPECT_TRUE(TreeBytes(Base("open")) == bytes);
  // Too little space.
  services_.calls.clear();
  // Free space of exactly the tree's size is still refused, so the command asks for more than the
  // bare size. The lambda refers to the tree and is replaced below before that tree is closed.
  host_.freeDiskSpaceKB = [&](const fs::path&) { return tree.SizeKB(); };
  services_.fileDialogAnswers.push_back(Chosen(Base("copy") + ".ctg"));
  SaveTreeAs(host_);
  EXPECT_EQ(Errors(), std::vector<std::string>{"ErrorBox: Not enough disk space"});
  EXPECT_FALSE(fs::exists(Base("copy") + ".ctg"));
  host_.freeDiskSpaceKB = [](const fs::path&) { return uint64_t{1} << 30; };
  // A failed write keeps an existing target whole.
  services_.calls.clear();
  for (const char* e : {".ctg", ".ctb", ".cto"}) std::ofstream(Base("kept") + e) << "old " << e;
  const std::string kept = TreeBytes(Base("kept"));
  // The copy is first written under a name with "~copy" in it. A folder of that name, with
  // something inside so that it cannot simply be removed, makes opening it for writing fail with
  // EISDIR. The name must match the one the command uses.
  fs::create_directories(Base("kept") + "~copy.ctb/in the way");
  services_.fileDialogAnswers.push_back(Chosen(Base("kept") + ".ctg"));
  SaveTreeAs(host_);
  // The cause with the file the user chose.
  EXPECT_EQ(Errors(), std::vector<std::string>{"ErrorBox: The tree could not be copied\n" +
                                               GetMessageText(msg::M_FILE_WRITE_FAILED) + " (" + std::strerror(EISDIR) +
                                               "): " + Base("kept") + ".ctb"});
  EXPECT_TRUE(TreeBytes(Base("kept")) == kept);
  EXPECT_EQ(host_.PaneTree(), &tree);
  // A copy: three equal files, attached.
  services_.calls.clear();
  services_.fileDialogAnswers.push_back(Chosen(Base("copy") + ".ctg"));
  // This attach replaces the old book, so the reference to the old tree must not be used from here
  // on. The checks below go through the paths and the book list.
  SaveTreeAs(host_);
  EXPECT_EQ(Errors(), std::vector<std::string>{});
  for (const char* e : {".ctg", ".ctb", ".cto"})
    EXPECT_EQ(std::system(("cmp -s '" + Base("open") + e + "' '" + Base("copy") + e + "'").c_str()), 0) << e;
  ASSERT_EQ(host_.books.Count(), 1);
  EXPECT_TRUE(fs::equivalent(host_.books.Get(0)->GetPath(), Base("copy") + ".ctg"));
  // A copy that cannot be attached.
  host_.noBooks = true;
  services_.fileDialogAnswers.push_back(Chosen(Base("third") + ".ctg"));
  SaveTreeAs(host_);
  // The copying itself works and only the attaching fails, so the box differs from the one for a
  // failed copy.
  EXPECT_EQ(Errors(), std::vector<std::string>{"ErrorBox: Couldn't open new book"});
}

}  // namespace
}  // namespace zh

namespace zh {
namespace {

TEST_F(TreeCommandsTest, AfterAGameTheEnginesWritableTreeLearnsAsTheLearningStepComputes) {
  // Both trees are built in the same way and start equal. One learns through the engine's learner,
  // the other by a direct call of the learning step, and their files must end up the same.
  for (const char* name : {"engine", "reference"}) {
    OpeningTree tree(Base(name));
    AddGames(tree);
  }
  TQGame game;
  {
    TQFileDatabase* db = host_.databases.Open(Pgn(), DatabaseManager::kPgn);
    ASSERT_TRUE(db != nullptr);
    ASSERT_EQ(db->ReadGame(1, game, false), 0);
    // The game was read into an object of its own, so the database can be released before the
    // learning starts.
    host_.databases.Release(db);
  }
  const std::string before = TreeBytes(Base("engine"));
  TreeSettings settings;
  std::vector<std::string> lines;
  {
    OpeningBookManager book(Base("engine") + ".ctg", BookOptions{});
    ChessEngine engine;
    engine.Book = &book;
    // The learner gets its engine, its settings and its message line through three callbacks. Only
    // number 0 finds an engine here; any other number gives null.
    EngineTreeLearner learner({[&](int n) { return n == 0 ? &engine : nullptr; }, [&] { return &settings; },
                               [&](std::string_view text) { lines.emplace_back(text); }});
    // Both numbers name engine 0. The result must equal the reference's single learning call, so
    // the game may not be learned twice.
    learner.Learn(game, 0, 0);
    // Learned during play, the game is committed at once, not when the tree closes.
    ASSERT_TRUE(TreeOfEngine(&engine) != nullptr);
    EXPECT_FALSE(TreeOfEngine(&engine)->Uncommitted());
    learner.Learn(game, 2, 1);  // no such engine object: nothing
    // The engine only borrows the test's book, so the pointer is cleared before both go out of
    // scope.
    engine.Book = nullptr;
  }
  {
    OpeningTree reference(Base("reference"));
    EXPECT_EQ(LearnGameInTree(TreeLearning{&reference, &game}, 0, settings.factLearn), 0);
  }
  EXPECT_TRUE(lines.empty());
  // Without this check the comparison below would also pass if neither tree had learned anything.
  EXPECT_FALSE(TreeBytes(Base("engine")) == before) << "the game was learned";
  EXPECT_TRUE(TreeBytes(Base("engine")) == TreeBytes(Base("reference")));
  // A tree that cannot be written learns nothing and says so.
  ReadOnly(Base("reference"));
  const std::string kept = TreeBytes(Base("reference"));
  services_.texts[msg::M_GAME_TREE_READ_ONLY] = "Tree on CD .. no learning";
  {
    OpeningBookManager book(Base("reference") + ".ctg", BookOptions{});
    ChessEngine engine;
    engine.Book = &book;
    // Here each number finds the engine, so the silence of the tree can only come from its write
    // protection.
    EngineTreeLearner learner({[&](int) { return &engine; }, [&] { return &settings; },
                               [&](std::string_view text) { lines.emplace_back(text); }});
    learner.Learn(game, 1, 1);
    engine.Book = nullptr;
  }
  // One line only, although both numbers name an engine with the protected tree.
  EXPECT_EQ(lines, std::vector<std::string>{"Tree on CD .. no learning"});
  EXPECT_TRUE(TreeBytes(Base("reference")) == kept);
}

}  // namespace
}  // namespace zh
