// The file dialog through which a book or tree is picked.
#pragma once

#include <string>

namespace zh {

// Proposes `path` when it names an existing file, else the books folder (made when
// missing). True after the user chose an existing file, which goes into `path`; a
// name that does not exist gives "Book doesn't exist" and false; Cancel false.
bool ChooseBookFile(std::string& path);

inline constexpr const char* kBookMissingText = "Book doesn't exist";

}  // namespace zh
