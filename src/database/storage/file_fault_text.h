// The user's words for why a file could not be written, made or opened: every write
// path of the program takes its cause from here.
#pragma once

#include <string>
#include <string_view>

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

// The cause of the failed write of the file at `path` (a copy, an archive, a key, a
// tree, a rating file, the settings), with the file it concerns: the folder gone, no
// space left, a name too long, no permission or a read-only disk, else the system's
// own words for the noted error; empty when no fault was noted. Takes the noted fault.
std::string WriteFaultText(const std::string& path);

// `heading` with the cause of the failed write of `path` on a line after it; without
// a known cause `fallback` (the heading where that is empty).
std::string WithWriteFault(std::string_view heading, const std::string& path, std::string_view fallback = {});

}  // namespace zh
