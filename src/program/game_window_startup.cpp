#include "program/game_window_startup.h"

#include "shell/app_params.h"
#include "shell/gui_tables.h"
#include "app/ui/board_colors_dialog.h"
#include "analysis/training/program_tutor.h"
#include "program/zelko_app.h"
#include "engines/chess_engine.h"
#include "engines/engine_manager.h"
#include "engines/game/game_manager.h"
#include "engines/ui/engine_dialog_links.h"
#include "engines/ui/engine_load_dialog.h"
#include "gamewindow/command_registry.h"
#include "gamewindow/command_table.h"
#include "gamewindow/ui/centered_text.h"
#include "gamewindow/ui/coach_remarks.h"
#include "gamewindow/ui/game_window.h"
#include "gamewindow/work_window_shell.h"
#include "tournament/elo_rating_list.h"

namespace zh {

namespace {

ChessEngine* CurrentEngine() {
  EngineManager* engines = EngineManager::Current();
  return engines ? engines->Engine() : nullptr;
}

// A search of the engine runs now: its engines have searches whose end has yet to come,
// or it checks tied moves. The engine object's flags are not asked.
bool EngineWorking(const ChessEngine* engine) { return engine && engine->SearchRunning(); }

// The application as the work windows see it.
class AppWorkWindowShell final : public WorkWindowShell {
 public:
  bool IsEngineBusy() const override { return EngineWorking(CurrentEngine()); }
  void RequestEngineStop() override {
    ChessEngine* engine = CurrentEngine();
    if (!engine) return;
    // Pondering has no move to give: it is cancelled, or its end would start the next
    // ponder search and the engine would stay busy. A search for the engine's own move
    // stops and plays what it found.
    if (engine->Pondering || engine->ExpectedSearch) {
      engine->CancelSearch();
    } else {
      engine->StopSearch();
    }
  }
  bool IsJobRunning() const override {
    ZelkoApp* app = ZelkoApp::Instance();
    return app && app->Jobs().IsProcessRunning();
  }
  void StopJob() override {
    if (ZelkoApp* app = ZelkoApp::Instance()) app->Jobs().StopProcess();
  }
  bool ShutdownEngines() override {
    ZelkoApp* app = ZelkoApp::Instance();
    return !app || app->PrepareClose();
  }
  void RemoveMessageHook() override {
    if (ZelkoApp* app = ZelkoApp::Instance()) app->RemoveMessageHook();
  }
  void MinimiseFrame() override {
    if (ZelkoApp* app = ZelkoApp::Instance(); app && app->Frame()) app->Frame()->showMinimized();
  }
};

// The game window is the shell's game-window host while it lives. It keeps the
// request that a right click on its 2D board makes for the board colours dialog.
class ProgramGameWindow final : public GameWindow {
 public:
  ProgramGameWindow(QWidget* parent, const WorkWindowSetup& setup, GameWindowLinks links,
                    std::unique_ptr<BoardColorsRequest> colors)
      : GameWindow(parent, setup, WithColorsRequest(links, colors.get())), colors_(std::move(colors)) {}
  ~ProgramGameWindow() override {
    if (CurrentHooks().gameHost == this) CurrentHooks().gameHost = nullptr;
    // The game manager's commands go with the window that reached them.
    for (const int command : {kExplainPositionCommand, kStoreBoardMarksCommand}) CommandRegistry::Program().Unregister(command);
  }

 private:
  static const GameWindowLinks& WithColorsRequest(GameWindowLinks& links, BoardColorsRequest* colors) {
    if (colors) links.boardColorsRequest = [colors] { colors->OnBoardColorsRequest(0); };
    return links;
  }
  std::unique_ptr<BoardColorsRequest> colors_;
};

std::unique_ptr<WorkWindowFrame> MakeGameWindow(AppShell& app, QWidget* frame) {
  WorkWindowSetup setup;
  setup.screenClass = app.DisplayClass();
  setup.colourCount = app.ColourCount();
  if (app.App()) setup.settingsFrameWidth = app.App()->frameThick;
  setup.bitmaps = app.Bitmaps();
  GameWindowLinks links;
  links.app = app.App();
  links.playing = app.Playing();
  links.pieces = app.Pieces();
  links.game = app.Games();
  links.engines = EngineManager::Current();
  links.screenSize = app.Screen();
  links.showDatabase = [&app] { app.ShowDBWindow(); };
  links.devices = [&app] { return app.Devices(); };
  links.texts = app.Texts();
  links.print = app.Printing();
  links.tutorEnabled = [&app](bool on) {
    if (ProgramTutor* tutor = app.Tutor()) tutor->Tutor().enabled = on;
  };
  links.openWebPage = [&app] { app.OpenHomePage(); };
  // Keys reach the game manager only while the screen updates are on: a long job walks
  // the game meanwhile. Closing during a rated game asks the user first.
  links.gameDisplayUpdates = [&app](bool on) {
    if (GameManager* game = app.Games()) game->SetKeysEnabled(on);
  };
  links.gameCounts = [&app] { return app.Games() != nullptr && app.Games()->GameCounts(); };
  links.mayAbandonGame = [&app] { return app.Games() == nullptr || app.Games()->MayAbandonGame(); };
  if (app.Games()) RegisterGameManagerCommands(CommandRegistry::Program(), *app.Games(), EngineProbeScorer());
  auto colors = app.App() ? std::make_unique<BoardColorsRequest>(frame, *app.App()) : nullptr;
  auto window = std::make_unique<ProgramGameWindow>(frame, setup, links, std::move(colors));
  window->eloListHasFile = [&app] { return app.EloRatings() && app.EloRatings()->HasFile(); };
  window->searchState = [] { return EngineWorking(CurrentEngine()) ? 1 : 0; };
  CurrentHooks().gameHost = window.get();
  return window;
}

// The engine load dialog that the computer options and the mate options open.
bool LoadEngines(QWidget* parent, ChessEngine* engine, bool attach) {
  EngineManager* engines = EngineManager::Current();
  if (!engines) return false;
  ModalDialogENG_LOAD dialog(parent, engines->Table(), engines->EnginesFolder());
  dialog.FillLists(engine ? &engine->Params : nullptr);
  if (!dialog.Run()) return false;
  dialog.Apply(engine, attach, engines->Window(), &engines->Pool());
  return true;
}

}  // namespace

void InstallGameWindowFactories() {
  if (!InstalledEngineDialogLinks().loadEngines) InstalledEngineDialogLinks().loadEngines = LoadEngines;
  static AppWorkWindowShell shell;
  SetWorkWindowShell(&shell);
  SetGameWindowFactory(MakeGameWindow);
  SetClockPanelFactory(
      [](QWidget* parent, const std::string& storedFace, int height) -> std::unique_ptr<ClockPanel> {
        QFont font(QString::fromUtf8(DisplayFace(storedFace.empty() ? "Times New Roman" : storedFace)));
        font.setPixelSize(height);
        return std::make_unique<Panel>(parent, font);
      });
}

}  // namespace zh
