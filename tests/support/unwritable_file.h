// A file that the test process may read but not write while a ScopedUnwritableFile
// lives. The tests run as root, whom permission bits do not stop, so the file gets the
// immutable attribute, which stops root too; a process that is not root (which may not
// set that attribute) loses the write permission instead. Both go when it ends, so
// that the test's folder can be removed.
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace zh::test {

class ScopedUnwritableFile {
 public:
  explicit ScopedUnwritableFile(std::string path) : path_(std::move(path)) {
    struct stat status {};
    if (::stat(path_.c_str(), &status) != 0) return;
    mode_ = status.st_mode & 07777;
    if (SetImmutable(true)) {
      immutable_ = true;
    } else if (::geteuid() != 0 && ::chmod(path_.c_str(), mode_ & ~mode_t{0222}) == 0) {
      chmoded_ = true;
    }
  }
  ~ScopedUnwritableFile() {
    if (immutable_) SetImmutable(false);
    if (chmoded_) ::chmod(path_.c_str(), mode_);
  }
  ScopedUnwritableFile(const ScopedUnwritableFile&) = delete;
  ScopedUnwritableFile& operator=(const ScopedUnwritableFile&) = delete;

  // False when neither way was open here (a root without the right to set file
  // attributes, or a file system without them).
  bool Active() const { return immutable_ || chmoded_; }

 private:
  bool SetImmutable(bool on) const {
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
      flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
      done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
  }

  std::string path_;
  mode_t mode_ = 0;
  bool immutable_ = false;
  bool chmoded_ = false;
};

}  // namespace zh::test
