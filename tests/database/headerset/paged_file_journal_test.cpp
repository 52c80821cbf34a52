// The rollback journal under paged files with write-behind windows: writes, tail moves,
// copies and resizes are announced by the files themselves.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/toolbox/paged_file.h"
#include "core/temp_dir.h"
#include "database/storage/file_set_journal.h"
#include "database/killed_child.h"

namespace zh {
namespace {

namespace fs = std::filesystem;
using JournalBytes = std::string;
// Checks that a journal brings a set of three files back to its last committed state, after a
// rollback and after the writing process was killed. Random changes go to paged files and, in
// step, to plain strings that serve as the model. Pending bytes reach the disk through the
// write-back steps, and the files are then read directly and compared with the model. The kill
// test replays the same random numbers on the strings alone to learn which states are allowed.
constexpr std::array<const char*, 3> kExts = {"aaa", "bbb", "ccc"};
using Files = std::array<JournalBytes, 3>;

JournalBytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return JournalBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Files ReadSet(const std::string& base) {
  Files f;
  for (size_t i = 0; i < kExts.size(); ++i) f[i] = ReadFile(base + "." + kExts[i]);
  return f;
}

// The fixed seed makes every call return the same bytes, which lets the kill test rebuild the
// starting state in parent and child. The sizes are 3000, 4000 and 0, so one file starts out
// empty.
Files InitialFiles() {
  std::mt19937 rng(3);
  Files f;
  for (size_t i = 0; i < f.size(); ++i) {
    f[i].resize(i == 2 ? 0 : 3000 + 1000 * i);
    for (char& c : f[i]) c = static_cast<char>(rng());
  }
  return f;
}

void WriteSet(const std::string& base, const Files& files) {
  for (size_t i = 0; i < kExts.size(); ++i)
    std::ofstream(base + "." + kExts[i], std::ios::binary) << files[i];
}

struct PagedSet {
  std::vector<std::unique_ptr<PagedFile>> files;
  explicit PagedSet(const std::string& base) {
    for (const char* ext : kExts) {
      files.push_back(std::make_unique<PagedFile>(base + "." + ext, true, 4096));
      files.back()->EnableWriteBehind();
    }
  }
  // The steps hold plain pointers to the paged files, so they must not outlive this set.
  std::vector<std::function<int()>> WriteBacks() {
    std::vector<std::function<int()>> steps;
    for (auto& f : files) steps.push_back([p = f.get()] { return p->WriteBack(); });
    return steps;
  }
  void Discard() {
    for (auto& f : files) f->DiscardWindow();
  }
};

// One random change, made through the paged files and to the model alike.
void RandomChange(std::mt19937& rng, Files& model, PagedSet* set) {
  const size_t i = rng() % 3;
  JournalBytes& f = model[i];
  const uint64_t size = f.size();
  const uint64_t at = rng() % (size + 1);
  // Without a set only the model changes. The random draws must not depend on file, or a replay
  // with the same seed would drift away from the run it repeats.
  PagedFile* file = set ? set->files[i].get() : nullptr;
  switch (rng() % 6) {
    case 0: {  // a move up opens a gap that keeps its old bytes
      const uint64_t shift = 1 + rng() % 5000;
      JournalBytes gap = f.substr(at, shift);
      // Past the old end the gap is zeros. With size 10, at 8 and shift 5, it holds the last two
      // bytes and three zeros, and the file grows to 15.
      gap.resize(shift, '\0');
      f.insert(at, gap);
      if (file) {
        ASSERT_EQ(file->MoveTail(at, static_cast<int64_t>(shift)), 0);
      }
      break;
    }
    case 1: {  // a move down leaves the old last bytes behind the tail
      const uint64_t down = rng() % (at + 1);
      // The size stays the same: with size 10, at 6 and down 2, this joins bytes 0-3, 6-9 and 8-9.
      f = f.substr(0, at - down) + f.substr(at) + f.substr(size - down);
      if (file) {
        ASSERT_EQ(file->MoveTail(at, -static_cast<int64_t>(down)), 0);
      }
      break;
    }
    case 2: {
      const uint64_t n = rng() % (size + 3000);
      f.resize(n, '\0');
      if (file) {
        ASSERT_EQ(file->SetSize(n), 0);
      }
      break;
    }
    case 3: {
      // Adds 1 or 2 modulo 3, so the source is always one of the other two files.
      const size_t j = (i + 1 + rng() % 2) % 3;
      const uint64_t from = rng() % (model[j].size() + 1);
      const uint64_t n = rng() % (model[j].size() - from + 1);
      const JournalBytes part = model[j].substr(from, n);
      if (f.size() < at + n) f.resize(at + n, '\0');
      f.replace(at, n, part);
      if (file) {
        // The source may have been changed earlier in this transaction, so the copy must also
        // carry bytes still pending in its window.
        ASSERT_EQ(file->CopyFrom(*set->files[j], at, from, n), 0);
      }
      break;
    }
    default: {
      JournalBytes data(1 + rng() % 6000, '\0');
      for (char& c : data) c = static_cast<char>(rng());
      if (f.size() < at + data.size()) f.resize(at + data.size(), '\0');
      f.replace(at, data.size(), data);
      if (file) {
        ASSERT_EQ(file->Write(data.data(), at, static_cast<int32_t>(data.size())), 0);
      }
    }
  }
}

TEST(PagedFileJournal, RollbackUndoesWhatThePagedFilesWrote) {
  test::TempDir dir;
  const std::string base = (dir / "set").string();
  const Files initial = InitialFiles();
  WriteSet(base, initial);
  PagedSet set(base);
  FileSetJournal journal(base);
  std::mt19937 rng(11);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    Files model = initial;
    ASSERT_EQ(journal.Begin(), 0);
    // A file made inside the transaction is gone again after it.
    PagedFile made(base + ".new", true, 0);
    ASSERT_EQ(made.Write("x", 10, 1), 0);
    for (int k = 0; k < 6; ++k) RandomChange(rng, model, &set);
    // Puts the pending bytes on disk first, so that the rollback has real changes to undo.
    for (auto& step : set.WriteBacks()) ASSERT_EQ(step(), 0);
    ASSERT_EQ(ReadSet(base), model);
    ASSERT_EQ(journal.Rollback(), 0);
    // The windows belong to the undone round; dropping them lets the next one start from the
    // restored files.
    set.Discard();
    EXPECT_EQ(ReadSet(base), initial);
    EXPECT_FALSE(fs::exists(base + ".new"));
  }
  // Pending window bytes reach the files through the commit's write-backs.
  Files model = initial;
  ASSERT_EQ(journal.Run(
                [&] {
                  for (int k = 0; k < 6; ++k) RandomChange(rng, model, &set);
                  return 0;
                },
                set.WriteBacks()),
            0);
  EXPECT_EQ(ReadSet(base), model);
}

TEST(PagedFileJournal, KilledAtAnyWriteRecoversTheLastCommit) {
  constexpr int kRuns = 80, kTransactions = 12;
  int killed = 0;
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE(run);
    test::TempDir dir;
    const std::string base = (dir / "set").string();
    WriteSet(base, InitialFiles());
    const int64_t killAt = 1 + std::mt19937(run)() % 250;
    const test::ChildOutcome child = test::RunChild([&](const auto& report) {
      PagedSet set(base);
      FileSetJournal journal(base);
      Files model = InitialFiles();
      std::mt19937 rng(run);
      // Armed only after the set and journal are open, so the count starts with the transactions.
      ArmKillAtFileChange(killAt);
      for (int t = 1; t <= kTransactions; ++t) {
        journal.Begin();
        for (int k = 0; k < 3; ++k) RandomChange(rng, model, &set);
        if (journal.Commit(set.WriteBacks()) != 0) _exit(2);
        // Sent only after the commit returned, so the parent never hears of a transaction that was
        // not committed.
        report(t);
      }
    });
    ASSERT_TRUE(child.ok);
    killed += child.killed;
    const int committed = child.reported;
    std::mt19937 rng(run);
    const auto [state, next] =
        test::StatesAround(InitialFiles(), committed, kTransactions, [&](Files& f) {
          // Must make as many changes per transaction as the child does, or the replayed states
          // would not match.
          for (int k = 0; k < 3; ++k) RandomChange(rng, f, nullptr);
        });
    ASSERT_EQ(FileSetJournal::Recover(base, {}), 0);
    const Files recovered = ReadSet(base);
    // A kill can fall between a commit and its report. With 4 reported, the state after 4 or after
    // 5 is right; with all 12 reported there is no next one.
    EXPECT_TRUE(recovered == state || (committed < kTransactions && recovered == next))
        << "committed " << committed << ", killed at change " << killAt;
  }
  // More than 40 of the 80 children must really have been killed, or the test would mostly check
  // runs that ended normally.
  EXPECT_GT(killed, kRuns / 2);
}

}  // namespace
}  // namespace zh
