/*
 * Checks that a set of files changed under a journal returns byte for byte to its earlier state
 * after a rollback or a crash, and keeps its changes after a commit. Each change is an Op applied
 * twice: to the real files, with the matching file_journals call made ahead of the system call,
 * and to an in-memory SetState that serves as the expected result. A transaction runs from Begin
 * through its changes to Commit or Rollback. Crashes are played by copying the folder in
 * mid-transaction, by rebuilding a left journal from its bytes, and by killing a child process at
 * a chosen file change.
 */
#include "database/storage/file_set_journal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/temp_dir.h"
#include "database/killed_child.h"

namespace zh {
namespace {

namespace fs = std::filesystem;
using FileSetBytes = std::string;
// Contents by extension; nullopt for a missing file.
using SetState = std::map<std::string, std::optional<FileSetBytes>>;

// ReadSet and SameSet look at these three extensions only, so a scratch file never affects a
// comparison.
const std::vector<std::string> kExts = {"aaa", "bbb", "ccc"};
// Scratch files lie outside the journal: a rollback leaves them as they are, and Recover deletes
// them.
const std::vector<std::string> kScratch = {"cyg"};

// A missing file gives nullopt and an empty file an empty string. The tests need the difference,
// because undoing a creation must remove the file and not just empty it.
std::optional<FileSetBytes> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return FileSetBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Writes without telling the journal, so it is for setting up a state, not for changes inside a
// transaction. The stream is a temporary and closes at the end of the statement, so the bytes can
// be read back at once.
void WriteFile(const std::string& path, const FileSetBytes& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

SetState ReadSet(const std::string& base) {
  SetState s;
  for (const auto& ext : kExts) s[ext] = ReadFile(base + "." + ext);
  return s;
}

void WriteSet(const std::string& base, const SetState& s) {
  for (const auto& [ext, bytes] : s) {
    // Removing first makes a nullopt entry delete a file that is there. Removing a missing file is
    // no error.
    fs::remove(base + "." + ext);
    if (bytes) WriteFile(base + "." + ext, *bytes);
  }
}

FileSetBytes RandomBytes(std::mt19937& rng, size_t n) {
  FileSetBytes b(n, '\0');
  for (char& c : b) c = static_cast<char>(rng());
  return b;
}

// One change of one file, applied to the files through the journal dispatch the way
// the paged file makes it, and to a model in memory.
struct Op {
  enum Kind { kWrite, kResize, kMoveTail, kRemove } kind;
  std::string ext;
  uint64_t offset = 0;  // write offset, new size, or tail start
  // Used by tail moves alone: positive moves the tail towards the end, negative towards the start.
  // A negative shift may not be larger than the offset, or the tail would land before the start of
  // the file.
  int64_t shift = 0;
  FileSetBytes data;
};

// A change to a missing file creates it empty first, as O_CREAT does for the real file in
// OpenForChange.
FileSetBytes& ModelFile(SetState& s, const std::string& ext) {
  if (!s[ext]) s[ext] = FileSetBytes();
  return *s[ext];
}

void ApplyToModel(const Op& op, SetState& s) {
  if (op.kind == Op::kRemove) {
    s[op.ext].reset();
    return;
  }
  FileSetBytes& f = ModelFile(s, op.ext);
  if (op.kind == Op::kWrite) {
    // A write past the end grows the file and fills any gap with zeros, as pwrite does: 1000 bytes
    // at offset 290 of a 300-byte file give 1290 bytes.
    if (f.size() < op.offset + op.data.size()) f.resize(op.offset + op.data.size(), '\0');
    f.replace(op.offset, op.data.size(), op.data);
  } else if (op.kind == Op::kResize) {
    f.resize(op.offset, '\0');
  } else {
    // The tail is copied before the file is cut. The min keeps substr from throwing when the
    // offset lies past the end; the tail is then empty.
    const FileSetBytes tail = f.substr(std::min<size_t>(op.offset, f.size()));
    // The gap that a move up opens reads as zeros.
    f.resize(op.shift > 0 ? op.offset : op.offset + op.shift);
    // With 5000 bytes, offset 1000 and shift 777, the file is cut to 1000, grown with zeros to
    // 1777, and the 4000-byte tail makes 5777. With shift -600 it is cut to 400, this line changes
    // nothing, and the result is 4400.
    f.resize(op.offset + op.shift, '\0');
    f += tail;
  }
}

int OpenForChange(const std::string& path) {
  if (!fs::exists(path)) {
    // Creation is announced before open makes the file, as a resize to 0 without a descriptor.
    // This lets a rollback know that the file did not exist and must be removed again.
    EXPECT_TRUE(file_journals::BeforeResize(path, -1, 0));
  }
  return open(path.c_str(), O_RDWR | O_CREAT, 0644);
}

void WriteThrough(int fd, const std::string& path, uint64_t offset, const FileSetBytes& data) {
  // The journal has to see the range while the old bytes are still in the file; after pwrite they
  // could no longer be saved.
  ASSERT_TRUE(file_journals::BeforeWrite(path, fd, offset, data.size()));
  ASSERT_EQ(pwrite(fd, data.data(), data.size(), static_cast<off_t>(offset)),
            static_cast<ssize_t>(data.size()));
}

void ResizeThrough(int fd, const std::string& path, uint64_t size) {
  // Announced before ftruncate for the same reason: a cut destroys the bytes past the new size.
  ASSERT_TRUE(file_journals::BeforeResize(path, fd, size));
  ASSERT_EQ(ftruncate(fd, static_cast<off_t>(size)), 0);
}

// A tail move in chunks of 700 bytes, from the end down when it moves up.
void MoveTailThrough(int fd, const std::string& path, uint64_t from, int64_t shift) {
  const uint64_t size = static_cast<uint64_t>(lseek(fd, 0, SEEK_END));
  const auto tail = static_cast<int64_t>(size - std::min(from, size));
  constexpr int64_t kChunk = 700;
  if (shift > 0) {
    // Moving up, source and target overlap, so copying starts at the end; from the front, a chunk
    // would overwrite bytes not yet read. A tail of 4000 is copied as 3300 to 4000, 2600 to 3300
    // and so on, down to 0 to 500.
    for (int64_t end = tail; end > 0; end -= kChunk) {
      const int64_t start = std::max<int64_t>(0, end - kChunk);
      FileSetBytes chunk(static_cast<size_t>(end - start), '\0');
      ASSERT_EQ(pread(fd, chunk.data(), chunk.size(), static_cast<off_t>(from + start)),
                static_cast<ssize_t>(chunk.size()));
      WriteThrough(fd, path, from + start + shift, chunk);
    }
    // With no tail nothing is written, so the growth has to come from a resize: 300 bytes moved up
    // by 50 at offset 300 become 350.
    if (tail == 0) ResizeThrough(fd, path, from + shift);
    // The gap still holds old tail bytes and is zeroed to match the model. No more than min(shift,
    // tail) bytes need it, because anything further lay past the old end and reads as zero
    // already.
    if (shift > 0 && from < size)
      WriteThrough(fd, path, from, FileSetBytes(std::min<uint64_t>(shift, tail), '\0'));
  } else {
    // Moving down, the copy runs from the front, since each chunk lands on bytes that were already
    // copied or are meant to go.
    for (int64_t start = 0; start < tail; start += kChunk) {
      FileSetBytes chunk(static_cast<size_t>(std::min(kChunk, tail - start)), '\0');
      ASSERT_EQ(pread(fd, chunk.data(), chunk.size(), static_cast<off_t>(from + start)),
                static_cast<ssize_t>(chunk.size()));
      WriteThrough(fd, path, from + start + shift, chunk);
    }
    // The cut comes last; made earlier, it would drop tail bytes not yet copied.
    ResizeThrough(fd, path, size + shift);
  }
}

void ApplyToFiles(const Op& op, const std::string& base) {
  const std::string path = base + "." + op.ext;
  if (op.kind == Op::kRemove) {
    ASSERT_TRUE(file_journals::BeforeRemove(path));
    // The result is not checked, so removing a file that is already missing is allowed, as random
    // transactions may do.
    unlink(path.c_str());
    return;
  }
  const int fd = OpenForChange(path);
  ASSERT_GE(fd, 0);
  if (op.kind == Op::kWrite)
    WriteThrough(fd, path, op.offset, op.data);
  else if (op.kind == Op::kResize)
    ResizeThrough(fd, path, op.offset);
  else
    MoveTailThrough(fd, path, op.offset, op.shift);
  close(fd);
}

SetState InitialState() {
  // The fixed seed makes every call return the same bytes, so a child process and its parent start
  // from equal states without passing them along.
  std::mt19937 rng(7);
  return {{"aaa", RandomBytes(rng, 5000)}, {"bbb", RandomBytes(rng, 300)}, {"ccc", std::nullopt}};
}

// Writes of equal length with the same seed carry the same bytes. Overlapping writes therefore
// take different seeds, so that a mix-up of their order shows.
Op Write(const std::string& ext, uint64_t offset, size_t n, uint32_t seed = 1) {
  std::mt19937 rng(seed);
  return {Op::kWrite, ext, offset, 0, RandomBytes(rng, n)};
}
Op Resize(const std::string& ext, uint64_t size) {
  return {Op::kResize, ext, size, 0, {}};
}
Op MoveTail(const std::string& ext, uint64_t from, int64_t shift) {
  return {Op::kMoveTail, ext, from, shift, {}};
}
Op Remove(const std::string& ext) {
  return {Op::kRemove, ext, 0, 0, {}};
}

// Equal sets, or where the first difference lies.
testing::AssertionResult SameSet(const SetState& a, const SetState& b) {
  for (const auto& ext : kExts) {
    const auto& x = a.at(ext);
    const auto& y = b.at(ext);
    // Two missing files count as equal; one missing and one empty do not.
    if (!x || !y) {
      if (x.has_value() != y.has_value())
        return testing::AssertionFailure() << ext << ": one missing";
      continue;
    }
    if (*x == *y) continue;
    // If one file is a prefix of the other, i stops at the shorter size.
    size_t i = 0;
    while (i < x->size() && i < y->size() && (*x)[i] == (*y)[i]) ++i;
    return testing::AssertionFailure() << ext << ": sizes " << x->size() << " and " << y->size()
                                       << ", first difference at " << i;
  }
  return testing::AssertionSuccess();
}

void CopyFolder(const fs::path& from, const fs::path& to) {
  for (const auto& e : fs::directory_iterator(from))
    fs::copy_file(e.path(), to / e.path().filename());
}

struct Case {
  const char* name;
  std::vector<Op> ops;
};

const std::vector<Case>& Cases() {
  // The sizes refer to InitialState: aaa has 5000 bytes, bbb 300, and ccc is missing. In the third
  // case aaa goes from 5000 to 10, 4000 and 9000 bytes, so the restored bytes must be those from
  // before the first change, not from a step between.
  static const std::vector<Case> cases = {
      {"overlapping overwrites", {Write("aaa", 100, 50), Write("aaa", 120, 200, 2)}},
      {"growth past the end", {Write("bbb", 290, 1000)}},
      {"cut, rewritten, grown", {Resize("aaa", 10), Write("aaa", 0, 4000), Resize("aaa", 9000)}},
      {"tail moved up", {MoveTail("aaa", 1000, 777)}},
      {"tail moved down", {MoveTail("aaa", 1000, -600)}},
      {"tail moved up at the end", {MoveTail("bbb", 300, 50)}},
      {"file created", {Write("ccc", 0, 100)}},
      {"file removed and made again", {Remove("bbb"), Write("bbb", 0, 10)}},
      {"all files", {Write("ccc", 5, 5), Resize("bbb", 0), MoveTail("aaa", 0, 3), Remove("ccc")}},
  };
  return cases;
}

TEST(FileSetJournal, RollbackAndRecoveryRestoreEveryByte) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    test::TempDir live, crashed;
    const std::string base = (live / "set").string();
    const SetState initial = InitialState();
    WriteSet(base, initial);

    FileSetJournal journal(base, kScratch);
    ASSERT_EQ(journal.Begin(), 0);
    SetState model = initial;
    for (const Op& op : c.ops) {
      ApplyToFiles(op, base);
      ApplyToModel(op, model);
    }
    // Files and model must agree before the rollback, or the later comparison after the commit
    // would prove nothing.
    ASSERT_TRUE(SameSet(ReadSet(base), model));
    // A process that dies here leaves the files and the journal as they are now.
    CopyFolder(live.Path(), crashed.Path());
    ASSERT_EQ(journal.Rollback(), 0);
    EXPECT_TRUE(SameSet(ReadSet(base), initial));
    // Rolled back, the journal is cut to nothing, as a commit cuts it.
    const auto journalBytes = [&] { return fs::exists(journal.JournalPath()) ? fs::file_size(journal.JournalPath()) : 0; };
    EXPECT_EQ(journalBytes(), 0u);

    const std::string crashedBase = (crashed / "set").string();
    // The copy is recovered under a different folder than the one the journal was written in, so
    // the journal may not depend on the full path of its set.
    ASSERT_EQ(FileSetJournal::Recover(crashedBase, kScratch), 0);
    EXPECT_TRUE(SameSet(ReadSet(crashedBase), initial));
    EXPECT_FALSE(fs::exists(crashedBase + ".tqj"));

    // The same journal object starts a second transaction after its rollback, this time to be
    // committed.
    ASSERT_EQ(journal.Begin(), 0);
    for (const Op& op : c.ops) ApplyToFiles(op, base);
    ASSERT_EQ(journal.Commit(), 0);
    EXPECT_TRUE(SameSet(ReadSet(base), model));
    // A commit cuts the journal to nothing; closing the set removes it.
    EXPECT_EQ(journalBytes(), 0u);
  }
}

TEST(FileSetJournal, OnlyTheSetsOwnFilesAreRestored) {
  test::TempDir dir;
  const std::string base = (dir / "set").string();
  WriteSet(base, InitialState());
  const std::string scratch = base + ".cyg", other = (dir / "setx.aaa").string();
  // The extension is given in capitals while the file is named .cyg: the scratch list is matched
  // without regard to case.
  FileSetJournal journal(base, {"CYG"});
  EXPECT_TRUE(journal.Covers(base + ".tqg"));
  EXPECT_FALSE(journal.Covers(scratch));
  EXPECT_FALSE(journal.Covers(base + ".TQJ"));
  // setx.aaa begins with the same letters as the base but belongs to another set, so comparing a
  // bare prefix would not be enough.
  EXPECT_FALSE(journal.Covers(other));

  ASSERT_EQ(journal.Begin(), 0);
  for (const auto& path : {scratch, other}) {
    const int fd = OpenForChange(path);
    WriteThrough(fd, path, 0, "new");
    close(fd);
  }
  ASSERT_EQ(journal.Rollback(), 0);
  EXPECT_EQ(ReadFile(scratch), "new");
  EXPECT_EQ(ReadFile(other), "new");
  // A journal that saved nothing writes no file.
  ASSERT_EQ(journal.Begin(), 0);
  // Transactions do not nest: Begin during an open one gives kBusy, and so does a Commit without
  // one.
  EXPECT_EQ(journal.Begin(), FileSetJournal::kBusy);
  ASSERT_EQ(journal.Commit(), 0);
  EXPECT_FALSE(fs::exists(journal.JournalPath()));
  EXPECT_EQ(journal.Commit(), FileSetJournal::kBusy);

  // Opening removes leftover scratch files whatever the case of their extension.
  fs::rename(scratch, base + ".CyG");
  // There is no journal here, yet Recover succeeds and still clears the scratch files.
  ASSERT_EQ(FileSetJournal::Recover(base, kScratch), 0);
  EXPECT_FALSE(fs::exists(base + ".CyG"));
}

TEST(FileSetJournal, RunRollsBackAFailedOperationOrWriteBack) {
  test::TempDir dir;
  const std::string base = (dir / "set").string();
  const SetState initial = InitialState();
  WriteSet(base, initial);
  FileSetJournal journal(base);
  const auto change = [&](const Op& op) {
    // The op is captured by value because the returned function runs after the parameter of change
    // is gone.
    return [&, op] {
      ApplyToFiles(op, base);
      return 0;
    };
  };

  // The operation changes the file first and then returns 12, so Run has something to undo and
  // must still hand the code back unchanged.
  EXPECT_EQ(journal.Run([&] { return change(Write("aaa", 0, 10))() + 12; }), 12);
  EXPECT_TRUE(SameSet(ReadSet(base), initial));

  std::vector<int> order;
  const auto step = [&](int id, int code) {
    return [&, id, code] {
      order.push_back(id);
      ApplyToFiles(Write("bbb", 0, 5, id), base);
      return code;
    };
  };
  // Steps run in order after the operation, and the first nonzero code stops them: step 3 never
  // runs, and the changes of the operation and both steps are undone, including the creation of
  // ccc.
  EXPECT_EQ(journal.Run(change(Write("ccc", 0, 10)), {step(1, 0), step(2, 11), step(3, 0)}), 11);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_TRUE(SameSet(ReadSet(base), initial));
  EXPECT_FALSE(journal.Active());

  order.clear();
  EXPECT_EQ(journal.Run(change(Write("ccc", 0, 10)), {step(1, 0), step(2, 0)}), 0);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_EQ(ReadFile(base + ".ccc")->size(), 10u);
}

// A journal left by a transaction of two files, as a dead process leaves it.
struct LeftJournal {
  test::TempDir dir;
  std::string base = (dir / "set").string();
  SetState initial = InitialState();
  FileSetBytes journal;
  // The transaction runs in a folder of its own, and its files and journal bytes are copied out
  // while it is still open. Whatever happens when j goes away then touches only that folder.
  LeftJournal() {
    WriteSet(base, initial);
    test::TempDir live;
    const std::string liveBase = (live / "set").string();
    WriteSet(liveBase, initial);
    FileSetJournal j(liveBase);
    j.Begin();
    ApplyToFiles(Write("aaa", 100, 50), liveBase);
    ApplyToFiles(Write("bbb", 0, 10), liveBase);
    journal = *ReadFile(j.JournalPath());
    WriteSet(base, ReadSet(liveBase));
  }
  SetState Recovered(const FileSetBytes& j, int expectedCode) {
    WriteFile(base + ".tqj", j);
    EXPECT_EQ(FileSetJournal::Recover(base, {}), expectedCode);
    // A journal that was applied is removed; one that was refused stays on disk.
    EXPECT_EQ(fs::exists(base + ".tqj"), expectedCode != 0);
    return ReadSet(base);
  }
};

TEST(FileSetJournal, RecoveryTrustsOnlyWhatWasWrittenWhole) {
  {
    // The last record cut short: the change it guarded was never made.
    LeftJournal left;
    const SetState changed = ReadSet(left.base);
    SetState expected = left.initial;
    // Only the whole record, the one for aaa, is applied. Here bbb was in fact changed, so it
    // keeps its changed bytes, which shows that the cut record was passed over.
    expected["bbb"] = changed.at("bbb");
    EXPECT_TRUE(
        SameSet(left.Recovered(left.journal.substr(0, left.journal.size() - 3), 0), expected));
  }
  {
    // Cut inside its magic: nothing was changed yet.
    LeftJournal left;
    const SetState changed = ReadSet(left.base);
    EXPECT_TRUE(SameSet(left.Recovered(left.journal.substr(0, 3), 0), changed));
  }
  {
    // Damage before the last record, or a foreign file, changes nothing.
    LeftJournal left;
    const SetState changed = ReadSet(left.base);
    FileSetBytes damaged = left.journal;
    // One flipped bit inside an earlier record makes the whole journal refused: not even the
    // intact records are applied.
    damaged[60] ^= 1;
    EXPECT_TRUE(SameSet(left.Recovered(damaged, FileSetJournal::kDefect), changed));
    EXPECT_TRUE(SameSet(left.Recovered("not a journal", FileSetJournal::kDefect), changed));
  }
  {
    LeftJournal left;
    EXPECT_TRUE(SameSet(left.Recovered(left.journal, 0), left.initial));
  }
}

// Random transactions; the same seed gives the same ones in the child and the parent.
std::vector<Op> RandomTransaction(std::mt19937& rng, SetState& s) {
  std::vector<Op> ops;
  const int n = 1 + static_cast<int>(rng() % 4);
  for (int i = 0; i < n; ++i) {
    const std::string ext = kExts[rng() % kExts.size()];
    const auto it = s.find(ext);
    const uint64_t size = it != s.end() && it->second ? it->second->size() : 0;
    // The range includes size itself, so a write can also append exactly at the end.
    const uint64_t at = rng() % (size + 1);
    switch (rng() % 8) {
      case 0:
        ops.push_back(Resize(ext, rng() % (size + 2000)));
        break;
      case 1:
        ops.push_back(MoveTail(ext, at, static_cast<int64_t>(rng() % 1500) + 1));
        break;
      case 2:
        // The shift lies between -at and 0, so the tail never moves past the start of the file.
        ops.push_back(MoveTail(ext, at, -static_cast<int64_t>(rng() % (at + 1))));
        break;
      case 3:
        ops.push_back(Remove(ext));
        break;
      default:
        ops.push_back(Write(ext, at, 1 + rng() % 3000, static_cast<uint32_t>(rng())));
    }
    // The model is updated after each op, because the next one takes its size and offsets from the
    // state this op leaves.
    ApplyToModel(ops.back(), s);
  }
  return ops;
}

TEST(FileSetJournal, KilledAtAnyChangeRecoversTheLastCommit) {
  constexpr int kRuns = 120, kTransactions = 20;
  int killed = 0;
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE(run);
    test::TempDir dir;
    const std::string base = (dir / "set").string();
    WriteSet(base, InitialState());
    std::mt19937 pick(run);
    const int64_t killAt = 1 + pick() % 400;

    const test::ChildOutcome child = test::RunChild([&](const auto& report) {
      FileSetJournal journal(base, kScratch);
      SetState model = InitialState();
      std::mt19937 rng(run);
      // Armed after the journal and the model exist, so the count runs over the changes of the
      // transactions.
      ArmKillAtFileChange(killAt);
      for (int t = 1; t <= kTransactions; ++t) {
        const auto ops = RandomTransaction(rng, model);
        journal.Begin();
        ApplyToFiles(Write("cyg", 0, 100), base);
        for (const Op& op : ops) ApplyToFiles(op, base);
        if (journal.Commit() != 0) _exit(2);
        // Reported after the commit, so a kill between the two leaves the count one behind the
        // files. This is why the parent also accepts the next state.
        report(t);
      }
    });
    ASSERT_TRUE(child.ok);
    killed += child.killed;
    const int committed = child.reported;
    // Seeded like the child's generator, so replaying the transactions gives the states before and
    // after the one that was interrupted.
    std::mt19937 rng(run);
    const auto [state, next] = test::StatesAround(InitialState(), committed, kTransactions,
                                                  [&](SetState& s) { RandomTransaction(rng, s); });
    ASSERT_EQ(FileSetJournal::Recover(base, kScratch), 0);
    const SetState recovered = ReadSet(base);
    EXPECT_TRUE(SameSet(recovered, state) ||
                (committed < kTransactions && SameSet(recovered, next)))
        << "committed " << committed << ", killed at change " << killAt << ": "
        << SameSet(recovered, state).message();
    EXPECT_FALSE(fs::exists(base + ".tqj"));
    EXPECT_FALSE(fs::exists(base + ".cyg"));
  }
  // If few children died, the runs would mostly test plain commits, so more than 60 of the 120
  // must have been killed.
  EXPECT_GT(killed, kRuns / 2);
}

}  // namespace
}  // namespace zh
