// Whose turn the engine has and the help it gives on the user's behalf: move now, the
// take-back while the engine thinks, hints, best-move arrows and threats, and the
// background threat search whose move is drawn as a red arrow.
#include <cstring>
#include <memory>

#include "shell/message_ids.h"
#include "core/rules/movelist.h"
#include "core/search/search_entry.h"
#include "database/game/game_cursor.h"
#include "engines/game/byte_guard.h"
#include "engines/game/game_manager.h"

namespace zh {

namespace {

constexpr int kQueryThreat = 0;
constexpr int kQueryHint = 1;
// The hint's query searches two lines (the second tells how clear the hint is).
constexpr int kHintLines = 2;
constexpr int kQueryArrow = 2;
constexpr int kRedArrow = 3;
constexpr int kGreenArrow = 1;
constexpr int kThreatDepth = 6;
// Hundredths of a second after which a take-back is refused.
constexpr int32_t kTakeBackLimit = 1000;

}  // namespace

void GameManager::MoveNow() {
  if (moveNowGuard_ || playingEngineMove_) return;
  ByteGuard guard(moveNowGuard_);
  if (!Engine().HasEngine()) return;
  // Asked for, the engine's move takes up a game a device match left.
  deviceGameLeft_ = 0;
  // After the game's end the engine makes no move of it.
  if (!settings.analysisMode && IsGameOver()) {
    WarningBox(GetMessageText(msg::M_GAME_ALREADY_ENDED));
    return;
  }
  if (settings.analysisMode) {
    Engine().BindMoveLink();
    if (Engine().IsInputLocked() || Engine().IsBlocked() || !Engine().HasBestMove()) return;
    if (settings.conference) {
      Window().ResumeEngineOpponent();
      OnEngineMove();
      Engine().SelectEngine(0);
      Engine().SearchGame(*cursor_);
      return;
    }
    OnEngineMove();
    Engine().StartEngineMove(*cursor_);
    return;
  }
  // A side without a legal move (mated or stalemated inside a variation, where the
  // game is not decided) makes none: no search starts and no clock runs for it.
  MoveList legal;
  if (legal.GenerateLegal(cursor_->GetPosition()) == 0) return;
  if (!IsEngineToMove() && settings.moveListTutor) {
    if (moveTutor_) moveTutor_->StopAnalysis();
    Engine().RestoreGameParams();
  }
  if (Engine().IsSearching() && !Engine().IsBlocked()) {
    // The engine plays what it has found so far; its move arrives as usual.
    if (!Engine().IsInputLocked() && Engine().HasBestMove()) Engine().StopSearch();
    return;
  }
  Engine().CancelSearch();
  if (settings.enginePlays) {
    KeepSideForMoveNow(IsBlackToMove() ? 1 : 0);
    if (cursor_->Ply() == 0) {
      Coach().RemarkAtStart(engineSide_);
      Engine().AddExtraTime(1);
    }
  }
  Engine().BindMoveLink();
  DisableBoardInput();
  Engine().StartEngineMove(*cursor_);
}

void GameManager::KeepSideForMoveNow(int side) {
  if (moveNowSide_ < 0) {
    sideAssignedBefore_ = engineSideAssigned_;
    playsSideBefore_ = enginePlaysSide_;
    engineSideBefore_ = engineSide_;
  }
  moveNowSide_ = side;
  // The engine plays the side to move from now (its move is taken in its own turn);
  // the game's header and comment name it once its move has gone in.
  engineSideAssigned_ = 1;
  enginePlaysSide_ = 1;
  engineSide_ = side;
}

void GameManager::SettleMoveNowSide(bool played) {
  if (moveNowSide_ < 0) return;
  const int side = moveNowSide_;
  moveNowSide_ = -1;
  engineSideAssigned_ = sideAssignedBefore_;
  enginePlaysSide_ = playsSideBefore_;
  engineSide_ = engineSideBefore_;
  if (!played) return;
  AssignEngineSide(side);
  if (notation_ && notation_->IsVisible()) notation_->Reformat(true);
}

void GameManager::RequestTakeBack() {
  if (!IsEngineToMove()) return;
  if (Engine().GetElapsed() >= kTakeBackLimit) {
    WarningBox(GetMessageText(msg::M_GAME_TOO_LATE));
    return;
  }
  // The search of the position being taken back must not deliver its move afterwards.
  Engine().CancelSearch();
  clockKeptTakeBack_ = 1;
  TakeBackByUser();
  Engine().TakeBackClock(cursor_->Ply());
}

void GameManager::ShowHint() { RunQuery(kQueryHint); }
void GameManager::ShowBestMoveArrow() { RunQuery(kQueryArrow); }
void GameManager::ShowThreat() { RunQuery(kQueryThreat); }

void GameManager::RunQuery(int kind) {
  if (settings.moveListTutor) {
    if (kind == kQueryThreat && moveTutor_) moveTutor_->PlayBestMove();
    return;
  }
  if (CheckGameEnd(false, false)) {
    if (kind != kQueryThreat) WarningBox(GetMessageText(msg::M_GAME_ALREADY_ENDED));
    return;
  }
  if (kind == kQueryHint && engineSideAssigned_ && (IsBlackToMove() ? 1 : 0) == engineSide_) {
    // No clock runs while the user reads the box; the engine's move that comes
    // meanwhile starts his clock when it closes.
    Engine().HoldClock();
    ErrorBox(GetMessageText(msg::M_GAME_NOT_YOUR_MOVE) + settings.userFirstName);
    Engine().ReleaseClock();
    return;
  }
  // A second query while the first one runs would keep the first one's level as the
  // engine's own.
  if (queryRunning_ || Engine().IsQueryRunning()) {
    // A second hint while the first is being found: the user hears why nothing comes.
    if (kind == kQueryHint && queryKind_ == kQueryHint)
      Window().ShowMessageLine(GetMessageText(msg::M_GAME_HINT_RUNNING));
    return;
  }
  queryRunning_ = 1;
  queryKind_ = static_cast<uint8_t>(kind);
  Window().SetTutorSwitch(false);
  marks_.Clear();
  RedrawBoard();
  if (kind == kQueryThreat)
    Window().SetSearchDisplayStyle(true);
  else
    Window().OpenQueryPanel();
  Window().SetDisplayUpdates(false);
  if (kind == kQueryHint) Window().FreezeSearchDisplay(true);
  // Without an answer to come the views are given back at once.
  if (!Engine().StartQuery(*cursor_, kind, settings.hintDepth)) EndQueryViews(0);
  queryRunning_ = 0;
}

bool GameManager::IsHintRunning() { return queryKind_ == kQueryHint && Engine().IsQueryRunning(); }

void GameManager::EndQueryViews(int32_t code) {
  Window().CloseQueryPanel(code);
  Window().SetDisplayUpdates(true);
  if (queryKind_ != kQueryArrow) Window().FreezeSearchDisplay(false);
  Engine().BindMoveLink();
  Window().SetSearchDisplayStyle(false);
  queryRunning_ = 0;
  Window().SetTutorSwitch(settings.tutor);
}

int32_t GameManager::OnQueryResult(int32_t code) {
  ++queryAnswers_;
  const Move first = Engine().QueryFirstMove();
  EndQueryViews(code);
  switch (queryKind_) {
    case kQueryThreat:
      if (!first.IsNull()) ShowArrow(first, kRedArrow);
      break;
    case kQueryHint:
      if (!first.IsNull()) ShowHintOfQuery();
      break;
    default:
      if (!first.IsNull()) ShowArrow(first, kGreenArrow);
      break;
  }
  return 0;
}

// The hint's two best lines go to the coach with the move the user answers.
void GameManager::ShowHintOfQuery() {
  EvaluatedVariation lines;
  for (int n = 0; n < kHintLines; ++n) {
    const EvaluatedLine line = Engine().QueryLine(n);
    if (line.line.Count() == 0) break;
    lines.AddLine(line);
  }
  if (lines.LineCount() == 0) return;
  lines.AssignLine(lines.LineAt(0));
  Coach().ShowHint(cursor_->GetPosition(), lines, GetLastMove());
}

void GameManager::StopQuery() { Engine().StopQuery(); }

void GameManager::ShowThreatInAnalysis() {
  if (!Engine().HasEngine()) return;
  Position position = cursor_->GetPosition();
  if (position.IsInCheck()) return;
  position.side ^= 1;
  position.epFile = 0;
  Engine().SearchPosition(position);
  Window().SetSearchDisplayStyle(true);
}

void GameManager::StartThreatSearch() {
  if (pieceLifted_) return;
  auto job = std::make_shared<BackgroundSearchJob>();
  job->position = cursor_->GetPosition();
  const Position& position = job->position;
  if (!position.IsInCheck()) {
    if (Engine().IsSelfDriven()) return;
    job->position.epFile = 0;
    job->depth = kThreatDepth;
    job->position.side ^= 1;
    // The job carries its own board; the result is posted to this thread and compared
    // there with the game's board, so a result that comes late is simply dropped.
    std::weak_ptr<GameManager*> alive = alive_;
    job->link = [alive](BackgroundSearchJob& done) {
      const std::shared_ptr<GameManager*> owner = alive.lock();
      if (owner && *owner) (*owner)->ShowThreatMark(done);
    };
    StartBackgroundSearch(job);
    return;
  }
  // In check: the checking piece points at the king.
  const uint8_t king = position.side == 1 ? position.blackKing : position.whiteKing;
  const GameMove* last = cursor_->LastMove();
  if (!last || king == kNoKing || king > 63) return;
  job->move = GameMove{};
  job->move.from = last->to;
  job->move.to = king;
  job->move.kind = 0;
  job->score = 1000;
  ShowThreatMark(*job);
}

void GameManager::ShowThreatMark(const BackgroundSearchJob& job) {
  if (pieceLifted_) return;
  if (std::memcmp(job.position.board.squares, cursor_->GetPosition().board.squares, 64) != 0) return;
  if (job.move.from > 63 || job.move.to > 63 || job.move.from == job.move.to) return;
  ShowArrow(Move::FromGameMove(job.move), kRedArrow);
}

}  // namespace zh
