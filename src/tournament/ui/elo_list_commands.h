// The rating list from the game window: choosing its file, a new list, loading one and
// its dialog; and the program's installation of the rating-list commands and the
// crosstables.
#pragma once

#include <filesystem>
#include <optional>

class QWidget;

namespace zh {

class EloRatingList;

// The file dialog for rating lists (open, or save with `save`); the chosen path with
// the lists' extension, or none when cancelled.
std::optional<std::filesystem::path> ChooseEloFile(const std::filesystem::path& proposed,
                                                   bool save);
// Asks for the new list's name, empties the list and writes it there; false when
// cancelled or not written.
bool CreateNewEloList(EloRatingList& list, const std::filesystem::path& proposed);
// Loads the list from `path`, or (with `ask`) from the file chosen from there; a list
// that cannot be read is reported and the one before stays.
bool LoadEloList(EloRatingList& list, const std::filesystem::path& path, bool ask);
// The list's dialog, then the list is saved; nothing without a list.
void ShowEloListDialog(QWidget* parent, EloRatingList& list);

// The program's rating-list commands of the game window (12 new, 13 load, 14 show).
void InstallTournamentWindows();

}  // namespace zh
