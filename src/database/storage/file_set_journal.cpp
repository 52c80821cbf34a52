#include "database/storage/file_set_journal.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>

#include "core/toolbox/file_fault.h"
#include "core/toolbox/paged_file.h"

namespace zh {

namespace {

// Journal file: the magic, then records [u32 n][n bytes: type, payload][u32 checksum
// of the n bytes], all little-endian. A file record (id, existed, length, extension)
// comes before the range records (id, offset, old bytes) of its file; ids count up
// from 0 in the order of the file records.
constexpr char kMagic[8] = {'Z', 'H', 'J', 'R', 'N', 'L', '1', '\n'};
constexpr uint8_t kFileRecord = 1;
constexpr uint8_t kRangeRecord = 2;
constexpr uint64_t kChunk = 1 << 20;

int64_t gChangeCount = 0;
int64_t gKillAt = 0;
int64_t gFailAt = 0;

std::vector<FileSetJournal*>& OpenJournals() {
  static std::vector<FileSetJournal*> journals;
  return journals;
}

uint32_t Checksum(const uint8_t* p, size_t n) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
  return h;
}

void Put(std::vector<uint8_t>& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint64_t Get(const uint8_t* p, int bytes) {
  uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The extension of base + "." + ext, or empty for a path outside the set.
std::string ExtensionInSet(const std::string& base, const std::string& path) {
  if (path.size() <= base.size() + 1 || path.compare(0, base.size(), base) != 0 ||
      path[base.size()] != '.')
    return {};
  std::string ext = path.substr(base.size() + 1);
  return ext.find('/') == std::string::npos ? ext : std::string();
}

// The files base + "." + ext in base's folder, the extension compared case-blind.
std::vector<std::string> FindCaseBlind(const std::string& base, const std::string& ext) {
  namespace fs = std::filesystem;
  const fs::path b(base);
  const fs::path folder = b.has_parent_path() ? b.parent_path() : fs::path(".");
  const std::string wanted = Lower(b.filename().string() + "." + ext);
  std::vector<std::string> found;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (Lower(it->path().filename().string()) == wanted)
      found.push_back((b.has_parent_path() ? (folder / it->path().filename()).string()
                                           : it->path().filename().string()));
  return found;
}

// pread or pwrite until the whole range is done; false on an error or a short file.
template <class Transfer, class Pointer>
bool Fully(Transfer transfer, int fd, Pointer p, uint64_t offset, uint64_t length) {
  while (length > 0) {
    const ssize_t n = transfer(fd, p, length, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    offset += static_cast<uint64_t>(n);
    length -= static_cast<uint64_t>(n);
  }
  return true;
}

bool ReadFully(int fd, uint8_t* p, uint64_t offset, uint64_t length) {
  return Fully(pread, fd, p, offset, length);
}

bool WriteFully(int fd, const uint8_t* p, uint64_t offset, uint64_t length) {
  if (Fully(pwrite, fd, p, offset, length)) return true;
  // The journal's path is not known here: the fault names the database's.
  NoteFileFault(errno != 0 ? errno : ENOSPC, "");
  return false;
}

struct JournaledFile {
  std::string ext;
  bool existed = false;
  uint64_t length = 0;
  // (file offset, position of the old bytes in the journal, length)
  struct Range {
    uint64_t offset, at, length;
  };
  std::vector<Range> ranges;
};

// Reads the records; a damaged last record is one whose write was cut short (the
// change it guards was never made) and ends the list. 0 or 6.
int ParseRecords(const std::vector<uint8_t>& j, std::vector<JournaledFile>& files) {
  uint64_t pos = sizeof kMagic;
  while (pos < j.size()) {
    const uint64_t left = j.size() - pos;
    if (left < 4) break;
    const uint64_t n = Get(&j[pos], 4);
    if (left < n + 8) break;
    const uint8_t* p = &j[pos + 4];
    const bool last = left == n + 8;
    if (n < 1 || Checksum(p, n) != Get(p + n, 4)) {
      if (last) break;
      return FileSetJournal::kDefect;
    }
    if (p[0] == kFileRecord && n >= 16) {
      const uint64_t extLength = Get(p + 14, 2);
      if (Get(p + 1, 4) != files.size() || n != 16 + extLength) return FileSetJournal::kDefect;
      JournaledFile f;
      f.existed = p[5] != 0;
      f.length = Get(p + 6, 8);
      f.ext.assign(reinterpret_cast<const char*>(p + 16), extLength);
      if (f.ext.empty() || f.ext.find('/') != std::string::npos) return FileSetJournal::kDefect;
      files.push_back(std::move(f));
    } else if (p[0] == kRangeRecord && n >= 13) {
      const uint64_t id = Get(p + 1, 4), offset = Get(p + 5, 8), length = n - 13;
      if (id >= files.size() || !files[id].existed || offset > files[id].length ||
          length > files[id].length - offset)
        return FileSetJournal::kDefect;
      files[id].ranges.push_back({offset, pos + 4 + 13, length});
    } else {
      return FileSetJournal::kDefect;
    }
    pos += n + 8;
  }
  return FileSetJournal::kDone;
}

int ApplyRecords(const std::string& base, const std::vector<uint8_t>& j,
                 const std::vector<JournaledFile>& files) {
  for (const JournaledFile& f : files) {
    const std::string path = base + "." + f.ext;
    if (!f.existed) {
      if (unlink(path.c_str()) != 0 && errno != ENOENT) return FileSetJournal::kWriteError;
      continue;
    }
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return FileSetJournal::kWriteError;
    bool ok = true;
    for (const auto& r : f.ranges) ok = ok && WriteFully(fd, &j[r.at], r.offset, r.length);
    ok = ok && ftruncate(fd, static_cast<off_t>(f.length)) == 0;
    close(fd);
    if (!ok) return FileSetJournal::kWriteError;
  }
  return FileSetJournal::kDone;
}

// Rolls the set back by the journal file at `journal`, which stays; `applied` is set
// when a file was restored.
int ApplyJournal(const std::string& base, const std::string& journal, bool* applied = nullptr) {
  const int fd = open(journal.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? FileSetJournal::kDone : FileSetJournal::kReadError;
  struct stat st;
  std::vector<uint8_t> j;
  bool read = fstat(fd, &st) == 0;
  if (read) {
    j.resize(static_cast<size_t>(st.st_size));
    read = ReadFully(fd, j.data(), 0, j.size());
  }
  close(fd);
  if (!read) return FileSetJournal::kReadError;
  const size_t head = std::min(j.size(), sizeof kMagic);
  if (head > 0 && std::memcmp(j.data(), kMagic, head) != 0) return FileSetJournal::kDefect;
  // A journal cut short inside its magic guarded nothing yet.
  std::vector<JournaledFile> files;
  if (j.size() < sizeof kMagic) return FileSetJournal::kDone;
  if (const int code = ParseRecords(j, files)) return code;
  const int code = ApplyRecords(base, j, files);
  if (code == FileSetJournal::kDone && applied && !files.empty()) *applied = true;
  return code;
}

// Rolls the set back by the journal file at `journal` and removes it.
int RestoreFrom(const std::string& base, const std::string& journal, bool* applied) {
  if (const int code = ApplyJournal(base, journal, applied)) return code;
  return unlink(journal.c_str()) == 0 || errno == ENOENT ? FileSetJournal::kDone
                                                         : FileSetJournal::kWriteError;
}

// Ranges of [from, to) not yet in `saved`.
std::vector<std::pair<uint64_t, uint64_t>> Gaps(const std::map<uint64_t, uint64_t>& saved,
                                                uint64_t from, uint64_t to) {
  std::vector<std::pair<uint64_t, uint64_t>> gaps;
  uint64_t pos = from;
  auto it = saved.upper_bound(from);
  if (it != saved.begin()) pos = std::max(pos, std::prev(it)->second);
  for (; it != saved.end() && it->first < to && pos < to; ++it) {
    if (it->first > pos) gaps.emplace_back(pos, it->first);
    pos = std::max(pos, it->second);
  }
  if (pos < to) gaps.emplace_back(pos, to);
  return gaps;
}

void AddRange(std::map<uint64_t, uint64_t>& saved, uint64_t from, uint64_t to) {
  auto it = saved.lower_bound(from);
  if (it != saved.begin() && std::prev(it)->second >= from) {
    --it;
    from = it->first;
  }
  while (it != saved.end() && it->first <= to) {
    to = std::max(to, it->second);
    it = saved.erase(it);
  }
  saved[from] = to;
}

// Every paged file of the process announces its changes through the dispatch.
class JournalWatcher final : public PagedFileWatcher {
 public:
  bool BeforeWrite(const std::string& path, int fd, uint64_t offset, uint64_t length) override {
    return file_journals::BeforeWrite(path, fd, offset, length);
  }
  bool BeforeResize(const std::string& path, int fd, uint64_t size) override {
    return file_journals::BeforeResize(path, fd, size);
  }
};

void WatchPagedFiles() {
  static JournalWatcher watcher;
  PagedFile::SetWatcher(&watcher);
}

}  // namespace

FileSetJournal::FileSetJournal(std::string base, std::vector<std::string> scratchExtensions)
    : base_(std::move(base)),
      scratch_(std::move(scratchExtensions)),
      journalPath_(base_ + "." + kExtension) {
  for (std::string& s : scratch_) s = Lower(s);
}

FileSetJournal::~FileSetJournal() {
  if (active_) Rollback();
  if (journalFd_ < 0) return;
  // An idle journal is empty and goes with the set's closing; only the file this
  // journal holds is removed, and only while it is empty.
  struct stat held, named;
  const bool remove = fstat(journalFd_, &held) == 0 && held.st_size == 0 &&
                      stat(journalPath_.c_str(), &named) == 0 && named.st_ino == held.st_ino &&
                      named.st_dev == held.st_dev;
  close(journalFd_);
  if (remove) {
    NoteFileChange();
    unlink(journalPath_.c_str());
  }
}

int FileSetJournal::Recover(const std::string& base,
                            const std::vector<std::string>& scratchExtensions, bool* undone) {
  if (undone) *undone = false;
  for (const std::string& ext : scratchExtensions)
    for (const std::string& path : FindCaseBlind(base, ext)) unlink(path.c_str());
  for (const std::string& journal : FindCaseBlind(base, kExtension))
    if (const int code = RestoreFrom(base, journal, undone)) return code;
  return kDone;
}

int FileSetJournal::Begin() {
  if (active_) return kBusy;
  WatchPagedFiles();
  active_ = true;
  failed_ = false;
  files_.clear();
  OpenJournals().push_back(this);
  return kDone;
}

int FileSetJournal::Commit(const std::vector<std::function<int()>>& writeBacks) {
  if (!active_) return kBusy;
  for (const auto& writeBack : writeBacks) {
    if (const int code = writeBack()) {
      Rollback();
      return code;
    }
  }
  if (failed_) {
    Rollback();
    return kWriteError;
  }
  // The commit point: the journal is cut to nothing, which recovery reads as no
  // journal. The file stays open for the next transaction.
  if (journalEnd_ > 0) {
    NoteFileChange();
    if (ftruncate(journalFd_, 0) != 0) {
      Rollback();
      return kWriteError;
    }
  }
  Finish();
  return kDone;
}

int FileSetJournal::Rollback() {
  if (!active_) return kBusy;
  pending_.clear();
  // Also after Commit could not cut the journal. Restored, the journal is cut to
  // nothing as a commit cuts it; one that cannot be cut is removed.
  int code = kDone;
  if (journalEnd_ > 0) {
    code = ApplyJournal(base_, journalPath_);
    NoteFileChange();
    if (code != kDone || ftruncate(journalFd_, 0) != 0) {
      // A journal that could not be applied stays on disk for the next opening.
      close(journalFd_);
      journalFd_ = -1;
      if (code == kDone && unlink(journalPath_.c_str()) != 0 && errno != ENOENT) code = kWriteError;
    }
  }
  Finish();
  return code;
}

int FileSetJournal::Run(const std::function<int()>& operation,
                        const std::vector<std::function<int()>>& writeBacks) {
  if (const int code = Begin()) return code;
  if (const int code = operation()) {
    Rollback();
    return code;
  }
  return Commit(writeBacks);
}

int FileSetJournal::SyncCut() {
  if (active_) return kBusy;
  return journalFd_ < 0 || fdatasync(journalFd_) == 0 ? kDone : kWriteError;
}

void FileSetJournal::Finish() {
  active_ = false;
  files_.clear();
  journalEnd_ = 0;
  auto& open = OpenJournals();
  open.erase(std::remove(open.begin(), open.end(), this), open.end());
}

bool FileSetJournal::Covers(const std::string& path) const {
  const std::string ext = Lower(ExtensionInSet(base_, path));
  return !ext.empty() && ext != kExtension &&
         std::find(scratch_.begin(), scratch_.end(), ext) == scratch_.end();
}

bool FileSetJournal::BeforeWrite(const std::string& path, int fd, uint64_t offset,
                                 uint64_t length) {
  if (!active_ || !Covers(path)) return true;
  return Guard(path, fd, offset, offset + length);
}

bool FileSetJournal::BeforeResize(const std::string& path, int fd, uint64_t size) {
  if (!active_ || !Covers(path)) return true;
  return Guard(path, fd, size, UINT64_MAX);
}

bool FileSetJournal::BeforeRemove(const std::string& path) {
  if (!active_ || !Covers(path)) return true;
  return Guard(path, -1, 0, UINT64_MAX);
}

// The records one change needs (the file's, the first time, and its old bytes) reach
// the journal in one write before the change is let through.
bool FileSetJournal::Guard(const std::string& path, int fd, uint64_t from, uint64_t to) {
  Tracked* file = Track(path, fd);
  const bool ok = file && Save(path, *file, fd, from, to) && FlushPending();
  if (!ok) {
    pending_.clear();
    failed_ = true;
  }
  return ok;
}

FileSetJournal::Tracked* FileSetJournal::Track(const std::string& path, int fd) {
  if (failed_) return nullptr;
  auto it = files_.find(path);
  if (it != files_.end()) return &it->second;
  struct stat st;
  Tracked t;
  t.id = static_cast<uint32_t>(files_.size());
  t.existed = (fd >= 0 ? fstat(fd, &st) : stat(path.c_str(), &st)) == 0;
  t.length = t.existed ? static_cast<uint64_t>(st.st_size) : 0;
  const std::string ext = ExtensionInSet(base_, path);
  std::vector<uint8_t> p{kFileRecord};
  Put(p, t.id, 4);
  p.push_back(t.existed ? 1 : 0);
  Put(p, t.length, 8);
  Put(p, ext.size(), 2);
  p.insert(p.end(), ext.begin(), ext.end());
  AppendRecord(p);
  return &files_.emplace(path, std::move(t)).first->second;
}

bool FileSetJournal::Save(const std::string& path, Tracked& file, int fd, uint64_t from,
                          uint64_t to) {
  if (!file.existed) return true;
  to = std::min(to, file.length);
  if (from >= to) return true;
  const auto gaps = Gaps(file.saved, from, to);
  if (gaps.empty()) return true;
  const int readFd = fd >= 0 ? fd : open(path.c_str(), O_RDONLY | O_CLOEXEC);
  bool ok = readFd >= 0;
  for (const auto& [a, b] : gaps) {
    for (uint64_t at = a; ok && at < b;) {
      const uint64_t n = std::min(kChunk, b - at);
      std::vector<uint8_t> p{kRangeRecord};
      Put(p, file.id, 4);
      Put(p, at, 8);
      p.resize(p.size() + n);
      ok = ReadFully(readFd, p.data() + 13, at, n);
      if (ok) AppendRecord(p);
      // A large save goes out piece by piece.
      ok = ok && (pending_.size() < kChunk || FlushPending());
      if (ok) AddRange(file.saved, at, at + n);
      at += n;
    }
  }
  if (fd < 0 && readFd >= 0) close(readFd);
  if (!ok) failed_ = true;
  return ok;
}

bool FileSetJournal::EnsureJournalFile() {
  if (journalFd_ >= 0) return true;
  NoteFileChange();
  journalFd_ = open(journalPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  return journalFd_ >= 0;
}

void FileSetJournal::AppendRecord(const std::vector<uint8_t>& payload) {
  // An empty journal starts with its magic. The magic and each record count as a
  // change of their own, as when each went out alone: a kill at one of them finds the
  // journal as the last write left it.
  if (journalEnd_ == 0 && pending_.empty()) {
    NoteFileChange();
    pending_.assign(std::begin(kMagic), std::end(kMagic));
  }
  NoteFileChange();
  Put(pending_, payload.size(), 4);
  pending_.insert(pending_.end(), payload.begin(), payload.end());
  Put(pending_, Checksum(payload.data(), payload.size()), 4);
}

bool FileSetJournal::FlushPending() {
  if (pending_.empty()) return true;
  // A journal that another opening of the set recovered and removed meanwhile is
  // not written to: its records would guard nothing.
  struct stat st;
  if (journalEnd_ == 0 && journalFd_ >= 0 && (fstat(journalFd_, &st) != 0 || st.st_nlink == 0)) {
    close(journalFd_);
    journalFd_ = -1;
  }
  if (!EnsureJournalFile()) return false;
  if (!WriteFully(journalFd_, pending_.data(), journalEnd_, pending_.size())) return false;
  journalEnd_ += pending_.size();
  pending_.clear();
  return true;
}

namespace file_journals {

namespace {
FileSetJournal* JournalFor(const std::string& path) {
  for (FileSetJournal* j : OpenJournals())
    if (j->Covers(path)) return j;
  return nullptr;
}
}  // namespace

bool BeforeWrite(const std::string& path, int fd, uint64_t offset, uint64_t length) {
  NoteFileChange();
  if (FileChangeRefused()) return false;
  FileSetJournal* j = JournalFor(path);
  return !j || j->BeforeWrite(path, fd, offset, length);
}

bool BeforeResize(const std::string& path, int fd, uint64_t size) {
  NoteFileChange();
  if (FileChangeRefused()) return false;
  FileSetJournal* j = JournalFor(path);
  return !j || j->BeforeResize(path, fd, size);
}

bool BeforeRemove(const std::string& path) {
  NoteFileChange();
  FileSetJournal* j = JournalFor(path);
  return !j || j->BeforeRemove(path);
}

}  // namespace file_journals

void ArmKillAtFileChange(int64_t n) {
  WatchPagedFiles();
  gKillAt = n;
  gChangeCount = 0;
}

void ArmFailAtFileChange(int64_t n) {
  WatchPagedFiles();
  gFailAt = n;
  gChangeCount = 0;
}

bool FileChangeRefused() {
  return gFailAt > 0 && gChangeCount >= gFailAt;
}

int64_t FileChangeCount() {
  return gChangeCount;
}

void NoteFileChange() {
  ++gChangeCount;
  if (gKillAt > 0 && gChangeCount >= gKillAt) kill(getpid(), SIGKILL);
}

}  // namespace zh
