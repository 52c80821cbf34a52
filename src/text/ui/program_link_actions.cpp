/*
 * Carries out what a followed link asks for, passing each request to a service, the database
 * window's targets or the link's editor. Sound, screen, browser and crosstable come from the
 * services given at construction. Loading games, opening texts and showing keys go through one
 * program-wide set of targets, looked up at each call because they can change while these actions
 * live. Most requests that find nobody to serve them end in ErrorSignal.
 */
#include "text/ui/program_link_actions.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QScreen>
#include <QUrl>

#include "shell/ui/app_shell.h"
#include "shell/shell_hooks.h"
#include "coach/sound_manager.h"
#include "coach/ui/sound_hooks.h"
#include "core/services.h"
#include "database/database.h"
#include "database/game/header_items.h"
#include "database/headerset/header_library.h"
#include "database/headerset/tqg_database.h"
#include "text/buffer.h"
#include "text/ui/edit_window.h"
#include "text/ui/hint_text_window.h"
#include "text/ui/qt_video_player.h"
#include "tournament/ui/table_dialog.h"

namespace zh {

namespace {

// The shell's answer for an address it could not open.
constexpr int kNotOpened = 2;

// Outside a run the primary screen answers, and without any screen a size of 1024 by 768.
QSize ProgramScreen() {
  if (AppShell* app = AppShell::Instance()) return app->Screen();
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->size() : QSize(1024, 768);
}

}  // namespace

SoundManager* ProgramSoundManager() {
  auto* hooks = dynamic_cast<SoundHooks*>(&Coach());
  return hooks ? hooks->Manager() : nullptr;
}

ProgramLinkActions::Services ProgramLinkActions::ProgramServices(SoundManager* sound) {
  Services services;
  services.sound = sound ? sound : ProgramSoundManager();
  services.screen = ProgramScreen;
  services.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  services.crosstable = [](Database& database, int32_t firstGame) {
    int32_t picked = 0;
    // The qualifier reaches the free function; without it the member of the same name would be
    // found instead.
    zh::ShowTournamentCrosstable(database, firstGame, &picked, true);
  };
  return services;
}

// The one set is created on first use and shared by all link actions. Its functions start empty,
// and calling an empty std::function throws, so each is tested before use.
DatabaseLinkTargets& InstalledDatabaseLinks() {
  static DatabaseLinkTargets targets;
  return targets;
}

void ProgramLinkActions::LoadGameByHeader(Database* database, const GameHeader& header, int32_t, bool display) {
  if (!InstalledDatabaseLinks().loadGameByHeader) return ErrorSignal();
  InstalledDatabaseLinks().loadGameByHeader(database, header, display);
}

void ProgramLinkActions::ShowGameWindow() {
  // Without a target this does nothing, and gives no error signal.
  if (InstalledDatabaseLinks().showGameWindow) InstalledDatabaseLinks().showGameWindow();
}

bool ProgramLinkActions::OpenTextByKey(Database* database, const std::string& title, const TQTournament& tournament) {
  if (!InstalledDatabaseLinks().openTextByKey) {
    ErrorSignal();
    return false;
  }
  return InstalledDatabaseLinks().openTextByKey(database, title, tournament);
}

void ProgramLinkActions::ShowKey(int32_t kind, int32_t entry) {
  if (!InstalledDatabaseLinks().showKey) return ErrorSignal();
  InstalledDatabaseLinks().showKey(kind, entry);
}

void ProgramLinkActions::ShowTournamentCrosstable(Database* database, int32_t tournament) {
  TqgDatabase* tqg = database ? database->AsTqgDatabase() : nullptr;
  TQTournament entry;
  // The tests run from left to right, so the entry is read only once the tournament library is
  // known to exist. The crosstable is then opened by the entry's first game, not by the tournament
  // number.
  if (!tqg || !tqg->Tournaments() || tqg->Tournaments()->ReadEntry(entry, tournament) != HeaderLib::kOk ||
      !services_.crosstable) {
    ErrorSignal();
    return;
  }
  services_.crosstable(*database, entry.firstGame);
}

void ProgramLinkActions::StopSound() {
  if (services_.sound) services_.sound->StopIfPlaying();
}

void ProgramLinkActions::PlayWave(const std::string& path) {
  if (!services_.sound) {
    ErrorSignal();
    return;
  }
  services_.sound->PlayWave(path, kPlayCloseAfter);
}

void ProgramLinkActions::PlayVideo(const std::string& path, int width) {
  QtVideoPlayer* player = ProgramVideoPlayer();
  if (!player) {
    ErrorSignal();
    return;
  }
  // The null point means no position was chosen, so the player does not place the dialog itself.
  player->Play(editor_ ? editor_->window() : nullptr, {}, width, path, {});
}

int ProgramLinkActions::ScreenWidth() { return services_.screen ? services_.screen().width() : 0; }

int ProgramLinkActions::OpenWebAddress(const std::string& address) {
  const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
  // Strict parsing leaves a malformed address invalid, and it gets the same answer, 2, as one the
  // browser service refuses. Success is 0.
  if (!url.isValid() || !services_.openUrl || !services_.openUrl(url)) return kNotOpened;
  return 0;
}

void ProgramLinkActions::FindText(const std::string& text) {
  if (editor_) editor_->Find(text, true, false);
}

void ProgramLinkActions::OpenPinNote(const std::string&, const std::string& note, int x, int y) {
  CTextDocument document;
  CBuffer in(note);
  if (!editor_ || !document.Load(in, nullptr)) {
    ErrorSignal();
    return;
  }
  const QSize screen = services_.screen ? services_.screen() : QSize(1024, 768);
  // The point is given in the editor's coordinates and mapped to the screen. The editor is the
  // note's parent, so Qt deletes the note with it at the latest.
  auto* window = new HintTextWindow(editor_, document, editor_->mapToGlobal(QPoint(x, y)), screen);
  window->show();
}

void ProgramLinkActions::ErrorSignal() { Beep(); }

// Unqualified, this call would find the member itself and recurse.
void ProgramLinkActions::ErrorBox(std::string_view text) { zh::ErrorBox(text); }

}  // namespace zh
