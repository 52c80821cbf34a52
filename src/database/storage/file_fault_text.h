// The user's words for why a database could not be written, made or opened.
#pragma once

#include <string>

namespace zh {

// The cause of the failed write or creation of the database whose main file is
// `path`, with the path it concerns: its folder gone, no space left on the disk, a
// name too long, a file missing; empty when the cause is not known. Takes the noted
// file fault (core/toolbox/file_fault.h).
std::string FileFaultText(const std::string& path);

// The cause of a failed open of the database at `path` of `kind` (the database
// manager's kinds): a file of the database that is missing, named, or else
// FileFaultText; empty when not known.
std::string OpenFaultText(const std::string& path, int kind);

}  // namespace zh
