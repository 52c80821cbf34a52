// The operations that replace the current game: a new game or position, loading,
// saving and replacing in a database, the autosave of a game that is left, merging
// games into the current one, finding a position, and the trees learning a game.
#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "shell/message_ids.h"
#include "core/services.h"
#include "database/database.h"
#include "database/database_manager.h"
#include "database/eco_table.h"
#include "database/file_database.h"
#include "database/game/annotation_set.h"
#include "database/game/game_cursor.h"
#include "database/game/game_item.h"
#include "database/game/game_merge.h"
#include "database/game/move_tree.h"
#include "database/storage/annotation_record.h"
#include "engines/game/byte_guard.h"
#include "engines/game/game_manager.h"

namespace zh {

namespace {

constexpr int kLoaded = 0;
constexpr int kRefused = 4;
constexpr int kReadFailed = GameManager::kGameNotRead;
constexpr int kCancelled = 1;
constexpr int kMaxFindPlies = 600;

// Whether a move of the game, in its main line or a variation, carries a training
// question.
bool HasTrainingQuestions(const GameBody& body) {
  std::vector<const MoveLine*> lines{&body.mainLine};
  while (!lines.empty()) {
    const MoveLine* line = lines.back();
    lines.pop_back();
    for (int i = 0; i < line->Count(); ++i) {
      const GameMove* move = line->GetMove(i);
      if (move->annotations && move->annotations->HasTraining()) return true;
      if (move->variations)
        for (int v = 0; v < move->variations->Count(); ++v)
          if (const MoveLine* variation = move->variations->GetLine(v)) lines.push_back(variation);
    }
  }
  return false;
}

}  // namespace

// The game being left is autosaved before NewGame clears it.
void GameManager::PrepareNewGame() {
  Window().FreezeSearchDisplay(false);
  if (moveTutor_) {
    moveTutor_->StopAnalysis();
    Engine().RestoreGameParams();
  }
  sourceDatabase_ = nullptr;
  EnableBoardInput();
  if (settings.conference) Engine().SelectEngine(0);
  AutosaveGame(false, false);
  adjudicationAnswered_ = 0;
}

void GameManager::FinishNewGame() {
  Engine().CancelSearch();
  if (settings.bookEdit) {
    settings.bookEdit = 0;
    Window().SwitchBookEditOff();
  }
  if (!settings.enginePlays) Window().SwitchEnginePlayOn();
  ResetEvalWatch();
  if (!settings.analysisMode) RefreshBookMoves(false);
  engineMoving_ = 0;
}

void GameManager::NewPosition(const Position& position, int firstMove) {
  LeaveTrainingQuestion();
  if (moveTutor_ && settings.moveListTutor) {
    moveTutor_->StopAnalysis();
    Engine().RestoreGameParams();
  }
  sourceDatabase_ = nullptr;
  EnableBoardInput();
  Engine().ResetClocks(position.side != 0 ? 1 : 0);
  AutosaveGame(false, false);
  cursor_->ClearGame();
  // A new game's header: a game record (a default header is of no kind, and would
  // keep no result) without a result yet.
  game_->header = GameHeader();
  game_->header.record = HeaderRecord::Game();
  game_->header.white = TQPlayer::FromText(GetMessageText(msg::M_GAME_NEW_POSITION));
  game_->body.SetSetUpStart(position, firstMove == 0 ? 1 : firstMove);
  cursor_->ToStartPosition();
  game_->header.SetResult(kNoResult);
  UpdateViews(true);
  gameModified = 1, changedByJob_ = 0;
  clickCount_ = 0;
  engineSideAssigned_ = 0;
  deviceGameLeft_ = 0;
  enginePlaysSide_ = 0;
  resultCode_ = kNoResult;
  endPly_ = -1;
  engineMoves_ = 0;
  clockKeptTakeBack_ = 0;
  adjudicationAnswered_ = 0;
  ResetEvalWatch();
  if (moveTutor_) UpdateViews(false);
}

int GameManager::LoadGame(Database* database, int number, int ply, bool showTraining) {
  if (loading_ || !database) return kRefused;
  ByteGuard guard(loading_);
  LeaveTrainingQuestion();
  AutosaveGame(false, false);
  if (FinishWithResult() == 0) return kRefused;
  Window().FreezeSearchDisplay(false);
  EnableBoardInput();
  WaitCursor busy;
  // A game that cannot be read leaves the current one as it was, so that a later save
  // cannot store a half-read game over the good one.
  auto scratch = std::make_unique<TQGame>();
  if (database->ReadGame(number, *scratch, true) != 0) return kReadFailed;
  TakeGame(std::move(scratch), database, ply, showTraining);
  return kLoaded;
}

void GameManager::RestoreGame(const TQGame& game, int ply) {
  if (loading_) return;
  ByteGuard guard(loading_);
  LeaveTrainingQuestion();
  Window().FreezeSearchDisplay(false);
  EnableBoardInput();
  TakeGame(std::make_unique<TQGame>(game), nullptr, ply, false);
}

void GameManager::TakeGame(std::unique_ptr<TQGame> scratch, Database* database, int ply, bool showTraining) {
  sourceDatabase_ = database;
  KeepSourceMedia();
  *cursor_ = GameCursor(scratch.get());
  game_.swap(scratch);
  cursor_->callbacks[kVariationChoice] = CallbackLink(this, [](void* self, std::intptr_t argument) -> int32_t {
    return static_cast<GameManager*>(self)->ownerLink.Call(argument);
  });
  cursor_->Rewind();
  // The clocks count the plies from the loaded game's start: its first mover's clock
  // runs at its even plies, whoever was to move in the game before.
  Engine().ResetClocks(IsBlackToMove() ? 1 : 0);
  cursor_->GoToPly(ply);
  RebuildLegalMoves();
  if (settings.bookEdit) {
    settings.bookEdit = 0;
    Window().SwitchBookEditOff();
  }
  if (notation_) notation_->training = showTraining ? 1 : 0;
  // A loaded game's result is its own: the user may play on from any of its moves
  // before its end (which reopens it); at its end it takes no more moves.
  resultCode_ = game_->header.GetResult();
  endPly_ = resultCode_ != kNoResult ? game_->body.mainLine.Count() : -1;
  browseHeldPly_ = clockSetAtPly_ = moveNowSide_ = -1;
  noEngineTold_ = clockInVariation_ = 0;
  const bool questions = showTraining && HasTrainingQuestions(game_->body);
  // A plain game is laid out whole: no question of another game stops its notation.
  if (showTraining && !questions && notation_) notation_->training = 0;
  UpdateViews(true);
  if (!settings.analysisMode && settings.checkBook) RefreshBookMoves(false);
  // The move-list tutor looks at the loaded game afresh.
  if (settings.moveListTutor && moveTutor_) moveTutor_->StopAnalysis(), moveTutor_->ScheduleAnalysis();
  ResetEvalWatch();
  LoadStoredEvalsAndTimes();
  engineMoves_ = 0;
  engineSideAssigned_ = 0;
  deviceGameLeft_ = 0;
  enginePlaysSide_ = 0;
  gameModified = 0, changedByJob_ = 0;
  Window().ShowMessageLine({});
  questionsDeclined_ = 0;
  if (questions) {
    showMoveMedia = 1;
    questionsDeclined_ = Window().AskTrainingTest(*game_) ? 0 : 1;
    // A question on the first move opens at once: the step forward asks it.
    const GameMove* first = cursor_->Ply() == 0 && cursor_->LineEnd() > 0 ? cursor_->GetMove(0) : nullptr;
    if (!questionsDeclined_ && first && first->annotations && first->annotations->HasTraining()) ReplayForward();
  }
}

void GameManager::LoadStoredEvalsAndTimes() {
  const MoveLine& line = game_->body.mainLine;
  Window().LoadProfileFromGame(line);
  std::vector<int32_t> times(static_cast<size_t>(std::max(line.Count(), 0)), 0);
  for (int i = 0; i < line.Count(); ++i) {
    const GameMove* move = line.GetMove(i);
    if (move && move->annotations && move->annotations->HasTime())
      times[static_cast<size_t>(i)] =
          static_cast<int32_t>(std::clamp<int64_t>(move->annotations->GetTime(), 0, INT32_MAX));
  }
  Engine().FillClockFromGame(times);
}

int GameManager::LoadAutosavedGame() {
  DatabaseManager* manager = CurrentDatabaseManager();
  TQFileDatabase* database = manager ? manager->OpenConfiguredDatabase(0) : nullptr;
  if (!database) return kRefused;
  const int count = database->GetCount();
  int answer = kRefused;
  if (count > 0) {
    answer = LoadGame(database, count, 0, false);
    if (answer == kLoaded) GotoEnd();
  }
  // The autosave database is not kept open behind the game.
  if (sourceDatabase_ == database) sourceDatabase_ = nullptr;
  manager->Release(database);
  return answer;
}

void GameManager::ClassifyEco() {
  if (EcoTable* table = CurrentEcoTable()) game_->header.SetEco(table->Classify(*cursor_, true));
}

int GameManager::StoreGame(Database* database, int number, bool replace) {
  EnableBoardInput();
  TQFileDatabase* file = database ? database->AsFileDatabase() : nullptr;
  if (!file) return kRefused;
  const std::string title =
      GetMessageText(replace ? msg::M_GAME_REPLACE_TITLE : msg::M_GAME_SAVE_TITLE) + " -> " + database->GetFilePath();
  ClassifyEco();
  if (attributes_->Ask(*game_, database, settings.userFullName, title, replace) == 0) return kCancelled;
  const int answer = replace ? file->ReplaceGame(number, *game_) : file->AppendGame(*game_);
  if (answer == kDbInUse || answer == kDbChangedElsewhere || answer == kDbLastGameOpen) {
    // Another program holds or changed the file, or its last game is left open: nothing
    // was stored, the game stays as it is, and the box says why with the file's name
    // (no further save error).
    ErrorBox(DatabaseResultText(answer) + "\n" + file->GetFullFilePath());
    return kCancelled;
  }
  if (answer == 0) {
    // The database itself files a stored game in its keys.
    // A save that reports success survives a power loss; one that cannot be made
    // durable is reported as failed.
    if (const int synced = file->SyncToDisk()) return synced;
    gameModified = 0, changedByJob_ = 0;
    // Stored, but not whole: the game and the file are named.
    if (const int cut = file->CutTextsOfLastStored(); cut > 0)
      WarningBox(GetMessageText(msg::M_GAME_STORED_CUT) + " " + std::to_string(game_->number) + " (" +
                 std::to_string(cut) + ")\n" + file->GetFullFilePath());
    // Characters of the comments that the set's records store as '?' are named; a PGN
    // file writes them as they are.
    if (!database->AsPgnDatabase())
      if (const std::string lost = TextCharactersLost(*game_); !lost.empty())
        WarningBox(GetMessageText(msg::M_COMMENT_LOST_CHARACTERS) + " " + lost + "\n" + file->GetFullFilePath());
  }
  return answer;
}

int GameManager::SaveGame(Database* database) { return StoreGame(database, 0, false); }

int GameManager::ReplaceGame(Database* database, int number) { return StoreGame(database, number, true); }

int GameManager::AutosaveGame(bool force, bool noAdjudication) {
  if (autosaving_) return 0;
  ByteGuard guard(autosaving_);
  if (!force && !IsGameWorthSaving(settings.savedOnExit)) return 0;
  // Without a database manager (a headless game) there is nowhere to save.
  DatabaseManager* manager = CurrentDatabaseManager();
  if (!manager) return 0;
  TQFileDatabase* database = manager->OpenConfiguredDatabase(0);
  if (!database) {
    ErrorBox(GetMessageText(msg::M_GAME_AUTOSAVE_NOT_OPENED));
    if (resetFileNames_) resetFileNames_();
    return 0;
  }
  const bool decided = resultCode_ != kNoResult;
  // A game kept only for what a job wrote into it was not played here: the engine's
  // tree learns nothing from it.
  const bool played = !changedByJob_ || engineMoves_ > 0;
  bool resultSet = false;
  if (!decided && !adjudicationAnswered_ && !noAdjudication) resultSet = AdjudicateForAutosave();
  if (!resultSet) game_->header.SetResult(resultCode_);
  ClassifyEco();
  int stored = 0;
  if (database->AppendGame(*game_) != 0) {
    ErrorBox(GetMessageText(msg::M_GAME_AUTOSAVE_FAILED));
  } else {
    stored = 1;
    Window().RefreshDatabaseList(database->BasePath());
  }
  // The autosave survives a power loss once it is done.
  if (database->SyncToDisk() != 0 && stored) {
    ErrorBox(GetMessageText(msg::M_GAME_AUTOSAVE_FAILED));
    stored = 0;
  }
  manager->Release(database);
  gameModified = 0, changedByJob_ = 0;
  const int level = Engine().LevelType();
  if (played && (engineMoves_ > 20 || decided) && (level == 1 || level == 4)) LearnFromGame(0, 0);
  return stored;
}

bool GameManager::AdjudicateForAutosave() {
  bool resultSet = false;
  Window().SetWorkWindowsUpdates(false);
  if (AdjudicateIfDue() == 0) {
    SetGameResult(kEngineWins);
    resultSet = true;
  } else if (resultCode_ != kNoResult) {
    RewriteResult();
    resultSet = true;
  }
  Window().SetWorkWindowsUpdates(true);
  return resultSet;
}

bool GameManager::SettleResultBeforeExit() {
  if (autosaving_ || resultCode_ != kNoResult || adjudicationAnswered_) return true;
  if (!IsGameWorthSaving(settings.savedOnExit) || !CurrentDatabaseManager()) return true;
  // Without anyone to ask (a program without its dialogs) the close goes on, and the
  // autosave settles the result as it always does.
  if (adjudication_ == &nullAdjudication_) return true;
  ByteGuard guard(autosaving_);
  Window().SetWorkWindowsUpdates(false);
  const int answered = AdjudicateIfDue();
  if (answered != 0 && resultCode_ != kNoResult) RewriteResult();
  Window().SetWorkWindowsUpdates(true);
  // Cancel is the user's wish to stay: no result, and the next close asks again.
  if (answered == 0) return false;
  adjudicationAnswered_ = 1;
  return true;
}

void GameManager::LearnFromGame(int engineA, int engineB) {
  if (!settings.learning) return;
  if (TournamentRunning()) {
    learner_->Learn(*game_, engineA + 1, 0);
    learner_->Learn(*game_, engineB + 1, 1);
    return;
  }
  learner_->Learn(*game_, 0, engineSide_ == 0 ? 0 : 1);
}

int GameManager::MergeGames(Database* database, GameCursor& target, const std::vector<int32_t>& numbers) {
  if (!database) return kRefused;
  if (!BeginProcess(GetMessageText(msg::M_GAME_MERGING))) return 0;
  AutosaveGame(false, false);
  Engine().ResetClocks(IsBlackToMove() ? 1 : 0);
  EnableBoardInput();
  int answer = 0;
  {
    WaitCursor busy;
    Progress().OpenFeedback(static_cast<int64_t>(numbers.size()), true);
    int counter = 0;
    for (const int32_t number : numbers) {
      TQGame scratch;
      if (database->ReadGame(number, scratch, true) != 0) {
        answer = kReadFailed;
        break;
      }
      if (scratch.ItemKind() == TQGame().ItemKind()) {
        GameCursor other(&scratch);
        zh::MergeGames(target, other, counter, false);
        ShowStatusMessage(scratch.header.white.FullName() + " - " + scratch.header.black.FullName());
      }
      Progress().Step(1);
      if (Progress().IsFeedbackStopped() || ProcessShouldStop()) {
        answer = kCancelled;
        break;
      }
    }
    Progress().Close();
  }
  if (notation_ && notation_->IsVisible()) notation_->Reformat(true);
  if (tree_) tree_->Update(true);
  EndProcess();
  engineMoves_ = 0;
  ResetEvalWatch();
  Window().ShowMessageLine({});
  return answer;
}

void GameManager::GotoPositionInGame(const GameCursor& cursor) {
  GameCursor probe(*cursor_);
  probe.Rewind();
  if (!probe.FindPosition(kMaxFindPlies, cursor.GetPosition())) return;
  GotoPly(probe.Ply());
}

}  // namespace zh
