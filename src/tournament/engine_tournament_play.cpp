// Playing an engine tournament: the schedule in the tournament database, the engines
// and books of each game, the games stored under their scheduled numbers, and the
// games against the human participant one at a time.
#include <algorithm>
#include <ctime>
#include <filesystem>

#include "shell/message_ids.h"
#include "core/info_box.h"
#include "core/services.h"
#include "database/database_manager.h"
#include "database/eco_table.h"
#include "database/file_database.h"
#include "database/game/game_cursor.h"
#include "database/game/game_header.h"
#include "database/game/game_item.h"
#include "enginemodule/host/engine_host.h"
#include "engines/book_manager.h"
#include "engines/chess_engine.h"
#include "engines/engine_instance.h"
#include "engines/engine_manager.h"
#include "engines/engine_pool.h"
#include "engines/engine_table.h"
#include "engines/engine_unload.h"
#include "engines/engine_wait.h"
#include "engines/game/game_manager.h"
#include "engines/game/game_views.h"
#include "engines/search_params.h"
#include "tournament/engine_tournament.h"
#include "tournament/tournament_display.h"
#include "tournament/tournament_scheduler.h"

namespace zh {

namespace {

// A played game is filed with its opening's code, as a match game is.
void ClassifyOpening(GameManager& game) {
  if (EcoTable* table = CurrentEcoTable()) game.Game().header.SetEco(table->Classify(game.Cursor(), true));
}

constexpr char kSourceTitle[] = "Zelko Engine Tournament";
constexpr uint32_t kUnloadPauseMs = 500;

TournamentDisplay& NullDisplay() {
  static TournamentDisplay display;
  return display;
}

// A scheduled record that waits for its game: a game (deleted or not) without a
// result, its other result bytes clear.
bool IsUnplayed(const GameHeader& header) {
  const HeaderRecord& record = header.record;
  return record.type != kEmptyRecord && record.Kind() == kGameRecord && (record.resultByte & 3) == kNoResult &&
         (record.resultByte >> 2) == 0 && record.evalByte == 0;
}

std::string Capitalised(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

// Two paths of one file.
bool SameFile(const std::string& a, const std::string& b) {
  if (a == b) return true;
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec) && !ec;
}

}  // namespace

int32_t EngineTournament::Today() const {
  const std::time_t now = static_cast<std::time_t>(Clock().WallTime());
  std::tm local{};
  localtime_r(&now, &local);
  return static_cast<int32_t>((local.tm_year + 1900) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
}

void EngineTournament::ShowStatus(const std::string& text) {
  (context_.display ? *context_.display : NullDisplay()).ShowStatusLine(text);
}

TQFileDatabase* EngineTournament::OpenDatabase() {
  if (!database_ && context_.databases) database_ = context_.databases->OpenConfiguredDatabase(2);
  return database_;
}

void EngineTournament::ReleaseDatabase() {
  if (database_ && context_.databases) context_.databases->Release(database_);
  database_ = nullptr;
}

int EngineTournament::WriteSchedule() {
  TQFileDatabase* database = OpenDatabase();
  if (!database) return 1;
  ScheduleData data;
  const std::string place = context_.game ? context_.game->settings.town : std::string();
  const std::string user = context_.game ? context_.game->settings.userFullName : std::string();
  data.tournament.SetTitle(title);
  data.tournament.date = static_cast<uint32_t>(Today());
  if (!place.empty()) data.tournament.SetPlace(place);
  data.source.SetTitle(kSourceTitle);
  data.source.SetSecond(user);
  for (int i = 0; i < count; ++i) {
    data.players.push_back(TQPlayer::FromNames(participants[static_cast<size_t>(i)].title, ""));
    data.elos.push_back(participants[static_cast<size_t>(i)].elo);
  }
  data.cycles = cycles;
  firstGame = database->GetCount() + 1;
  TournamentScheduler scheduler(*database);
  const int code = type == kGauntlet ? scheduler.WriteGauntlet(data) : scheduler.WriteRoundRobin(data);
  database->FlushAll();
  created = 1;
  lastGame = database->GetCount();
  return code;
}

int EngineTournament::FindNextUnplayed(int from) {
  TQFileDatabase* database = OpenDatabase();
  if (!database) return 0;
  const int last = std::min(lastGame, database->GetCount());
  GameHeader header;
  for (int n = std::max(from, firstGame); n <= last; ++n) {
    if (database->ReadHeaderRecord(n, header) != 0) continue;
    if (IsUnplayed(header)) return n;
  }
  return 0;
}

bool EngineTournament::CheckSchedule() {
  TQFileDatabase* database = OpenDatabase();
  const int total = database->GetCount();
  if (created && total > 0) {
    if (total != gamesInDatabase) {
      int32_t first = firstGame;
      if (!AskNumber(GetMessageText(msg::M_TOURN_DATABASE_MODIFIED), first, 0, total)) return false;
      if (first == 0) {
        WriteSchedule();
        return true;
      }
      // The schedule keeps its length; only its place in the database moved.
      lastGame = first + (lastGame - firstGame);
      firstGame = first;
    }
    if (lastGame - firstGame + 1 != GameCount()) {
      // The schedule no longer fits the tournament (its type or cycles changed).
      WarningBox(GetMessageText(msg::M_TOURN_MODIFIED));
      WriteSchedule();
    }
    return true;
  }
  WriteSchedule();
  return true;
}

bool EngineTournament::FillEngSpecs(int number, EngineSpec& white, EngineSpec& black) {
  TQFileDatabase* database = OpenDatabase();
  GameHeader header;
  if (!database || database->ReadHeader(number, header) != 0) return false;
  const std::string names[2] = {header.white.LastName(), header.black.LastName()};
  EngineSpec* targets[2] = {&white, &black};
  for (int side = 0; side < 2; ++side) {
    const EngineSpec* participant = FindParticipant(names[side]);
    if (!participant) {
      ErrorBox(names[side] + GetMessageText(msg::M_TOURN_NOT_DEFINED));
      return false;
    }
    targets[side]->Assign(*participant);
  }
  return true;
}

int32_t EngineTournament::LoadModule(const EngineSpec& participant, int side) {
  EngineManager& engines = *context_.engines;
  EngineTable& table = engines.Table();
  const std::filesystem::path module(participant.path);
  const std::string file =
      module.is_absolute() ? participant.path : (std::filesystem::path(engines.EnginesFolder()) / module).string();
  ShowStatus(GetMessageText(msg::M_TOURN_LOAD_ENGINE) + participant.name);
  // A module that an engine object holds (the user's, or a session of the last game)
  // is given up and used again.
  if (EngineInstance* loaded = table.FindByName(file); loaded && loaded->InUse()) engines.Pool().ReleaseInstance(loaded);
  const int32_t defaultHash = table.DefaultHashKb();
  table.SetDefaultHashKb(participant.hash);
  int32_t error = 0;
  const int index = table.LoadEngine(engines.Window(), file, error);
  table.SetDefaultHashKb(defaultHash);
  EngineInstance* instance = index >= 0 ? table.GetInstance(index) : nullptr;
  const int32_t id = instance ? instance->Id() : 0;
  if (instance) {
    WaitForEnginesReady(table, id);
    instance = table.FindById(id);
    if (table.DropIfStartFailed(instance)) return 0;
    if (instance && table.HasHostGone(id)) instance = nullptr;
  }
  if (!instance) {
    // A closing program has ended the engine itself.
    if (!ApplicationFlags().quitRequested)
      ErrorBox(GetMessageText(side == 0 ? msg::M_TOURN_CANNOT_LOAD_WHITE : msg::M_TOURN_CANNOT_LOAD_BLACK) +
               participant.path + " " + std::to_string(error));
    return 0;
  }
  // The engine's own parameter values, before white's are sent: a second participant
  // of the module that shares this engine starts from them.
  if (side == 0 && instance->Parameters()) {
    ForgetSharedEngine();
    Func12(&sharedDefaults_, instance->Parameters());
  }
  participant.SendParams(*instance);
  return id;
}

void EngineTournament::ReportLoadFailure(const EngineSpec& participant, int side) {
  if (ApplicationFlags().quitRequested) return;
  ErrorBox(GetMessageText(side == 0 ? msg::M_TOURN_CANNOT_LOAD_WHITE : msg::M_TOURN_CANNOT_LOAD_BLACK) +
           participant.path);
}

bool EngineTournament::LoadEngines(const EngineSpec& white, const EngineSpec& black) {
  EngineManager& engines = *context_.engines;
  EnginePool& pool = engines.Pool();
  EngineTable& table = engines.Table();
  shared_ = false;
  instanceIds_[0] = LoadModule(white, 0);
  if (!instanceIds_[0] || stopRequested) return false;
  instanceIds_[1] = LoadModule(black, 1);
  if (!instanceIds_[1]) return false;
  // A module runs one engine in the program: two participants of it share that one.
  shared_ = instanceIds_[1] == instanceIds_[0];
  for (int i = pool.Count() - 1; i >= 0; --i)
    if (pool.GetSession(i) != userSession_) pool.DeleteSessionAt(i);
  whiteSession_ = pool.CreateSession();
  blackSession_ = pool.CreateSession();
  sessions_[0] = pool.GetSession(whiteSession_);
  sessions_[1] = pool.GetSession(blackSession_);
  if (!sessions_[0] || !sessions_[1]) {
    ReportLoadFailure(sessions_[0] ? black : white, sessions_[0] ? 1 : 0);
    return false;
  }
  // Each engine is found anew: the waits of the loads and attachments run events, in
  // which an engine may end.
  for (int side = 0; side < (shared_ ? 1 : 2); ++side) {
    EngineInstance* instance = table.FindById(instanceIds_[side]);
    if (!instance) {
      ReportLoadFailure(side == 0 ? white : black, side);
      return false;
    }
    sessions_[side]->AttachEngine(instance);
  }
  engines.SetEngine(sessions_[0]);
  engines.BindLinks(*sessions_[0]);
  engines.BindLinks(*sessions_[1]);
  for (int side = 0; side < (shared_ ? 1 : 2); ++side) {
    const EngineInstance* attached = sessions_[side]->Slots[1];
    if (!attached || attached->Id() != instanceIds_[side] || table.IndexOf(attached) < 0) {
      ReportLoadFailure(side == 0 ? white : black, side);
      return false;
    }
  }
  if (shared_) {
    // The loads left black's parameters in the engine: white's first move sets his.
    sharedPlayers_[0] = white;
    sharedPlayers_[1] = black;
    sharedSide_ = -1;
  }
  return true;
}

void EngineTournament::HandSharedEngineTo(int side) {
  if (!shared_ || side < 0 || side > 1 || !context_.engines) return;
  EngineInstance* instance = context_.engines->Table().FindById(instanceIds_[0]);
  ChessEngine* session = sessions_[side];
  if (!instance || !session) return;
  if (session->Slots[1] != instance) {
    session->AttachEngine(instance);
    // The hand-over runs events, in which the engine may have ended.
    instance = context_.engines->Table().FindById(instanceIds_[0]);
    if (!instance) return;
  }
  if (sharedSide_ == side) return;
  sharedSide_ = side;
  const EngineSpec& player = sharedPlayers_[side];
  if (player.hash != instance->WantedHashKb() && player.hash != instance->HashKb()) instance->PostHashSize(player.hash);
  if (sharedDefaults_) {
    eng::ParameterList* list = nullptr;
    Func12(&list, sharedDefaults_);
    if (list) {
      player.ApplyToList(list);
      instance->PostParameters(list);
      Func11(&list);
    }
  }
}

void EngineTournament::ForgetSharedEngine() {
  shared_ = false;
  sharedSide_ = -1;
  if (sharedDefaults_) Func11(&sharedDefaults_);
}

void EngineTournament::SetLevels() {
  for (ChessEngine* session : sessions_) {
    if (!session) continue;
    SearchParams params = session->Params;
    params.SearchType = kLevelClock;
    params.SearchDepth = 3;
    params.MateDepth = 99;
    params.BookOn = 1;
    params.PermBrain = ponder;
    session->SetSearchParams(params);
    if (timeControlType != 0)
      session->SetTimeControl(tournamentPeriods.data(), kTournamentControl);
    else
      session->SetTimeControl(blitz.data(), kBlitzControl);
  }
}

BookManager* EngineTournament::BookFor(const std::string& bookPath) {
  if (bookPath.empty() || !context_.engines) return nullptr;
  LoadedBooks& books = context_.engines->Books();
  // A loaded book is found by its file, whatever the spelling of its path: a second
  // book over the same tree would find the files locked by the first and say that it
  // cannot be opened. A book that could not be opened said so when it was loaded; it
  // stays loaded and finds nothing, so that it is not tried again in every game.
  for (int i = 0; i < books.Count(); ++i)
    if (BookManager* book = books.At(i); book && SameFile(book->FileName(), bookPath)) return book;
  if (!std::filesystem::exists(bookPath)) {
    LogLine(GetMessageText(msg::M_TOURN_NO_BOOK) + " " + bookPath);
    return nullptr;
  }
  BookManager* book = books.At(books.AddBook(bookPath));
  if (!book) LogLine(GetMessageText(msg::M_TOURN_NO_BOOK) + " " + bookPath);
  return book;
}

void EngineTournament::SetBooks(const EngineSpec& white, const EngineSpec& black) {
  books_[0] = white.IsHuman() ? nullptr : BookFor(white.book);
  books_[1] = black.IsHuman() ? nullptr : BookFor(black.book);
  // The white session plays the engine of the game against the human participant.
  BookManager* whiteBook = !white.IsHuman() ? books_[0] : books_[1];
  if (sessions_[0]) AttachBookToSession(whiteBook, *sessions_[0]);
  if (sessions_[1] && !black.IsHuman()) AttachBookToSession(books_[1], *sessions_[1]);
}

int EngineTournament::PlayGame() {
  TournamentController& controller = *context_.controller;
  GameManager& game = *context_.game;
  controller.StartSeries();
  controller.NoteStartBoard(game.Cursor());
  context_.engines->ResetClocks(0);
  int result = kNoResult;
  // One engine for both players thinks on nobody's time: it is to play the next move.
  const uint8_t ponderSetting = controller.ponder;
  if (shared_) {
    controller.ponder = 0;
    controller.beforeEngineMove = [this](int side) { HandSharedEngineTo(side); };
  }
  if (!stopRequested) result = controller.PlayEngineGame(game, whiteSession_, blackSession_);
  controller.beforeEngineMove = nullptr;
  controller.ponder = ponderSetting;
  context_.engines->PauseClock();
  if (result != kNoResult) {
    game.SetGameResult(result);
    game.Game().header.SetResult(result);
  }
  controller.StopSeries();
  return result;
}

void EngineTournament::NoteUserEngine() {
  EngineManager& engines = *context_.engines;
  userSession_ = engines.UserEngine() ? engines.UserEngine() : engines.Engine();
  userBook_ = userSession_ ? userSession_->Book : nullptr;
  const EngineInstance* own = userSession_ ? userSession_->Slots[1] : nullptr;
  userEngineId_ = own ? own->Id() : 0;
  userEnginePath_ = own ? own->GetPath() : std::string();
  userEngineType_ = userSession_ ? userSession_->Params.EngineType : kNoSlot;
}

EngineInstance* EngineTournament::UserInstance() const {
  EngineTable& table = context_.engines->Table();
  EngineInstance* own = userEngineId_ ? table.FindById(userEngineId_) : nullptr;
  if (own && own->HostGone()) own = nullptr;
  if (!own && !userEnginePath_.empty()) own = table.FindByName(userEnginePath_);
  return own;
}

void EngineTournament::ReleaseEngines() {
  EngineManager* engines = context_.engines;
  if (!engines) return;
  EngineTable& table = engines->Table();
  ShowStatus(GetMessageText(msg::M_TOURN_UNLOADING));
  {
    WaitCursor wait;
    WaitWithMessages(kUnloadPauseMs);
  }
  EnginePool& pool = engines->Pool();
  if (userSession_ && pool.IndexOf(userSession_) < 0) userSession_ = nullptr;
  if (userSession_) engines->SetEngine(userSession_);
  // The tournament's engine objects go first and let go of their engines.
  for (ChessEngine*& session : sessions_) {
    if (session && session != userSession_) pool.DeleteSession(session);
    session = nullptr;
  }
  if (!userSession_) engines->SetEngine(pool.GetSession(0));
  if (userSession_) {
    // The user plays on with his own engine, which a game may have taken over for a
    // participant of the same module; a user without one gets the first engine of
    // the last game.
    EngineInstance* own = UserInstance();
    if (!own && !userSession_->Slots[1]) own = instanceIds_[0] ? table.FindById(instanceIds_[0]) : nullptr;
    if (own && userSession_->Slots[1] != own) userSession_->AttachEngine(own);
    // Attaching makes the engine the chosen one: the user's own choice comes back.
    const int32_t choice = userEngineType_;
    if (choice == 0 || SlotHolds(userSession_->Slots, choice)) userSession_->Params.EngineType = choice;
    // The user's own book comes back; a user without one keeps none, not the book of
    // a participant that played on his engine object.
    if (userBook_)
      AttachBookToSession(userBook_, *userSession_);
    else
      userSession_->Book = nullptr;
  }
  // The engines of the last game that no engine object holds now end.
  for (const int32_t id : instanceIds_) {
    EngineInstance* instance = id ? table.FindById(id) : nullptr;
    if (!instance || instance->InUse()) continue;
    pool.ReleaseInstance(instance);
    instance = table.FindById(id);
    if (!instance || instance->InUse()) continue;
    table.Unload(instance);
    WaitUntil([&] { return table.FindById(id) == nullptr || table.HasHostGone(id); }, DeadlineIn(kUnloadWaitMs));
  }
  instanceIds_[0] = instanceIds_[1] = 0;
  ForgetSharedEngine();
  whiteSession_ = blackSession_ = -1;
  ShowStatus("");
}

void EngineTournament::SetCommentary(bool restore) {
  if (!context_.commentary) return;
  if (!restore) savedChatter_ = *context_.commentary;
  *context_.commentary = restore ? savedChatter_ : false;
}

void EngineTournament::ClearRun() {
  stopRequested = 0;
  played.clear();
}

void EngineTournament::Play() {
  TournamentDisplay& display = context_.display ? *context_.display : NullDisplay();
  played.clear();
  if (!complete) {
    GameManager& game = *context_.game;
    TournamentController& controller = *context_.controller;
    if (game.FinishWithResult() == 0) return;
    NoteUserEngine();
    game.NewGame();
    // The game is announced while the coach still speaks; then he is silent for the run.
    if (context_.coach) context_.coach->AnnounceEngineGame();
    SetCommentary(false);
    if (!BeginProcess("CompComp")) {
      SetCommentary(true);
      return;
    }
    ClearRun();
    game.ClearTournamentStop();
    controller.Begin(0);
    display.SetDisplayUpdates(false);
    display.SetToolButtons(true);
    if (OpenDatabase() && CheckSchedule()) {
      gamesInDatabase = database_->GetCount();
      for (int i = firstGame; !complete && !stopRequested && !ProcessShouldStop(); ++i) {
        i = FindNextUnplayed(i);
        if (i == 0) {
          complete = 1;
          break;
        }
        EngineSpec white(kHashKb), black(kHashKb);
        ShowStatus("FillEngSpecs");
        if (!FillEngSpecs(i, white, black) || stopRequested) break;
        if (white.IsHuman() || black.IsHuman()) continue;
        ShowStatus("LoadEngines");
        if (!LoadEngines(white, black)) {
          stopRequested = 1;
          break;
        }
        if (stopRequested) break;
        display.SetTitle(white.title + " - " + black.title);
        game.NewGame();
        // An engine game is seen from White's side, whatever the user's last game was.
        display.TurnBoard(false);
        GameHeader scheduled;
        database_->ReadHeader(i, scheduled);
        GameHeader& header = game.Game().header;
        header.white = scheduled.white;
        header.black = scheduled.black;
        header.SetWhiteElo(scheduled.GetWhiteElo());
        header.SetBlackElo(scheduled.GetBlackElo());
        header.SetRound(scheduled.GetRound());
        header.SetSubRound(scheduled.GetSubRound());
        header.tournament = scheduled.tournament;
        header.source = scheduled.source;
        header.SetDate(static_cast<uint32_t>(Today()));
        SetLevels();
        ShowStatus("SetBooks");
        SetBooks(white, black);
        display.ShowMessageLine(Capitalised(GetMessageText(msg::M_GAME_WORD)) + " " + std::to_string(i - firstGame + 1) +
                                "/" + std::to_string(GameCount()));
        const int result = PlayGame();
        // The long job's stop reaches the game through the game manager.
        if (game.TournamentStopped()) stopRequested = 1;
        if (!stopRequested && !controller.StopRequested()) {
          ClassifyOpening(game);
          if (database_->ReplaceGame(i, game.Game()) == 0) database_->FlushAll();
          played.push_back({i, result});
        } else {
          stopRequested = 1;
        }
      }
    }
    ReleaseDatabase();
    ReleaseEngines();
    controller.End();
    display.SetToolButtons(false);
    display.SetDisplayUpdates(true);
    EndProcess();
    SetCommentary(true);
  }
  // The tournament's end is news: the information box.
  if (complete) InfoBox(GetMessageText(hasHuman ? msg::M_TOURN_ENGINE_GAMES_PLAYED : msg::M_TOURN_ALL_PLAYED));
}

bool EngineTournament::LoadEngineForHuman(const EngineSpec& white, const EngineSpec& black) {
  const EngineSpec& engine = white.IsHuman() ? black : white;
  EngineManager& engines = *context_.engines;
  EnginePool& pool = engines.Pool();
  const int32_t id = LoadModule(engine, white.IsHuman() ? 1 : 0);
  instanceIds_[0] = id;
  instanceIds_[1] = 0;
  if (!id) return false;
  // LoadModule has waited for the engine's start and its answers: it is ready to play.
  for (int i = pool.Count() - 1; i >= 0; --i)
    if (pool.GetSession(i) != userSession_) pool.DeleteSessionAt(i);
  whiteSession_ = pool.CreateSession();
  sessions_[0] = pool.GetSession(whiteSession_);
  if (!sessions_[0]) return false;
  EngineInstance* instance = engines.Table().FindById(id);
  if (!instance) return false;
  sessions_[0]->AttachEngine(instance);
  engines.SetEngine(sessions_[0]);
  engines.BindLinks(*sessions_[0]);
  return true;
}

void EngineTournament::StartNextGame() {
  GameManager& game = *context_.game;
  if (game.FinishWithResult() == 0) return;
  game.NewGame();
  NoteUserEngine();
  TQFileDatabase* database = OpenDatabase();
  if (!database) return;
  if (!created || database->GetCount() == 0) WriteSchedule();
  gamesInDatabase = database->GetCount();
  int found = 0;
  bool any = false;
  EngineSpec white(kHashKb), black(kHashKb);
  for (int i = FindNextUnplayed(firstGame); i != 0; i = FindNextUnplayed(i + 1)) {
    any = true;
    if (!FillEngSpecs(i, white, black)) break;
    if (white.IsHuman() || black.IsHuman()) {
      found = i;
      break;
    }
  }
  if (!found) {
    if (!any)
      ErrorBox(GetMessageText(msg::M_TOURN_ALL_PLAYED));
    else
      WarningBox(GetMessageText(msg::M_TOURN_NO_HUMAN_GAME));
    ReleaseDatabase();
    return;
  }
  if (LoadEngineForHuman(white, black)) {
    if (userSession_) userSession_->SaveQueryParams();
    sessions_[1] = nullptr;
    SetLevels();
    SetBooks(white, black);
    currentGame = found;
    const int humanColour = white.IsHuman() ? 0 : 1;
    GameHeader scheduled;
    database->ReadHeader(found, scheduled);
    game.Game().header.white = scheduled.white;
    game.Game().header.black = scheduled.black;
    if (context_.rated) context_.rated->EnterTournamentMode(*this, humanColour);
    if (context_.display) context_.display->SetSeriousMode(true);
    if (context_.display) context_.display->TurnBoard(humanColour == 1);
    if (humanColour == 1) {
      game.AssignEngineSide(0);
      game.MoveNow();
    } else {
      game.AssignEngineSide(1);
    }
  }
  ReleaseDatabase();
}

void EngineTournament::StoreGame() {
  GameManager& game = *context_.game;
  TQFileDatabase* database = OpenDatabase();
  if (database && currentGame > 0) {
    const int result = game.Game().header.GetResult();
    GameHeader scheduled;
    if (database->ReadHeader(currentGame, scheduled) == 0) {
      GameHeader& header = game.Game().header;
      header.white = scheduled.white;
      header.black = scheduled.black;
      header.SetRound(scheduled.GetRound());
      header.SetSubRound(scheduled.GetSubRound());
      header.tournament = scheduled.tournament;
    }
    game.Game().header.SetResult(result);
    game.Game().header.SetDate(static_cast<uint32_t>(Today()));
    ClassifyOpening(game);
    if (database->ReplaceGame(currentGame, game.Game()) == 0) database->FlushAll();
  }
  ReleaseDatabase();
  ReleaseEngines();
  if (context_.display) context_.display->SetSeriousMode(false);
}

void EngineTournament::ShowCrosstable() {
  // While the tournament plays (the crosstable button) the database stays open for it.
  const bool wasOpen = database_ != nullptr;
  TQFileDatabase* database = OpenDatabase();
  if (!database) return;
  if (database->GetCount() == 0) {
    created = 0;
  } else {
    auto games = std::make_unique<SortedLONGArr>(100);
    for (int n = firstGame; n <= lastGame && n <= database->GetCount(); ++n) games->Append(n);
    (context_.display ? *context_.display : NullDisplay()).ShowCrosstable(*database, std::move(games));
  }
  if (!wasOpen) ReleaseDatabase();
}

}  // namespace zh
