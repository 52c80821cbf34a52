// What following a link does in the running program: finds in the link's editor,
// pins notes beside the pointer, plays sounds, opens web addresses and crosstables.
// Loading games and opening texts by key belong to the database window; until it
// takes them over they give the error signal.
#pragma once

#include <QSize>
#include <functional>
#include <string>

#include "text/link_actions.h"

class QUrl;

namespace zh {

class EditWindow;
class SoundManager;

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

  void LoadGameByHeader(Database*, const GameHeader&, int32_t, bool) override { ErrorSignal(); }
  void ShowGameWindow() override {}
  bool OpenTextByKey(Database*, const std::string&, const TQTournament&) override;
  void ShowKey(int32_t, int32_t) override { ErrorSignal(); }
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
