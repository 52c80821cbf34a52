/*
 * Places the default database in the user's folder and makes it there as an empty header set when
 * its files are missing.
 */
#include "dbwindow/default_database.h"

#include <filesystem>
#include <system_error>

#include "database/database_manager.h"
#include "database/file_database.h"

namespace zh {

namespace fs = std::filesystem;

std::string UserDefaultDatabase(const std::string& userFolder, const std::string& storedDefault) {
  std::string name = storedDefault;
  // Outside Windows std::filesystem takes a backslash for an ordinary character, so filename()
  // would return the whole stored path.
  for (char& c : name)
    if (c == '\\') c = '/';
  return (fs::path(userFolder) / "database" / fs::path(name).filename()).string();
}

TQFileDatabase* OpenOrCreateHeaderSet(DatabaseManager& databases, const std::string& path) {
  const int kind = DatabaseManager::kHeaderSet;
  if (DatabaseManager::DatabaseFilesExist(path, kind)) return databases.Open(path, kind);
  const std::string normalised = DatabaseManager::NormalisedPath(path, kind);
  std::error_code ec;
  // An existing folder gives no error here, so ec is set only when the folder really cannot be
  // had.
  fs::create_directories(fs::path(normalised).parent_path(), ec);
  if (ec) return nullptr;
  const DatabaseManager::Factory make = DatabaseManager::DefaultFactory(kind);
  // The inner block ends the new database's life before the manager opens the same path.
  if (!make) return nullptr;
  {
    // The files are written when the new database closes; the manager then opens them.
    const auto made = make(fs::path(normalised).replace_extension().string(), true);
    if (!made || made->ErrorState() != 0) return nullptr;
  }
  return databases.Open(normalised, kind);
}

}  // namespace zh
