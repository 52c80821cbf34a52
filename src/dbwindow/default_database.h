// The database shown at a first start. The settings name the default database by its
// stored path ("\database\zelko5.tqh"), which maps into the program's data; a build
// that ships none there leaves the default to the user's folder, where it is made
// empty when missing.
#pragma once

#include <string>

namespace zh {

class DatabaseManager;
class TQFileDatabase;

// "database/<name of the stored default>" in the user's folder.
std::string UserDefaultDatabase(const std::string& userFolder, const std::string& storedDefault);

// The header set at the path, made empty with its folder when missing; null when it can
// be neither opened nor made.
TQFileDatabase* OpenOrCreateHeaderSet(DatabaseManager& databases, const std::string& path);

}  // namespace zh
