/*
 * Builds a file under a temporary name and moves it into place. Create, Write and Commit run in
 * that order and share fd_ and temp_; Write and Commit refuse to work without a descriptor.
 * Discard, reached from Create, a failed Commit and the destructor, closes and unlinks what is
 * left.
 */
#include "core/toolbox/replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

#include "core/toolbox/file_fault.h"

namespace zh {

ReplacingFile::~ReplacingFile() { Discard(); }

void ReplacingFile::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

bool ReplacingFile::Create(const std::filesystem::path& target) {
  Discard();
  target_ = target;
  std::error_code ec;
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
  // Being in the target's folder keeps the final rename within one filesystem; mkostemp overwrites
  // the X's in name.
  std::string name = target.string() + ".XXXXXX";
  fd_ = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd_ < 0) {
    NoteFileFault(errno, target.string());
    return false;
  }
  temp_ = name;
  return true;
}

bool ReplacingFile::Write(const void* data, size_t size) {
  if (fd_ < 0) return false;
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd_, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that stores nothing without an error has no room left.
      NoteFileFault(n < 0 ? errno : ENOSPC, target_.string());
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool ReplacingFile::Commit(mode_t mode) {
  if (fd_ < 0) return false;
  bool ok = ::fchmod(fd_, mode) == 0 && ::fsync(fd_) == 0;
  if (!ok) NoteFileFault(errno, target_.string());
  // Close stands first so that it runs even after a failed sync; its own failure also prevents the
  // rename.
  ok = ::close(fd_) == 0 && ok;
  if (!ok) NoteFileFault(errno, target_.string());
  fd_ = -1;
  if (ok && ::rename(temp_.c_str(), target_.c_str()) == 0) {
    // With the name cleared, a later Discard has nothing to unlink.
    temp_.clear();
    return true;
  }
  if (ok) NoteFileFault(errno, target_.string());
  Discard();
  return false;
}

}  // namespace zh
