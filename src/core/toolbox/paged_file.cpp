/*
 * Reads and writes a file by offset through one window in memory, opening and locking the file
 * when an operation needs it. Read copies from the window or moves it; with write-behind on, Write
 * collects bytes there and marks them modified, and WriteBack must put them on disk before the
 * window is reused. Operations that change the file directly write the window back and empty it,
 * so that it cannot serve old bytes. Writes meet in WriteAt, which refuses read-only files and
 * asks the shared watcher first.
 */
#include "core/toolbox/paged_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <new>

#include "core/services.h"
#include "core/toolbox/file_fault.h"

namespace zh {

namespace {

// The nothrow form turns lack of memory into a null pointer, which callers answer with a smaller
// buffer, unbuffered work or an error code.
std::unique_ptr<uint8_t[]> Allocate(uint32_t size) {
  return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size]);
}

// The transfer buffer of copies and shifts: the large size, else the small one.
std::unique_ptr<uint8_t[]> TransferBuffer(uint32_t& size) {
  size = PagedFile::kTransferSize;
  auto b = Allocate(size);
  if (!b) {
    size = PagedFile::kSmallTransferSize;
    b = Allocate(size);
  }
  return b;
}

bool IsReadOnly(const struct stat& st, const std::string& path) {
  // Both tests are needed: root passes access() on a file without write bits, and write bits alone
  // do not show whether this user or this disk allows writing.
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || access(path.c_str(), W_OK) != 0;
}

// Why the file cannot be written: the system's answer for a write (no permission, a
// read-only disk, an unchangeable file), EACCES for a file without write bits that the
// system would let root write anyway.
int ReadOnlyCause(const std::string& path) {
  if (access(path.c_str(), W_OK) != 0 && errno != 0) return errno;
  return EACCES;
}

}  // namespace

PagedFile::PagedFile(std::string path, bool create, uint32_t bufferSize, uint32_t lookBack,
                     int mode)
    : path_(std::move(path)),
      mode_(mode == kRandom ? kRandom : kSequential),
      bufferSize_(bufferSize),
      previousSize_(bufferSize),
      lookBack_(lookBack ? lookBack : bufferSize) {
  // With size 0 or no memory the flags stay clear, and reads and writes go straight to the file.
  if (bufferSize_) {
    buffer_ = Allocate(bufferSize_);
    if (buffer_) flags_ = kOwnsBuffer | kBufferedReads;
  }
  // A failed EnsureOpen has already set kCannotOpen, so that state remains when Create fails too.
  if (EnsureOpen() != 0) {
    // A file that is there but cannot be opened (another program holds its lock, or
    // it may not be read) is neither missing nor made anew.
    struct stat st;
    if (stat(path_.c_str(), &st) == 0)
      state_ = kCannotOpen;
    else if (!create)
      state_ = kMissing;
    else if (Create() == 0)
      state_ = kCreated;
  }
  CloseHandle();
}

PagedFile::~PagedFile() {
  // This must run while the buffer still exists. A failure can only be logged here; a caller that
  // needs the result calls Close first.
  if (WriteBack() != 0) LogLine("PagedFile: unwritten data dropped for " + path_);
  EmptyWindow();
  buffer_.reset();
  flags_ = 0;
  CloseHandle();
}

bool FileHeldElsewhere(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // A shared request conflicts only with an exclusive lock, and LOCK_NB makes it answer at once
  // instead of waiting.
  const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);  // a flock lock belongs to its description: the holder keeps its own
  return held;
}

int WriteRefusal(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !IsReadOnly(st, path)) return 0;
  return ReadOnlyCause(path);
}

int PagedFile::OpenLocked(bool create) {
  int flags = O_RDWR | O_CLOEXEC;
  int lock = LOCK_EX;
  readOnlyCause_ = 0;
  if (create) {
    flags |= O_CREAT;
  } else {
    struct stat st;
    if (stat(path_.c_str(), &st) != 0) return -1;
    if (IsReadOnly(st, path_)) {
      flags = O_RDONLY | O_CLOEXEC;
      // Shared locks let several readers of a read-only file coexist, while a writable file has a
      // single holder.
      lock = LOCK_SH;
      readOnlyCause_ = ReadOnlyCause(path_);
    }
  }
  const int fd = open(path_.c_str(), flags, 0644);
  if (fd < 0) {
    NoteFileFault(errno, path_);
    return -1;
  }
  // The lock belongs to this open description, so closing fd also gives it up.
  if (flock(fd, lock | LOCK_NB) != 0) {
    close(fd);
    return -1;
  }
  posix_fadvise(fd, 0, 0, mode_ == kRandom ? POSIX_FADV_RANDOM : POSIX_FADV_SEQUENTIAL);
  return fd;
}

int PagedFile::EnsureOpen() {
  if (fd_ >= 0) return 0;
  fd_ = OpenLocked(false);
  if (fd_ < 0) {
    state_ = kCannotOpen;
    return kCannotOpen;
  }
  return 0;
}

void PagedFile::CloseHandle() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

int PagedFile::Close() {
  // The handle closes even when this fails; the window and its modified flag remain, so a later
  // WriteBack can reopen the file and try again.
  const int code = WriteBack();
  CloseHandle();
  return code;
}

int PagedFile::Create() {
  // The old handle has to go first: OpenLocked makes a new open description, whose exclusive lock
  // would conflict with the old one even within this process.
  Close();
  // The lock comes before the truncation, so a file in use elsewhere stays whole.
  if (watcher_ && !watcher_->BeforeResize(path_, -1, 0)) return kCannotOpen;
  const int fd = OpenLocked(true);
  if (fd < 0 || ftruncate(fd, 0) != 0) {
    if (fd >= 0) close(fd);
    return kCannotOpen;
  }
  fd_ = fd;
  EmptyWindow();
  // Data that Close could not write is dropped here, since it belonged to the contents just cut
  // away.
  flags_ &= static_cast<uint8_t>(~kModified);
  return 0;
}

int PagedFile::SetMode(int mode) {
  // The access hint is given only when the file opens, so a new mode needs a fresh handle.
  Close();
  if (mode == kSequential || mode == kRandom) mode_ = mode;
  return EnsureOpen();
}

int64_t ReadFileAt(int fd, void* buffer, uint64_t offset, uint64_t length) {
  auto* p = static_cast<uint8_t*>(buffer);
  uint64_t done = 0;
  while (done < length) {
    const ssize_t n = pread(fd, p + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    // End of file leaves a short count, which callers compare with the length they asked for.
    if (n == 0) break;
    done += static_cast<uint64_t>(n);
  }
  return static_cast<int64_t>(done);
}

int64_t PagedFile::ReadAt(void* buffer, uint64_t offset, uint64_t length) {
  return ReadFileAt(fd_, buffer, offset, length);
}

bool PagedFile::WriteAt(const void* buffer, uint64_t offset, uint64_t length) {
  // A file opened for reading only takes no write; the cause is the system's.
  if (readOnlyCause_ != 0) {
    NoteFileFault(readOnlyCause_, path_);
    return false;
  }
  // The watcher sees the whole range before its first byte changes, while the old contents can
  // still be read through fd_.
  if (watcher_ && !watcher_->BeforeWrite(path_, fd_, offset, length)) return false;
  const auto* p = static_cast<const uint8_t*>(buffer);
  uint64_t done = 0;
  while (done < length) {
    const ssize_t n = pwrite(fd_, p + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    // A result of 0 sets no errno and would loop forever, so it is reported as a full disk.
    // Earlier parts of the range may already be written when this fails.
    if (n <= 0) {
      NoteFileFault(n < 0 ? errno : ENOSPC, path_);
      return false;
    }
    done += static_cast<uint64_t>(n);
  }
  return true;
}

bool PagedFile::LoadWindow(uint64_t start) {
  // Emptied first, so a failed read cannot leave half-replaced bytes marked as valid. The caller
  // must have written back pending data.
  EmptyWindow();
  const int64_t n = ReadAt(buffer_.get(), start, bufferSize_);
  if (n < 0) return false;
  windowStart_ = start;
  windowFill_ = static_cast<uint64_t>(n);
  return true;
}

int PagedFile::ReadOutsideWindow(void* buffer, uint64_t offset, int32_t length) {
  if (EnsureOpen() != 0) return -1;
  if (flags_ & kBufferedReads) {
    if (length < 1) return 0;
    if (static_cast<uint32_t>(length) <= bufferSize_) {
      // Tested again because Read also comes here when the handle was closed, and the window may
      // still hold the range.
      if (!InWindow(offset, length)) {
        if (WriteBack() != 0) return -1;
        // Just before the window: step back by the look-back when the range then fits.
        uint64_t start = offset;
        const uint64_t old = windowStart_;
        // With a 4096-byte buffer, a look-back of 3072 and the window at 10000, a read of 100
        // bytes at 9900 loads from 6928. Further reads back to 6928 then need no disk access.
        if (offset < old && old >= lookBack_ && offset >= old - lookBack_ &&
            offset + static_cast<uint64_t>(length) <= old - lookBack_ + bufferSize_)
          start = old - lookBack_;
        if (!LoadWindow(start)) return -1;
      }
      // The range can still lie outside when the file ends before it does; the direct read below
      // then comes up short and answers -1.
      if (InWindow(offset, length)) {
        std::memcpy(buffer, buffer_.get() + (offset - windowStart_), static_cast<size_t>(length));
        return 0;
      }
    }
  }
  if (length < 0) return -1;
  // Pending bytes may overlap the range, so they must reach the file before it is read directly.
  if (WriteBack() != 0) return -1;
  return ReadAt(buffer, offset, static_cast<uint64_t>(length)) == length ? 0 : -1;
}

int PagedFile::Write(const void* buffer, uint64_t offset, int32_t length) {
  if (EnsureOpen() != 0) return -1;
  if (length < 0) return -1;
  if (length == 0) return 0;
  const uint8_t wanted = kBufferedReads | kWriteBehind;
  if ((flags_ & wanted) == wanted) {
    const uint64_t len = static_cast<uint64_t>(length);
    // The limit is the buffer's capacity, not its valid part, so consecutive writes extend the
    // window: 200 valid bytes at 1000 accept 50 more at 1200.
    if (offset >= windowStart_ && offset - windowStart_ + len <= bufferSize_) {
      // WriteBack writes everything from the window's start to its fill. With 200 valid bytes at
      // 1000, taking a write at 1300 in place would send the unset bytes for 1200 to 1299 to the
      // file.
      if (windowFill_ < offset - windowStart_) {
        // Valid data ends before the write: reload the window from the write on.
        if (WriteBack() != 0) return -1;
        if (!LoadWindow(offset)) return -1;
      }
      std::memcpy(buffer_.get() + (offset - windowStart_), buffer, len);
      windowFill_ = std::max(windowFill_, offset - windowStart_ + len);
      flags_ |= kModified;
      return 0;
    }
    if (WriteBack() != 0) return -1;
    if (len <= bufferSize_) {
      // The new window starts with just the written bytes; nothing is read from the file.
      std::memcpy(buffer_.get(), buffer, len);
      windowStart_ = offset;
      windowFill_ = len;
      flags_ |= kModified;
      return 0;
    }
  }
  // Nothing is pending at this point, but the window may hold old bytes of this range that a later
  // read would return.
  EmptyWindow();
  return WriteAt(buffer, offset, static_cast<uint64_t>(length)) ? 0 : -1;
}

int PagedFile::WriteBack() {
  const uint8_t wanted = kBufferedReads | kWriteBehind | kModified;
  if ((flags_ & wanted) != wanted) return 0;
  if (EnsureOpen() != 0) {
    ShowStatusMessage("WriteBack: file closed");
    return kWriteError;
  }
  if (!WriteAt(buffer_.get(), windowStart_, windowFill_)) return kWriteError;
  // Cleared only after success, so a failed write stays pending.
  flags_ &= static_cast<uint8_t>(~kModified);
  return 0;
}

int PagedFile::Sync() {
  if (WriteBack() != 0 || EnsureOpen() != 0) return kWriteError;
  if (fdatasync(fd_) == 0) return 0;
  NoteFileFault(errno, path_);
  return kWriteError;
}

int PagedFile::AnnounceWrite(uint64_t offset, uint64_t length) {
  if (!watcher_ || length == 0) return 0;
  if (EnsureOpen() != 0) return kWriteError;
  // Refusing here keeps the watcher from being told of a write that WriteAt would reject anyway.
  if (readOnlyCause_ != 0) {
    NoteFileFault(readOnlyCause_, path_);
    return kWriteError;
  }
  return watcher_->BeforeWrite(path_, fd_, offset, length) ? 0 : kWriteError;
}

void PagedFile::EnableWriteBehind() {
  if (flags_ & kOwnsBuffer) flags_ |= kWriteBehind;
}

int PagedFile::DisableWriteBehind() {
  const int code = WriteBack();
  // WriteBack ignores the window once write-behind is off, so clearing the flag after a failure
  // would strand the pending data.
  if (code == 0) flags_ &= static_cast<uint8_t>(~kWriteBehind);
  return code;
}

int PagedFile::ReadDirect(void* buffer, uint64_t offset, int32_t length) {
  if (EnsureOpen() != 0 || length < 0) return -1;
  if (WriteBack() != 0) return -1;
  return ReadAt(buffer, offset, static_cast<uint64_t>(length)) == length ? 0 : -1;
}

int PagedFile::WriteDirect(const void* buffer, uint64_t offset, int32_t length) {
  if (EnsureOpen() != 0 || length < 0) return -1;
  if (WriteBack() != 0) return -1;
  // The window may overlap this range, and its older bytes must not be read afterwards in place of
  // the new ones.
  EmptyWindow();
  return WriteAt(buffer, offset, static_cast<uint64_t>(length)) ? 0 : -1;
}

uint64_t PagedFile::GetSize() {
  const bool wasOpen = fd_ >= 0;
  if (EnsureOpen() != 0) return 0;
  struct stat st;
  uint64_t size = fstat(fd_, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
  // Pending writes may reach past the end on disk: a file of 1000 bytes with 300 pending at 900
  // counts as 1200.
  if (flags_ & kModified) size = std::max(size, windowStart_ + windowFill_);
  // A handle opened just for this query is closed again, which also releases its lock.
  if (!wasOpen && !(flags_ & kModified)) CloseHandle();
  return size;
}

int PagedFile::SetSize(uint64_t size) {
  if (WriteBack() != 0 || EnsureOpen() != 0) return kWriteError;
  // The window could hold bytes beyond the new end, so it is dropped.
  EmptyWindow();
  if (readOnlyCause_ != 0) {
    NoteFileFault(readOnlyCause_, path_);
    return kWriteError;
  }
  if (watcher_ && !watcher_->BeforeResize(path_, fd_, size)) return kWriteError;
  if (ftruncate(fd_, static_cast<off_t>(size)) == 0) return 0;
  NoteFileFault(errno, path_);
  return kWriteError;
}

uint16_t PagedFile::GetAccess() {
  Close();
  struct stat st;
  if (stat(path_.c_str(), &st) != 0) return kNoAccess;
  return IsReadOnly(st, path_) ? kReadOnly : kReadWrite;
}

int PagedFile::SetBufferSize(uint32_t size) {
  if (WriteBack() != 0) return kWriteError;
  auto fresh = Allocate(size);
  if (!fresh) return 5;
  buffer_ = std::move(fresh);
  EmptyWindow();
  flags_ |= kOwnsBuffer;
  // Only one earlier size is remembered; a second call replaces it, and RestoreBuffer goes back a
  // single step.
  previousSize_ = bufferSize_;
  bufferSize_ = size;
  // Three quarters, so a window of 4096 bytes that steps back by 3072 still covers the first 1024
  // bytes from the old start.
  lookBack_ = size * 3 / 4;
  state_ = kOpened;
  return 0;
}

int PagedFile::RestoreBuffer() {
  if (WriteBack() != 0) return kWriteError;
  auto fresh = Allocate(previousSize_);
  if (!fresh) return 5;
  buffer_ = std::move(fresh);
  EmptyWindow();
  flags_ |= kOwnsBuffer;
  bufferSize_ = previousSize_;
  lookBack_ = bufferSize_ * 3 / 4;
  return 0;
}

uint16_t PagedFile::CopyFrom(PagedFile& source, uint64_t destination, uint64_t sourceOffset,
                             uint64_t length) {
  if (EnsureOpen() != 0) return 65535;
  uint32_t chunkSize = 0;
  auto chunk = TransferBuffer(chunkSize);
  if (!chunk) return 65535;
  const uint64_t chunks = length / chunkSize;
  // Progress appears from two full chunks on: with the large buffer, 100000 bytes count as one
  // chunk and show none.
  if (chunks > 1) OpenFeedbackIfEnabled(static_cast<int64_t>(chunks), 0);
  uint16_t code = 0;
  uint64_t done = 0;
  while (done < length) {
    const auto n = static_cast<int32_t>(std::min<uint64_t>(chunkSize, length - done));
    if (source.Read(chunk.get(), sourceOffset + done, n) != 0) {
      code = 254;
      break;
    }
    if (Write(chunk.get(), destination + done, n) != 0) {
      code = 253;
      break;
    }
    done += static_cast<uint64_t>(n);
    if (chunks > 1) StepFeedbackIfEnabled(1);
  }
  if (chunks > 1) CloseFeedbackIfEnabled();
  // The last chunks may still sit in the window, so closing brings their write error into the
  // result. An earlier code takes precedence.
  if (Close() != 0 && code == 0) code = 253;
  EnsureOpen();
  return code;
}

uint16_t PagedFile::MoveDown(uint64_t from, uint64_t size, uint64_t shift, uint8_t* chunk,
                             uint32_t chunkSize) {
  // Runs front to back, because each target lies before its source and overwrites only bytes
  // already read. The file keeps its size: moving from 100 by 20 in 1000 bytes fills 80 to 979 and
  // leaves 980 to 999 as they were.
  for (uint64_t m = from; m < size;) {
    const uint64_t n = std::min<uint64_t>(chunkSize, size - m);
    const bool full = n == chunkSize;
    if (ReadAt(chunk, m, n) != static_cast<int64_t>(n)) return full ? 246 : 244;
    if (!WriteAt(chunk, m - shift, n)) return full ? 245 : 243;
    m += n;
  }
  return 0;
}

uint16_t PagedFile::MoveUp(uint64_t from, uint64_t size, uint64_t shift, uint8_t* chunk,
                           uint32_t chunkSize) {
  // Extend the file first, then copy from the end backwards so that no byte is
  // overwritten before it has been read.
  std::memset(chunk, 0, chunkSize);
  // Writing real zeros makes a full disk show up before any existing byte has moved.
  for (uint64_t added = 0; added < shift;) {
    const uint64_t n = std::min<uint64_t>(chunkSize, shift - added);
    if (!WriteAt(chunk, size + added, n)) return n == chunkSize ? 253 : 252;
    added += n;
  }
  const uint64_t tail = size > from ? size - from : 0;
  // For size 200000, from 50000 and chunks of 65528, two full chunks move from the end and the
  // remaining 18944 bytes follow last.
  const uint64_t chunks = tail / chunkSize;
  OpenFeedbackIfEnabled(static_cast<int64_t>(chunks), 0);
  uint16_t code = 0;
  uint64_t end = size;
  for (uint64_t i = 0; i < chunks && code == 0; ++i) {
    const uint64_t m = end - chunkSize;
    if (ReadAt(chunk, m, chunkSize) != chunkSize)
      code = 251;
    else if (!WriteAt(chunk, m + shift, chunkSize))
      code = 250;
    end = m;
    StepFeedbackIfEnabled(1);
  }
  // The minimum gives 0 instead of a wrapped value when from lies past the end; the file is then
  // only extended.
  const uint64_t rest = end - std::min(end, from);
  if (code == 0 && rest > 0) {
    if (ReadAt(chunk, from, rest) != static_cast<int64_t>(rest))
      code = 249;
    else if (!WriteAt(chunk, from + shift, rest))
      code = 248;
  }
  CloseFeedbackIfEnabled();
  return code;
}

uint16_t PagedFile::MoveTail(uint64_t from, int64_t shift) {
  if (EnsureOpen() != 0) return 65535;
  if (shift == 0) return 0;
  if (WriteBack() != 0) return 255;
  // After the move the window's bytes no longer match their offsets.
  EmptyWindow();
  struct stat st;
  if (fstat(fd_, &st) != 0) return 255;
  const auto size = static_cast<uint64_t>(st.st_size);
  uint32_t chunkSize = 0;
  auto chunk = TransferBuffer(chunkSize);
  if (!chunk) return 254;
  uint16_t code;
  if (shift < 0) {
    const uint64_t down = static_cast<uint64_t>(-shift);
    // The tail cannot move to before the start of the file, and m - shift would wrap.
    if (from < down) return 247;
    code = MoveDown(from, size, down, chunk.get(), chunkSize);
  } else {
    code = MoveUp(from, size, static_cast<uint64_t>(shift), chunk.get(), chunkSize);
  }
  CloseHandle();
  EnsureOpen();
  return code;
}

int PagedFile::SetFileTime(int32_t date, int32_t time) {
  // Pending data goes first, since writing it later would replace the time set here.
  if (WriteBack() != 0 || EnsureOpen() != 0) return kWriteError;
  const int32_t t = time < 0 ? -time : time;
  struct tm tm = {};
  tm.tm_mday = date % 100;
  tm.tm_mon = date / 100 % 100 - 1;
  tm.tm_year = date / 10000 - 1900;
  tm.tm_hour = t / 1000000;
  tm.tm_min = t / 10000 % 100;
  tm.tm_sec = t / 100 % 100;
  const time_t seconds = timegm(&tm);
  // The error value is also a real time, the second before the epoch, so that one second is
  // refused too.
  if (seconds == static_cast<time_t>(-1)) return kWriteError;
  struct timespec times[2];
  times[0].tv_sec = times[1].tv_sec = seconds;
  // A hundredth is 10000000 nanoseconds; GetFileTime divides by the same factor, so hundredths
  // survive the round trip.
  times[0].tv_nsec = times[1].tv_nsec = static_cast<long>(t % 100) * 10000000L;
  return futimens(fd_, times) == 0 ? 0 : kWriteError;
}

int PagedFile::GetFileTime(int32_t& date, int32_t& time) {
  if (EnsureOpen() != 0) return kReadError;
  struct stat st;
  if (fstat(fd_, &st) != 0) return kReadError;
  struct tm tm;
  if (!gmtime_r(&st.st_mtim.tv_sec, &tm)) return kReadError;
  // gmtime_r counts months from 0 and years from 1900; the remainder keeps the year to four
  // digits.
  date = tm.tm_mday + (tm.tm_mon + 1) * 100 + (tm.tm_year + 1900) % 10000 * 10000;
  time = tm.tm_hour * 1000000 + tm.tm_min * 10000 + tm.tm_sec * 100 +
         static_cast<int32_t>(st.st_mtim.tv_nsec / 10000000L);
  return 0;
}

std::string PathWithExtension(const std::string& base, const std::string& extension) {
  const size_t slash = base.find_last_of('/');
  const size_t dot = base.find_last_of('.');
  // A dot in a directory name or at the start of the last component is no extension: "a.b/data"
  // and "dir/.cfg" both get the new one appended.
  const bool hasExtension =
      dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  return (hasExtension ? base.substr(0, dot) : base) + "." + extension;
}

std::unique_ptr<PagedFile> PagedFileForExtension(const std::string& base,
                                                 const std::string& extension, bool create,
                                                 uint32_t bufferSize, uint32_t lookBack,
                                                 int mode) {
  return std::make_unique<PagedFile>(PathWithExtension(base, extension), create, bufferSize,
                                     lookBack, mode);
}

}  // namespace zh
