#include "engines/tournament/tournament_controller.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "shell/message_ids.h"
#include "core/rules/game_move.h"
#include "core/rules/position.h"
#include "core/services.h"
#include "database/database.h"
#include "database/game/game_cursor.h"
#include "database/game/game_header.h"
#include "database/game/game_item.h"
#include "engines/book_manager.h"
#include "engines/chess_engine.h"
#include "engines/engine_instance.h"
#include "engines/engine_manager.h"
#include "engines/engine_pool.h"
#include "engines/engine_table.h"
#include "engines/engine_wait.h"
#include "engines/game/game_manager.h"

namespace zh {

namespace {

constexpr int kStillInBook = -1;

ChessEngine* EngineAt(EngineManager* manager, int index) {
  return manager ? manager->Pool().GetSession(index) : nullptr;
}

}  // namespace

TournamentController::~TournamentController() = default;

int TournamentController::LoadStartPositions(Database& database) {
  starts_.clear();
  nextStart_ = 0;
  const int count = database.GetCount();
  for (int n = 1; n <= count; ++n) {
    auto game = std::make_unique<TQGame>();
    if (database.ReadGame(n, *game, false) == 0) starts_.push_back(std::move(game));
  }
  return static_cast<int>(starts_.size());
}

bool TournamentController::SetUpNextStart(GameCursor& cursor) {
  if (starts_.empty() || !cursor.Game()) return false;
  const size_t index = nextStart_++ % starts_.size();
  TQGame& start = *starts_[index];
  TQGame& target = *cursor.Game();
  // The game starts where the stored one starts, its set-up position included, and
  // its moves are played from there.
  const auto setUp = [&] {
    cursor.ClearGame();
    if (start.body.IsSetUp()) {
      const StartRecord& from = start.body.start;
      if (!from.start.position.IsValid()) return false;
      target.body.SetSetUpStart(from.start.position, from.FirstMoveNumber(), from.halfmoveClock);
    } else {
      target.SetStandardStart();
    }
    cursor.ToStartPosition();
    GameCursor line(&start);
    for (int ply = 0; ply < line.LineEnd(); ++ply) {
      const GameMove* move = line.GetMove(ply);
      if (!move || cursor.AddMove(move->from, move->to, move->promotion, 2) != 0) return false;
    }
    return true;
  };
  if (!setUp()) {
    // Said, and played from the initial position rather than from half a line.
    const int number = start.number > 0 ? start.number : static_cast<int>(index) + 1;
    LogLine(GetMessageText(msg::M_MATCH_START_NOT_SET_UP) + " " + std::to_string(number));
    cursor.ClearGame();
    target.SetStandardStart();
    cursor.ToStartPosition();
  }
  return true;
}

void TournamentController::Begin(int matchValue) {
  value = matchValue;
  running_ = 1;
  stopRequested_ = 0;
  ResetStatistics();
}

void TournamentController::End() {
  if (devices_ && devices_->MatchRunner() == this) devices_->SetMatchRunner(nullptr);
  running_ = 0;
  runningGame_ = 0;
  game_ = nullptr;
}

void TournamentController::ResetStatistics() {
  bookExit_[0] = bookExit_[1] = kStillInBook;
  depthSum_[0] = depthSum_[1] = 0;
  depthCount_[0] = depthCount_[1] = 0;
}

void TournamentController::NoteStartBoard(const GameCursor& cursor) {
  startPly_ = cursor.Ply();
  bookExit_[0] = bookExit_[1] = kStillInBook;
  depthSum_[0] = depthSum_[1] = 0;
  depthCount_[0] = depthCount_[1] = 0;
}

void TournamentController::EngineMoved(const GameCursor& cursor) {
  const int side = cursor.GetPosition().side == 1 ? 0 : 1;  // the side that has moved
  const ChessEngine* engine = EngineAt(manager_, engines_[side]);
  if (!engine) return;
  const int ply = cursor.Ply() - 1;
  if (!engine->BookMove && bookExit_[side] == kStillInBook) bookExit_[side] = ply;
}

int TournamentController::AverageDepthTenths(int side) const {
  if (side != 0 && side != 1) return 0;
  if (depthCount_[side] == 0) return 0;
  return static_cast<int>((depthSum_[side] * 10 + depthCount_[side] / 2) / depthCount_[side]);
}

int TournamentController::PlayEngineGame(GameManager& game, int white, int black) {
  ChessEngine* engines[2] = {EngineAt(manager_, white), EngineAt(manager_, black)};
  if (!engines[0] || !engines[1]) return kNoResult;
  if (gameInPair_ == 0) bookPly_[0] = bookPly_[1] = 0;
  engines_[0] = white, engines_[1] = black;
  game_ = &game;
  runningGame_ = 1;
  ++gameCounter;
  newGame_ = 0;
  result_ = kNoResult;
  timeHandOvers = ponderStarts = 0;
  const bool twoEngines = engines[0] != engines[1];
  // The game hands the thinking on the opponent's time from one engine object to the
  // other; each gets its own setting back (the user's own object plays matches).
  const uint8_t permBrain[2] = {engines[0]->Params.PermBrain, engines[1]->Params.PermBrain};
  BindEngineLinks(engines[0], engines[1]);
  ResetMoveNotes();
  materialWatch_.Reset(game.Cursor().GetPosition().board);
  while (runningGame_ && game.ResultCode() == kNoResult && result_ == kNoResult) {
    const int side = game.IsBlackToMove() ? 1 : 0;
    ChessEngine* mover = engines[side];
    // Read before the start: a move from the book is played within it.
    const int ply = game.Cursor().Ply();
    if (beforeEngineMove) beforeEngineMove(side);
    StartMover(game, mover, engines[1 - side], twoEngines);
    EngineInstance* instance = mover->Slots[1];
    const int32_t watched = instance ? instance->Id() : 0;
    const std::string name = mover->GetPlayerEngineName();
    if (!WaitForMove(game, ply, watched, name, false)) {
      mover->CancelSearch();
      result_ = kNoResult;
      break;
    }
    if (game.Cursor().Ply() == ply + 1) NoteMove(game, ReportOf(*mover, ply), twoEngines);
  }
  if (result_ == kNoResult) result_ = game.ResultCode();
  StopEngines();
  RestoreEngineLinks();
  engines[1]->Params.PermBrain = permBrain[1];
  engines[0]->Params.PermBrain = permBrain[0];
  if (manager_) manager_->SetEngine(manager_->Pool().GetSession(0));
  MarkCriticalPosition(game);
  runningGame_ = 0;
  game_ = nullptr;
  return result_;
}

bool TournamentController::WaitForMove(GameManager& game, int ply, int32_t watched, const std::string& name,
                                       bool device) {
  const WaitEnd end = WaitUntil(
      [&] {
        return game.Cursor().Ply() != ply || game.ResultCode() != kNoResult || result_ != kNoResult || !runningGame_ ||
               (device && game.DeviceGameStopped());
      },
      DeadlineIn(moveDeadlineMs), watched);
  if (end == WaitEnd::kMet) return true;
  // The engine has ended or does not answer (or the device is silent): this game ends
  // without a result, and the match plays no further game.
  if (end == WaitEnd::kHostGone) {
    const std::string text = GetMessageText(msg::M_ENGINE_STOPPED) + " " + name;
    LogLine(text);
    EngineTable* table = EngineTable::Current();
    const EngineInstance* gone = table ? table->FindById(watched) : nullptr;
    if (!gone || !gone->StoppedShown()) ErrorBox(text);
  } else if (end == WaitEnd::kDeadline && watched != 0) {
    LogLine(GetMessageText(msg::M_ENGINE_NO_ANSWER) + " " + name);
  }
  Stop();
  return false;
}

int TournamentController::PlayDeviceGame(GameManager& game, int number, bool continuing, bool rebel, bool saveGame) {
  ChessEngine* engine = manager_ ? manager_->Engine() : nullptr;
  if (!engine || !devices_) return kNoResult;
  rebel_ = rebel ? 1 : 0;
  game_ = &game;
  runningGame_ = 1;
  ++gameCounter;
  // A device whose line has gone (unplugged, maybe plugged back since) is opened again
  // on its port; it hears of the match anew.
  const bool reopened = devices_->ReopenGoneLines() > 0;
  // The device hears of the match once, then of each game: a new game and the moves
  // already on the board.
  if (devices_->MatchRunner() != this || reopened) {
    partnerReady[0] = partnerReady[1] = 0;
    devices_->StartMatch(this);
  }
  GameCursor& cursor = game.Cursor();
  // A fresh game starts on a reset device: the first game of a match unless it goes on
  // from the board, a later one unless the last game's end has reset it; a device opened
  // again is reset in any case.
  if (reopened || (number <= 1 ? !continuing : !deviceReset_)) devices_->SendResetCommand();
  deviceReset_ = 0;
  for (int ply = 0; ply < cursor.Ply(); ++ply)
    if (const GameMove* move = cursor.GetMove(ply)) devices_->SendMove(Move::FromGameMove(*move));

  const int engineSide = game.EngineSide() & 1;
  TimePeriod period;
  engine->Clock.GetPeriod(period, 0);
  const int64_t timeoutMs = DeviceMoveTimeoutMs(period);
  deviceBookExitPly_ = -1;
  deviceBookExitScore_ = EvalValue{kEvalNone, 0, 0};
  deviceLastScore_ = EvalValue{kEvalNone, 0, 0};
  // A device that is to move first is asked for its move.
  if ((game.IsBlackToMove() ? 1 : 0) != engineSide) devices_->RequestMove();
  while (runningGame_ && game.ResultCode() == kNoResult && !game.DeviceGameStopped()) {
    const int ply = cursor.Ply();
    if ((game.IsBlackToMove() ? 1 : 0) != engineSide) {
      // A device without a line (no port, a port that could not be opened, or a line
      // gone while the device is to move) can never answer: the user is told, no
      // clock runs for it, and the match ends with the game as it stands.
      const auto lineGone = [&] {
        if (manager_) manager_->StopClockAtGameEnd();
        LogLine(GetMessageText(msg::M_DEVICE_NO_LINE));
        ErrorBox(GetMessageText(msg::M_DEVICE_NO_LINE));
        Stop();
      };
      if (!devices_->HasLine()) {
        lineGone();
        break;
      }
      // The device's move comes through the device manager onto the game; a device
      // that stays silent beyond the time-out ends the game.
      const auto waiting = [&] {
        return cursor.Ply() == ply && game.ResultCode() == kNoResult && runningGame_ && !game.DeviceGameStopped();
      };
      const WaitEnd end = WaitUntil([&] { return !waiting() || !devices_->HasLine(); },
                                    DeadlineIn(static_cast<uint32_t>(std::clamp<int64_t>(timeoutMs, 1, moveDeadlineMs))));
      if (waiting() && !devices_->HasLine()) {
        lineGone();
        break;
      }
      if (end == WaitEnd::kMet) continue;
      if (end == WaitEnd::kDeadline) DeviceTimeout(game, number, *engine);
      Stop();
      break;
    }
    EngineInstance* instance = engine->Slots[1];
    const int32_t watched = instance ? instance->Id() : 0;
    const std::string name = engine->GetPlayerEngineName();
    manager_->StartEngineMove(cursor);
    const bool answered = WaitForMove(game, ply, watched, name, true);
    if (cursor.Ply() == ply + 1) {
      if (const GameMove* move = cursor.GetMove(ply)) devices_->SendMove(Move::FromGameMove(*move));
      NoteDeviceScore(*engine, ply + 1, engineSide == 1);
    }
    if (!answered) break;
  }
  // A stop in the middle of the engine's search, or a result from the device while the
  // engine thinks, ends the search too.
  engine->CancelSearch();
  if (!continuing) EndDeviceGame(game, saveGame);
  if (cursor.LineEnd() > 0) MarkBookExitScore(game);
  runningGame_ = 0;
  game_ = nullptr;
  return game.ResultCode();
}

void TournamentController::EndDeviceGame(GameManager& game, bool saveGame) {
  if (devices_ == nullptr || devices_->Count() == 0) return;
  const auto stopped = [&] { return stopRequested_ != 0 || game.DeviceMatchStopped(); };
  PauseWithEvents(kDeviceEndPauseMs, stopped);
  if (saveGame) {
    devices_->SendSaveGame();
    LogLine(GetMessageText(msg::M_DEVMATCH_SAVE_GAME));
    PauseWithEvents(kDeviceSaveWaitMs, stopped);
  }
  devices_->SendResetCommand();
  deviceReset_ = 1;
}

void TournamentController::NoteDeviceScore(const ChessEngine& engine, int ply, bool engineIsBlack) {
  if (deviceBookExitPly_ < 0 && !engine.BookMove) deviceBookExitPly_ = static_cast<int16_t>(ply);
  EvalValue score;
  if (!engine.GetScore(score) || score.kind == kEvalNone) return;
  // Kept from White's side.
  if (engineIsBlack) score.Negate(true);
  if (deviceBookExitPly_ >= 0 && deviceBookExitScore_.kind == kEvalNone && ply - deviceBookExitPly_ < 2)
    deviceBookExitScore_ = score;
  deviceLastScore_ = score;
}

void TournamentController::DeviceTimeout(GameManager& game, int number, const ChessEngine& engine) {
  LogLine(GetMessageText(msg::M_DEVMATCH_TIMEOUT) + std::to_string(number));
  const std::string side = GetMessageTextPlain(game.EngineSide() == 1 ? msg::M_BLACK : msg::M_WHITE);
  LogLine(GetMessageText(msg::M_DEVMATCH_EVAL) + deviceLastScore_.ToText() + "  (" + engine.GetPlayerEngineName() +
          " = " + side + ")");
  if (deviceLastScore_.kind == kEvalNone || game.Cursor().LineEnd() == 0 || game.ResultCode() != kNoResult) return;
  const int result = DeviceTimeoutResult(deviceLastScore_.GetComparable());
  if (result != kNoResult) game.SetGameResult(result);
}

void TournamentController::MarkBookExitScore(GameManager& game) {
  if (deviceBookExitScore_.kind == kEvalNone || deviceBookExitPly_ <= 0) return;
  GameHeader& header = game.Game().header;
  header.annotator.SetName(deviceBookExitScore_.ToText());
  if (std::abs(deviceBookExitScore_.GetComparable()) > 59) header.SetMedals(header.GetMedals() | 0x8000);
  GameCursor start(game.Cursor());
  start.GoToPly(0);
  game.AttachToMove(start, GetMessageText(msg::M_ANALYSIS_BOOK_POSITION), deviceBookExitPly_ - 1, false);
}

int32_t TournamentController::AdjudicateDeviceGame(GameManager& game) {
  int32_t code = kNoResult;
  const bool events = devices_ && devices_->EventsEnabled();
  if (devices_) devices_->SetEventsEnabled(false);
  const int answered = game.RunAdjudicationDialog(kNoResult, code);
  if (devices_) devices_->SetEventsEnabled(events);
  if (answered == 0) return 0;
  game.SetGameResult(code);
  game.AttachToMove(game.Cursor(), GetMessageText(msg::M_TOURN_ADJUDICATED), -1, false);
  return 1;
}

std::string TournamentController::PlayerName(int engine) const {
  const ChessEngine* object = EngineAt(manager_, engine);
  return object ? object->GetPlayerEngineName() : std::string();
}

int TournamentController::LevelType(int engine) const {
  const ChessEngine* object = EngineAt(manager_, engine);
  return object ? object->Params.SearchType : 4;
}

void TournamentController::CopySettings(int from, int to) {
  ChessEngine* source = EngineAt(manager_, from);
  ChessEngine* target = EngineAt(manager_, to);
  if (source && target && source != target) target->CopySettings(*source);
}

bool TournamentController::SameBooks(int a, int b) const {
  const ChessEngine* first = EngineAt(manager_, a);
  const ChessEngine* second = EngineAt(manager_, b);
  return first && second && first->Book == second->Book;
}

void TournamentController::ResetTimeTables() {
  if (manager_) manager_->Pool().ResetTimeTables();
}

}  // namespace zh
