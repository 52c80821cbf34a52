/*
 * Connects three game window commands to the program's rating list: each finds the list through
 * the application shell, changes or loads it, and records its file in the settings. A handler
 * returns false when there is no list or the user cancels, and otherwise goes on to the list's
 * dialog, except for a new list. Loading works on a separate object first, so a failure leaves the
 * current list untouched.
 */
#include "tournament/ui/elo_list_commands.h"

#include <QApplication>

#include "shell/app_params.h"
#include "shell/message_ids.h"
#include "shell/ui/app_shell.h"
#include "core/services.h"
#include "gamewindow/command_registry.h"
#include "tournament/elo_rating_list.h"
#include "tournament/ui/elo_list_dialogs.h"

namespace zh {

namespace {

constexpr int kNewRatingList = 12;
constexpr int kLoadRatingList = 13;
constexpr int kShowRatingList = 14;

EloRatingList* ProgramList() {
  AppShell* app = AppShell::Instance();
  return app ? app->EloRatings() : nullptr;
}

std::filesystem::path ProgramListPath() {
  AppShell* app = AppShell::Instance();
  return app && app->App() ? std::filesystem::path(app->App()->eloList) : std::filesystem::path();
}

// The settings name the list's file from then on.
bool FollowList(bool done) {
  AppShell* app = AppShell::Instance();
  if (done && app && app->App() && app->EloRatings())
    app->App()->eloList = app->EloRatings()->path.string();
  return done;
}

QWidget* ProgramWindow() {
  AppShell* app = AppShell::Instance();
  QWidget* window = app ? app->CurrentWorkWindow() : nullptr;
  // Without a work window the dialog gets whichever window is active, which may be null.
  return window ? window : QApplication::activeWindow();
}

}  // namespace

std::optional<std::filesystem::path> ChooseEloFile(const std::filesystem::path& proposed,
                                                   bool save) {
  FileDialogRequest request;
  request.style = save ? FileDialogRequest::kSave : 0;
  request.title = GetMessageTextPlain(msg::M_ELO_LIST_TITLE);
  request.fileName = proposed.filename().string();
  request.initialDir = proposed.parent_path().string();
  request.filters = {{"Elo lists (*.elo)", "*.elo"}, {"*.*", "*.*"}};
  request.defaultExtension = "elo";
  const FileDialogAnswer answer = RunFileDialog(request);
  if (!answer.ok || answer.path.empty()) return std::nullopt;
  std::filesystem::path chosen = answer.path;
  // The extension is forced, not just proposed: "club.txt" comes back as "club.elo".
  chosen.replace_extension(".elo");
  return chosen;
}

bool CreateNewEloList(EloRatingList& list, const std::filesystem::path& proposed) {
  const auto chosen = ChooseEloFile(proposed, true);
  if (!chosen) return false;
  list.CreateNew(*chosen);
  // A list loaded earlier may have been read-only; the new file is to be written, so the flag goes
  // before Save.
  list.readOnly = false;
  return list.Save() == EloRatingList::kDone;
}

bool LoadEloList(EloRatingList& list, const std::filesystem::path& path, bool ask) {
  std::filesystem::path file = path;
  if (ask) {
    const auto chosen = ChooseEloFile(path, false);
    if (!chosen) return false;
    file = *chosen;
  }
  // `path` serves as the proposal when asking, and is loaded directly otherwise.
  EloRatingList fresh;
  if (fresh.Load(file) != EloRatingList::kDone) {
    ErrorBox(GetMessageText(msg::M_FILE_ERROR) + " " + file.string());
    return false;
  }
  // The move below replaces the whole object, so the list's writeFile member is carried over
  // first. It is taken only after a successful load, or a failed one would strip it from the list
  // that stays.
  fresh.writeFile = std::move(list.writeFile);
  list = std::move(fresh);
  return true;
}

// The inner block destroys the dialog before the list it refers to is saved.
void ShowEloListDialog(QWidget* parent, EloRatingList& list) {
  {
    ModalEloList dialog(parent, list);
    dialog.exec();
  }
  list.Save();
}

void InstallTournamentWindows() {
  CommandRegistry& registry = CommandRegistry::Program();
  registry.Register(kNewRatingList, [] {
    EloRatingList* list = ProgramList();
    return list && FollowList(CreateNewEloList(*list, ProgramListPath()));
  });
  registry.Register(kLoadRatingList, [] {
    EloRatingList* list = ProgramList();
    // A cancelled choice or an unreadable file ends the command before the dialog opens.
    if (!list || !FollowList(LoadEloList(*list, ProgramListPath(), true))) return false;
    ShowEloListDialog(ProgramWindow(), *list);
    return true;
  });
  // The key reaches this while the menu item is disabled: without a list file it
  // asks for one first.
  registry.Register(kShowRatingList, [] {
    EloRatingList* list = ProgramList();
    if (!list) return false;
    if (!list->HasFile() && !FollowList(LoadEloList(*list, ProgramListPath(), true))) return false;
    ShowEloListDialog(ProgramWindow(), *list);
    return true;
  });
}

}  // namespace zh
