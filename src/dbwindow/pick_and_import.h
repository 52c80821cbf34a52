// The database window's pick list dialog and its import of EPD files, over the
// program's list dialog, file dialog and message services.
#pragma once

#include <functional>
#include <string>

namespace zh {

class PickList;
class TQFileDatabase;

// The list dialog "Pick list" over the list's paths, the first one selected. A chosen
// path that `open` opens and shows moves to the front of the list. True when one did.
bool RunPickList(PickList& list, const std::function<bool(const std::string& path)>& open);

// Asks for an EPD file (in `lastOpenPath` when set, which then becomes the chosen
// file's folder) and appends its positions to `database` as games; `refresh` follows
// a completed import. Without a database: the warning of message 92 and no dialog. A
// file that cannot be read: an error box with its path; the database stays unchanged.
// The number of games added, or -1 when nothing was imported.
int ImportEpd(TQFileDatabase* database, std::string& lastOpenPath, const std::function<void()>& refresh);

}  // namespace zh
