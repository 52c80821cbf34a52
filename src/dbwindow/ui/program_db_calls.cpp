#include "dbwindow/ui/program_db_calls.h"

#include <QApplication>
#include <filesystem>
#include <memory>
#include <utility>

#include "analysis/jobs/analysis_start.h"
#include "analysis/training/mate_training_generator.h"
#include "analysis/ui/blunder_dialog.h"
#include "analysis/ui/game_analysis_dialog.h"
#include "analysis/ui/analysis_jobs_install.h"
#include "analysis/analysis_params.h"
#include "shell/app_params.h"
#include "shell/message_ids.h"
#include "app/print/print_layout.h"
#include "app/ui/overview_dialog.h"
#include "app/ui/print_commands.h"
#include "shell/ui/app_shell.h"
#include "app/ui/app_window.h"
#include "core/services.h"
#include "core/toolbox/int_array.h"
#include "database/database.h"
#include "database/database_manager.h"
#include "database/game/game_cursor.h"
#include "database/game/game_header.h"
#include "database/game/game_item.h"
#include "database/headerset/tqg_database.h"
#include "dbwindow/ui/key_list_window.h"
#include "engines/engine_manager.h"
#include "engines/game/game_manager.h"
#include "gamewindow/command_registry.h"
#include "gamewindow/ui/attr_dialog.h"
#include "gamewindow/ui/game_window.h"
#include "gamewindow/ui/save_dialog.h"
#include "tournament/elo_rating_list.h"
#include "tournament/ui/elo_list_commands.h"
#include "tournament/ui/table_dialog.h"

namespace zh {

namespace {

constexpr int kShowRatingListCommand = 14;

std::unique_ptr<SortedLONGArr> Numbers(const std::vector<int32_t>& games) {
  auto numbers = std::make_unique<SortedLONGArr>();
  for (const int32_t game : games) numbers->Append(game);
  return numbers;
}

}  // namespace

ProgramDbWindowCalls::ProgramDbWindowCalls(AppShell& app) : app_(app) {}

ProgramDbWindowCalls::~ProgramDbWindowCalls() = default;

AnalysisSeriesHooks ProgramDbWindowCalls::SeriesHooks() {
  AnalysisSeriesHooks hooks;
  hooks.showGameWindow = [this] { app_.ShowGameWindow(); };
  hooks.showDatabaseWindow = [this] { app_.ShowDBWindow(); };
  hooks.displayUpdates = [](bool on) {
    if (GameWindow* window = GameWindow::Current()) window->SetDisplayUpdates(on);
  };
  // The game in the game window ends first, with the offer to adjudicate a running
  // game; declining it keeps the game and ends the series before it starts.
  hooks.closeGame = [this] { return !app_.Games() || app_.Games()->FinishWithResult() != 0; };
  return hooks;
}

// The overview of a game of the list over the main window; a chosen board loads the
// game into the game window at that position.
void ProgramDbWindowCalls::ShowOverview(Database& database, int32_t number) {
  TQGame game;
  if (database.ReadGame(number, game, true) != 0) {
    Beep();
    return;
  }
  GameCursor cursor(&game);
  RunOverviewDialog(app_.Frame(), cursor);
}

int32_t ProgramDbWindowCalls::AnalyseGames(Database& database, const std::vector<int32_t>& games) {
  GameWindow* window = GameWindow::Current();
  EngineManager* engines = EngineManager::Current();
  if (!window || !engines || !app_.Games() || !app_.Analysis()) return 0;
  if (!RunAnalysisDialog(window, *app_.Analysis(), true)) return 0;
  AnalysisContext context{*app_.Games(), *engines, ProgramJobHost(), &window->View(), CurrentDatabaseManager()};
  // A reference database without its openings key gets it made as Key makes it.
  context.openingsKeyKind = app_.App() != nullptr && app_.App()->ckoType == 1 ? 1 : 0;
  int32_t last = 0;
  AnalysisSeriesHooks hooks = SeriesHooks();
  hooks.gameLoaded = [&last](int32_t number) { last = number; };
  zh::AnalyseGames(context, database, games, *app_.Analysis(), hooks);
  return last;
}

int32_t ProgramDbWindowCalls::BlunderCheckGames(Database& database, const std::vector<int32_t>& games) {
  GameWindow* window = GameWindow::Current();
  EngineManager* engines = EngineManager::Current();
  if (!window || !engines || !app_.Games() || !app_.BlunderParams()) return 0;
  if (!RunBlunderCheckDialog(window, *app_.BlunderParams(), true)) return 0;
  const AnalysisContext context{*app_.Games(), *engines, ProgramJobHost(), &window->View(), CurrentDatabaseManager()};
  int32_t last = 0;
  AnalysisSeriesHooks hooks = SeriesHooks();
  hooks.gameLoaded = [&last](int32_t number) { last = number; };
  zh::BlunderCheckGames(context, database, games, *app_.BlunderParams(), hooks);
  return last;
}

void ProgramDbWindowCalls::MakeMateTraining(Database& database) {
  EngineManager* engines = EngineManager::Current();
  DatabaseManager* databases = CurrentDatabaseManager();
  if (!engines || !databases || !app_.Games()) return;
  MateTrainingGenerator generator(*app_.Games(), *engines, *databases);
  generator.Run(database);
}

void ProgramDbWindowCalls::PrintGames(Database& database, const std::vector<int32_t>& games) {
  // The program's one printing service, which the game window prints through too.
  PrintService* print = app_.Printing();
  if (!print) return;
  // To a printer, or into a PDF file that the user picks and is told of.
  PrintGameListCommand(*print, database, games);
}

void ProgramDbWindowCalls::ShowCrosstable(Database& database, const std::vector<int32_t>& games, bool tournament,
                                          int32_t& standing, int32_t& picked) {
  if (games.empty()) return;
  picked = 0;
  if (tournament)
    standing = ShowTournamentCrosstable(database, games.front(), &picked, true);
  else
    standing = ShowGamesCrosstable(database, Numbers(games), &picked, true);
  if (picked < 0) picked = 0;
}

void ProgramDbWindowCalls::ShowRatingList() { CommandRegistry::Program().Run(kShowRatingListCommand); }

void ProgramDbWindowCalls::CalculateElo(Database& database, int mode, const std::vector<int32_t>& games) {
  EloRatingList* list = app_.EloRatings();
  if (!list) return;
  // The calculation needs the players' library of a database of the program's kind.
  TqgDatabase* tqg = database.AsTqgDatabase();
  if (!tqg || !tqg->Players()) {
    ErrorBox(GetMessageText(msg::M_DB_NOT_OWN_KIND));
    return;
  }
  const auto numbers = Numbers(games);
  numbers->Sort();
  const std::filesystem::path configured = app_.App() ? app_.App()->eloList : std::string();
  if (mode == 1) {
    // A new list under a name the user chooses; the file dialog asks before it
    // replaces a file that is there. The list is calculated aside and takes the
    // program's place and its file only when it holds ratings: a calculation that
    // fails writes nothing, and the list and file of before stay whole.
    const auto chosen = ChooseEloFile(configured, true);
    if (!chosen) return;
    EloRatingList fresh;
    fresh.CreateNew(*chosen);
    fresh.writeFile = list->writeFile;
    if (fresh.Calculate(database, *numbers) == EloRatingList::kRefused) return;
    if (fresh.rankings.empty()) {
      ErrorBox(GetMessageText(msg::M_DB_NO_RANKINGS));
      return;
    }
    if (fresh.Save() != EloRatingList::kDone) return;
    *list = std::move(fresh);
    if (app_.App()) app_.App()->eloList = list->path.string();
  } else {
    if (!list->HasFile()) {
      if (!LoadEloList(*list, configured, true)) return;
      if (app_.App()) app_.App()->eloList = list->path.string();
    }
    const bool write = AskYesNo(GetMessageText(msg::M_DB_WRITE_ELOS_QUESTION));
    if (list->Update(database, *numbers) != EloRatingList::kDone) return;
    if (write) WriteRatings(*list, database, *numbers);
    list->Save();
  }
  ShowRatingList();
}

void ProgramDbWindowCalls::WriteRatings(const EloRatingList& list, Database& database, const SortedLONGArr& games) {
  for (uint32_t i = 0; i < games.Count(); ++i) {
    GameHeader header;
    if (database.ReadHeader(games.Get(i), header) != 0) continue;
    bool notEstablished = false;
    const int32_t white = list.FindRating(header.white.LastName(), header.white.FirstName(), &notEstablished);
    if (white > 0 && !notEstablished) header.SetWhiteElo(white);
    const int32_t black = list.FindRating(header.black.LastName(), header.black.FirstName(), &notEstablished);
    if (black > 0 && !notEstablished) header.SetBlackElo(black);
    database.WriteHeader(games.Get(i), header);
  }
}

bool ProgramDbWindowCalls::FindRating(const TQPlayer& player, int& elo) {
  EloRatingList* list = app_.EloRatings();
  if (!list) return false;
  bool notEstablished = false;
  const int32_t rating = list->FindRating(player.LastName(), player.FirstName(), &notEstablished);
  if (rating <= 0 || notEstablished) return false;
  elo = rating;
  return true;
}

bool ProgramDbWindowCalls::EditHeader(GameHeader& header, Database& database) {
  return RunEditGameData(header, &database, app_.Frame());
}

bool ProgramDbWindowCalls::EditMedals(uint16_t& medals) { return RunGameAttrDialog(medals, app_.Frame()); }

DatabaseListWindow* ProgramDbWindowCalls::MakeKeyList(QWidget* parent, Database& database, int32_t kind,
                                                      int32_t entry, DbListHost* host) {
  AppParams* app = app_.App();
  QFont font = app ? StoredListFont(app->fontList, 14) : FaceFont("Arial", 14);
  // The database window always shows the view with games.
  return new KeyListWindow(parent, &database, kind, entry, false, font, host, app);
}

}  // namespace zh
