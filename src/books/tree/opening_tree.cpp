/*
 * Keeps positions with their statistics, marks, evaluation and move lists in a set of three paged
 * files and finds them by a key made from the normalised position. A lookup yields the key and the
 * steps that turned the position; stored data is turned back by these steps on reading, and input
 * is turned by them before writing. A successful lookup leaves the record's page in the page
 * buffer, where the write methods edit it before writing it out, so no other page may be read in
 * between. Opening first finishes or undoes interrupted work, and Atomically brackets several
 * writes with the journal.
 */
#include "books/tree/opening_tree.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <system_error>
#include <vector>

#include "books/tree/tree_cache.h"
#include "books/tree/tree_key_hash.h"
#include "core/services.h"
#include "shell/message_ids.h"
#include "core/toolbox/file_fault.h"
#include "core/toolbox/paged_file.h"
#include "database/game/position_stacks.h"
#include "database/storage/file_set_journal.h"
#include "database/storage/file_set_replacement.h"

namespace zh {

namespace {

constexpr const char* kExtensions[] = {"ctg", "ctb", "cto"};

// Status 2 passes here beside 0, but Open accepts a 2 from the other two files only when the page
// file itself answered 2.
bool Opened(int status) {
  return status == 0 || status == 2;
}

// Insert answers 1 at the depth limit; anything else that is not 0 lost the write.
int WriteCode(int code) {
  // The split limit keeps its own code so that callers can tell it from a lost write.
  return code == 0 || code == TreeFiles::kCannotSplit ? code : OpeningTree::kWriteFailed;
}

// Beside the target while a copy is written.
constexpr const char* kCopySuffix = "~copy";

// Compares device and inode, so two spellings or links of one file count as the same; a file that
// does not exist matches nothing.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {};
  struct stat sb {};
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

void RemoveFiles(const std::string& base) {
  std::error_code ignored;
  for (const char* e : kExtensions) std::filesystem::remove(PathWithExtension(base, e), ignored);
}

}  // namespace

// A failed opening is kept in status_ and not thrown. files_ is still null after kInUse, which is
// why methods test status_ or files_ before they use the files.
OpeningTree::OpeningTree(const std::string& path) : path_(path) {
  status_ = Open();
}

// The cache is shut down while files_ is still open, and the files are closed last.
OpeningTree::~OpeningTree() {
  DeleteMarkFile();
  if (cache_) DisableCache();
  if (files_) files_->Close();
}

std::string TreeInUseText(const std::string& path) {
  return GetMessageText(msg::M_TREE_IN_USE) + ": " + path;
}

// The journal is tested along with the three tree files: one held file is enough to count the
// whole tree as in use.
bool OpeningTree::HeldElsewhere(const std::string& path) {
  for (const char* e : {"ctg", "ctb", "cto", FileSetJournal::kExtension})
    if (FileHeldElsewhere(PathWithExtension(path, e))) return true;
  return false;
}

int OpeningTree::Open() {
  // The journal and the files of a tree that another program holds belong to that
  // program's run: nothing of them is played back, created or read here.
  if (HeldElsewhere(path_)) return kInUse;
  // A replacement of the tree's files that was cut off during its commit ends first.
  const std::string record = PathWithExtension(path_, FileSetReplacement::kRecordExtension);
  std::error_code ignored;
  if (std::filesystem::exists(record, ignored))
    FileSetReplacement::CompletePending(std::filesystem::path(record).replace_extension().string());
  // Writes of a run that a kill cut off are undone before anything is read.
  const std::string pages = PathWithExtension(path_, "ctg");
  // Cuts the dot and the three letters of the extension: main.ctg gives main, the base name the
  // journal works with.
  const std::string base = pages.substr(0, pages.size() - 4);
  int recovered = 0;
  if (std::filesystem::exists(base + "." + FileSetJournal::kExtension, ignored))
    recovered = FileSetJournal::Recover(base, {});
  // Both objects are made even when the recovery failed, so files_ is set although Open then
  // answers the recovery's code.
  journal_ = std::make_unique<FileSetJournal>(base);
  files_ = std::make_unique<TreeFiles>(path_);
  // A journal that cannot be played back leaves the files as the cut-off run left them.
  if (recovered) return recovered;
  const int ctg = files_->Pages().Status();
  const int ctb = files_->Bitmap().Status();
  const int cto = files_->Index().Status();
  int status = 0;
  // The first failing file decides, in the order ctg, ctb, cto. With ctg at 0 the others must be 0
  // too: 0, 2, 0 gives 2. With ctg at 2 they may be 0 or 2: 2, 2, 0 gives 0.
  if (!Opened(ctg)) status = ctg;
  else if (ctg == 0) status = ctb ? ctb : cto;
  else if (!Opened(ctb)) status = ctb;
  else if (!Opened(cto)) status = cto;
  if (status == 0 && ctg == 0) status = files_->CheckFit();
  readOnly_ = status == 0 && GetAccess() == PagedFile::kReadOnly;
  // Comes last because the message needs the game count of the open files, and readOnly_ decides
  // whether the record may be removed.
  if (status == 0) TellCutRun();
  return status;
}

// Leaves one line with the kind of run, the game count before it and the process id, in the order
// TellCutRun reads them. The record stays on disk until EndRun, so a run that dies leaves it for
// the next opening.
void OpeningTree::BeginRun(RunKind kind) {
  if (!Writable()) return;
  std::ofstream(PathWithExtension(path_, kRunExtension), std::ios::binary | std::ios::trunc)
      << static_cast<int>(kind) << ' ' << files_->Pages().GameCount() << ' ' << getpid() << '\n';
}

void OpeningTree::EndRun() {
  std::error_code ignored;
  std::filesystem::remove(PathWithExtension(path_, kRunExtension), ignored);
}

void OpeningTree::TellCutRun() {
  const std::string record = PathWithExtension(path_, kRunExtension);
  std::ifstream in(record, std::ios::binary);
  if (!in) return;
  int kind = 0;
  uint64_t before = 0;
  long pid = 0;
  in >> kind >> before >> pid;
  // This process's own run reopens the tree on its way (Flush).
  if (pid == static_cast<long>(getpid())) return;
  // Closed before EndRun below may remove the file.
  in.close();
  const std::string where = "\n" + GetPath();
  if (kind == static_cast<int>(RunKind::kLearning))
    WarningBox(GetMessageText(msg::M_TREE_LEARN_CUT_SHORT) + where);
  else if (kind == static_cast<int>(RunKind::kAddGames))
    WarningBox(GetMessageText(msg::M_TREE_ADD_CUT_SHORT) + " " + std::to_string(files_->Pages().GameCount()) +
               GetMessageText(msg::M_TREE_GAMES_BEFORE_RUN) + " " + std::to_string(before) + where);
  // A read-only tree keeps the record: it is said again until the tree can be written.
  if (!readOnly_) EndRun();
}

// Runs `write` as one journalled group and commits the tree's headers with it. Without a usable
// journal, or inside a group already begun, `write` just runs; in a nested call the outer one does
// the commit.
int OpeningTree::Atomically(const std::function<int()>& write) {
  if (!journal_ || journal_->Active() || !Writable() || journal_->Begin() != 0) return write();
  const int code = write();
  // A refused or failed write leaves the headers for the next successful one.
  TreeFiles& files = *files_;
  std::vector<std::function<int()>> headers;
  if (code == 0) headers.push_back([&files] { return files.WriteHeaders(); });
  // The commit also runs after a failed write, then with no header step, so that the journal does
  // not stay active. The code of `write` goes before that of the commit.
  const int committed = journal_->Commit(headers);
  return code ? code : committed;
}

// Writes the cache while the old files are open, lets the old file and journal objects go, then
// opens anew. References taken from files_ before this call, such as the page file or its buffer,
// are dead afterwards.
int OpeningTree::Reopen() {
  const int cached = cache_ && files_ ? WriteCache() : 0;
  if (files_) files_->Close();
  files_.reset();
  journal_.reset();
  status_ = Open();
  return cached ? cached : status_;
}

void OpeningTree::PumpEvents() {
  PumpScope busy(*this);
  AppService& app = App();
  // Bounded: a stream of new events never keeps the tree busy for good.
  for (int round = 0; round < kPumpRounds && app.IsInputPending(); ++round) app.Reschedule();
}

bool OpeningTree::JobShouldStop() {
  PumpScope busy(*this);
  return App().ProcessShouldStop();
}

// status_ holds the result of the last opening; errors that the files met later show up only
// through their own states, asked here in the order pages, bitmap, index.
int OpeningTree::GetStatus() const {
  if (status_ != 0) return status_;
  if (!files_) return 1;
  for (const int s : {files_->Pages().Status(), files_->Bitmap().Status(),
                      files_->Index().Status()})
    if (s) return s;
  return 0;
}

std::string OpeningTree::GetPath() const {
  return files_ ? files_->Pages().Path() : PathWithExtension(path_, "ctg");
}

int OpeningTree::GetAccess() {
  if (!files_) return 0;
  PagedFile probe(files_->Pages().Path(), false, 0);
  return probe.GetAccess();
}

// A tree that failed to open or is read-only has nothing to commit and answers 0, not an error.
int OpeningTree::Commit() {
  if (!files_) return 1;
  if (status_ != 0 || readOnly_) return 0;
  return files_->Commit();
}

// Cache, commit and reopening all run even when an earlier one fails, and the first failure in
// that order is answered. As the files are reopened, pointers into the old page buffer must not be
// used afterwards.
int OpeningTree::Flush() {
  if (!files_) return 1;
  const int cached = cache_ ? WriteCache() : 0;
  const int committed = Commit();
  const int reopened = Reopen();
  return cached ? cached : committed ? committed : reopened;
}

uint64_t OpeningTree::SizeKB() const {
  uint64_t bytes = 0;
  for (const char* e : kExtensions) {
    std::error_code error;
    const auto size = std::filesystem::file_size(PathWithExtension(path_, e), error);
    if (!error) bytes += size;
  }
  // The bytes are summed before the division: three files of 700 bytes give 2100 / 1024 = 2, where
  // single divisions would give 0. Files without a readable size count as nothing.
  return bytes / 1024;
}

// Copies in stages: refuse unsuitable targets, flush, write the three files under temporary names,
// reopen this tree, open the copy as a test, then rename. A nonzero result at one stage keeps the
// later ones from touching the target.
int OpeningTree::CopyTo(const std::string& path) {
  if (status_ != 0) return status_;
  // Each target name is compared with all three own files, since a link could make a target with
  // one extension the tree's file of another.
  for (const char* e : kExtensions)
    for (const char* own : kExtensions)
      if (SameFile(PathWithExtension(path, e), PathWithExtension(path_, own))) return kSameTree;
  if (HeldElsewhere(path)) return kInUse;
  // A target that is no file (a folder) could not be replaced: the copy is refused
  // before anything is written.
  for (const char* e : kExtensions) {
    std::error_code error;
    const auto kind = std::filesystem::status(PathWithExtension(path, e), error).type();
    if (kind != std::filesystem::file_type::not_found && kind != std::filesystem::file_type::regular)
      return kWriteFailed;
  }
  // The copy reads the files from disk, so cached and uncommitted changes must be there first.
  if (const int code = Flush()) return code;
  std::vector<uint8_t> buffer;
  try {
    buffer.resize(PagedFile::kTransferSize);
  } catch (const std::bad_alloc&) {
    // When memory is short the copy goes on with the smaller buffer and just takes more steps.
    buffer.resize(PagedFile::kSmallTransferSize);
  }
  uint64_t total = 0;
  for (const char* e : kExtensions) {
    PagedFile source(PathWithExtension(path_, e), false, 0);
    total += source.GetSize();
  }
  ProgressService& progress = Progress();
  progress.SetCount(static_cast<int64_t>(total));
  // The copy is written under temporary names and renamed over the targets only once
  // it is whole, so a failed copy leaves what stood there before.
  const std::string staged = path + kCopySuffix;
  // The tree's own handles hold locks on its files; they are given up while copying.
  files_->Close();
  int result = 0;
  for (const char* e : kExtensions) {
    PagedFile source(PathWithExtension(path_, e), false, 0);
    const std::string target_path = PathWithExtension(staged, e);
    std::error_code ignored;
    // A staged file left from an earlier copy could be longer than the new one and would leave its
    // old end behind.
    std::filesystem::remove(target_path, ignored);
    PagedFile target(target_path, true, 0);
    if (source.EnsureOpen() != 0 || target.EnsureOpen() != 0) {
      result = kWriteFailed;
      break;
    }
    const uint64_t size = source.GetSize();
    for (uint64_t at = 0; at < size && result == 0;) {
      // The last step takes what remains: with a buffer of 100 bytes and a file of 250 the steps
      // are 100, 100 and 50.
      const auto n = static_cast<int32_t>(std::min<uint64_t>(buffer.size(), size - at));
      if (source.ReadDirect(buffer.data(), at, n) != 0 ||
          target.WriteDirect(buffer.data(), at, n) != 0)
        result = kWriteFailed;
      at += static_cast<uint64_t>(n);
      progress.Step(n);
    }
    // Closing can still report a failed write, so its result counts as part of the copy.
    if (result == 0 && target.Close() != 0) result = kWriteFailed;
    if (result) break;
  }
  // Needed whatever the result, as files_ was closed above; an error of the copy itself goes
  // before one of the reopening.
  if (const int reopened = Reopen(); reopened != 0 && result == 0) result = reopened;
  if (result == 0) {
    // Opening the staged set as a tree runs the checks of Open on it. The object ends with this
    // block, so its files are closed before the renaming.
    OpeningTree copy(staged);
    if (copy.Status() != 0) result = copy.Status();
  }
  for (const char* e : kExtensions) {
    if (result != 0) break;
    std::error_code error;
    std::filesystem::rename(PathWithExtension(staged, e), PathWithExtension(path, e), error);
    if (error) result = kWriteFailed;
  }
  // After a complete rename there is nothing left to remove; after a failure this clears the
  // staged files.
  RemoveFiles(staged);
  // A failure names the file the user chose, not its temporary name.
  if (result != 0) {
    FileFault fault = TakeFileFault();
    // With the path main, a fault on main~copy.ctg is reported as one on main.ctg.
    if (fault.path.rfind(staged, 0) == 0) fault.path = path + fault.path.substr(staged.size());
    NoteFileFault(fault.error, fault.path);
  }
  return result;
}

// `at` is reset first, so a caller sees no old location when the tree is not open or no key can be
// made. On success `steps` tells how the position was turned to reach its stored form.
bool OpeningTree::Locate(const Position& position, int& steps, uint8_t* key, TreeLocation& at) {
  at = TreeLocation{};
  if (status_ != 0 || TreeKeyOfPosition(position, key, steps) != 0) return false;
  return files_->Locate(key, at);
}

// The common entry of the methods that change a stored position. On 0, `found` holds the steps,
// key and place, and the record's page is in the buffer; the caller must finish its edit before
// another page is read.
int OpeningTree::LocateForWrite(const Position& position, Located& found) {
  if (readOnly_) return PagedFile::kWriteError;
  if (WritesRefused()) return kBusy;
  return Locate(position, found.steps, found.key, found.at) ? 0 : kNotStored;
}

// Each output may be null. When the position is not stored the outputs are left untouched, so
// callers must go by the answer.
bool OpeningTree::FindPosition(const Position& position, StatisticItem* statistics,
                               uint8_t* zelko, uint8_t* eval, TreeMoveList* moves) {
  int steps = 0;
  uint8_t key[64];
  TreeLocation at;
  if (!Locate(position, steps, key, at)) return false;
  const uint8_t* record = StoredRecord(at);
  if (statistics) {
    *statistics = PositionItem::ReadStatistics(record);
    // The record is seen from the normalised position; without this swap, a position stored with
    // colours exchanged would show White's results as Black's.
    statistics->SwapColours(steps);
  }
  if (zelko) {
    const ZelkoItem z = PositionItem::ReadZelko(record);
    zelko[0] = z.flags;
    zelko[1] = z.value;
  }
  if (eval) *eval = MirrorEvalSymbol(PositionItem::ReadEval(record), steps);
  if (moves) {
    PositionItem::ReadMoveList(record, *moves);
    moves->Untransform(steps);
  }
  return true;
}

// Works in three passes: keys and buckets, then index entries in bucket order, then records in
// page order, so that children sharing a page are handled one after another. Results are packed
// without gaps and follow the page order, so `codes` is what ties a result to its move. More than
// kMaxChildren moves are cut off; FindChildrenOfMoves splits longer lists.
int OpeningTree::FindChildren(const Position& position, const MoveCode* moves, int n,
                              MoveCode* codes, StatisticItem* statistics,
                              uint8_t (*zelko)[2], uint8_t* evals, TreeMoveList* lists,
                              int maximum) {
  if (status_ != 0 || n <= 0 || maximum <= 0) return 0;
  n = std::min(n, kMaxChildren);
  struct Child {
    MoveCode code;
    int steps = 0;
    uint8_t key[64];
    uint32_t bucket = 0;
    uint32_t page = TreePageFile::kNoPage;
  };
  std::vector<Child> children;
  try {
    children.reserve(static_cast<size_t>(n));
  } catch (const std::bad_alloc&) {
    return 0;
  }
  TreeBitmapFile& bitmap = files_->Bitmap();
  for (int i = 0; i < n; ++i) {
    Child c;
    c.code = moves[i];
    Position next = position;
    next.MakeMoveSquares(c.code.from, c.code.to, c.code.promotion);
    // A child without a key cannot be stored in the tree, so it is left out.
    if (TreeKeyOfPosition(next, c.key, c.steps) != 0) continue;
    const uint32_t h = TreeKeyHash(c.key, PositionKeyLength(c.key));
    // Walks down the bucket tree by the low bits of the hash; a set bit means the bucket was
    // split. With h = 6 and buckets 0 and 1 split: m = 0 gives 0, m = 1 gives 1 + 0 = 1, m = 3
    // gives 3 + 2 = 5, the bucket to use. The bound stops m at 0x3FFFFFFF.
    uint32_t m = 0;
    while (bitmap.GetBit(m + (h & m)) == 1 && 2 * m < 0x7FFFFFFE) m = 2 * m + 1;
    c.bucket = m + (h & m);
    children.push_back(c);
  }
  std::stable_sort(children.begin(), children.end(),
                   [](const Child& a, const Child& b) { return a.bucket < b.bucket; });
  for (Child& c : children) {
    uint32_t page = TreePageFile::kNoPage;
    // An index entry that cannot be read is treated like an empty bucket, and the child counts as
    // not stored.
    if (files_->Index().GetEntry(c.bucket, page) != 0) page = TreePageFile::kNoPage;
    c.page = page;
  }
  std::stable_sort(children.begin(), children.end(),
                   [](const Child& a, const Child& b) { return a.page < b.page; });
  TreePageFile& pages = files_->Pages();
  const TreePageRecords records = pages.Records();
  int found = 0;
  for (const Child& c : children) {
    if (found >= maximum) break;
    if (c.page == TreePageFile::kNoPage || pages.ReadPage(c.page) != 0) continue;
    uint32_t offset = 0;
    // Having a page says only that the bucket is in use; the record itself may still be absent.
    if (records.FindRecord(pages.Buffer(), c.key, offset) < 0) continue;
    const uint8_t* record = pages.Buffer() + offset;
    if (codes) codes[found] = c.code;
    if (statistics) {
      statistics[found] = PositionItem::ReadStatistics(record);
      statistics[found].SwapColours(c.steps);
    }
    if (zelko) {
      const ZelkoItem z = PositionItem::ReadZelko(record);
      zelko[found][0] = z.flags;
      zelko[found][1] = z.value;
    }
    if (evals) evals[found] = MirrorEvalSymbol(PositionItem::ReadEval(record), c.steps);
    if (lists) {
      PositionItem::ReadMoveList(record, lists[found]);
      lists[found].Untransform(c.steps);
    }
    ++found;
  }
  return found;
}

// Hands the moves on in blocks of kMaxChildren and lets each block append after the results found
// so far, up to `maximum` in all. Page order holds within a block, not across blocks.
int OpeningTree::FindChildrenOfMoves(const Position& position, const GameMove* moves, int n,
                                     MoveCode* codes, StatisticItem* statistics,
                                     uint8_t (*zelko)[2], uint8_t* evals, TreeMoveList* lists,
                                     int maximum) {
  int found = 0;
  for (int start = 0; start < n && found < maximum; start += kMaxChildren) {
    const int chunk = std::min(kMaxChildren, n - start);
    std::vector<MoveCode> part(static_cast<size_t>(chunk));
    for (int i = 0; i < chunk; ++i) {
      const GameMove& m = moves[start + i];
      part[static_cast<size_t>(i)] =
          MoveCode(m.from, m.to, m.kind == kNoMoveKind ? 0 : m.kind, m.promotion);
    }
    found += FindChildren(position, part.data(), chunk, codes ? codes + found : nullptr,
                          statistics ? statistics + found : nullptr,
                          zelko ? zelko + found : nullptr, evals ? evals + found : nullptr,
                          lists ? lists + found : nullptr, maximum - found);
  }
  return found;
}

// Fills work_, which WritePosition then stores. The statistics come from the game as played, so
// they must be swapped by the steps of Normalize to fit the turned position. A position already
// stored has the new data merged into it.
int OpeningTree::AddPosition(const Position& position, const GameHeader* header) {
  work_ = PositionItem(position);
  const int steps = work_.position.Normalize();
  work_.statistics.FromGame(header);
  work_.statistics.SwapColours(steps);
  return WritePosition();
}

// Writes the edited buffer back as page at.page. After a failure the buffer is forgotten, so the
// edit that was not written is not taken for the page's content.
int OpeningTree::WriteCurrent(const TreeLocation& at) {
  const int code = files_->Pages().WritePage(at.page);
  if (code) files_->Pages().ForgetCurrent();
  return code ? kWriteFailed : 0;
}

// Removes the record and inserts its new form, which may have another length and may land
// elsewhere; `at` receives the new place. `record` must not point into the page buffer, since the
// removal changes that buffer. The position count stays, as one record goes and one comes.
int OpeningTree::Replace(TreeLocation& at, const uint8_t* record) {
  TreePageFile& pages = files_->Pages();
  if (pages.Records().RemoveRecord(pages.Buffer(), at.index, at.offset) != 0) {
    pages.ForgetCurrent();
    return kWriteFailed;
  }
  TreeLocation again;
  const int code = files_->Insert(record, again);
  if (code != 0) pages.ForgetCurrent();
  at = again;
  return WriteCode(code);
}

// Stores work_, which must already be normalised with its statistics swapped to match. Changes are
// written at once, as no beforeSplit step is given.
int OpeningTree::WritePosition() {
  if (status_ != 0) return status_;
  if (readOnly_) return PagedFile::kWriteError;
  if (WritesRefused()) return kBusy;
  uint8_t record[kMaxTreeRecord];
  const uint32_t length = work_.WriteTo(record);
  // A position whose key does not fit is not stored in any tree.
  if (length == 0) return 0;
  work_.KeyHash(record);
  TreeLocation at;
  bool found = false;
  if (const int code = LocatePage(record, at, found, true)) return code;
  return StoreRecord(record, found, at, nullptr, nullptr);
}

// Brings the bucket's page into the buffer and makes one if the bucket has none. A page that
// cannot be read is an error, or with replaceUnreadable gives way to a new empty page. `found`
// being false with 0 as answer means the record can be added on at.page.
int OpeningTree::LocatePage(const uint8_t* record, TreeLocation& at, bool& found,
                            bool replaceUnreadable) {
  found = files_->Locate(record, at);
  if (found || at.page != TreePageFile::kNoPage) return 0;
  TreePageFile& pages = files_->Pages();
  uint32_t page = TreePageFile::kNoPage;
  if (files_->Index().GetEntry(at.bucket, page) != 0) return kWriteFailed;
  if (page != TreePageFile::kNoPage && pages.ReadPage(page) != 0 && !replaceUnreadable)
    return kWriteFailed;
  // After a failed read the buffer does not hold `page`, so this case also leads to a new page.
  if (page == TreePageFile::kNoPage || pages.CurrentPage() != page) {
    std::memset(pages.Buffer(), 0, pages.PageSize());
    TreePageRecords::MakeEmpty(pages.Buffer());
    pages.ForgetCurrent();
    // The page is allocated before the index entry is set, so the entry does not point to a page
    // that could not be made.
    if (pages.AllocatePage(page) != 0 || files_->Index().SetEntry(page, at.bucket) != 0)
      return kWriteFailed;
  }
  // The first search had no page to look at; this one fills in the place on the page now linked.
  found = files_->Locate(record, at);
  return !found && at.page == TreePageFile::kNoPage ? kWriteFailed : 0;
}

// Adds a new record or merges it into the stored one. Without beforeSplit the page is written at
// once. With it, changes stay in the buffer for the caller to write, beforeSplit is called ahead
// of steps that write pages themselves, and wroteItself, which must then not be null, reports
// whether that happened.
int OpeningTree::StoreRecord(const uint8_t* record, bool found, TreeLocation& at,
                             const std::function<int()>* beforeSplit, bool* wroteItself) {
  TreePageFile& pages = files_->Pages();
  const TreePageRecords records = pages.Records();
  const bool write = beforeSplit == nullptr;
  if (wroteItself) *wroteItself = write;
  // A record that does not fit its page splits the bucket, which writes pages of its
  // own: what waits in the buffered page is written first.
  const auto insert = [&](const uint8_t* r, TreeLocation& where) {
    if (!write) {
      if ((*beforeSplit)() != 0) return kWriteFailed;
      *wroteItself = true;
    }
    return WriteCode(files_->Insert(r, where));
  };
  if (!found) {
    int code = 0;
    if (write) {
      code = insert(record, at);
    } else {
      const int appended = records.AppendRecord(pages.Buffer(), record, at.index, at.offset);
      // Answer 14 sends the record on to Insert, after the waiting page has been written; other
      // nonzero answers are failures.
      if (appended == 14) code = insert(record, at);
      else if (appended != 0) code = kWriteFailed;
    }
    // Counted only after success and only for a new record; merging leaves the number of positions
    // alone.
    if (code == 0) pages.SetPositionCount(pages.PositionCount() + 1);
    return code;
  }
  uint8_t* stored = StoredRecord(at);
  const uint32_t storedLength = records.RecordLength(stored);
  // The merge is made on a copy, because the move list may grow beyond the room the record has on
  // the page.
  uint8_t merged[kMaxTreeRecord];
  std::memcpy(merged, stored, storedLength);
  StatisticItem s = PositionItem::ReadStatistics(merged);
  s.Add(PositionItem::ReadStatistics(record));
  PositionItem::WriteStatistics(merged, s);
  ZelkoItem z = PositionItem::ReadZelko(merged);
  // Flags are joined, so a mark once set survives the merge; the stored learned value is kept.
  z.flags = static_cast<uint8_t>(z.flags | PositionItem::ReadZelko(record).flags | treeFlags);
  PositionItem::WriteZelko(merged, z);
  // An evaluation of 0 in the new record leaves the stored one in place.
  if (const uint8_t eval = PositionItem::ReadEval(record)) PositionItem::WriteEval(merged, eval);
  // With no new move the length stays the same and the record can be overwritten where it lies.
  if (AllMovesPresent(merged, record)) {
    UpdateMoveValues(merged, record);
    std::memcpy(stored, merged, storedLength);
    return write ? WriteCurrent(at) : 0;
  }
  MergeMoveLists(merged, record, kTreeRecordTail);
  const uint32_t grownLength = records.RecordLength(merged);
  uint8_t* page = pages.Buffer();
  // Takes off the old length because that record is removed first. On a page of 4096 bytes with
  // 4090 used, growth from 60 to 66 bytes gives 4096 and fits; 67 would not.
  if (!write && TreePageRecords::Used(page) + grownLength - storedLength <= pages.PageSize()) {
    if (records.RemoveRecord(page, at.index, at.offset) != 0 ||
        records.AppendRecord(page, merged, at.index, at.offset) != 0) {
      pages.ForgetCurrent();
      return kWriteFailed;
    }
    return 0;
  }
  if (!write) {
    // beforeSplit must leave this page in the buffer, since Replace goes on to remove the record
    // at the place given by `at`.
    if ((*beforeSplit)() != 0) return kWriteFailed;
    *wroteItself = true;
  }
  return Replace(at, merged);
}

// Overwrites the stored items, where AddPosition would add to them. These fields keep the record's
// length, so it is edited in place; the move list is not touched.
int OpeningTree::UpdatePosition(const Position& position, const StatisticItem& statistics,
                                const uint8_t* zelko, uint8_t eval) {
  Located found;
  if (const int code = LocateForWrite(position, found)) return code;
  uint8_t* stored = StoredRecord(found.at);
  StatisticItem s = statistics;
  s.SwapColours(found.steps);
  PositionItem::WriteStatistics(stored, s);
  PositionItem::WriteZelko(stored, ZelkoItem{zelko[0], zelko[1]});
  PositionItem::WriteEval(stored, MirrorEvalSymbol(eval, found.steps));
  return WriteCurrent(found.at);
}

// Both bytes are stored as given: nothing is joined with the old flags, and they need no turning.
int OpeningTree::SetZelko(const Position& position, const uint8_t* zelko) {
  Located found;
  if (const int code = LocateForWrite(position, found)) return code;
  PositionItem::WriteZelko(StoredRecord(found.at), ZelkoItem{zelko[0], zelko[1]});
  return WriteCurrent(found.at);
}

int OpeningTree::SetEval(const Position& position, uint8_t eval) {
  Located found;
  if (const int code = LocateForWrite(position, found)) return code;
  PositionItem::WriteEval(StoredRecord(found.at), MirrorEvalSymbol(eval, found.steps));
  return WriteCurrent(found.at);
}

// The list belongs to the position as given, so it is turned by the same steps before it is packed
// for the normalised position. Packing and merging use local arrays because Replace changes the
// page that `stored` points into.
int OpeningTree::MergeMoves(const Position& position, const TreeMoveList& list) {
  Located found;
  if (const int code = LocateForWrite(position, found)) return code;
  Position normal = position;
  normal.Normalize();
  TreeMoveList turned = list;
  turned.Transform(found.steps);
  const uint8_t* stored = StoredRecord(found.at);
  uint8_t added[kMaxTreeRecord];
  PositionItem::PackMoveList(added, found.key, normal, turned,
                             stored + PositionItem::TailOffset(stored));
  uint8_t merged[kMaxTreeRecord];
  std::memcpy(merged, stored, files_->Pages().Records().RecordLength(stored));
  MergeMoveLists(merged, added, kTreeRecordTail);
  return Replace(found.at, merged);
}

// The moves are turned like the position so that they match the stored list. When none of them is
// in it the answer is 0 and nothing is written. A negative n counts as an empty list.
int OpeningTree::RemoveMoves(const Position& position, const GameMove* moves, int n) {
  Located found;
  if (const int code = LocateForWrite(position, found)) return code;
  Position normal = position;
  normal.Normalize();
  std::vector<GameMove> turned(moves, moves + std::max(n, 0));
  for (GameMove& m : turned) zh::TransformMove(m, found.steps);
  const uint8_t* stored = StoredRecord(found.at);
  uint8_t edited[kMaxTreeRecord];
  std::memcpy(edited, stored, files_->Pages().Records().RecordLength(stored));
  if (RemoveListMoves(edited, normal, turned.data(), static_cast<int>(turned.size()),
                      kTreeRecordTail) == 0)
    return 0;
  return Replace(found.at, edited);
}

// Changes the value inside the record, so its length stays. kNotStored stands both for a missing
// position and for a move that its list lacks.
int OpeningTree::SetMoveValue(const Position& position, const GameMove& move, uint8_t value) {
  Located found;
  if (const int code = LocateForWrite(position, found)) return code;
  Position normal = position;
  normal.Normalize();
  GameMove turned = move;
  zh::TransformMove(turned, found.steps);
  if (!SetListMoveValue(StoredRecord(found.at), normal, turned, value)) return kNotStored;
  return WriteCurrent(found.at);
}

// Takes out the record alone; moves in other positions' lists that lead here remain.
int OpeningTree::DeletePosition(const Position& position) {
  Located found;
  if (const int code = LocateForWrite(position, found)) return code;
  TreePageFile& pages = files_->Pages();
  if (pages.Records().RemoveRecord(pages.Buffer(), found.at.index, found.at.offset) != 0) {
    pages.ForgetCurrent();
    return kWriteFailed;
  }
  if (const int code = WriteCurrent(found.at)) return code;
  // Lowered only after the page is written; the test keeps the unsigned count from wrapping below
  // 0.
  if (pages.PositionCount() > 0) pages.SetPositionCount(pages.PositionCount() - 1);
  return 0;
}

// Appends empty pages until `page` is a valid number: with 3 mark pages and page 5 asked for,
// pages 3, 4 and 5 are added. The buffer is prepared afresh for each one.
int OpeningTree::GrowMarks(uint32_t page) {
  while (marks_->PageCount() <= page) {
    std::memset(marks_->Buffer(), 0, marks_->PageSize());
    TreePageRecords::MakeEmpty(marks_->Buffer());
    marks_->ForgetCurrent();
    uint32_t added = 0;
    if (const int code = marks_->AllocatePage(added)) return code;
  }
  return 0;
}

// Puts the marks beside a writable tree. For a read-only tree, or when that file cannot be used,
// they go to the temporary folder instead. Marks of an earlier call are dropped first.
int OpeningTree::CreateMarkFile() {
  DeleteMarkFile();
  if (status_ != 0) return status_;
  std::error_code ignored;
  if (!readOnly_) {
    // Marks left from an earlier run would make later passes skip positions.
    markPath_ = PathWithExtension(path_, "ct0");
    // The removal would also delete an empty folder of that name, so folders are left alone.
    if (!std::filesystem::is_directory(markPath_, ignored))
      std::filesystem::remove(markPath_, ignored);
    marks_ = std::make_unique<TreePageFile>(markPath_, TreePageFile::kMarks);
  }
  if (!marks_ || !marks_->Usable()) {
    marks_.reset();
    std::string name =
        (std::filesystem::temp_directory_path(ignored) / "zh-marks-XXXXXX").string();
    // mkstemp fills in a unique name and creates the file; it is closed and removed again so that
    // the mark file can be made under that name.
    const int fd = mkstemp(name.data());
    if (fd < 0) {
      markPath_.clear();
      return kWriteFailed;
    }
    close(fd);
    std::filesystem::remove(name, ignored);
    markPath_ = name;
    marks_ = std::make_unique<TreePageFile>(markPath_, TreePageFile::kMarks);
    if (!marks_->Usable()) {
      const int code = marks_->Status();
      DeleteMarkFile();
      return code;
    }
  }
  // Passing the count, not the last page number, gives one page more than the tree has: 10 tree
  // pages get 11 mark pages.
  return GrowMarks(files_->Pages().PageCount());
}

// The file is closed before it is removed, and markPath_ is emptied so that it names a file only
// while marks exist.
void OpeningTree::DeleteMarkFile() {
  if (!marks_) return;
  marks_->Close();
  marks_.reset();
  std::error_code ignored;
  std::filesystem::remove(markPath_, ignored);
  markPath_.clear();
}

// A mark belongs to a page and record index, not to the position itself. A record that Replace
// puts elsewhere does not take its mark along, so marks fit only while records keep their places.
// Positions not stored, and pages beyond the mark file, count as unmarked.
bool OpeningTree::IsMarked(const Position& position) {
  int steps = 0;
  uint8_t key[64];
  TreeLocation at;
  if (!marks_ || !Locate(position, steps, key, at)) return false;
  if (at.page >= marks_->PageCount()) return false;
  bool set = false;
  return marks_->TestMark(at.page, at.index, set) == 0 && set;
}

int OpeningTree::Mark(const Position& position) {
  int steps = 0;
  uint8_t key[64];
  TreeLocation at;
  if (!marks_) return kWriteFailed;
  if (!Locate(position, steps, key, at)) return kNotStored;
  // The tree may have gained pages since the mark file was made.
  if (const int code = GrowMarks(at.page)) return code;
  return marks_->SetMark(at.page, at.index);
}

// Goes through the pages directly and rewrites the marks of each record: flags are cut to `mask`,
// treeFlags are added and the learned value becomes 0. With mask 0x0F, treeFlags 0x40 and flags
// 0x35 the result is 0x45. Free, unreadable and unsound pages are passed over.
int OpeningTree::MaskZelkoFlags(uint8_t mask) {
  if (status_ != 0) return status_;
  if (readOnly_) return PagedFile::kWriteError;
  if (WritesRefused()) return kBusy;
  TreePageFile& pages = files_->Pages();
  const TreePageRecords records = pages.Records();
  ProgressService& progress = Progress();
  const uint32_t count = pages.PageCount();
  for (uint32_t p = 0; p < count; ++p) {
    if (pages.IsFreePage(p) || pages.ReadPage(p) != 0) continue;
    uint8_t* page = pages.Buffer();
    if (!records.IsSound(page)) continue;
    // Records lie one after another from offset 4, so each next one is found by adding the length
    // of the one before.
    uint32_t offset = 4;
    for (uint32_t i = TreePageRecords::Count(page); i > 0; --i) {
      uint8_t* record = page + offset;
      ZelkoItem z = PositionItem::ReadZelko(record);
      z.flags = static_cast<uint8_t>(treeFlags | (mask & z.flags));
      z.value = 0;
      PositionItem::WriteZelko(record, z);
      offset += records.RecordLength(record);
    }
    // One write serves all records of the page. A failure ends the run, while pages already
    // written keep their new marks.
    if (pages.WritePage(p) != 0) {
      pages.ForgetCurrent();
      return kWriteFailed;
    }
    // The job's own stop request: a progress dialog's stop flag outlives its
    // dialog, and this job opens none, so that flag would be an earlier job's.
    if (p % 100 == 99) {
      progress.SetCount(p + 1);
      // Asked after every 100 pages, at p = 99, 199 and so on. A stopped run leaves the remaining
      // pages unchanged and also answers 0.
      if (JobShouldStop()) break;
    }
  }
  return 0;
}

}  // namespace zh
