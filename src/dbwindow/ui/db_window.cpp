#include "dbwindow/ui/db_window.h"

#include <QKeyEvent>
#include <QPainter>
#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>

#include "shell/app_params.h"
#include "shell/help_ids.h"
#include "shell/message_ids.h"
#include "widgets/help_viewer.h"
#include "app/ui/key_map.h"
#include "app/ui/small_dialogs.h"
#include "widgets/frames.h"
#include "widgets/touch_box.h"
#include "core/services.h"
#include "core/toolbox/file_fault.h"
#include "core/toolbox/int_array.h"
#include "core/toolbox/profile_file.h"
#include "database/database.h"
#include "database/database_manager.h"
#include "database/file_database.h"
#include "database/storage/file_fault_text.h"
#include "database/game/game_cursor.h"
#include "database/game/game_header.h"
#include "database/game/game_item.h"
#include "database/headerset/header_library.h"
#include "database/headerset/tqg_database.h"
#include "database/keys/key_file.h"
#include "dbwindow/default_database.h"
#include "dbwindow/games_list_model.h"
#include "dbwindow/pick_and_import.h"
#include "database/masks/search_mask.h"
#include "dbwindow/ui/games_list_window.h"
#include "engines/game/game_manager.h"
#include "gamewindow/close_protocol.h"
#include "gamewindow/ui/centered_text.h"
#include "gamewindow/ui/titled_touch_box.h"

namespace zh {

namespace {

QString Q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QFont FontOf(const AppParams* app, const char* fallback, int height) {
  return FaceFont(app ? app->arialFontName : std::string(fallback), height);
}

QFont ListFontOf(const AppParams* app) {
  if (!app) return FontOf(nullptr, "Arial", 14);
  return StoredListFont(app->fontList, 14);
}

std::string PathOf(const Database* database) {
  if (!database) return {};
  if (const TQFileDatabase* file = const_cast<Database*>(database)->AsFileDatabase()) return file->GetFullFilePath();
  return database->GetFilePath();
}

// A choice of two through the window's own asker, else the program's dialog: 1 or 2,
// 0 when cancelled.
int AskChoice(const DBWindowLinks& links, std::string_view title, std::string_view first, std::string_view second,
              int initial) {
  return links.askChoice ? links.askChoice(title, first, second, initial)
                         : AskChoiceOfTwo(title, first, second, initial);
}

// The box for a key of the kind that cannot be shown, naming the key.
std::string KeyNotLoaded(int32_t kind) {
  constexpr std::pair<int32_t, int> kTexts[] = {
      {kOpeningsKey, msg::M_DB_OPENINGS_KEY_NOT_LOADED},  {kFurtherKeys[0], msg::M_DB_THEME_KEY_NOT_LOADED},
      {kFurtherKeys[1], msg::M_DB_STRATEGY_KEY_NOT_LOADED}, {kFurtherKeys[2], msg::M_DB_TACTICS_KEY_NOT_LOADED},
      {kFurtherKeys[3], msg::M_DB_ENDGAME_KEY_NOT_LOADED},
  };
  for (const auto& [k, text] : kTexts)
    if (k == kind) return GetMessageText(text);
  return GetMessageText(msg::M_DB_KEY_NOT_LOADED);
}

}  // namespace

// ---- the list frame ----

ListWindowFramed::ListWindowFramed(QWidget* parent, int thickness)
    : QWidget(parent), frame_(std::make_unique<WindowFrame3DPal>(std::max(thickness, 1), QRect(), true)) {}

ListWindowFramed::~ListWindowFramed() = default;

void ListWindowFramed::SetList(DatabaseListWindow* list) {
  list_ = list;
  if (list_) {
    list_->setParent(this);
    resizeEvent(nullptr);
    list_->show();
  }
}

void ListWindowFramed::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  frame_->SetRect(rect());
  frame_->Draw(painter);
}

void ListWindowFramed::resizeEvent(QResizeEvent*) {
  frame_->SetRect(rect());
  if (list_) list_->setGeometry(frame_->Inner());
}

// ---- the window ----

DBWindow::DBWindow(QWidget* parent, const WorkWindowSetup& setup, const DBWindowLinks& links)
    : TQWorkWindow(parent, QStringLiteral("Zelko- DB"), setup), links_(links) {
  listFrame_ = new ListWindowFramed(this, PaneFrame() / 2);
  statusFrame_ = std::make_unique<WindowFrame3DPal>(3, QRect(), false);
  statusText_ = new CenteredText(this, false);
  statusText_->setFont(FontOf(links_.app, "Arial", 14));
  statusText_->SetElideStart(true);
  logo_ = new QLabel(this);
  if (!links_.logo.isNull()) {
    logo_->setPixmap(QPixmap::fromImage(links_.logo));
    logo_->resize(links_.logo.size());
  }
  setProperty(kHelpIdProperty, help::kDatabaseWindow);
  BuildButtonBar();
  OpenCurrentDatabase();
  LoadPickList();
  setFocusPolicy(Qt::StrongFocus);
}

DBWindow::~DBWindow() {
  SavePickList();
  // Each window tells this window that it goes and lets its database go.
  for (ModelessTextWindow* window : std::vector<ModelessTextWindow*>(textWindows_)) delete window;
  textWindows_.clear();
  ReleaseList();
}

DatabaseManager& DBWindow::Databases() const {
  if (links_.databases) return *links_.databases;
  static DatabaseManager none;
  DatabaseManager* current = CurrentDatabaseManager();
  return current ? *current : none;
}

DbWindowCalls& DBWindow::Calls() const {
  static DbWindowCalls none;
  return links_.calls ? *links_.calls : none;
}

Database* DBWindow::GetDatabase() const { return list_ ? list_->GetDatabase() : nullptr; }

void DBWindow::BuildButtonBar() {
  buttonBar_ = new TouchBox(this);
  buttonBar_->setFont(FontOf(links_.app, "Arial", ScreenClass() >= 3 ? 16 : 14));
  for (const DbButton& button : DbButtons()) buttonBar_->AddTextCell(button.code, Q(DbButtonLabel(button)));
  buttonBar_->SetClickLink(CallbackLink::Bind<DBWindow, &DBWindow::OnTouch>(this));
  touchBox_ = buttonBar_;
  buttonBar_->show();
  Relayout();
}

void DBWindow::RebuildButtonBar() {
  const bool current = touchBox_ == buttonBar_;
  delete buttonBar_;
  buttonBar_ = nullptr;
  BuildButtonBar();
  if (!current) ShowTitledToolbar();
}

int32_t DBWindow::OnTouch(std::intptr_t) {
  OnButton(buttonBar_->GetValue());
  if (buttonBar_) buttonBar_->ClearHighlight();
  return 0;
}

void DBWindow::OnButton(int code) {
  const DbAction action = DbCommandOfCode(code);
  if (action.command == DbCommand::kNone) {
    Beep();
    return;
  }
  RunCommand(action);
}

void DBWindow::ShowTitledToolbar() {
  if (touchBox_) touchBox_->hide();
  touchBox_ = &Titled();
  touchBox_->show();
  Relayout();
}

void DBWindow::ShowMainToolbar() {
  if (touchBox_) touchBox_->hide();
  touchBox_ = buttonBar_;
  touchBox_->show();
  Relayout();
}

void DBWindow::OnProcessStart() {
  TQWorkWindow::OnProcessStart();
  ShowTitledToolbar();
}

void DBWindow::OnProcessEnd() {
  TQWorkWindow::OnProcessEnd();
  ShowMainToolbar();
}

void DBWindow::resizeEvent(QResizeEvent*) { Relayout(); }

void DBWindow::focusInEvent(QFocusEvent* event) {
  TQWorkWindow::focusInEvent(event);
  ListGotFocus();
}

void DBWindow::ListGotFocus() {
  if (!textWindows_.empty() && textWindows_.back()->isVisible()) textWindows_.back()->raise();
}

void DBWindow::paintEvent(QPaintEvent* event) {
  TQWorkWindow::paintEvent(event);
  QPainter painter(this);
  statusFrame_->SetRect(statusRect_);
  statusFrame_->Draw(painter);
}

void DBWindow::Relayout() {
  const int w = width(), h = height(), t = PaneFrame();
  const QRect inner = InnerRect();
  const int x0 = inner.left(), y0 = inner.top();
  // The button bar takes as many rows as the width needs, so that every label shows whole.
  if (buttonBar_) buttonBar_->FitToWidth(inner.width());
  const int barHeight = h - GetClientRect() - 2 * FrameBorder();
  statusRect_ = QRect(x0 + (w - 500) / 2, y0 + t, 500, 40);
  statusFrame_->SetRect(statusRect_);
  statusText_->setGeometry(statusFrame_->Inner());
  listFrame_->setGeometry(x0 + 9, y0 + 2 * t + 40, std::max(0, w - t - 9 - 2 * x0),
                          std::max(0, h - 3 * t - 40 - barHeight - 2 * y0));
  logo_->move(x0 + w - 2 * t - logo_->width() - 2 * x0, y0 + t);
  update();
}

void DBWindow::ShowStatusText(std::string_view text) {
  WorkWindowFrame::ShowStatusText(text);
  statusText_->SetText(Q(text));
}

// ---- the list ----

void DBWindow::SetListWindow(DatabaseListWindow* list) {
  DatabaseListWindow* old = list_;
  list_ = list;
  listFrame_->SetList(list);
  delete old;
  if (list_) {
    list_->setFocus();
    ShowStatusText(PathOf(list_->GetDatabase()));
  }
}

void DBWindow::ReleaseList() {
  if (!list_) return;
  Database* database = list_->GetDatabase();
  SetListWindow(nullptr);
  if (database) Databases().Release(database);
}

void DBWindow::ShowOpened(TQFileDatabase* database) {
  ReleaseList();
  SetListWindow(new SequentialGamesListWindow(listFrame_, database, ListFontOf(links_.app), this));
  if (links_.app) links_.app->currentDb = PathOf(database);
  ShowStatusText(PathOf(database));
}

bool DBWindow::ShowDatabase(TQFileDatabase* database) {
  if (Guarded(DbCommand::kOpenDatabase)) {
    // A database handed over is let go again.
    if (database) Databases().Release(database);
    return false;
  }
  if (!database) {
    database = Databases().OpenWithDialog();
    if (!database) return false;
    pickList_.Add(PathOf(database));
  }
  ShowOpened(database);
  return true;
}

bool DBWindow::NewDatabase() {
  if (Guarded(DbCommand::kNewDatabase)) return false;
  TQFileDatabase* database = Databases().NewDatabaseDialog();
  if (!database) return false;
  pickList_.Add(PathOf(database));
  ShowOpened(database);
  return true;
}

void DBWindow::OpenCurrentDatabase() {
  if (!links_.app || links_.app->currentDb.empty() || JobRunning()) return;
  AppParams& app = *links_.app;
  // A stored path ("\database\...", "x:\...") is looked for where it maps to.
  const std::string path = app.ResolvePath(app.currentDb);
  const int kind = DatabaseManager::KindOfPath(path);
  const std::string userDefault =
      UserDefaultDatabase(app.Environment().locations.userFolder, app.DefaultReferenceDB());
  TQFileDatabase* database = nullptr;
  std::string tried = path;
  if (DatabaseManager::DatabaseFilesExist(path, kind)) {
    database = Databases().Open(path, kind);
  } else if (app.currentDb == app.DefaultReferenceDB() || path == userDefault) {
    // The default database that the program's data does not hold is the user's own,
    // made empty at the first start.
    tried = userDefault;
    database = OpenOrCreateHeaderSet(Databases(), userDefault);
  }
  if (!database) {
    // Another start of the program holds it: the window says so, and stays empty.
    if (Databases().LastOpenError() == kDbInUse) ErrorBox(DatabaseResultText(kDbInUse) + ": " + tried);
    return;
  }
  ShowOpened(database);
  list_->GoToRow(std::max(links_.app->listTopGame - 1, 0));
}

void DBWindow::ShowGamesList() {
  if (Guarded(DbCommand::kShowGamesList)) return;
  Database* database = GetDatabase();
  // The new list takes the database over: its use is raised for it first.
  Databases().AddUse(database);
  ReleaseList();
  SetListWindow(new SequentialGamesListWindow(listFrame_, database, ListFontOf(links_.app), this));
  if (links_.app) ShowStatusText(links_.app->currentDb);
}

void DBWindow::RefreshIfShowing(std::string_view database) {
  WorkWindowFrame::RefreshIfShowing(database);
  Database* shown = GetDatabase();
  if (!shown) return;
  if (shown->BasePath() == database || PathOf(shown) == database) list_->Update(2, false);
}

void DBWindow::SelectRow(int64_t row) {
  if (list_) list_->GoToRow(row);
}

void DBWindow::ShowListFrom(int32_t game) {
  // The new games are those of the engine-match database: its list takes the place of
  // the database shown before the match. Without it, that one comes back.
  TQFileDatabase* matches = Databases().OpenConfiguredDatabase(1);
  if (!matches) {
    ResumeDatabase();
    return;
  }
  suspendedKind_ = 0;
  ShowOpened(matches);
  SelectRow(std::max(game - 1, 0));
  // The step keys go on from the shown game, not from the list's first.
  if (list_) list_->MarkLoadedGame(game);
}

// ---- games ----

namespace {

// Why a store into `database` answered `result`: the file's own refusal (NUL bytes,
// UTF-16 text) with its path, else the noted file fault; empty when not known.
std::string StoreFaultText(int result, Database& database) {
  const std::string refusal = DatabaseResultText(result);
  if (!refusal.empty()) {
    TQFileDatabase* file = database.AsFileDatabase();
    return refusal + "\n" + (file ? file->GetFullFilePath() : PathOf(&database));
  }
  return FileFaultText(PathOf(&database));
}

}  // namespace

int DBWindow::SaveGame() {
  if (Guarded(DbCommand::kSaveGame)) return -1;
  Database* database = GetDatabase();
  TakeFileFault();
  const int result = links_.game ? links_.game->SaveGame(database) : 2;
  if (result != 0 && result != 1) {
    // A file that takes no save (NUL bytes, UTF-16), a full disk, a folder gone: the
    // cause with its path.
    const std::string cause = database ? StoreFaultText(result, *database) : std::string();
    ErrorBox(cause.empty() ? std::string("Save error\n(trying to save to CD !?)") : "Save error\n" + cause);
  }
  list_->Update(2, true);
  return result;
}

bool DBWindow::ReplaceGame() {
  if (Guarded(DbCommand::kReplaceGame)) return false;
  Database* database = GetDatabase();
  const int32_t n = list_->CurrentGameNumber();
  if (n < 0) {
    Beep();
    return false;
  }
  if (!links_.game) return false;
  GameHeader stored;
  if (database->ReadHeader(n, stored) != 0) return false;
  const GameHeader& current = links_.game->Game().header;
  const std::string question = GetMessageText(msg::M_DB_REPLACE_QUESTION) + "\n" + stored.white.FullName() + "-" +
                               stored.black.FullName() + "\n" + GetMessageText(msg::M_DB_REPLACE_WITH) + "\n" +
                               current.white.FullName() + "-" + current.black.FullName();
  if (!Boxes().AskOkCancel(question)) return false;
  TakeFileFault();
  const int result = links_.game->ReplaceGame(database, n);
  if (result != 0 && result != 1) {
    const std::string cause = StoreFaultText(result, *database);
    ErrorBox(cause.empty() ? std::string("Replace error\n(possibly trying to save to CD)") : "Replace error\n" + cause);
    return false;
  }
  const int64_t row = list_->CursorRow();
  list_->Update(2, true);
  list_->GoToRow(row);
  return true;
}

int DBWindow::StepGame(bool next) { return list_ ? list_->StepGame(next) : 0; }

bool DBWindow::SearchGames(bool showDialog) {
  if (Guarded(DbCommand::kSearch) || list_->Searching()) return false;
  const bool found = list_->SearchFromHere(showDialog);
  Database* database = GetDatabase();
  auto* games = dynamic_cast<GamesListWindow*>(list_);
  if (!found) {
    list_->SetFiltered(false);
    list_->Search(1);
    list_->Update(0, true);
    // All games again: the count of an earlier search no longer holds.
    ShowStatusText(PathOf(database));
  } else if (games) {
    // A search without criteria lists every game, each of them found: its count is
    // the database's as it is now.
    ShowStatusText(GamesFoundText(games->FoundCount(), database->GetCount()));
  }
  return found;
}

void DBWindow::SearchPosition(const TQGame& game) {
  auto* mask = dynamic_cast<SearchMask*>(&Databases().GetSearchMask());
  if (!mask || !GetDatabase()) return;
  mask->Reset();
  // The game's current position: the game manager's cursor when it is its game.
  if (links_.game && &links_.game->Game() == &game) {
    const GameCursor& cursor = links_.game->Cursor();
    mask->SetMotifFromBoard(cursor.GetPosition().board, cursor.Ply());
  } else {
    GameCursor cursor(const_cast<TQGame*>(&game));
    mask->SetMotifFromBoard(cursor.GetPosition().board, cursor.Ply());
  }
  mask->SetMotifVariants(true, true);
  if (links_.showDbWindow) links_.showDbWindow();
  SearchGames(false);
}

int DBWindow::LoadGame(Database& database, int32_t number, int32_t ply, bool refresh) {
  if (!links_.game) return 1;
  const int result = links_.game->LoadGame(&database, number, ply, refresh);
  // The game in the game window stays; the user learns why nothing changed.
  if (result == GameManager::kGameNotRead) GameNotRead(database, number);
  // A game whose annotations are damaged comes with its moves, and the user is told.
  else if (result == 0 && links_.game->Game().body.annotationsLost)
    WarningBox(GetMessageText(msg::M_DB_GAME_NOTES_NOT_READ) + " " + std::to_string(number) + "\n" + PathOf(&database));
  return result;
}

void DBWindow::GameNotRead(Database& database, int32_t number) {
  ErrorBox(GetMessageText(msg::M_DB_GAME_NOT_READ) + " " + std::to_string(number) + "\n" + PathOf(&database));
}

int DBWindow::MergeGames(Database& database, const std::vector<int32_t>& numbers) {
  if (!links_.game || numbers.empty()) return 1;
  return links_.game->MergeGames(&database, links_.game->Cursor(), numbers);
}

void DBWindow::GotoPly(int32_t ply) {
  if (links_.game) links_.game->GotoPly(ply);
}

void DBWindow::LoadGameByHeader(Database* database, const GameHeader& header, bool flag) {
  TqgDatabase* tqg = database ? database->AsTqgDatabase() : nullptr;
  if (!tqg || !links_.game) return;
  const int n = tqg->FindSameGame(header, 1);
  if (n > 0) links_.game->LoadGame(database, n, flag, true);
}

void DBWindow::ShowGameWindow() {
  if (links_.showGameWindow) links_.showGameWindow();
}

// ---- the search mask ----

SearchCriteria* DBWindow::Mask() { return &Databases().GetSearchMask(); }

int DBWindow::RunMaskDialog(bool medals) { return Databases().EditSearchMask(medals); }

bool DBWindow::JobRunning() { return links_.jobRunning && links_.jobRunning(); }

// ---- keys and commands ----

bool DBWindow::Guarded(DbCommand command) {
  if (IsGuardedWhileJob(command) && JobRunning()) return true;
  if (NeedsDatabase(command) && !GetDatabase()) {
    WarningBox(GetMessageText(msg::M_DB_NO_DATABASE));
    return true;
  }
  return false;
}

bool DBWindow::KeyInput(int code) {
  const DbAction action = DbKeyAction(code);
  if (action.command == DbCommand::kNone) return false;
  RunCommand(action);
  return true;
}

void DBWindow::keyPressEvent(QKeyEvent* event) {
  const int code = ToKeyCode(event->key(), event->modifiers());
  if (KeyInput(code)) return;
  if (list_ && list_->ListKeys(code)) return;
  TQWorkWindow::keyPressEvent(event);
}

void DBWindow::RunCommand(const DbAction& action) {
  using C = DbCommand;
  switch (action.command) {
    case C::kOpenDatabase: ShowDatabase(nullptr); break;
    case C::kPickList: RunPickList(); break;
    case C::kNewDatabase: NewDatabase(); break;
    case C::kChooseOpeningsKey: ChooseOpeningsKey(); break;
    case C::kCopySelected: CopySelectedGames(); break;
    case C::kReorganise: ReorganiseDatabase(); break;
    case C::kArchive: ArchiveDatabase(); break;
    case C::kShowGamesList: ShowGamesList(); break;
    case C::kSearch: SearchGames(true); break;
    case C::kShowKey: ShowKey(action.kind, 0); break;
    case C::kLoadSelected:
      if (list_) list_->LoadSelected();
      break;
    case C::kSaveGame: SaveGame(); break;
    case C::kReplaceGame: ReplaceGame(); break;
    case C::kToggleDeleted:
      if (list_) list_->ToggleDeleted();
      break;
    case C::kOpeningsKeyAtGame: ShowOpeningsKeyAtGame(); break;
    case C::kPrintSelected: PrintSelectedGames(); break;
    case C::kChooseAnalysisKind: ChooseAnalysisKind(); break;
    case C::kShowGameWindow: ShowGameWindow(); break;
    case C::kBlunderCheck: BlunderCheckSelectedGames(); break;
    case C::kMateTraining: MakeMateTraining(); break;
    case C::kCrosstable:
      if (list_) list_->ShowCrosstable();
      break;
    case C::kRatingList: Calls().ShowRatingList(); break;
    case C::kAnalyseSelected: AnalyseSelectedGames(); break;
    case C::kCloseRequest:
      // Alt+F4 closes the program, as the frame's close box does: the database window
      // itself is only reported closed, and the key would otherwise do nothing.
      if (Close() == CloseAction::kReportDone && window() != this) window()->close();
      break;
    case C::kEscape:
      if (list_ && list_->Searching())
        list_->StopSearching();
      else
        ShowGameWindow();
      break;
    case C::kMinimiseFrame:
      if (links_.minimiseFrame) links_.minimiseFrame();
      break;
    case C::kSwallow:
    case C::kNone: break;
  }
  if (buttonBar_) buttonBar_->ClearHighlight();
}

bool DBWindow::CanClose() const { return !(list_ && list_->Searching()); }

// ---- keys of the database ----

bool DBWindow::ShowKey(int32_t kind, int32_t entry) {
  if (Guarded(DbCommand::kShowKey)) return false;
  Database* database = GetDatabase();
  TQFileDatabase* file = database->AsFileDatabase();
  // A database without keys (PGN) gets no key files made beside it.
  if (!database->SupportsKeys()) {
    ErrorBox(KeyNotLoaded(kind) + "\n" + GetMessageText(msg::M_DB_KEYS_NEED_OWN_KIND));
    return false;
  }
  if (kind == kOpeningsKey && file && !MakeOpeningsKeyIfMissing(*file)) return false;
  if (!file || file->OpenKey(kind) != 0) {
    ErrorBox(KeyNotLoaded(kind));
    return false;
  }
  // The key list comes from the factory; without one the games list stays.
  Databases().AddUse(database);
  DatabaseListWindow* keys = Calls().MakeKeyList(listFrame_, *database, kind, entry, this);
  if (!keys) {
    Databases().Release(database);
    return false;
  }
  ReleaseList();
  SetListWindow(keys);
  return true;
}

// A database of the program's own kind without an openings key gets one made from the
// standard key of the chosen kind, its games filed under it; false when none was made
// (the user has been told why).
bool DBWindow::MakeOpeningsKeyIfMissing(TQFileDatabase& file) {
  if (DatabaseManager::HasOpeningsKeyFiles(file, kOpeningsKey)) return true;
  const bool made = Databases().CreateOpeningsKey(file, links_.app && links_.app->ckoType == 1 ? 1 : 0);
  // The build's words leave the status line with the build, made, stopped or failed.
  ShowShownPath();
  if (made) return true;
  // A stopped build has said so; after another failure the key that cannot be loaded
  // is named as before.
  return !Databases().KeyBuildStopped();
}

void DBWindow::ShowOpeningsKeyAtGame() {
  if (Guarded(DbCommand::kOpeningsKeyAtGame)) return;
  Database* database = GetDatabase();
  TQFileDatabase* file = database->AsFileDatabase();
  // Classify makes a missing key as Key does.
  if (file && database->SupportsKeys() && !MakeOpeningsKeyIfMissing(*file)) return;
  if (!file || file->OpenKey(kOpeningsKey) != 0) {
    ErrorBox(KeyNotLoaded(kOpeningsKey));
    return;
  }
  if (!links_.game || !file->Key(kOpeningsKey) || file->Key(kOpeningsKey)->GetHeaderValue() <= 1) return;
  // The entry of the game's deepest key position; the game itself is not filed.
  TQGame& game = links_.game->Game();
  GameCursor cursor(&game);
  const int entry = file->FindKeyEntry(cursor);
  if (entry < 0) return;
  if (!ShowKey(kOpeningsKey, entry)) return;
  // The game, when it is one of this database's, becomes the current row.
  if (game.number <= 0 || links_.game->SourceDatabase() != database) return;
  for (int64_t row = 0; row < list_->GetRowCount(); ++row)
    if (list_->RowToGame(row) == game.number) {
      list_->GoToRow(row);
      break;
    }
}

void DBWindow::ChooseOpeningsKey() {
  if (Guarded(DbCommand::kChooseOpeningsKey) || !GetDatabase()) return;
  const std::string title = GetMessageText(msg::M_DB_OPENINGS_KEY_TITLE);
  const std::string byCode = GetMessageText(msg::M_DB_KEY_BY_CODE) + " (ECO)";
  const std::string byName = GetMessageText(msg::M_DB_KEY_BY_NAME);
  const int choice = AskChoice(links_, title, byCode, byName, 1);
  if (choice != 1 && choice != 2) return;
  if (links_.app) links_.app->ckoType = choice == 1 ? 2 : 1;
  TQFileDatabase* file = GetDatabase()->AsFileDatabase();
  if (!file) return;
  // The list stays while the key is made again: it holds the database, and a key
  // list asks the database for its key each time.
  file->CloseKey(kOpeningsKey);
  if (!Databases().CreateOpeningsKey(*file, choice == 1 ? 0 : 1) || !ShowKey(kOpeningsKey, 0)) {
    // A stopped build has told the user already.
    if (!Databases().KeyBuildStopped()) ErrorBox(KeyNotLoaded(kOpeningsKey));
    ShowGamesList();
  }
}

// ---- the database's files ----

void DBWindow::ReorganiseDatabase() {
  if (Guarded(DbCommand::kReorganise)) return;
  TQFileDatabase* file = GetDatabase()->AsFileDatabase();
  if (!file) return;
  const std::string path = PathOf(file);
  const int kind = DatabaseManager::KindOfDatabase(file);
  // A PGN file has no deleted games to drop and no files to compact.
  if (kind == DatabaseManager::kPgn) {
    ErrorBox(GetMessageText(msg::M_DB_NOT_OWN_KIND));
    return;
  }
  Databases().ReorganiseDatabase(*file);
  ReleaseList();
  if (TQFileDatabase* again = Databases().Open(path, kind)) ShowOpened(again);
}

void DBWindow::ArchiveDatabase() {
  if (Guarded(DbCommand::kArchive)) return;
  Database* database = GetDatabase();
  if (DatabaseManager::KindOfDatabase(database) != DatabaseManager::kHeaderSet) {
    ErrorBox(GetMessageText(msg::M_DB_NOT_OWN_KIND));
    return;
  }
  const std::string path = PathOf(database);
  ReleaseList();
  if (Databases().Find(path)) {
    ErrorBox(GetMessageText(msg::M_DB_HELD_ELSEWHERE));
    return;
  }
  Databases().CreateArchive(path);
  if (TQFileDatabase* again = Databases().Open(path, DatabaseManager::kHeaderSet)) ShowOpened(again);
}

void DBWindow::CopySelectedGames() {
  if (Guarded(DbCommand::kCopySelected) || !list_) return;
  const std::vector<int32_t> games = list_->GetSelection();
  if (games.empty()) return;
  SortedLONGArr numbers;
  for (const int32_t game : games) numbers.Append(game);
  Databases().CopyGamesTo(*GetDatabase(), &numbers);
  ShowShownPath();
}

void DBWindow::CopyAllGames() {
  if (JobRunning() || !GetDatabase()) return;
  // The shown database's games go out into the database that the dialog asks for; the
  // shown one stays as it is.
  Databases().CopyAllGamesOut(*GetDatabase());
  ShowShownPath();
}

// A copy counts its games in the status text; afterwards it names the database again.
void DBWindow::ShowShownPath() {
  if (Database* database = GetDatabase()) ShowStatusText(PathOf(database));
}

// ---- series, print and training ----

void DBWindow::ChooseAnalysisKind() {
  if (Guarded(DbCommand::kChooseAnalysisKind)) return;
  // Each choice is labelled with the job it runs; the full analysis is the default.
  const int choice = AskChoice(links_, GetMessageText(msg::M_DB_ANALYSIS_KIND), GetMessageText(msg::M_DB_FULL_ANALYSIS),
                               GetMessageTextPlain(msg::M_BLUNDER_CHECK_TITLE), 1);
  if (choice == 1)
    AnalyseSelectedGames();
  else if (choice == 2)
    BlunderCheckSelectedGames();
}

void DBWindow::AnalyseSelectedGames() {
  if (Guarded(DbCommand::kAnalyseSelected)) return;
  const std::vector<int32_t> games = list_->GetSelection();
  if (games.empty()) return;
  const int32_t last = Calls().AnalyseGames(*GetDatabase(), games);
  if (links_.showDbWindow) links_.showDbWindow();
  list_->Update(2, true);
  // The step keys go on from the game that the series left in the game window.
  if (last > 0) list_->MarkLoadedGame(last);
}

void DBWindow::BlunderCheckSelectedGames() {
  if (Guarded(DbCommand::kBlunderCheck)) return;
  const std::vector<int32_t> games = list_->GetSelection();
  if (games.empty()) return;
  const int32_t last = Calls().BlunderCheckGames(*GetDatabase(), games);
  if (links_.showDbWindow) links_.showDbWindow();
  list_->Update(2, true);
  if (last > 0) list_->MarkLoadedGame(last);
}

void DBWindow::MakeMateTraining() {
  if (JobRunning() || !GetDatabase()) return;
  Calls().MakeMateTraining(*GetDatabase());
}

void DBWindow::PrintSelectedGames() {
  if (Guarded(DbCommand::kPrintSelected)) return;
  const std::vector<int32_t> games = list_->GetSelection();
  Calls().PrintGames(*GetDatabase(), games);
}

void DBWindow::MenuCommand(int item) {
  switch (item) {
    case MenuGAMELIST::kCopyAll: CopyAllGames(); break;
    case MenuGAMELIST::kImportEpd: ImportEpd(); break;
    case MenuGAMELIST::kRatingList: Calls().ShowRatingList(); break;
    default: break;
  }
}

void DBWindow::ShowCrosstable(Database& database, const std::vector<int32_t>& games, bool tournament,
                              int32_t& standing, int32_t& picked) {
  Calls().ShowCrosstable(database, games, tournament, standing, picked);
}
bool DBWindow::EditHeader(GameHeader& header, Database& database) { return Calls().EditHeader(header, database); }
bool DBWindow::EditMedals(uint16_t& medals) { return Calls().EditMedals(medals); }
void DBWindow::ShowOverview(Database& database, int32_t number) { Calls().ShowOverview(database, number); }
void DBWindow::CalculateElo(Database& database, int mode, const std::vector<int32_t>& games) {
  Calls().CalculateElo(database, mode, games);
}
bool DBWindow::FindRating(const TQPlayer& player, int& elo) { return Calls().FindRating(player, elo); }

// ---- suspend and resume ----

void DBWindow::SuspendDatabase() {
  suspendedKind_ = 0;
  Database* database = GetDatabase();
  if (!database) return;
  suspendedPath_ = PathOf(database);
  suspendedKind_ = DatabaseManager::KindOfDatabase(database);
  if (suspendedKind_ == 0) suspendedKind_ = DatabaseManager::kHeaderSet;
  suspendedRow_ = list_->CursorRow();
  suspendedGame_ = list_->LoadedGame();
  ReleaseList();
}

void DBWindow::ResumeDatabase() {
  if (suspendedKind_ == 0) return;
  const int kind = suspendedKind_;
  suspendedKind_ = 0;
  TQFileDatabase* database = Databases().Open(suspendedPath_, kind);
  if (!database) {
    ErrorBox("Cannot reopen\n" + suspendedPath_);
    return;
  }
  ShowOpened(database);
  if (!list_) return;
  list_->GoToRow(suspendedRow_);
  // The reopened list goes on from the game loaded before the job: F10 loads the game
  // after it, Ctrl+F10 the one before.
  list_->MarkLoadedGame(suspendedGame_);
}

// ---- pick list and import ----

void DBWindow::LoadPickList() {
  ProfileFile file;
  if (!file.OpenDefault()) return;
  PickList::Defaults defaults;
  // The settings may hold stored paths ("x:\database\zelko5.tqh"): the list shows where they lead.
  if (links_.app)
    defaults = {links_.app->ResolvePath(links_.app->autoSaveDb), links_.app->ResolvePath(links_.app->currentDb),
                links_.app->ResolvePath(links_.app->compCompDb), links_.app->ResolvePath(links_.app->engTournDb)};
  pickList_.Load(file, defaults);
}

void DBWindow::SavePickList() {
  ProfileFile file;
  if (!file.OpenDefault()) return;
  pickList_.Save(file);
  file.Flush();
}

void DBWindow::RunPickList() {
  zh::RunPickList(pickList_, [this](const std::string& path) {
    TQFileDatabase* database = Databases().Open(path, DatabaseManager::kUnknown);
    if (!database) return false;
    ShowOpened(database);
    return true;
  });
}

void DBWindow::ImportEpd() {
  Database* database = GetDatabase();
  std::string folder = links_.app ? links_.app->lastOpenPath : std::string();
  zh::ImportEpd(database ? database->AsFileDatabase() : nullptr, folder,
                [this, database] { RefreshIfShowing(database->BasePath()); });
  if (links_.app) links_.app->lastOpenPath = folder;
}

// ---- text windows ----

ModelessTextWindow* DBWindow::OpenTextWindow(Database& database, int32_t number, int reuse) {
  WaitCursor wait;
  TQTextItem item;
  if (database.ReadText(number, item) != 0) return nullptr;
  ModelessTextWindow* window = nullptr;
  if (reuse == 0 && !textWindows_.empty()) {
    // The most recent window shows the new item and takes its database; the one it
    // showed before is let go.
    window = textWindows_.back();
    if (window->GetDatabase() != &database) Databases().AddUse(&database);
    window->ShowItem(item, &database, number);
  } else {
    window = new ModelessTextWindow(nullptr, item, &database, number, this, links_.linkActions, nullptr);
    window->ShowFirst(links_.app ? links_.app->inputLang : 0);
    textWindows_.push_back(window);
    const QRect area = geometry();
    const QSize size(area.width() * 9 / 10, area.height() * 9 / 10);
    window->setGeometry(QRect(mapToGlobal(QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2)), size));
    window->show();
    Databases().AddUse(&database);
  }
  return window;
}

void DBWindow::OpenTextWindow(Database& database, int32_t number, bool reuse) {
  OpenTextWindow(database, number, reuse ? 1 : 0);
}

ModelessTextWindow* DBWindow::OpenTextByKey(Database& database, const std::string& title,
                                            const TQTournament& tournament) {
  TqgDatabase* tqg = database.AsTqgDatabase();
  int32_t entry = 0;
  if (!tqg || !tqg->Tournaments() || tqg->Tournaments()->Find(tournament, entry) != HeaderLib::kOk || entry < 0)
    return nullptr;
  const int n = tqg->FindTournamentText(title, entry);
  return n > 0 ? OpenTextWindow(database, n, 1) : nullptr;
}

void DBWindow::TextWindowClosed(ModelessTextWindow& window) {
  textWindows_.erase(std::remove(textWindows_.begin(), textWindows_.end(), &window), textWindows_.end());
}

void DBWindow::ReleaseDatabase(Database* database) {
  if (database) Databases().Release(database);
}

}  // namespace zh
