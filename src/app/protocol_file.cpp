#include "app/protocol_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <utility>

namespace zh {

ProtocolFile::ProtocolFile(std::string path) : path_(std::move(path)) {}

ProtocolFile::~ProtocolFile() { Close(); }

bool ProtocolFile::Open() {
  Close();
  // Every line goes to the end, where another start of the program may be writing.
  const int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // The lock is held while the file is open: only the program that holds it may
  // empty the file.
  if (flock(fd, LOCK_EX | LOCK_NB) == 0 && ftruncate(fd, 0) != 0) {
    close(fd);
    return false;
  }
  file_ = fdopen(fd, "ab");
  if (!file_) close(fd);
  return file_ != nullptr;
}

bool ProtocolFile::WriteLine(std::string_view text) {
  if (!file_ && !Open()) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file_) == text.size() &&
                       std::fwrite("\r\n", 1, 2, file_) == 2;
  return std::fflush(file_) == 0 && written;
}

void ProtocolFile::Close() {
  if (!file_) return;
  std::fclose(file_);
  file_ = nullptr;
}

}  // namespace zh
