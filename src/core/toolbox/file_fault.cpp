/*
 * Keeps one pending fault per thread, so a failure noted on one thread is never taken by another.
 */
#include "core/toolbox/file_fault.h"

#include <utility>

namespace zh {

namespace {
thread_local FileFault noted;
}  // namespace

void NoteFileFault(int error, std::string_view path) {
  if (noted.error != 0 || error == 0) return;
  noted.error = error;
  noted.path = std::string(path);
}

FileFault TakeFileFault() { return std::exchange(noted, FileFault()); }

}  // namespace zh
