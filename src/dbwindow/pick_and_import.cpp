/*
 * Connects two database window commands to the program's dialogs. RunPickList offers the
 * remembered paths and reorders the list once the caller's function has opened the choice.
 * ImportEpd goes from the file dialog through a read check to EpdImport, which hands over one game
 * at a time for appending.
 */
#include "dbwindow/pick_and_import.h"

#include <filesystem>
#include <fstream>
#include <vector>

#include "shell/message_ids.h"
#include "core/services.h"
#include "database/file_database.h"
#include "database/keys/epd_import.h"
#include "dbwindow/pick_list.h"

namespace zh {

bool RunPickList(PickList& list, const std::function<bool(const std::string& path)>& open) {
  std::vector<std::string> lines;
  // Blank paths are left out, so the chosen index counts in `lines` and not in list.Paths().
  for (const std::string& path : list.Paths())
    if (!path.empty()) lines.push_back(path);
  const int32_t chosen = Lists().ListDialog("Pick list", lines);
  if (chosen < 0 || chosen >= static_cast<int32_t>(lines.size())) return false;
  const std::string path = lines[static_cast<size_t>(chosen)];
  // A path that fails to open keeps its place in the list.
  if (!open || !open(path)) return false;
  list.Add(path);
  return true;
}

int ImportEpd(TQFileDatabase* database, std::string& lastOpenPath, const std::function<void()>& refresh) {
  namespace fs = std::filesystem;
  if (!database) {
    WarningBox(GetMessageText(msg::M_DB_NO_DATABASE));
    return -1;
  }
  FileDialogRequest request;
  request.fileName = lastOpenPath.empty() ? "*.EPD" : (fs::path(lastOpenPath) / "*.EPD").string();
  if (!lastOpenPath.empty()) request.initialDir = lastOpenPath;
  request.filters = {{"EPD files (*.EPD)", "*.EPD"}, {"All files (*.*)", "*.*"}};
  const FileDialogAnswer answer = RunFileDialog(request);
  if (!answer.ok) return -1;
  // Set before the file is read, so the folder is remembered even when the import fails.
  lastOpenPath = fs::path(answer.path).parent_path().string();
  // A file that cannot be read is said so, never taken for an empty one.
  std::error_code error;
  // Both tests are needed: on some systems a stream opens on a folder without an error.
  std::ifstream probe(answer.path, std::ios::binary);
  if (!fs::is_regular_file(answer.path, error) || !probe) {
    ErrorBox(GetMessageText(msg::M_DB_EPD_NOT_READ) + "\n" + answer.path);
    return -1;
  }
  probe.close();
  int stored = 0;
  const int result = EpdImport(answer.path, [database](TQGame& game) { return database->AppendGame(game); }, &stored);
  // Runs before the result is tested, thus on either outcome.
  database->FlushAll();
  if (result != 1) {
    ErrorBox(GetMessageText(msg::M_DB_EPD_NOT_READ) + "\n" + answer.path);
    return -1;
  }
  if (refresh) refresh();
  return stored;
}

}  // namespace zh
