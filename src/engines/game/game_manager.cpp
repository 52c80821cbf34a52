// The game manager's core: construction, binding, the road of a user move and the
// view refreshes every other road uses.
#include "engines/game/game_manager.h"

#include <algorithm>

#include "shell/message_ids.h"
#include "board/board_window.h"
#include "core/rules/square_list.h"
#include "database/game/annotation_set.h"
#include "database/eco_table.h"
#include "database/game/annotation_values.h"
#include "database/game/game_cursor.h"
#include "database/game/game_item.h"
#include "engines/engine_lending.h"
#include "engines/eval_watch.h"
#include "engines/game/byte_guard.h"
#include "engines/tactics_quiz.h"

namespace zh {

namespace {

constexpr int kPawnType = 6;
constexpr int kKingType = 1;
// The tactics quiz's question comes this long after the engine's move.
constexpr int kQuizQuestionMs = 10;
constexpr int kPieceSetStyle = 1;
constexpr int kEcoDisplayPly = 4;

}  // namespace

GameManager::GameManager() : GameManager(Links{}) {}

GameManager::GameManager(const Links& links)
    : window_(links.window ? links.window : &nullWindow_),
      coach_(links.coach ? links.coach : &nullCoach_),
      media_(links.media ? links.media : &nullMedia_),
      tournament_(links.tournament ? links.tournament : &nullTournament_),
      adjudication_(links.adjudication ? links.adjudication : &nullAdjudication_),
      engine_(links.engine ? links.engine : &nullEngine_),
      attributes_(links.attributes ? links.attributes : &nullAttributes_),
      learner_(links.learner ? links.learner : &nullLearner_),
      resetFileNames_(links.resetFileNames) {
  marks_.Clear();
  keyboard_.SetHooks({[this] { return IsEngineToMove(); }, [this](const Move& move) { PlayMove(move); },
                      [this](const std::string& line) { Window().ShowMessageLine(line); }});
  game_ = std::make_unique<TQGame>();
  cursor_ = std::make_unique<GameCursor>(game_.get());
  cursor_->callbacks[kVariationChoice] = CallbackLink(this, [](void* self, std::intptr_t argument) -> int32_t {
    return static_cast<GameManager*>(self)->ownerLink.Call(argument);
  });
  Engine().ResetClocks(0);
  if (Engine().HasEngine()) Engine().SaveGameParams();
  NewGame();
  timer_ = Timers().MakeTimer([this] { OnTimer(); });
  if (links.pickPieceSet) links.pickPieceSet(kPieceSetStyle);
}

GameManager::~GameManager() {
  *alive_ = nullptr;
  if (board_) {
    board_->pieceLifted.Clear();
    board_->buttonUp.Clear();
    board_->moveEntered.Clear();
    board_->squareColorsEdited.Clear();
    board_->arrowsEdited.Clear();
  }
  if (notation_) notation_->moveClick.Clear();
  if (tree_) tree_->moveClick.Clear(), tree_->moveLink.Clear();
  if (bookList_) bookList_->selection.Clear();
}

void GameManager::NewGame(const Position* start) {
  LeaveTrainingQuestion();
  QuizStepsLink().ClearNotes();
  PrepareNewGame();
  cursor_->ClearGame();
  // Nothing of the game left behind stays: players, event, opening code, annotator.
  game_->header = GameHeader();
  game_->header.record = HeaderRecord::Game();
  // The players before the notation is laid out, whose title shows them.
  game_->header.white = TQPlayer::FromText(GetMessageText(msg::M_GAME_USER_PLAYER));
  game_->header.black = TQPlayer::FromText(Engine().EngineName());
  if (start) {
    game_->body.SetSetUpStart(*start, 1);
  } else {
    game_->SetStandardStart();
  }
  cursor_->ToStartPosition();
  game_->header.SetResult(kNoResult);
  resultCode_ = kNoResult;
  endPly_ = -1;
  enginePlaysSide_ = 0;
  engineSideAssigned_ = 0;
  deviceGameLeft_ = 0;
  adjudicationAnswered_ = 0;
  clockKeptTakeBack_ = 0;
  browseHeldPly_ = clockSetAtPly_ = moveNowSide_ = -1;
  noEngineTold_ = clockInVariation_ = 0;
  devicePosition_ = 0;
  engineMoves_ = 0;
  gameModified = 0, changedByJob_ = 0;
  forcedOverwrite = 0;
  clickCount_ = 0;
  Engine().ResetClocks(IsBlackToMove() ? 1 : 0);
  if (settings.sound) {
    Coach().StopAllSounds();
    if (!settings.talk) Coach().PlayNewGameSound();
  }
  // Games of a tournament or a device match are not the user's: no game count.
  if (!tournament_->IsRunning() && !deviceMatchRunning_) Coach().StartGame();
  // The notation is laid out again: the old layout's entries and paths belong to the
  // game that was left.
  UpdateViews(true);
  gameModified = 0, changedByJob_ = 0;
  FinishNewGame();
  if (settings.music && settings.cantus) Coach().PollMusic();
}

void GameManager::ApplySettings(const GameSettings& fresh) {
  const GameSettings held = settings;
  settings = fresh;
  if (recordEvalsHeld_) settings.recordEvals = held.recordEvals;
  if (deviceMatchRunning_) settings.enginePlays = held.enginePlays;
}

// ---- Binding

void GameManager::SetBoard(BoardWindow* board) {
  board_ = board;
  if (!board_) return;
  board_->pieceLifted = CallbackLink::Bind<GameManager, &GameManager::OnPieceLifted>(this);
  board_->buttonUp = CallbackLink::Bind<GameManager, &GameManager::OnButtonUp>(this);
  board_->moveEntered = CallbackLink::Bind<GameManager, &GameManager::OnBoardMove>(this);
  board_->squareColorsEdited = CallbackLink::Bind<GameManager, &GameManager::OnSquareColorsEdited>(this);
  board_->arrowsEdited = CallbackLink::Bind<GameManager, &GameManager::OnArrowsEdited>(this);
  RedrawBoardWithMarks();
}

void GameManager::SetNotationWindow(NotationView* window) {
  if (notation_) notation_->moveClick.Clear();
  notation_ = window;
  if (!notation_) return;
  notation_->moveClick = CallbackLink::Bind<GameManager, &GameManager::OnNotationClick>(this);
  notation_->Reformat(true);
}

void GameManager::SetTreeNotationWindow(NotationView* window) {
  if (tree_) tree_->moveClick.Clear(), tree_->moveLink.Clear();
  tree_ = window;
  if (!tree_) return;
  tree_->moveClick = CallbackLink::Bind<GameManager, &GameManager::OnNotationClick>(this);
  tree_->moveLink = CallbackLink(this, [](void* self, std::intptr_t argument) -> int32_t {
    auto* manager = static_cast<GameManager*>(self);
    if (manager->board_ && argument) manager->board_->ShowMove(*reinterpret_cast<const Move*>(argument));
    return 0;
  });
  tree_->Update(true);
}

void GameManager::SetBookListWindow(BookListView* window) {
  if (bookList_) bookList_->selection.Clear();
  bookList_ = window;
  if (!bookList_) return;
  bookList_->ShowBookMoves(*cursor_);
  bookList_->selection = CallbackLink::Bind<GameManager, &GameManager::OnBookListMove>(this);
}

// ---- State

bool GameManager::IsBlackToMove() const { return cursor_->GetPosition().side == 1; }

bool GameManager::IsEngineToMove() const {
  if (settings.enginePlays && engineSideAssigned_) return (IsBlackToMove() ? 1 : 0) == engineSide_;
  return engineMoving_ || tournament_->IsRunning();
}

void GameManager::EnableBoardInput() {
  if (board_) board_->inputEnabled = 1;
}

void GameManager::DisableBoardInput() {
  if (board_) board_->inputEnabled = 0;
}

void GameManager::StopTournamentGame(bool flag) {
  if (flag) tournamentStopped_ = 1;
  Tournament().SetRunningGame(0);
}

void GameManager::StopDeviceMatch(bool flag) {
  if (flag) {
    deviceMatchStopped_ = 1;
    deviceSetup_->setupDone = true;  // a set-up in progress ends with the match
  }
  deviceMatchStop_ = 1;
}

void GameManager::AssignEngineSide(int side) {
  if (!engineSideAssigned_) {
    std::string level = Engine().LevelDescription();
    if (!level.empty()) {
      if (!settings.machine.empty()) level += ". " + settings.machine;
      AnnotationSet* own = game_->body.GetGameAnnotations();
      if (own && !own->HasTextBefore()) game_->body.AddGameComment(level + "\r\n");
    }
  }
  // The header names the level the game was begun at, as the opening comment does; a
  // change later in the game is noted at its move (NoteLevelChange).
  const bool startLevel = !engineSideAssigned_ || game_->body.mainLine.Count() <= 1;
  engineSideAssigned_ = 1;
  enginePlaysSide_ = 1;
  engineSide_ = side;
  if (!settings.enginePlays) return;
  if (side == 0) Window().SetEngineSideOnProfile(0);
  WriteEnginePlayers(startLevel);
}

void GameManager::NoteLevelChange() {
  // A match's games carry the match's title, not a level.
  if (!engineSideAssigned_ || !settings.enginePlays || TournamentRunning()) return;
  const std::string level = Engine().LevelDescription();
  if (game_->body.mainLine.Count() == 0) {
    // Nothing played yet: the game begins at the new level.
    game_->header.tournament.SetTitle(LevelTitle(level));
    levelTold_ = level;
    return;
  }
  if (level == levelTold_) return;
  levelTold_ = level;
  // The level holds from the next move: noted at the move played before it.
  AttachToLastMove(LevelTitle(level));
}

std::string GameManager::LevelTitle(const std::string& level) {
  return GetMessageText(msg::M_GAME_LEVEL_TITLE) + "=" + level + ". ";
}

void GameManager::ReassignEngineSide() {
  AssignEngineSide(engineSide_);
  if (notation_ && notation_->IsVisible()) notation_->Reformat(true);
}

void GameManager::UpdatePlayerNames() {
  if (enginePlaysSide_ && settings.enginePlays) WriteEnginePlayers(false);
  if (notation_ && notation_->IsVisible()) notation_->Reformat(true);
}

bool GameManager::IsRatedGame() { return Tournament().IsRatedGame(); }

bool GameManager::GameCounts() { return IsRatedGame(); }

bool GameManager::MayAbandonGame() {
  // No clock runs while the user reads the question; a No plays on from where it stood.
  Engine().HoldClock();
  const bool yes = AskYesNo(GetMessageText(msg::M_RG_ABANDON));
  Engine().ReleaseClock();
  return yes;
}

// The engine and the user as the players of the game header, the level as its
// tournament, the town as its place and today as its date.
void GameManager::WriteEnginePlayers(bool withLevel) {
  std::string name = Engine().EngineName();
  if (name.empty()) {
    App().WaitForEvents(0);
    name = Engine().EngineName();
  }
  GameHeader& header = game_->header;
  const TQPlayer engine = TQPlayer::FromText(name);
  const TQPlayer user = TQPlayer::FromNames(settings.userSurname, settings.userFirstName);
  header.white = engineSide_ == 0 ? engine : user;
  header.black = engineSide_ == 0 ? user : engine;
  if (withLevel || header.tournament.Title().empty()) {
    levelTold_ = Engine().LevelDescription();
    header.tournament.SetTitle(LevelTitle(levelTold_));
  }
  header.tournament.SetPlace(settings.town);
  PackedDate today;
  today.SetToday();
  header.SetDate(today.value);
}

// ---- The road of a user move

int32_t GameManager::OnPieceLifted(std::intptr_t) {
  if (Engine().IsInputLocked()) return 0;
  pieceLifted_ = 1;
  if (settings.threatenedSquares && board_) {
    MarkLiftedTargets(board_->currentSquare);
    board_->SetPosition(cursor_->GetPosition().board, marks_, true);
  }
  keyboard_.Reset();
  return 0;
}

int32_t GameManager::OnButtonUp(std::intptr_t) {
  if (!pieceLifted_ || !board_) return 0;
  pieceLifted_ = 0;
  holdEngineMove_ = 0;
  if (board_->fromSquare != board_->toSquare) {
    clickCount_ = 0;
    return 0;
  }
  const int square = board_->toSquare;
  if (!(clickCount_ == 0 && TryOneClickMove(square))) {
    if (clickCount_ < 2) clickSquares_[clickCount_++] = static_cast<uint8_t>(square);
  }
  if (clickCount_ < 2) {
    if (settings.threatenedSquares) {
      MarkTargets();
      board_->SetPosition(cursor_->GetPosition().board, marks_, false);
    }
    return 0;
  }
  // Two clicks on one square cancel the pair.
  if (clickSquares_[0] != clickSquares_[1]) {
    board_->entryArmed = 0;
    OnBoardMove(reinterpret_cast<std::intptr_t>(board_));
  }
  clickCount_ = 0;
  return 0;
}

bool GameManager::TryOneClickMove(int square) {
  const int level = settings.oneClickLevel;
  if (level == 0) return false;
  uint8_t other = 0;
  auto take = [&](int first, int second) {
    clickSquares_[0] = static_cast<uint8_t>(first);
    clickSquares_[1] = static_cast<uint8_t>(second);
    clickCount_ = 2;
    return true;
  };
  if (legalMoves_.CountFromSquare(square) == 1) {
    legalMoves_.FindFromSquare(square, other);
    return take(square, other);
  }
  if (legalMoves_.CountToSquare(square) == 1) {
    legalMoves_.FindToSquare(square, other);
    return take(square, other);
  }
  const int ply = cursor_->Ply();
  const Board& board = cursor_->GetPosition().board;
  if (ply > 0) {
    const GameMove& last = *cursor_->GetMove(ply - 1);
    if (legalMoves_.Contains(Move::FromSquares(square, last.to)) && (last.IsCapture() || level >= 2))
      return take(square, last.to);
  }
  if (ply < 4) return false;
  const int eSquare = 4 * 8 + (square & 7);
  if (legalMoves_.CountToSquare(square) >= 2 && (square >> 3) == 6 && (board[eSquare] & 7) == kKingType &&
      legalMoves_.Contains(Move::FromSquares(eSquare, square)))
    return take(eSquare, square);
  if (level >= 2) {
    const GameMove& twoBack = *cursor_->GetMove(ply - 2);
    const GameMove& fourBack = *cursor_->GetMove(ply - 4);
    if (twoBack.from == fourBack.to && legalMoves_.Contains(Move::FromSquares(twoBack.to, square)))
      return take(twoBack.to, square);
  }
  return false;
}

int32_t GameManager::OnBoardMove(std::intptr_t) {
  if (inBoardMove_ || !board_) return 0;
  inBoardMove_ = 1;
  if (moveTutor_) moveTutor_->ClearPendingAnalysis();
  int from = board_->fromSquare, to = board_->toSquare;
  if (clickCount_ == 2) {
    from = clickSquares_[0], to = clickSquares_[1];
    board_->fromSquare = static_cast<uint8_t>(from), board_->toSquare = static_cast<uint8_t>(to);
  }
  auto legal = [&](int f, int t) {
    for (const MoveCode& m : legalMoves_)
      if (m.from == f && m.to == t) return true;
    return false;
  };
  if (!legal(from, to)) {
    if (!legal(to, from)) {
      clickCount_ = 0;
      Beep();
      board_->UnmarkSquare(from);
      inBoardMove_ = 0;
      return 0;
    }
    std::swap(from, to);
    board_->fromSquare = static_cast<uint8_t>(from), board_->toSquare = static_cast<uint8_t>(to);
  }
  if (trainingInput) {
    board_->ExecuteInputMove(1, 0);
    CheckTrainingMove(from, to);
    inBoardMove_ = 0;
    return 0;
  }
  if (settings.enginePlays) DisableBoardInput();
  int promotion = 0;
  const uint8_t piece = cursor_->GetPosition().board[from];
  if ((piece & 7) == kPawnType && ((to & 7) == 0 || (to & 7) == 7))
    promotion = promotionLink.Call(reinterpret_cast<std::intptr_t>(board_));
  board_->sounds = settings.sound;
  board_->ExecuteInputMove(1, promotion);
  board_->sounds = 0;
  lastFromSquare_ = static_cast<uint8_t>(from);
  AfterMove(from, to, promotion);
  inBoardMove_ = 0;
  return 0;
}

int32_t GameManager::OnBookListMove(std::intptr_t) {
  if (!bookList_) return 0;
  Move move = bookList_->GetSelectedMove();
  if (move.IsNull() || !legalMoves_.Contains(move)) {
    Beep();
    return 0;
  }
  move.Complete(cursor_->GetPosition().board);
  if (board_) {
    board_->sounds = settings.sound;
    board_->ShowMove(move);
    board_->sounds = 0;
  }
  AfterMove(move.from, move.to, (move.kind & kPromotion) ? move.promotion : 0);
  return 0;
}

void GameManager::PlayMove(const Move& move) {
  if (board_) board_->ShowMove(move);
  AfterMove(move.from, move.to, (move.kind & kPromotion) ? move.promotion : 0);
}

void GameManager::PlayDeviceMove(const Move& move) {
  ByteGuard fromDevice(deviceMoveEntry_);
  PlayMove(move);
}

void GameManager::AfterMove(int from, int to, int promotion) {
  int mode = 0;
  if (board_) {
    if (board_->modifiers & BoardWindow::kControl)
      mode = 1;
    else if ((board_->modifiers & BoardWindow::kShift) || forcedOverwrite || settings.bookEdit)
      mode = 2;
  }
  const int plyBefore = cursor_->Ply();
  // Outside analysis nothing is played after the game's end: the move is refused as
  // one that the game does not take, and the box that says so comes over the board
  // showing the game's position again.
  const bool afterEnd = IsGameOver() && !settings.analysisMode;
  if (afterEnd || cursor_->AddMove(from, to, promotion, mode) != 0) {
    RedrawBoardWithMarks();
    if (bookList_) bookList_->EnableClicks();
    EnableBoardInput();
    movePending_ = 0, holdEngineMove_ = 0;
    if (afterEnd) WarningBox(GetMessageText(msg::M_GAME_ALREADY_ENDED));
    return;
  }
  // The game goes on from before its end: the clock goes on from that ply, not from
  // where it stood at the end.
  // A take-back has set the clocks at that ply already and the user's clock has run
  // since: his time there is his move's.
  if (ResumeIfBeforeEnd(plyBefore) && !settings.analysisMode && clockSetAtPly_ != plyBefore)
    Engine().ClockBackToPly(plyBefore);
  // Back on the game's line from a variation, whose moves ran the clock: the clock goes
  // on from the time each side had at this ply of the game.
  const bool inVariation = cursor_->Lines().Count() > 0;
  if (!settings.analysisMode && !inVariation && clockInVariation_ && clockSetAtPly_ != plyBefore)
    Engine().ClockBackToPly(plyBefore);
  clockInVariation_ = inVariation;
  browseHeldPly_ = clockSetAtPly_ = -1;
  SettleMoveNowSide(true);
  // The device's move into the game a device match left is not the user's: the engine
  // does not take it up (the match's runner is gone, and the device has been reset).
  const bool leftGame = deviceGameLeft_ && deviceMoveEntry_;
  if (!deviceMoveEntry_) deviceGameLeft_ = 0;
  if (!Tournament().IsRatedGame()) Window().SetEvalPlyCount(cursor_->Ply());
  if (settings.enginePlays && settings.recordTime) RecordMoveTime();
  gameModified = 1, takeBackRemarkArmed_ = 1, clockKeptTakeBack_ = 0, forcedOverwrite = 0;
  if (notation_ && notation_->IsVisible()) {
    notationBusy_ = addingMove_ = 1;
    notation_->Reformat(true);
    notation_->UpdateMaterial();
    notationBusy_ = addingMove_ = 0;
  }
  if (settings.moveListTutor || settings.quizMode) {
    if (settings.quizMode) Window().CloseAnimation();
    if (settings.moveListTutor && moveTutor_) moveTutor_->StopAnalysis(), Engine().RestoreGameParams();
    if (moveTutor_) moveTutor_->ClearPendingAnalysis();
  }
  // A query or probe still running ends unanswered: the engine answers this move at
  // its own level.
  if (Engine().EndQueries()) EndQueryViews(0);
  const int ended = CheckGameEnd(!TournamentRunning(), true);
  Window().SetSearchDisplayStyle(false);
  UpdateEvalWatch();
  RedrawBoardWithMarks();
  if (tree_) tree_->AddGameMove(), tree_->Update(false), tree_->Refresh();
  if (!settings.enginePlays) RefreshBookMoves(true);
  RebuildLegalMoves();
  if (leftGame) {
    // Nobody's turn: no search, no clock.
  } else if (!settings.enginePlays && !settings.analysisMode) {
    if (settings.moveListTutor && moveTutor_) moveTutor_->ScheduleAnalysis();
  } else {
    if (settings.enginePlays && cursor_->Ply() == 1) {
      AssignEngineSide(IsBlackToMove() ? 1 : 0);
      if (!Tournament().IsRatedGame()) Coach().RemarkAtStart(engineSide_);
      Engine().AddExtraTime(0);
    }
    if (settings.quizMode) CheckQuizMove(from, to);
    if (Engine().HasEngine() && settings.enginePlays && !ended) {
      if (!Coach().RemarkOnOpening()) {
        const GameMove& last = *cursor_->LastMove();
        Coach().CommentOnMove(Move::FromGameMove(last), cursor_->GetPosition(), GetMoveBeforeLast(), false);
      }
    }
    Engine().BindMoveLink();
    if (!ended) {
      if (settings.conference) Window().ResumeEngineOpponent(), Engine().SelectEngine(0);
      // The tutor watches the engine's answer to the user's move.
      if (settings.enginePlays && !settings.analysisMode) InstalledTutor().RequestCheck();
      if (!(settings.analysisMode && Window().IsAnalysisPaused())) Engine().StartEngineMove(*cursor_);
    }
    if (settings.moveListTutor && moveTutor_) {
      moveTutor_->ShowLastMove();
      const std::string name = Engine().EngineName();
      if (!name.empty()) moveTutor_->ShowText(name + " " + GetMessageText(msg::M_GAME_ENGINE_WAITS));
    }
  }
  movePending_ = 0, holdEngineMove_ = 0;
}

// The tactics quiz judges the user's move against the refutation of its last
// decision; a missed one gets a question, and the notation window leaves training.
void GameManager::CheckQuizMove(int from, int to) {
  if (QuizStepsLink().AfterUserMove(*cursor_, from, to) && notation_) notation_->training = 0;
}

void GameManager::ScheduleQuizQuestion() {
  if (!quizTimer_) quizTimer_ = Timers().MakeTimer([] { QuizStepsLink().AskMultipleChoice(); });
  quizTimer_->Start(kQuizQuestionMs);
}

// ---- Views

void GameManager::UpdateViews(bool full) {
  if (settings.moveListTutor || settings.quizMode) {
    if (moveTutor_) moveTutor_->ClearPendingAnalysis();
    if (settings.quizMode) Window().CloseAnimation();
  }
  if (notation_ && notation_->IsVisible()) {
    notationBusy_ = 1;
    if (full) notation_->Reformat(true);
    notation_->UpdateMaterial();
    notationBusy_ = 0;
  }
  RedrawBoardWithMarks();
  if (tree_) tree_->Update(full), tree_->Refresh();
  queryRunning_ = 0, forcedOverwrite = 0;
  if (full) gameModified = 1;
  movePending_ = 0, holdEngineMove_ = 0;
  RestartAnalysis();
  UpdateEvalWatch();
  if (moveTutor_) {
    moveTutor_->Clear();
    if (!full && settings.moveListTutor) moveTutor_->StopAnalysis(), moveTutor_->ScheduleAnalysis();
  }
  RebuildLegalMoves();
  Window().ShowEvalPly(cursor_->Ply(), !full && !(settings.analClock && settings.analysisMode));
  Window().FollowGamePosition();
}

void GameManager::UpdateEvalWatch() {
  // Only a ply the watch is not at yet is new to it: a repeated call (a view update, the
  // notation timer) would drop the running ply's blunder check.
  EvalWatch* watch = EvalWatch::Current();
  if (watch && watch->CurrentPly() != cursor_->Ply()) watch->OnNewPly(cursor_->Ply());
}

void GameManager::ResetEvalWatch() {
  if (EvalWatch* watch = EvalWatch::Current()) watch->Reset();
  Window().ResetEvalWatch();
}

void GameManager::RestartAnalysis() {
  if (addingMove_ || (settings.analysisMode && Window().IsAnalysisPaused())) return;
  // An analysis job searches on the engine object: the game's views that follow the
  // job's moves neither restart nor cancel its search.
  if (EngineHeldByJob()) return;
  // The move-list tutor evaluates on the engine the user does not play against; it
  // stops its own search when the position changes.
  if (settings.moveListTutor && moveTutor_ && !settings.enginePlays && !settings.analysisMode) return;
  // A query's search answers the query first; the engine's search for its move in the
  // game is not cancelled by a look at the notation (nothing would start it again). A
  // search on the user's time is no such search: after a take-back it searches a
  // position that is no longer on the board.
  if (Engine().IsQueryRunning()) return;
  // The engine asked for its move here is to move too where no side is its own yet (a
  // loaded game played on against it).
  const bool engineAsked = IsEngineToMove() || Engine().IsAskedToMoveAt(cursor_->Ply());
  if (!settings.analysisMode && engineAsked && Engine().IsSearching() && !Engine().IsOnOpponentsTime()) return;
  // The thought on the user's time about the board's own position goes on: a view update
  // there (the notation's timer, a closed dialog) changes nothing it searches.
  if (!settings.analysisMode && !IsEngineToMove() && Engine().ThinksOnOpponentsTimeFrom(cursor_->GetPosition()))
    return;
  Window().SetSearchDisplayStyle(false);
  if (settings.analysisMode && Window().IsSearchDisplayVisible())
    Engine().StartEngineMove(*cursor_);
  else
    Engine().CancelSearch();
}

int GameManager::RefreshBookMoves(bool force) {
  if (settings.analysisMode || bookListGuard_) return 0;
  bookListGuard_ = 1;
  if (settings.checkBook || force) Window().ShowBookName();
  if ((settings.checkBook || force) && bookList_ && Engine().HasEngine()) {
    bookList_->ShowBookMoves(*cursor_);
    if (!settings.enginePlays) bookList_->EnableClicks();
  }
  // From the fourth ply the opening's name shows in the message line.
  uint16_t code = 0;
  if (EcoTable* table = CurrentEcoTable(); table && settings.ecoDisplay && cursor_->Ply() >= kEcoDisplayPly) {
    code = table->Classify(*cursor_, true);
    if (code != 0) ShowMessageLine(GetMessageText(msg::kOpeningNameBase + code));
  }
  bookListGuard_ = 0;
  return code;
}

void GameManager::MarkTargets() {
  marks_.Clear();
  SquareList safe, threatened, contested;
  cursor_->GetPosition().GetEndangeredPieces(safe, threatened, contested);
  for (int i = 0; i < threatened.count; ++i) marks_.squares.SetValue(threatened.squares[i], 4);
  for (int i = 0; i < safe.count; ++i) marks_.squares.SetValue(safe.squares[i], 5);
  for (int i = 0; i < contested.count; ++i) marks_.squares.SetValue(contested.squares[i], 2);
}

void GameManager::MarkLiftedTargets(int square) {
  marks_.Clear();
  if (square < 0 || square > 63) return;
  SquareList safe, threatened, contested;
  cursor_->GetPosition().GetMoveSafety(square, safe, threatened, contested);
  for (int i = 0; i < threatened.count; ++i) marks_.squares.SetValue(threatened.squares[i], 4);
  for (int i = 0; i < contested.count; ++i) marks_.squares.SetValue(contested.squares[i], 2);
  for (int i = 0; i < safe.count; ++i) marks_.squares.SetValue(safe.squares[i], 5);
}

void GameManager::RedrawBoardWithMarks() {
  if (!board_) return;
  if (settings.threatenedSquares) {
    MarkTargets();
  } else {
    marks_.Clear();
    FillMarksFromMove(marks_);
  }
  board_->SetPosition(cursor_->GetPosition().board, marks_, false);
  ShowMoveMedia();
}

void GameManager::RebuildLegalMoves() {
  legalMoves_.GenerateLegal(cursor_->GetPosition());
  keyboard_.SetPosition(&legalMoves_, &cursor_->GetPosition().board);
}

}  // namespace zh
