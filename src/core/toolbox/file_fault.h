// The cause of the last file operation that failed: the system's error number and the
// file's path, noted where the operation fails and taken by the code that tells the
// user, which clears it before the operation it reports on.
#pragma once

#include <string>
#include <string_view>

namespace zh {

struct FileFault {
  int error = 0;  // errno; 0 for none
  std::string path;
};

// Notes a failure unless one is noted already (the first failure is the cause).
void NoteFileFault(int error, std::string_view path);
// The fault noted on this thread since the last call; none afterwards.
FileFault TakeFileFault();

}  // namespace zh
