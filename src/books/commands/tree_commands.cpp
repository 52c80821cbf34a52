#include "books/commands/tree_commands.h"

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include <unistd.h>

#include "shell/message_ids.h"
#include "books/book_manager.h"
#include "books/commands/tree_command_host.h"
#include "books/commands/tree_dialog_models.h"
#include "books/import/import_foreign_book.h"
#include "books/learning/tree_learning.h"
#include "books/loaded_books.h"
#include "books/tree/opening_tree.h"
#include "books/tree/tree_book.h"
#include "core/info_box.h"
#include "core/services.h"
#include "core/toolbox/file_fault.h"
#include "core/toolbox/system_helpers.h"
#include "database/database.h"
#include "database/file_database.h"
#include "database/database_manager.h"
#include "database/storage/file_fault_text.h"
#include "database/storage/file_set_journal.h"
#include "database/storage/file_set_replacement.h"
#include "engines/engine_pool.h"
#include "engines/engine_views.h"

namespace zh {

namespace {

namespace fs = std::filesystem;

constexpr uint8_t kKeepMarks = 192;
constexpr int kWritable = 2;
constexpr std::array<const char*, 3> kTreeExtensions = {".ctg", ".ctb", ".cto"};

struct BookFilter {
  const char* name;
  const char* pattern;
};
constexpr std::array<BookFilter, 5> kBookFilters = {{
    {"All", "*.ZBK;*.MVS;*.OBK;*.BOK;*.CGS"},
    {"Zelko Books", "*.ZBK"},
    {"Genius Books", "*.BOK;*.CGS"},
    {"Rebel Books", "*.MVS"},
    {"ChessMaster Books", "*.OBK"},
}};

// A tree's base name: the chosen path without its extension, whatever its case.
std::string BaseName(const std::string& path) { return fs::path(path).replace_extension().string(); }

void CannotOpen(const std::string& path) { ErrorBox(GetMessageText(msg::M_TREE_CANNOT_OPEN) + path); }

// A tree that another program holds is named in use; nothing of it is made, written,
// removed or renamed over. True when it is held.
bool RefusedInUse(const std::string& base) {
  if (!OpeningTree::HeldElsewhere(base)) return false;
  ErrorBox(TreeInUseText(base + ".ctg"));
  return true;
}

FileDialogRequest TreeDialog(bool save, std::string proposal) {
  FileDialogRequest request;
  request.style = save ? FileDialogRequest::kSave : 0;
  request.fileName = std::move(proposal);
  request.filters = {{GetMessageText(msg::M_TREE_FILES) + " (*.CTG)", "*.CTG"}};
  request.defaultExtension = "CTG";
  return request;
}

// The open tree while book editing is on; null otherwise.
OpeningTree* EditedTree(TreeCommandHost& host) {
  if (!host.BookEditOn()) return nullptr;
  OpeningTree* tree = host.PaneTree();
  return tree != nullptr && tree->Status() == 0 ? tree : nullptr;
}

bool Writable(OpeningTree& tree) { return (tree.GetAccess() & kWritable) != 0; }

uint32_t PositionCount(OpeningTree& tree) { return tree.Files().Pages().PositionCount(); }

// The database window lets go of its database while a command works on another.
class SuspendedDatabase {
 public:
  explicit SuspendedDatabase(TreeCommandHost& host) : host_(host) { host_.SuspendDatabase(); }
  ~SuspendedDatabase() { host_.ResumeDatabase(); }
  SuspendedDatabase(const SuspendedDatabase&) = delete;
  SuspendedDatabase& operator=(const SuspendedDatabase&) = delete;

 private:
  TreeCommandHost& host_;
};

// A database the user picks, released when the command ends.
class ChosenDatabase {
 public:
  explicit ChosenDatabase(DatabaseManager* manager)
      : manager_(manager), database_(manager ? manager->OpenWithDialog() : nullptr) {}
  ~ChosenDatabase() {
    if (database_) manager_->Release(database_);
  }
  ChosenDatabase(const ChosenDatabase&) = delete;
  ChosenDatabase& operator=(const ChosenDatabase&) = delete;
  Database* get() const { return database_; }

 private:
  DatabaseManager* manager_;
  Database* database_;
};

// The settings of the first tree book, else of the first book, else the defaults.
BookOptions CarriedOptions(const LoadedBookList& books) {
  for (int i = 0; i < books.Count(); ++i)
    if (const OpeningBookManager* m = books.Get(i); m && m->IsPositionTree()) return m->Options();
  if (books.Count() > 0 && books.Get(0)) return books.Get(0)->Options();
  return BookOptions{0, 2, false, true};
}

bool HoldsOpenTree(OpeningBookManager& manager) {
  OpeningBook* book = manager.DefaultBook();
  TreeBook* tree = book ? book->AsTreeBook() : nullptr;
  return tree && tree->Tree() && tree->Tree()->Status() == 0;
}

void RemoveTreeBooks(LoadedBookList& books) {
  for (int i = books.Count() - 1; i >= 0; --i)
    if (OpeningBookManager* m = books.Get(i); m && m->IsPositionTree()) books.RemoveAt(i, false);
}

// The tree's write error with the cause and the file that took no more.
std::string TreeWriteErrorText(const OpeningTree& tree) {
  return WithWriteFault(GetMessageText(msg::M_TREE_WRITE_ERROR), tree.GetPath());
}

void ShowImportFailure(int code, const std::string& path, const OpeningTree& tree) {
  switch (code) {
    case kBookImported:
    case kBookNotABook:  // the import said so itself
      return;
    case kBookCannotOpen:
      CannotOpen(path);
      return;
    case kBookWriteFailed:
      ErrorBox(TreeWriteErrorText(tree));
      return;
    default:
      ErrorBox(GetMessageText(msg::M_TREE_BOOK_READ_ERROR) + path);
  }
}

bool SameFile(const fs::path& a, const fs::path& b) {
  std::error_code error;
  return fs::equivalent(a, b, error);
}

OpeningTree* OpenTreeOf(OpeningBookManager* manager) {
  OpeningBook* book = manager && manager->IsPositionTree() ? manager->DefaultBook() : nullptr;
  TreeBook* tree = book ? book->AsTreeBook() : nullptr;
  return tree && tree->Tree() && tree->Tree()->Status() == 0 ? tree->Tree() : nullptr;
}

// The loaded tree book that has the tree of `base` open; null when none.
OpeningBookManager* ListedTree(TreeCommandHost& host, const std::string& base) {
  LoadedBookList* books = host.Books();
  for (int i = 0; books != nullptr && i < books->Count(); ++i) {
    OpeningBookManager* m = books->Get(i);
    if (OpeningTree* tree = OpenTreeOf(m); tree && SameFile(base + ".ctg", tree->GetPath())) return m;
  }
  return nullptr;
}

// A listed tree that the engines do not use (another book took its place) becomes
// their book again, and the tree pane shows it.
void UseListedTree(TreeCommandHost& host, OpeningBookManager& manager) {
  if (host.PaneTree() == OpenTreeOf(&manager)) return;
  const bool fromMenu = !host.BookEditBusy();
  if (fromMenu && host.BookEditOn()) host.ToggleBookEdit();
  host.DropTreePane();
  if (EnginePool* pool = EnginePool::Current()) pool->AttachBook(&manager);
  SearchDisplay().ShowBookName(manager.GetBookName());
}

// Where a tree is rebuilt before it replaces the one of `base`: beside it, under a
// name of this process that no other tree has.
std::string RebuildBase(const fs::path& base) {
  std::string name = base.filename().string();
  for (char& c : name)
    if (c == '.') c = '_';
  return (base.parent_path() / (std::string(FileSetReplacement::kTemporaryPrefix) + "tree-" +
                                std::to_string(getpid()) + "-" + name))
      .string();
}

void RemoveTreeFiles(const std::string& base) {
  std::error_code ignored;
  for (const char* e : kTreeExtensions) fs::remove(base + e, ignored);
  fs::remove(base + "." + FileSetJournal::kExtension, ignored);
  fs::remove(base + ".ct0", ignored);  // marks of a weeding pass
  fs::remove(base + "." + OpeningTree::kRunExtension, ignored);
}

// Fills a new tree at `temporary` from the chosen games; 0 when every game went in.
int FillNewTree(const std::string& temporary, Database& database, const TreeImportModel& model,
                const TreeSettings& settings, bool& stopped) {
  RemoveTreeFiles(temporary);
  OpeningTree tree(temporary);
  if (tree.Status() != 0 && tree.Status() != 2) return tree.Status();
  return AddDatabaseToTree(tree, InstalledTreeViews(), database, model.first, model.last, settings, &stopped);
}

}  // namespace

bool AskToRebuildTree(const std::string& path) {
  return AskYesNo(GetMessageText(msg::M_TREE_CANNOT_OPEN) + path + "\n\n" +
                  GetMessageText(msg::M_TREE_REBUILD_OFFER));
}

bool RebuildTree(TreeCommandHost& host, const std::string& path) {
  std::error_code error;
  const fs::path base = fs::absolute(BaseName(path), error).lexically_normal();
  if (RefusedInUse(base.string())) return false;
  SuspendedDatabase suspended(host);
  ChosenDatabase database(host.Databases());
  if (database.get() == nullptr) return false;
  TreeImportModel model = TreeImportModel::From(host.Settings(), database.get()->GetCount());
  if (!host.AskImport(model)) return false;
  model.ClampRange();
  model.StoreInto(host.Settings());
  const std::string temporary = RebuildBase(base);
  bool stopped = false;
  int code = FillNewTree(temporary, *database.get(), model, host.Settings(), stopped);
  // Another program that took the tree meanwhile keeps it as it is.
  if (code == 0 && !stopped && RefusedInUse(base.string())) {
    RemoveTreeFiles(temporary);
    return false;
  }
  if (code == 0 && !stopped) {
    // The page file goes last; a journal of the damaged tree must not be played back
    // over the new one.
    FileSetReplacement replacement(base.string());
    for (const char* e : {".ctb", ".cto", ".ctg"}) replacement.Replace(temporary + e, base.string() + e);
    replacement.Remove(base.string() + "." + FileSetJournal::kExtension);
    code = replacement.Commit();
  }
  // What the commit did not move (all of it when there was none) goes.
  RemoveTreeFiles(temporary);
  if (code != 0 || stopped) {
    if (code != 0) ErrorBox(GetMessageText(msg::M_TREE_REBUILD_FAILED) + path);
    return false;
  }
  if (!AttachTree(host, base.string() + ".ctg")) {
    CannotOpen(path);
    return false;
  }
  host.RefreshTree();
  return true;
}

bool OpenTree(TreeCommandHost& host, bool create) {
  const std::string folder = host.TreeFolderSetting();
  FileDialogRequest request = TreeDialog(create, (fs::path(folder) / "NEWBOOK.CTG").string());
  const FileDialogAnswer answer = RunFileDialog(request);
  if (!answer.ok) return false;
  const std::string& path = answer.path;
  const std::string base = BaseName(path);
  std::error_code error;
  if (path.empty() || fs::is_directory(path, error)) {
    CannotOpen(path);
    return false;
  }
  if (OpeningBookManager* listed = ListedTree(host, base)) {
    // The tree that the program has open already stays as it is, shown for editing.
    if (!create) {
      UseListedTree(host, *listed);
      if (!host.BookEditOn()) host.ToggleBookEdit();
      return true;
    }
  } else if (RefusedInUse(base)) {
    return false;
  }
  if (create)
    for (const char* e : kTreeExtensions) fs::remove(base + e, error);
  // A journal of the old tree's last cut-off write would be played back over the new one.
  if (create) fs::remove(base + ".tqj", error);
  if (create) fs::remove(base + "." + OpeningTree::kRunExtension, error);
  int status = 0;
  {
    OpeningTree test(base);
    status = test.Status();
  }
  if ((status != 0 && status != 2) || !AttachTree(host, base + ".ctg")) {
    CannotOpen(path);
    return false;
  }
  return true;
}

bool AttachTree(TreeCommandHost& host, const std::string& path) {
  LoadedBookList* books = host.Books();
  if (books == nullptr) return false;
  // The new tree is opened first: a tree that cannot be attached changes nothing.
  std::unique_ptr<OpeningBookManager> manager;
  try {
    manager = std::make_unique<OpeningBookManager>(path, CarriedOptions(*books));
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (!manager->IsPositionTree() || !HoldsOpenTree(*manager)) return false;
  const bool fromMenu = !host.BookEditBusy();
  if (fromMenu && host.BookEditOn()) host.ToggleBookEdit();
  host.DropTreePane();
  RemoveTreeBooks(*books);
  const bool inserted = books->InsertBook(std::move(manager)) >= 0;
  if (fromMenu) host.ToggleBookEdit();
  return inserted;
}

void ImportGamesIntoTree(TreeCommandHost& host) {
  OpeningTree* tree = EditedTree(host);
  if (tree == nullptr) return;
  SuspendedDatabase suspended(host);
  if (!Writable(*tree)) {
    ErrorBox(GetMessageText(msg::M_TREE_WRITE_PROTECTED_CD));
    return;
  }
  ChosenDatabase database(host.Databases());
  if (database.get() == nullptr) return;
  TreeImportModel model = TreeImportModel::From(host.Settings(), database.get()->GetCount());
  if (!host.AskImport(model)) return;
  model.ClampRange();
  model.StoreInto(host.Settings());
  const uint32_t before = PositionCount(*tree);
  // The tree measures the room left on its drive as the host does.
  const auto ownFreeSpace = tree->freeDiskSpaceKB;
  if (host.freeDiskSpaceKB) tree->freeDiskSpaceKB = host.freeDiskSpaceKB;
  AddDatabaseToTree(*tree, InstalledTreeViews(), *database.get(), model.first, model.last, host.Settings());
  tree->freeDiskSpaceKB = ownFreeSpace;
  host.RefreshTree();
  const int64_t added = static_cast<int64_t>(PositionCount(*tree)) - before;
  const std::string outcome = std::to_string(added) + " " + GetMessageText(msg::M_TREE_NEW_POSITIONS);
  // The status line keeps the import's outcome, not the tree cache's last note of its
  // writing, which tells the user nothing.
  ShowStatusMessage(outcome);
  InfoBox(outcome);
}

void LearnFromDatabase(TreeCommandHost& host) {
  OpeningTree* tree = EditedTree(host);
  if (tree == nullptr) return;
  SuspendedDatabase suspended(host);
  ChosenDatabase database(host.Databases());
  if (database.get() == nullptr) return;
  TreeLearnModel model = TreeLearnModel::From(host.Settings(), database.get()->GetCount());
  if (!host.AskLearn(model)) return;
  if (!model.AnySelected()) {
    ErrorBox(GetMessageText(msg::M_TREE_NOTHING_SELECTED));
    return;
  }
  model.ClampRange();
  model.StoreInto(host.Settings());
  LearnTreeFromDatabase(*tree, InstalledTreeViews(), *database.get(), model.first, model.last, host.Settings());
  host.RefreshTree();
}

void ClearLearnedValues(TreeCommandHost& host) {
  OpeningTree* tree = EditedTree(host);
  if (tree == nullptr) return;
  const std::string job = GetMessageText(msg::M_GW_TREE_CLEAR_LEARNED);
  if (AskOkCancel(job) && BeginProcess(job)) {
    TakeFileFault();
    if (tree->MaskZelkoFlags(kKeepMarks) != 0) ErrorBox(TreeWriteErrorText(*tree));
    EndProcess();
  }
  host.RefreshTree();
}

void ImportBookIntoTree(TreeCommandHost& host) {
  FileDialogRequest request;
  request.defaultExtension = "ZBK";
  for (const BookFilter& f : kBookFilters) request.filters.emplace_back(f.name, f.pattern);
  const FileDialogAnswer answer = RunFileDialog(request);
  if (!answer.ok) return;
  OpeningTree* tree = EditedTree(host);
  if (tree == nullptr) return;
  if (Writable(*tree)) {
    TakeFileFault();
    ShowImportFailure(ImportForeignBook(answer.path, *tree), answer.path, *tree);
  }
  else
    ErrorBox(GetMessageText(msg::M_TREE_WRITE_PROTECTED));
  host.RefreshTree();
}

void MergeTreeIntoOpenTree(TreeCommandHost& host) {
  const FileDialogAnswer answer = RunFileDialog(TreeDialog(false, {}));
  if (!answer.ok) return;
  OpeningTree* tree = EditedTree(host);
  if (tree == nullptr) return;
  const std::string base = BaseName(answer.path);
  if (!Writable(*tree)) {
    ErrorBox(GetMessageText(msg::M_TREE_WRITE_PROTECTED));
  } else if (SameFile(base + ".ctg", tree->GetPath())) {
    // A second object over the tree's own files would corrupt them.
    ErrorBox(GetMessageText(msg::M_TREE_MERGE_ITSELF));
  } else if (std::error_code error; !fs::is_regular_file(base + ".ctg", error)) {
    // Opening a tree makes missing files: a source that is not there is not made.
    CannotOpen(answer.path);
  } else if (!RefusedInUse(base)) {
    OpeningTree source(base);
    TakeFileFault();
    const int code = source.Status() != 0 ? -1 : tree->MergeTree(source);
    if (code == -1)
      CannotOpen(answer.path);
    else if (code == OpeningTree::kSameTree)
      ErrorBox(GetMessageText(msg::M_TREE_MERGE_ITSELF));
    else if (code != 0)
      ErrorBox(TreeWriteErrorText(*tree));
    else if (tree->Flush() != 0)
      ErrorBox(TreeWriteErrorText(*tree));
  }
  host.RefreshTree();
}

void SaveTreeAs(TreeCommandHost& host) {
  OpeningTree* tree = EditedTree(host);
  if (tree == nullptr) return;
  const fs::path own = fs::path(tree->GetPath());
  const fs::path folder = host.BooksFolder();
  const FileDialogAnswer answer = RunFileDialog(TreeDialog(true, (folder / own.filename()).string()));
  if (!answer.ok) return;
  const std::string base = BaseName(answer.path);
  const fs::path drive = fs::path(answer.path).parent_path();
  const uint64_t free = host.freeDiskSpaceKB ? host.freeDiskSpaceKB(drive) : GetFreeDiskSpaceKB(drive);
  if (tree->SizeKB() >= free) {
    ErrorBox(GetMessageText(msg::M_TREE_NO_DISK_SPACE));
    return;
  }
  TakeFileFault();
  const int code = tree->CopyTo(base);
  if (code == OpeningTree::kSameTree) {
    ErrorBox(GetMessageText(msg::M_TREE_COPY_ITSELF));
  } else if (code == OpeningTree::kInUse) {
    ErrorBox(TreeInUseText(base + ".ctg"));
  } else if (code != 0) {
    ErrorBox(WithWriteFault(GetMessageText(msg::M_TREE_COPY_FAILED), base + ".ctg"));
  } else if (!AttachTree(host, base + ".ctg")) {
    ErrorBox(GetMessageText(msg::M_TREE_NEW_BOOK_FAILED));
  }
}

}  // namespace zh
