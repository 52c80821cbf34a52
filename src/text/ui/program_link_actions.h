// What following a link does in the running program: finds in the link's editor,
// pins notes beside the pointer, plays sounds, opens web addresses and crosstables.
// Loading games, opening texts by key and showing keys belong to the database
// window, which puts its targets in place while it lives; without them these links
// give the error signal.
#pragma once

#include <QSize>
#include <functional>
#include <string>

#include "text/link_actions.h"

class QUrl;

namespace zh {

class EditWindow;
class SoundManager;

// The database window's answers to links.
struct DatabaseLinkTargets {
  std::function<void(Database* database, const GameHeader& header, bool display)> loadGameByHeader;
  std::function<bool(Database* database, const std::string& title, const TQTournament& tournament)> openTextByKey;
  std::function<void(int32_t kind, int32_t entry)> showKey;
  std::function<void()> showGameWindow;
};
DatabaseLinkTargets& InstalledDatabaseLinks();

class ProgramLinkActions final : public LinkActions {
 public:
  // Links follow the program's services; tests replace them.
  struct Services {
    SoundManager* sound = nullptr;
    std::function<QSize()> screen;
    std::function<bool(const QUrl&)> openUrl;
    std::function<void(Database& database, int32_t firstGame)> crosstable;
  };
  // The services of the running program: its sound manager, screen, browser and
  // crosstable dialog.
  static Services ProgramServices(SoundManager* sound);

  explicit ProgramLinkActions(Services services) : services_(std::move(services)) {}
  // The window whose links these are: finds run in it, notes open beside it.
  void SetEditor(EditWindow* editor) { editor_ = editor; }

  void LoadGameByHeader(Database* database, const GameHeader& header, int32_t number, bool display) override;
  void ShowGameWindow() override;
  bool OpenTextByKey(Database* database, const std::string& title, const TQTournament& tournament) override;
  void ShowKey(int32_t kind, int32_t entry) override;
  void ShowTournamentCrosstable(Database* database, int32_t tournament) override;
  void StopSound() override;
  void PlayWave(const std::string& path) override;
  void PlayVideo(const std::string& path, int width) override;
  int ScreenWidth() override;
  int OpenWebAddress(const std::string& address) override;
  void FindText(const std::string& text) override;
  void OpenPinNote(const std::string& title, const std::string& note, int x, int y) override;
  void ErrorSignal() override;
  void ErrorBox(std::string_view text) override;

 private:
  Services services_;
  EditWindow* editor_ = nullptr;
};

// The running program's sound manager; null without one.
SoundManager* ProgramSoundManager();

}  // namespace zh
