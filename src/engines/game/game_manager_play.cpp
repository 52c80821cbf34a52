// The game manager's side of the game that does not start from the user's hand: the
// engine's move, holding it back, the flag fall, the end-of-game check, the notation
// timer, the keys, and the result with its adjudication.
#include <string>

#include "shell/message_ids.h"
#include "core/info_box.h"
#include "board/board_window.h"
#include "database/game/game_cursor.h"
#include "database/game/game_item.h"
#include "engines/engine_manager.h"
#include "engines/game/game_manager.h"
#include "engines/tactics_quiz.h"

namespace zh {

namespace {

constexpr int kTimerMs = 200;

// Pieces other than kings of one colour on the board.
bool HasArmy(const Board& board, bool black) {
  for (uint8_t piece : board.squares) {
    if (piece != 0 && (piece & 7) != 1 && ((piece & 8) != 0) == black) return true;
  }
  return false;
}

}  // namespace

// Another piece of the moving kind could reach the same square: the move is spoken
// with its from square. Called after the move, while the legal moves are still those
// of the position before it; the other pieces still stand where they did.
bool GameManager::SameKindCanReach(const Move& move) const {
  const Board& board = cursor_->GetPosition().board;
  for (const MoveCode& other : legalMoves_) {
    if (other.to == move.to && other.from != move.from && board.squares[other.from] == move.piece) return true;
  }
  return false;
}

// ---- The engine's move

void GameManager::ButtonUpAfterCancel() {
  if (!pieceLifted_) return;
  if (board_) board_->CancelInput();
  OnButtonUp(reinterpret_cast<std::intptr_t>(board_));
  pieceLifted_ = 0, holdEngineMove_ = 0;
}

bool GameManager::IsGameOver() const {
  return endPly_ >= 0 && resultCode_ != kNoResult && cursor_->Lines().Count() == 0 && cursor_->Ply() >= endPly_;
}

bool GameManager::ResumeIfBeforeEnd(int plyBefore) {
  if (resultCode_ == kNoResult || cursor_->Lines().Count() != 0) return false;
  // A move after the end (analysis goes on there) leaves the game as it ended.
  if (endPly_ >= 0 && plyBefore >= endPly_) return false;
  endPly_ = -1;
  resultCode_ = kNoResult;
  game_->header.SetResult(kNoResult);
  // The engine plays its side again, and the game may be adjudicated anew.
  enginePlaysSide_ = engineSideAssigned_;
  adjudicationAnswered_ = 0;
  return true;
}

int32_t GameManager::OnEngineMove(std::intptr_t) {
  // After the game's end no move of the engine's is played or held back: a report that
  // comes in after a resignation, a flag fall, an agreed draw or an adjudication ends a
  // search of a game that is over. Analysis goes on past the end: there the engine's
  // move comes only when the user asks for it (move now).
  if (IsGameOver() && !settings.analysisMode) return 0;
  // A stopped device match ends its game where the stop found it: a move that comes
  // after the stop (a search or book move that ended meanwhile) is not entered. An
  // engine match plays its current game to its end.
  if (deviceMatchRunning_ && MatchStopped()) return 0;
  // Nor is a move entered that the engine was not asked for here: a search of a
  // position the device (or the user) took back.
  if (deviceMatchRunning_ && ((IsBlackToMove() ? 1 : 0) != engineSide_ || !Engine().IsAskedToMoveAt(cursor_->Ply())))
    return 0;
  // The engine moves in its own turn only: a report that comes while its side is known
  // and the user is to move ends a search it was no longer asked for.
  if (settings.enginePlays && !settings.analysisMode && engineSideAssigned_ && !TournamentRunning() &&
      !deviceMatchRunning_ && (IsBlackToMove() ? 1 : 0) != engineSide_)
    return 0;
  ButtonUpAfterCancel();
  engineMoving_ = 1;
  int ended = 0;
  Move move = Engine().GetEngineMove();
  const Move lastMove = GetLastMove();
  if (move.IsNull() || !legalMoves_.Contains(move)) {
    std::string text = GetMessageText(msg::M_GAME_ILLEGAL_ENGINE_MOVE);
    text += move.ToLongText();
    text += "\n";
    text += Engine().EngineName();
    text += GetMessageText(msg::M_GAME_PLEASE_RETRY);
    ErrorBox(text);
    StopTournamentGame(true);
    TakeBackByUser();
  } else if (holdEngineMove_) {
    StorePendingMove(move);
    if (holdWithTutorCheck_) {
      holdWithTutorCheck_ = 0;
      InstalledTutor().CheckAfterMove();
    }
  } else {
    move.Complete(cursor_->GetPosition().board);
    addingMove_ = 1;
    uint8_t played = 0;
    ended = PlayEngineMove(move, played);
    if (!played) {
      // The move did not go into the game (the user cancelled where it would have gone):
      // nothing of the game changes, and the engine, who will not move, has no clock
      // running. The user plays on or asks for the move again.
      addingMove_ = 0;
      SettleMoveNowSide(false);
      RefuseEngineMove();
      RedrawBoardWithMarks();
    } else {
      SettleMoveNowSide(true);
      browseHeldPly_ = clockSetAtPly_ = -1;
      clockInVariation_ = cursor_->Lines().Count() > 0;
      if (!settings.demo && board_) board_->SelectSquare(move);
      if ((!TournamentRunning() || ((cursor_->Ply() & 1) && settings.demo)) && !Engine().IsSelfDriven() &&
          !ended && !settings.analysisMode)
        Coach().CommentOnMove(move, cursor_->GetPosition(), lastMove, true);
      ++engineMoves_;
      addingMove_ = 0;
      if (Engine().LevelType() == 16 && Engine().HasQuizTactic()) Window().UpdateQuizDisplay();
      // The move that ends the game starts no clock of the other side.
      if (ended)
        Engine().StopClockAtGameEnd();
      else
        Engine().SwitchClock(cursor_->Ply());
      if (TournamentRunning()) {
        if (ProcessShouldStop())
          StopTournamentGame(true);
        else
          Tournament().EngineMoved(*cursor_);
      }
      if (ended) {
        // Nobody's turn: nothing searches on.
      } else if (settings.moveListTutor) {
        if (moveTutor_) moveTutor_->ShowText(GetMessageText(msg::M_GAME_USER_THINKING)), moveTutor_->ScheduleAnalysis();
      } else if (Engine().LevelType() == 16 && !Engine().IsStartingSearch()) {
        ScheduleQuizQuestion();
      } else if (settings.conference && !Engine().IsSelfDriven() && !moveNowGuard_) {
        Window().SwitchToConference(settings.nLines);
        Engine().SelectEngine(1);
        Engine().SearchGame(*cursor_);
      } else if (!TournamentRunning() && played && !settings.conference) {
        Engine().StartPondering();
      }
    }
    if (bookList_) bookList_->EnableClicks();
  }
  keyboard_.Reset();
  engineMoving_ = 0;
  clickCount_ = 0;
  if (!TournamentRunning() && !deviceMatchRunning_) EnableBoardInput();
  if (!ended && !settings.moveListTutor && settings.spy && !TournamentRunning() && !movePending_ &&
      !Tournament().IsRatedGame())
    StartThreatSearch();
  return 0;
}

int GameManager::PlayEngineMove(const Move& move, uint8_t& played) {
  playingEngineMove_ = 1;
  const int promotion = (move.kind & kPromotion) ? move.promotion : 0;
  const int plyBefore = cursor_->Ply();
  int mode = forcedOverwrite ? 2 : 0;
  // A match goes on with its game where nobody is asked where a move goes: the game's
  // own next move is followed, another one takes the place of the rest of the line.
  if (mode == 0 && (compCompRunning_ || deviceMatchRunning_) && plyBefore < cursor_->LineEnd()) {
    const GameMove* next = cursor_->GetMove(plyBefore);
    const bool own = next && next->from == move.from && next->to == move.to && next->promotion == promotion;
    mode = own ? 1 : 2;
  }
  if (mode == 1 ? cursor_->Forward() != 0 : cursor_->AddMove(move.from, move.to, promotion, mode) != 0) {
    played = 0;
    playingEngineMove_ = 0;
    return 0;
  }
  ResumeIfBeforeEnd(plyBefore);
  Window().SetWorkWindowsUpdates(false);
  if (Engine().IsSelfDriven()) RefreshBookMoves(false);
  if (board_) {
    board_->sounds = settings.sound && !Coach().SoundsBlocked();
    board_->ShowMove(move);
    board_->sounds = 0;
  }
  if (settings.recordTime) RecordMoveTime();
  if (settings.recordEvals && !settings.quizMode && !Tournament().IsRatedGame()) RecordEngineEval();
  if (settings.readNota) Coach().SpeakMove(move, SameKindCanReach(move));
  UpdateViews(true);
  // The windows show the move before a box says that it ended the game.
  Window().SetWorkWindowsUpdates(true);
  const int ended = CheckGameEnd(!TournamentRunning(), true);
  played = 1;
  playingEngineMove_ = 0;
  return ended;
}

void GameManager::RefuseEngineMove() {
  // The clock that ran before the engine was asked (the user's, at the game's end) runs
  // on when the game's end is reached again.
  if (Engine().EngineMoveRefused() && browseHeldPly_ < 0) browseHeldPly_ = game_->body.mainLine.Count();
}

void GameManager::SetHoldEngineMove(bool flag) {
  holdWithTutorCheck_ = flag;
  if (!pieceLifted_) holdEngineMove_ = flag;
}

void GameManager::StorePendingMove(const Move& move) {
  pendingMove_ = move;
  movePending_ = 1;
}

void GameManager::PlayPendingEngineMove() {
  // A move held back while the game came to its end is dropped.
  if (movePending_ && !IsGameOver()) {
    movePending_ = 0;
    addingMove_ = 1;
    Move move = pendingMove_;
    move.Complete(cursor_->GetPosition().board);
    uint8_t played = 0;
    const int ended = PlayEngineMove(move, played);
    addingMove_ = 0;
    if (!played) {
      SettleMoveNowSide(false);
      RefuseEngineMove();
    } else {
      SettleMoveNowSide(true);
      browseHeldPly_ = clockSetAtPly_ = -1;
      ++engineMoves_;
      if (ended)
        Engine().StopClockAtGameEnd();
      else
        Engine().SwitchClock(cursor_->Ply());
    }
  }
  movePending_ = 0;
  holdEngineMove_ = 0;
}

void GameManager::OnNoEngineMove() {
  engineMoving_ = 0;
  EnableBoardInput();
  if (noEngineTold_) return;
  noEngineTold_ = 1;
  WarningBox(GetMessageText(msg::M_NO_ENGINE_LOADED));
}

void GameManager::OnEngineEnded() {
  engineMoving_ = 0;
  Engine().PauseClock();
  EnableBoardInput();
}

int32_t GameManager::OnTimeOver(std::intptr_t flagged) {
  if (resultCode_ != kNoResult) return 0;
  // In a device match either side's flag falls as in any game: the game is lost on
  // time, with no box (the match goes on with its next game).
  if (deviceMatchRunning_) {
    if (cursor_->Lines().Count() > 0) return 0;
    const bool blackFlagged = IsBlackToMove() == (flagged == EngineManager::kFlagOfSideToMove);
    SetGameResult(blackFlagged ? kWhiteWon : kBlackWon);
    AttachToMove(*cursor_, GetMessageText(msg::M_GAME_TIME_OVER), 0, false);
    Engine().StopClockAtGameEnd();
    return 1;
  }
  Coach().WarningBeep();
  ButtonUpAfterCancel();
  const bool tournament = TournamentRunning();
  // Inside a variation the game's own line is not decided: the flag is told and stops
  // the clock, and the game keeps no result of it (a result is set on the game's line).
  if (cursor_->Lines().Count() > 0) {
    if (!tournament) WarningBox(GetMessageText(msg::M_GAME_TIME_OVER));
    Engine().StopClockAtGameEnd();
    return 1;
  }
  const bool blackLoses = IsBlackToMove() == (flagged == EngineManager::kFlagOfSideToMove);
  SetGameResult(blackLoses ? kWhiteWon : kBlackWon);
  if (resultCode_ == kNoResult) resultCode_ = kEngineWins;
  endPly_ = cursor_->Ply();
  if (!tournament) WarningBox(GetMessageText(msg::M_GAME_TIME_OVER));
  const bool rated = Tournament().IsRatedGame();
  if (rated) Tournament().RatedGameFinished();
  if (tournament) Tournament().SetRunningGame(0);
  if (tournament || rated) {
    AttachToMove(*cursor_, GetMessageText(msg::M_GAME_TIME_OVER), 0, false);
    return 1;
  }
  return 0;
}

// ---- The end of the game

int GameManager::CheckGameEnd(bool showMessage, bool setResult) {
  const int code = endTester_.Test(*cursor_);
  if (code == kGameGoesOn) return 0;
  StopTournamentGame(false);
  StopDeviceMatch(false);
  Engine().PauseClock();
  if (setResult && !settings.analysisMode && cursor_->Lines().Count() == 0) {
    // The game is over: while its box is up no search goes on and the display shows no
    // line of a move that will not be played.
    Engine().CancelSearch();
    Engine().ClearSearchDisplay();
  }
  // Inside a variation the game's own line is not decided (no result is set), but no
  // clock runs for a side that has no move: it stands as at the game's end, until a
  // move goes back to the game's line.
  if (setResult && !settings.analysisMode && cursor_->Lines().Count() > 0) Engine().StopClockAtGameEnd();
  if (showMessage && !deviceMatchRunning_) ShowEndMessage(code, setResult);
  Window().ReapplyPalette();
  if (setResult) {
    int32_t result = kDraw;
    if (code == kGameMate) result = IsBlackToMove() ? kWhiteWon : kBlackWon;
    SetGameResult(result);
    if (Tournament().IsRatedGame()) Tournament().RatedGameFinished();
  }
  return 1;
}

// The end of a game is said in a warning box; a mate or a stalemate that sets the
// result has the coach's remark first when he talks.
void GameManager::ShowEndMessage(int code, bool setResult) {
  int text = msg::M_GAME_PLY_LIMIT;
  switch (code) {
    case kGameMate:
      if (setResult && settings.talk) Coach().MateRemark((IsBlackToMove() ? 1 : 0) == engineSide_);
      text = msg::M_GAME_MATE;
      break;
    case kGameStalemate:
      if (setResult && settings.talk) Coach().StalemateRemark();
      text = msg::M_GAME_STALEMATE;
      break;
    case kGameNoMaterial: text = msg::M_GAME_NO_MATERIAL; break;
    case kGameRepetition: text = msg::M_GAME_REPETITION; break;
    case kGameHundredPlies: text = msg::M_GAME_FIFTY_MOVES; break;
    default: break;
  }
  WarningBox(GetMessageText(text));
}

// ---- The notation timer and the keys

int32_t GameManager::OnNotationClick(std::intptr_t) {
  if (notationClickGuard_) return 0;
  notationClickGuard_ = 1;
  if (notation_) notation_->Reformat(false);
  if (!notationBusy_) RedrawBoardWithMarks();
  if (tree_) tree_->Refresh();
  // The notation reports the cursor it moved while the game reformatted it: no click
  // of the user's, and the timer would cancel the engine's search of the new move.
  if (timer_ && !notationBusy_) timer_->Start(kTimerMs);
  if (!TournamentRunning() && !deviceMatchRunning_) EnableBoardInput();
  Window().ShowEvalPly(cursor_->Ply(), !(settings.analClock && settings.analysisMode));
  Window().FollowGamePosition();
  ResumeBrowsedClock();
  if (settings.quizMode || settings.moveListTutor) {
    Window().CloseAnimation();
    if (moveTutor_) moveTutor_->ClearPendingAnalysis();
  }
  notationClickGuard_ = 0;
  return 0;
}

void GameManager::OnTimer() {
  UpdateEvalWatch();
  RebuildLegalMoves();
  if (!notationBusy_) {
    if (settings.analysisMode || !settings.checkBook) {
      if (bookList_) bookList_->ClearMoves();
    } else {
      RefreshBookMoves(false);
    }
  }
  RestartAnalysis();
}

int GameManager::KeyInput(int keyCode) {
  if (!keysEnabled_) return 0;
  const int code = keyCode & key::kCodeMask;
  const int modifiers = keyCode & key::kModifiers;
  bool used = false;
  if (code == key::Letter('G') && (modifiers & key::kControl)) {
    GotoPlyDialog();
    used = true;
  } else if (code == key::kUp && !tree_ && !moveTutor_) {
    // Up leaves the variation also with the notation shown: its window takes no Up.
    GotoVariationStart();
    used = true;
  } else if (code == key::kLeft && board_ && !tree_) {
    if (modifiers & key::kControl) {
      TakeBackByUser();
      used = true;
    } else if (modifiers == 0) {
      TakeBackMove();
      used = true;
    }
  } else if (code == key::kRight && cursor_->Ply() < cursor_->LineEnd() && board_ && !tree_) {
    ReplayForward();
    used = true;
  }
  if (used) {
    if (tree_) tree_->Refresh();
    return 1;
  }
  if (notation_ && notation_->IsVisible() && !notationClickGuard_ && notation_->HandleKey(keyCode)) return 1;
  if (tree_ && tree_->HandleKey(keyCode)) return 1;
  return keyboard_.OnKey(keyCode) ? 1 : 0;
}

// ---- The result and adjudication

void GameManager::SetGameResult(int32_t code) {
  if (cursor_->Lines().Count() > 0) return;
  const Board& board = cursor_->GetPosition().board;
  const bool white = HasArmy(board, false), black = HasArmy(board, true);
  switch (code) {
    case kDraw: resultCode_ = kDraw; break;
    case kWhiteWon: resultCode_ = white ? kWhiteWon : kDraw; break;
    case kBlackWon: resultCode_ = black ? kBlackWon : kDraw; break;
    case kEngineWins:
    case kUserWins:
      if (!engineSideAssigned_) {
        resultCode_ = kNoResult;
      } else {
        const bool engineWhite = engineSide_ == 0;
        const bool whiteWins = (code == kEngineWins) == engineWhite;
        resultCode_ = whiteWins ? (white ? kWhiteWon : kDraw) : (black ? kBlackWon : kDraw);
      }
      break;
    default: break;
  }
  game_->header.SetResult(resultCode_);
  endPly_ = resultCode_ != kNoResult ? cursor_->Ply() : -1;
  if (resultCode_ != kNoResult && !settings.analysisMode) {
    // The game is over: no search for it goes on (one on the user's time searches a
    // position that will never be played), and the display keeps none of its lines.
    Engine().CancelSearch();
    Engine().ClearSearchDisplay();
  }
  Engine().StopClockAtGameEnd();
  EnableBoardInput();
  enginePlaysSide_ = 0;
  if (notation_ && notation_->IsVisible()) {
    notationBusy_ = 1;
    notation_->Reformat(true);
    notationBusy_ = 0;
  }
  if (settings.friendMode) {
    int outcome = code;
    if (code == kBlackWon) outcome = engineSide_ == 1 ? kEngineWins : kUserWins;
    if (code == kWhiteWon) outcome = engineSide_ == 1 ? kUserWins : kEngineWins;
    Engine().SetHandicapStrength(Engine().CountFriendGame(outcome));
  }
}

bool GameManager::IsGameWorthSaving(bool savedOnExit) const {
  return gameModified &&
         (changedByJob_ || engineMoves_ > 4 || (engineMoves_ >= 1 && cursor_->LineEnd() > 10 && savedOnExit));
}

int GameManager::AdjudicateIfDue() {
  if (engineMoves_ <= 8 || resultCode_ != kNoResult) return 1;
  if (cursor_->LineEnd() <= 16) return 1;
  EvalValue score;
  Engine().GetScore(score);
  const int outlook = score.GetOutlook();
  if (score.GetComparable() < 50 && engineMoves_ < 14) {
    resultCode_ = kNoResult;
    return 1;
  }
  return RunAdjudicationDialog(outlook, resultCode_);
}

int GameManager::RunAdjudicationDialog(int outlook, int32_t& code) {
  return adjudication_->Ask(outlook, code);
}

int GameManager::FinishWithResult() {
  const bool decided = resultCode_ != kNoResult;
  adjudicationAnswered_ = static_cast<uint8_t>(AdjudicateIfDue());
  if (decided)
    RewriteResult();
  else if (resultCode_ != kNoResult)
    SetGameResult(resultCode_);
  return adjudicationAnswered_;
}

void GameManager::RewriteResult() {
  const int end = endPly_;
  SetGameResult(resultCode_);
  endPly_ = end;
}

}  // namespace zh
