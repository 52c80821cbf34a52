// What the game window's tree commands ask of the program around them: the book
// editing mode, the panel's tree pane, the loaded books, the databases and the
// database window, the two dialogs and the free space of a drive. The program's
// form lives in the books UI; tests give their own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace zh {

class DatabaseManager;
class LoadedBookList;
class OpeningTree;
struct TreeImportModel;
struct TreeLearnModel;
struct TreeSettings;

class TreeCommandHost {
 public:
  virtual ~TreeCommandHost() = default;

  // Book editing: the mode byte, the re-entry guard of its switch, and the switch.
  virtual bool BookEditOn() const = 0;
  virtual bool BookEditBusy() const = 0;
  virtual void ToggleBookEdit() = 0;
  // The tree the panel's tree pane shows (the engine's tree book); null when none.
  virtual OpeningTree* PaneTree() = 0;
  // Deletes the panel's tree pane (its pending edits go into its tree first).
  virtual void DropTreePane() = 0;
  virtual void RefreshTree() = 0;

  virtual TreeSettings& Settings() = 0;
  virtual LoadedBookList* Books() = 0;
  virtual DatabaseManager* Databases() = 0;
  virtual void SuspendDatabase() = 0;
  virtual void ResumeDatabase() = 0;

  // The dialogs; true after OK with the model written back.
  virtual bool AskImport(TreeImportModel& model) = 0;
  virtual bool AskLearn(TreeLearnModel& model) = 0;

  // The folder setting that new trees are proposed in (stored form, may hold `\`),
  // and the user's books folder.
  virtual std::string TreeFolderSetting() = 0;
  virtual std::filesystem::path BooksFolder() = 0;

  // Free space in KB of the drive that holds the path.
  std::function<uint64_t(const std::filesystem::path&)> freeDiskSpaceKB;
};

}  // namespace zh
