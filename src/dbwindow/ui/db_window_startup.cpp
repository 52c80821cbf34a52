/*
 * Registers the factories from which the shell builds the database window and the test sets find
 * the database it shows. When the window factory runs, it gathers display settings and callbacks
 * into the shell, picks the calls object and builds the window. The window's constructor binds the
 * game window's commands and the link targets to itself, and its destructor takes them back.
 * Replacement calls must be set before the window is made, since the choice between them and the
 * program's own is made once, in the factory.
 */
#include "dbwindow/ui/db_window_startup.h"

#include "analysis/ui/game_window_job_host.h"
#include "shell/app_params.h"
#include "shell/long_jobs.h"
#include "app/ui/app_window.h"
#include "widgets/bitmap_manager.h"
#include "shell/ui/app_shell.h"
#include "shell/ui/window_factories.h"
#include "database/shown_database.h"
#include "dbwindow/ui/program_db_calls.h"
#include "gamewindow/command_registry.h"
#include "gamewindow/command_table.h"
#include "text/ui/program_link_actions.h"

namespace zh {

namespace {

constexpr int kSaveCommand = 36;
constexpr int kNextGameCommand = 37;
constexpr int kLogoBitmap = 18;

// The pointer is not owned: whoever sets it keeps the object alive for as long as a window uses
// it.
DbWindowCalls*& InstalledCalls() {
  static DbWindowCalls* calls = nullptr;
  return calls;
}

// The database the database window shows, as the test sets ask for it.
class WindowShownDatabase final : public ShownDatabase {
 public:
  explicit WindowShownDatabase(AppShell& app) : app_(app) {}
  Database* GetDatabase() override {
    // Looked up on each call instead of being stored, so the answer follows a window that is made
    // or closed after this object.
    DBWindow* window = ProgramDBWindow(app_);
    return window ? window->GetDatabase() : nullptr;
  }

 private:
  AppShell& app_;
};

// The program's window: the game window's commands reach it while it lives.
class ProgramDBWindowImpl final : public DBWindow {
 public:
  ProgramDBWindowImpl(QWidget* parent, const WorkWindowSetup& setup, const DBWindowLinks& links,
                      std::unique_ptr<DbWindowCalls> calls)
      : DBWindow(parent, setup, links), calls_(std::move(calls)) {
    CommandRegistry& registry = CommandRegistry::Program();
    // The results are turned into a bool in opposite senses: SaveGame reports success as 0,
    // StepGame as a value other than 0.
    registry.Register(kSaveCommand, [this] { return SaveGame() == 0; });
    registry.Register(kNextGameCommand, [this] { return StepGame(true) != 0; });
    registry.Register(kPreviousGameCommand, [this] { return StepGame(false) != 0; });
    registry.Register(kReplaceGameCommand, [this] { return ReplaceGame(); });
    // Links to games, tournament texts and keys are followed here.
    DatabaseLinkTargets& targets = InstalledDatabaseLinks();
    targets.loadGameByHeader = [this](Database* database, const GameHeader& header, bool display) {
      LoadGameByHeader(database, header, display);
    };
    targets.openTextByKey = [this](Database* database, const std::string& title, const TQTournament& tournament) {
      // The null test must come first, because the call dereferences the database; a null one
      // gives false, as does a text that does not open.
      return database && OpenTextByKey(*database, title, tournament) != nullptr;
    };
    targets.showKey = [this](int32_t kind, int32_t entry) { ShowKey(kind, entry); };
    targets.showGameWindow = [this] { ShowGameWindow(); };
  }
  ~ProgramDBWindowImpl() override {
    // The registered callbacks captured this window, so they go before it does; a later command or
    // link would otherwise run on a destroyed object.
    for (const int command : {kSaveCommand, kNextGameCommand, kPreviousGameCommand, kReplaceGameCommand})
      CommandRegistry::Program().Unregister(command);
    InstalledDatabaseLinks() = {};
  }

 private:
  // Owns the object links.calls points to; null when a replacement is installed, which the window
  // does not own.
  std::unique_ptr<DbWindowCalls> calls_;
};

std::unique_ptr<WorkWindowFrame> MakeDBWindow(AppShell& app, QWidget* frame) {
  WorkWindowSetup setup;
  setup.screenClass = app.DisplayClass();
  setup.colourCount = app.ColourCount();
  if (app.App()) setup.settingsFrameWidth = app.App()->frameThick;
  setup.bitmaps = app.Bitmaps();
  DBWindowLinks links;
  links.app = app.App();
  links.game = app.Games();
  // The program's calls unless a test put its own in place.
  std::unique_ptr<DbWindowCalls> calls;
  if (!InstalledCalls()) calls = std::make_unique<ProgramDbWindowCalls>(app);
  // A raw pointer into the object held by calls. It stays valid after the move below, since moving
  // a unique_ptr does not move what it points to.
  links.calls = InstalledCalls() ? InstalledCalls() : calls.get();
  // This and the next callbacks hold the shell by reference, so it must outlive the window.
  links.jobRunning = [&app] { return app.Jobs().IsProcessRunning(); };
  links.showGameWindow = [&app] { app.ShowGameWindow(); };
  links.showDbWindow = [&app] { app.ShowDBWindow(); };
  links.minimiseFrame = [&app] {
    if (app.Frame()) app.Frame()->showMinimized();
  };
  if (app.Bitmaps()) links.logo = app.Bitmaps()->GetBitmap(kLogoBitmap, false);
  return std::make_unique<ProgramDBWindowImpl>(frame, setup, links, std::move(calls));
}

}  // namespace

void InstallDatabaseWindow() {
  SetDBWindowFactory(MakeDBWindow);
  // Both halves: the analysis jobs' install sets the view earlier, and this call
  // would otherwise take it away again.
  SetTestSetFactories([](AppShell&) { return std::make_unique<ProgramTestSetView>(); },
                      [](AppShell& app) { return std::make_unique<WindowShownDatabase>(app); });
}

// Null when there is no window, and also when the shell's window is of another type.
DBWindow* ProgramDBWindow(AppShell& app) { return dynamic_cast<DBWindow*>(app.DBWindow()); }

void SetDbWindowCalls(DbWindowCalls* calls) { InstalledCalls() = calls; }

}  // namespace zh
