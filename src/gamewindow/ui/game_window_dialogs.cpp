// The game window's commands that run a dialog of the engines, the devices, the
// language or the printer, and what the window does around them.
#include <QDesktopServices>
#include <QFileInfo>
#include <QPrinter>
#include <QUrl>
#include <filesystem>
#include <system_error>

#include "shell/app_params.h"
#include "app/language_switch.h"
#include "shell/languages.h"
#include "app/mate_solver.h"
#include "shell/message_ids.h"
#include "shell/playing_params.h"
#include "app/sys_info.h"
#include "app/ui/language_dialog.h"
#include "widgets/help_viewer.h"
#include "app/ui/layout_dialog.h"
#include "app/ui/print_commands.h"
#include "app/ui/print_device_qt.h"
#include "widgets/resource_dialog.h"
#include "shell/ui/app_shell.h"
#include "shell/long_jobs.h"
#include "board/ui/piece_sets.h"
#include "core/services.h"
#include "database/database_manager.h"
#include "database/file_database.h"
#include "database/game/game_cursor.h"
#include "engines/chess_engine.h"
#include "engines/clock_change.h"
#include "engines/device_manager.h"
#include "engines/engine_manager.h"
#include "engines/engine_table.h"
#include "engines/engine_wait.h"
#include "engines/game/game_manager.h"
#include "engines/game/game_views.h"
#include "engines/ui/clock_dialogs.h"
#include "engines/ui/computer_options_dialog.h"
#include "engines/ui/device_dialogs.h"
#include "engines/ui/engine_load_dialog.h"
#include "engines/ui/engine_params_dialog.h"
#include "engines/ui/match_dialog.h"
#include "engines/ui/mate_options_dialog.h"
#include "gamewindow/command_registry.h"
#include "gamewindow/game_modes.h"
#include "gamewindow/ui/game_window.h"
#include "gamewindow/ui/game_window_modes.h"
#include "gamewindow/ui/search_display_window.h"

namespace zh {

namespace {

// Rounds of waiting for a freshly loaded engine to report itself.
constexpr int kEngineInfoRounds = 10;
// The contents page in a folder of help pages.
constexpr const char* kHelpContentsPage = "index.html";

bool FileWritable(const std::string& path) {
  if (path.empty()) return false;
  const QFileInfo info(QString::fromStdString(path));
  return info.isFile() && info.isWritable();
}

int64_t FileSize(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  return error ? 0 : static_cast<int64_t>(size);
}

}  // namespace

ChessEngine* GameWindow::Engine() const {
  return links_.engines ? links_.engines->Engine() : nullptr;
}

bool GameWindow::GameHasMoves() const {
  return Cursor() && Cursor()->LineEnd() > 0;
}

// A new engine, new engine options or parameters: the views follow; before the
// first move the engine takes its side again, later the side it has.
void GameWindow::AfterEngineChange() {
  GameManager* game = links_.game;
  if (!game) return;
  if (links_.playing && links_.playing->analysis)
    game->UpdateViews(false);
  else if (!GameHasMoves())
    game->AssignEngineSide(1);
  else if (game->EngineSideAssigned())
    game->ReassignEngineSide();
  ShowEngineName();
  Relayout();
}

// ---- engines ----

void GameWindow::LoadEngine() {
  ChessEngine* engine = Engine();
  if (!engine) return;
  EngineManager& engines = *links_.engines;
  ModalDialogENG_LOAD dialog(this, engines.Table(), engines.EnginesFolder());
  dialog.FillLists(&engine->Params);
  if (!dialog.Run()) return;
  // No work window closes while the new engine starts and reports itself.
  const auto allowClose = [this](uint8_t allowed) {
    if (AppShell* app = AppShell::Instance()) app->SetWorkWindowsFlag(allowed);
    workFlag = allowed;
  };
  allowClose(0);
  dialog.Apply(engine, true, engines.Window(), &engines.Pool());
  for (int round = 0; round < kEngineInfoRounds && !engines.Table().QueryEngineInfo(); ++round)
    RunPendingEvents();
  AfterEngineChange();
  allowClose(1);
}

void GameWindow::RunEngineOptions() {
  ChessEngine* engine = Engine();
  if (!engine) return;
  EngineManager& engines = *links_.engines;
  if (!RunComputerOptions(this, *engine, engines.Table(), &engines.Pool(), &engines.Books(), {},
                          true))
    return;
  AfterEngineChange();
}

void GameWindow::RunEngineParameters() {
  ChessEngine* engine = Engine();
  EngineInstance* instance = engine ? engine->GetActiveInstance() : nullptr;
  if (!instance || !instance->Parameters()) return;
  if (!EditEngineParameters(this, *instance, links_.engines->Table())) return;
  if (links_.playing && links_.playing->analysis && links_.game) links_.game->UpdateViews(false);
}

bool GameWindow::RunClockDialog(bool tournament) {
  ChessEngine* engine = Engine();
  if (!engine) return false;
  const int kind = tournament ? kTournamentControl : kBlitzControl;
  ClockPeriods periods{};
  const TimePeriod* current = engine->GetTimeControl(kind);
  const size_t count = tournament ? engine->TournControl.size() : engine->BlitzControl.size();
  for (size_t i = 0; current && i < count; ++i) periods[i] = current[i];
  if (tournament) {
    ModalDialogTOURN_CLOCK dialog(this);
    dialog.SetTimeControl(periods);
    if (dialog.exec() != QDialog::Accepted) return false;
    dialog.GetTimeControl(periods);
  } else {
    ModalDialogBLITZ_CLOCK dialog(this);
    dialog.SetTimeControl(periods);
    if (dialog.exec() != QDialog::Accepted) return false;
    dialog.GetTimeControl(periods);
  }
  // A clock that finds a side's time used up is said before it applies.
  if (!MayApplyClock(*links_.engines, *engine, periods.data(), kind)) return false;
  GameModes& modes = Modes();
  modeHost_->StopTutor();
  modes.EndAnalysisAndBookEdit();
  EngineManager& engines = *links_.engines;
  // A clock chosen in the middle of a game is a change of level: each side keeps the
  // time it has used.
  const int clockPly = engines.Ply();
  engines.BeginLevelChange();
  engine->SetTimeControl(periods.data(), kind);
  if (links_.game) links_.game->NoteLevelChange();
  engines.LevelChanged(clockPly);
  engine->SaveGameParams(false);
  modeHost_->ShowLevelDescription();
  engines.ResumeByUser();
  if (!tournament) {
    if (!GameHasMoves()) engines.PauseClock();
    if (links_.game && links_.game->IsEngineToMove()) links_.game->MoveNow();
    engine->Stale = true;
    modeHost_->SetBlitzSounds(true);
  }
  if (PlayingParams* p = links_.playing) {
    modes.ClearLevelModes();
    (tournament ? p->Play().tourn : p->Play().blitz) = true;
    p->RestoreModeFlags();
  }
  return true;
}

void GameWindow::RunMateSearch() {
  ChessEngine* engine = Engine();
  if (!engine) return;
  if (search_) search_->Reset(*engine);
  engine->CancelSearch();
  GameModes& modes = Modes();
  if (links_.playing && links_.playing->analysis) modes.ToggleEngineOpponent();
  EngineManager& engines = *links_.engines;
  if (!mateLevel_) mateLevel_ = std::make_unique<SearchParams>(engine->Params);
  if (!RunMateOptions(this, *engine, engines.Table(), engines.Window(), engines.EnginesFolder(), *mateLevel_))
    return;
  modes.EndAnalysisAndBookEdit();
  modes.ClearLevelModes();
  modeHost_->SetBlitzSounds(false);
  GameManager* game = links_.game;
  if (!game) return;
  // The solver writes its lines into the game; the engine's level returns afterwards.
  MateSolver solver(engine, [game] { game->UpdateAll(); });
  solver.SetJobStopHook([](CallbackLink link) {
    if (AppShell* app = AppShell::Instance()) app->Jobs().SetStopLink(link);
  });
  SetDisplayUpdates(false);
  solver.Run(game->Cursor(), mateLevel_->SearchType, mateLevel_->MateDepth);
  SetDisplayUpdates(true);
  game->UpdateAll();
}

// ---- matches ----

void GameWindow::RunEngineMatch() {
  if (!links_.engines || !links_.game) return;
  // The database window lets go of its files while the match may write them.
  WorkWindow& databaseWindow = DbWindowHook();
  databaseWindow.SuspendDatabase();
  Modes().PrepareMatch(false);
  MatchDialogSetup setup;
  setup.singleGame = links_.playing ? &links_.playing->matchSingleGame : nullptr;
  setup.runClock = [this](QWidget*, int kind) { RunClockDialog(kind == kTournamentControl); };
  // The match's games go into the configured output database: its count before the
  // match tells the first new game, whose list the database window shows after it.
  DatabaseManager* databases = CurrentDatabaseManager();
  TQFileDatabase* output = nullptr;
  int countBefore = 0;
  setup.beforeMatch = [&] {
    if (!databases) return;
    output = databases->OpenConfiguredDatabase(1);
    if (!output && links_.app) {
      links_.app->SetDefaultFileNames();
      output = databases->OpenConfiguredDatabase(1);
    }
    countBefore = output ? output->GetCount() : 0;
  };
  bool listShown = false;
  setup.afterMatch = [&] {
    if (!output) return;
    const int countAfter = output->GetCount();
    databases->Release(output);
    if (countAfter > countBefore) {
      databaseWindow.ShowListFrom(countBefore + 1);
      listShown = true;
    }
  };
  PlayingParams* p = links_.playing;
  const bool running = p && p->matchRunning, board = p && p->matchBoard;
  if (p) p->matchRunning = p->matchBoard = true;
  if (mainTouchBox_) mainTouchBox_->ClearHighlight();
  SyncGameSettings();
  if (!zh::RunEngineMatch(this, *links_.engines, *links_.game, std::move(setup)) && p) {
    p->matchRunning = running;
    p->matchBoard = board;
  }
  if (!listShown) databaseWindow.ResumeDatabase();
}

DeviceMatchFacts GameWindow::CurrentDeviceFacts() {
  DeviceMatchFacts facts;
  DeviceManager* devices = links_.devices ? links_.devices() : nullptr;
  facts.deviceLoaded = devices && devices->Count() > 0;
  ChessEngine* engine = Engine();
  if (!engine) return facts;
  facts.autoplayerFunctions = links_.engines->CheckSlotEnginesOption();
  factsEngineName_ = engine->GetPlayerEngineName();
  facts.engineName = factsEngineName_;
  if (engine->Book && engine->Book->IsPositionTree()) {
    const std::string path = engine->Book->FileName();
    facts.treeWritable = FileWritable(path);
    facts.treeSize = FileSize(path);
  }
  facts.hashSize = links_.engines->Table().DefaultHashKb();
  // The hash the time control needs, as the system information reckons it.
  TimePeriod first;
  engine->Clock.GetPeriod(first, 0);
  facts.neededHashSize = TimeValueOf(first.Time, first.Moves, first.TimePerMove);
  return facts;
}

void GameWindow::RunDeviceMatch() {
  // Without a game there is no match: the checks would set the match flags for none.
  if (!links_.game) return;
  if (!Modes().CheckDeviceMatch(
          [this] { return deviceFacts ? deviceFacts() : CurrentDeviceFacts(); }))
    return;
  // The device's game shows on the game board alone.
  if (search_) search_->CloseVariationBoard();
  // The games' openings come from a database when one is chosen.
  Database* openings = nullptr;
  int listPosition = 0;
  int32_t number = 0;
  bool saveGames = false;
  std::string engineName = links_.app ? links_.app->autoplayerFirstName : std::string();
  std::string opponent = links_.app ? links_.app->autoplayerSecondName : std::string();
  if (!RunAutoplayerDialog(this, openings, listPosition, number, saveGames, engineName, opponent,
                           links_.app)) {
    if (PlayingParams* p = links_.playing) p->matchRunning = p->matchBoard = false;
    return;
  }
  if (mainTouchBox_) mainTouchBox_->ClearHighlight();
  // With openings the match starts from the database's first one, each played with both
  // colours; without, the engine plays the colour chosen, as many games as the number
  // field says (0: until the match is stopped). Its name is the one given.
  const int firstGame = 1;
  SyncGameSettings();
  links_.game->SetDeviceMatchPlayer(openings ? 2 : ModalDialogCOMP_DEV::EngineColourOfLine(listPosition), engineName);
  links_.game->SetDeviceMatchGames(openings ? 0 : static_cast<int>(number));
  links_.game->RunDeviceMatch(openings != nullptr, openings, firstGame, false, saveGames, opponent, {});
  if (openings)
    if (DatabaseManager* databases = CurrentDatabaseManager()) databases->Release(openings);
}

void GameWindow::LoadDevices() {
  DeviceManager* devices = links_.devices ? links_.devices() : nullptr;
  if (!devices) return ErrorBox(GetMessageText(msg::M_GW_NO_DEVICE_MANAGER));
  holdKeys_ = 1;
  RunDeviceLoadDialog(this, *devices);
  holdKeys_ = 0;
  TakeHeldKeys();
}

// ---- shell ----

void GameWindow::ChooseLanguage() {
  if (!links_.app || !links_.texts) return;
  LanguageState state{CurrentHelpFolder(*links_.app)};
  if (RunLanguageDialog(this, *links_.app, *links_.texts, state))
    ResourceDialog::SetHelpFolder(state.helpFolder);
}

void GameWindow::RunLayoutCommand() {
  if (!links_.app) return;
  if (PrintService* print = links_.print ? links_.print : ownPrint_.get())
    zh::RunLayoutCommand(this, *links_.app, *print);
  else
    RunLayoutDialog(this, *links_.app);
}

void GameWindow::RunPrintCommand(int id) {
  GameCursor* cursor = Cursor();
  if (!cursor || !links_.app) return;
  PrintService* print = links_.print;
  if (!print) {
    if (!ownPrint_ && links_.pieces)
      ownPrint_ = std::make_unique<PrintService>(*links_.app, PrintingPieceSets(*links_.pieces));
    print = ownPrint_.get();
  }
  if (!print) return;
  // Each goes to a printer, or into a PDF file that the user picks and is told of.
  switch (id) {
    case 98:
      PrintGameCommand(*print, *cursor);
      return;
    case 99:
      PrintDiagramCommand(*print, *cursor);
      return;
    case 100:
      PrintGameWithDialog(this, *print, *cursor);
      return;
    default:
      return;
  }
}

void GameWindow::OpenHelp() {
  if (links_.openHelp) return links_.openHelp(0);
  // The contents page of the help pages in the user's language, in the help window.
  const std::string folder = links_.app ? CurrentHelpFolder(*links_.app) : std::string();
  const std::string page = folder.empty() ? std::string() : folder + "/" + kHelpContentsPage;
  if (page.empty() || !QFileInfo::exists(QString::fromStdString(page)))
    return ErrorBox(GetMessageText(msg::M_GW_NO_HELP_PAGES));
  ShowHelpFile(page);
}

}  // namespace zh
