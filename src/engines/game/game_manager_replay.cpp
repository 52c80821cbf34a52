// Moving through the current game without playing, taking moves back, editing
// variations, annotating moves and the marks and media each move carries.
#include <algorithm>
#include <filesystem>

#include "shell/message_ids.h"
#include "board/board_window.h"
#include "core/rules/square_list.h"
#include "core/rules/square_marks.h"
#include "database/game/annotation_set.h"
#include "database/game/game_cursor.h"
#include "database/game/game_item.h"
#include "database/game/move_tree.h"
#include "engines/game/byte_guard.h"
#include "database/game/training_payload.h"
#include "database/headerset/tqg_database.h"
#include "engines/engine_views.h"
#include "engines/engine_wait.h"
#include "engines/game/game_manager.h"
#include "engines/game/piece_path.h"

namespace zh {

namespace {

// Holds the replay guard for one step; a step that finds it taken does nothing.
class ReplayStep {
 public:
  explicit ReplayStep(uint8_t& guard) : guard_(guard), free_(guard != 0) { guard_ = 0; }
  ~ReplayStep() {
    if (free_) guard_ = 1;
  }
  ReplayStep(const ReplayStep&) = delete;
  ReplayStep& operator=(const ReplayStep&) = delete;
  bool Free() const { return free_; }

 private:
  uint8_t& guard_;
  bool free_;
};

bool HasOpenQuestion(const GameMove* move) {
  if (!move || move->IsEmpty() || !move->annotations) return false;
  const TrainingPayload* question = move->annotations->GetTraining();
  return question && !question->IsAnswered();
}

bool HasQuestion(const GameMove* move) {
  return move && !move->IsEmpty() && move->annotations && move->annotations->HasTraining();
}

}  // namespace

// ---- Last moves

Move GameManager::GetLastMove() const {
  if (cursor_->Ply() <= 0) return {};
  Move move = Move::FromGameMove(*cursor_->GetMove(cursor_->Ply() - 1));
  move.complete = 1;
  return move;
}

Move GameManager::GetMoveBeforeLast() const {
  if (cursor_->Ply() <= 1) return {};
  Move move = Move::FromGameMove(*cursor_->GetMove(cursor_->Ply() - 2));
  move.complete = 1;
  return move;
}

GameMove* GameManager::MoveBeforeCurrent() const {
  if (cursor_->Ply() <= 0) return nullptr;
  return const_cast<GameMove*>(cursor_->GetMove(cursor_->Ply() - 1));
}

// ---- Navigation

void GameManager::ReplayForward() {
  ReplayStep step(replayGuard_);
  if (!step.Free()) return;
  StepForwardImpl(true);
}

void GameManager::StepForward() {
  ReplayStep step(replayGuard_);
  if (!step.Free()) return;
  StepForwardImpl(false);
}

void GameManager::StepForwardImpl(bool withQuestions) {
  const int ply = cursor_->Ply();
  if (ply >= cursor_->LineEnd()) return;
  Window().SetDisplayUpdates(false);
  if (withQuestions) {
    if (showMoveMedia && !questionsDeclined_ && HasOpenQuestion(cursor_->GetMove(ply))) {
      Window().SetDisplayUpdates(true);
      OpenTrainingDialog();
      return;
    }
    const int count = cursor_->VariationCount(ply);
    if (count > 0) {
      const int32_t answer = variationLink.IsSet() ? variationLink.Call(ply) : 0xFFFF;
      if (!(answer & 0x8000) && (answer & 0x3F) < count) {
        cursor_->BeginLine(answer & 0x3F);
      } else {
        // The line the variations branch off, also from the start of a variation
        // entered on the way back.
        while (cursor_->Lines().Count() > 0 && cursor_->Lines().Top().position.ply == ply && cursor_->EndLine() == 0) {
        }
      }
    }
  }
  const GameMove& next = *cursor_->GetMove(cursor_->Ply());
  if (board_) board_->ShowMove(Move::FromGameMove(next));
  cursor_->Forward();
  UpdateViews(false);
  Window().SetDisplayUpdates(true);
  EnableBoardInput();
  if (settings.checkBook) RefreshBookMoves(false);
  ResumeBrowsedClock();
}

void GameManager::TakeBackMove() { TakeBackStep(false); }

void GameManager::TakeBackByUser() {
  TakeBackStep(true);
  forcedOverwrite = 1;
}

void GameManager::TakeBackStep(bool byUser) {
  ReplayStep step(replayGuard_);
  if (!step.Free()) return;
  if (cursor_->Ply() > 0) {
    const int plyBefore = cursor_->Ply();
    const bool atEnd = cursor_->Lines().Count() == 0 && plyBefore == cursor_->LineEnd();
    // The user's own clock runs (the engine's would not run on: browsing ends its search).
    const bool userClock = Engine().IsClockRunning() && !IsEngineToMove();
    // In a device match the runner asks the side now to move: the engine's search of
    // the position taken back ends, and its move is not awaited.
    if (byUser && deviceMatchRunning_) Engine().CancelSearch();
    // The clock counts the move at this ply (the game's end, or a take-back before).
    const bool fromClock = atEnd || (cursor_->Lines().Count() == 0 && clockSetAtPly_ == plyBefore);
    const GameMove& last = *cursor_->GetMove(cursor_->Ply() - 1);
    if (board_) board_->AnimateMove(last.to, last.from);
    cursor_->Back(false);
    if (settings.enginePlays && engineMoves_ > 2 && takeBackRemarkArmed_ && enginePlaysSide_) {
      Coach().TakeBackRemark();
      takeBackRemarkArmed_ = 0;
    }
    UpdateViews(false);
    // Outside analysis no search of the position now on the board starts: what the
    // display showed (the engine's lines, a search on the user's time) belongs to a
    // position that is no longer there.
    if (!settings.analysisMode) Engine().ClearSearchDisplay();
    // Nor does the profile keep the evaluations of the positions the user took back.
    if (byUser && !settings.analysisMode)
      if (EvalProfileView* profile = EvalProfile()) profile->TruncateFrom(cursor_->Ply() + 1);
    if (!clockKeptTakeBack_ && !settings.analysisMode) {
      if (byUser) {
        // Every second a side has used stays charged to it: the moves taken back and
        // the move the clock counted keep their times for their sides, the side now to
        // move going on with its share. The user's clock runs (his thinking is charged
        // to his next move), the engine's stands until it is asked to move. In a
        // device match the side to move goes on at once: the device's clock runs, and
        // the runner asks the engine.
        browseHeldPly_ = -1;
        const bool run = deviceMatchRunning_ || (settings.enginePlays && engineSideAssigned_ && !IsEngineToMove() &&
                                                 !TournamentRunning());
        if (fromClock)
          Engine().TakeBackKeepingTime(cursor_->Ply(), run);
        else
          Engine().ClockBackToPly(cursor_->Ply(), run);
        clockSetAtPly_ = cursor_->Ply();
      } else {
        // Browsing gives no time back: the clock stands while the game is browsed and
        // the user's runs on from where it stood when the game's end (or the ply a
        // take-back left the clock at) is reached again.
        if (userClock && fromClock && browseHeldPly_ < 0) browseHeldPly_ = plyBefore;
        Engine().PauseClock();
      }
    }
  }
  EnableBoardInput();
  if (settings.checkBook) RefreshBookMoves(false);
}

void GameManager::ResumeBrowsedClock() {
  if (browseHeldPly_ < 0 || cursor_->Lines().Count() != 0 || cursor_->Ply() != browseHeldPly_) return;
  browseHeldPly_ = -1;
  if (!settings.analysisMode && !IsGameOver()) Engine().ResumeClock();
}

void GameManager::GotoPly(int ply) {
  cursor_->GoToPly(ply);
  UpdateViews(false);
  if (settings.checkBook) RefreshBookMoves(false);
  ResumeBrowsedClock();
}

void GameManager::GotoEnd() { GotoPly(cursor_->LineEnd()); }

void GameManager::GotoPlyDialog() {
  const int ply = Window().GotoPlyDialog(cursor_->Ply());
  if (ply >= 0) GotoPly(ply);
}

void GameManager::GotoVariationStart() {
  if (cursor_->Lines().Count() > 0) {
    cursor_->EndLine();
    Window().SetEvalPlyCount(cursor_->LineEnd());
    UpdateViews(false);
  } else {
    int found = 0;
    for (int ply = cursor_->Ply() - 1; ply >= 1; --ply) {
      if (cursor_->VariationCount(ply) > 0) {
        found = ply;
        break;
      }
    }
    if (found) {
      cursor_->GoToPly(found);
    } else if (cursor_->Ply() > 0 || cursor_->LineEnd() > 0) {
      // From ply 0 the cursor goes to ply 1 only when the line has a move.
      cursor_->GoToPly(1);
    }
    UpdateViews(false);
  }
  if (settings.checkBook) RefreshBookMoves(false);
  ResumeBrowsedClock();
}

void GameManager::AutoReplay() {
  cursor_->GoToPly(0);
  UpdateViews(false);
  replayDelay_ = settings.replaySpeed;
  ByteGuard running(autoReplaying_);
  while (cursor_->Ply() < cursor_->LineEnd()) {
    // A step refused (another replay step holds the guard) moves nothing: the replay
    // ends rather than spin.
    const int before = cursor_->Ply();
    StepForward();
    if (cursor_->Ply() == before) break;
    if (ProcessShouldStop() || replayDelay_ < 0 || ApplicationFlags().quitRequested) break;
    if (replayDelay_ > 0) {
      const uint64_t deadline = DeadlineIn(static_cast<uint32_t>(replayDelay_) * 50);
      if (WaitUntil([] { return ApplicationFlags().quitRequested != 0; }, deadline) == WaitEnd::kMet) break;
    }
  }
}

// ---- Variations

void GameManager::DeleteVariation() {
  const int answer = (notation_ && notation_->IsVisible()) ? cursor_->CutVariation(true) : cursor_->DeleteVariation(true);
  if (answer < 0) ErrorBox(GetMessageText(msg::M_GAME_CANNOT_DELETE_VARIATION));
  UpdateViews(true);
  gameModified = 1;
}

void GameManager::PromoteVariation() {
  if (cursor_->PromoteVariation(true) < 0) ErrorBox(GetMessageText(msg::M_GAME_CANNOT_PROMOTE_VARIATION));
  UpdateViews(true);
  gameModified = 1;
}

// ---- Annotations

int GameManager::ClampedPly(const GameCursor& cursor, int offset) const {
  const int last = std::max(cursor.LineEnd() - 1, 0);
  return std::clamp(cursor.Ply() + offset, 0, last);
}

void GameManager::AttachToMove(GameCursor& cursor, const std::string& text, int offset, bool flag) {
  (void)flag;
  if (text.empty() || cursor.LineEnd() == 0) return;
  const int ply = ClampedPly(cursor, offset);
  GameMove* move = const_cast<GameMove*>(cursor.GetMove(ply));
  if (!move || move->IsEmpty()) return;
  AddComment(*move, text, true, 0);
}

void GameManager::AttachToLastMove(const std::string& text) {
  if (cursor_->Ply() <= 0) return;
  AttachToMove(*cursor_, text, -1, false);
  addingMove_ = 1;
  UpdateViews(true);
  addingMove_ = 0;
}

void GameManager::SetMoveSymbol(GameCursor& cursor, int symbol, int offset) {
  if (cursor.LineEnd() == 0) return;
  cursor.SetMoveSymbol(ClampedPly(cursor, offset), symbol);
}

void GameManager::RecordMoveTime() {
  GameMove* last = MoveBeforeCurrent();
  if (!last) return;
  GetAnnotations(*last)->SetTime(Engine().GetElapsed());
}

void GameManager::RecordEngineEval() {
  GameMove* last = MoveBeforeCurrent();
  EvalValue score;
  if (!last || !Engine().GetScore(score)) return;
  GetAnnotations(*last)->SetEngineEval(score);
}

void GameManager::RefreshNotation() {
  if (!notation_ || !notation_->IsVisible()) return;
  notationBusy_ = 1;
  notation_->Reformat(true);
  notation_->UpdateMaterial();
  notationBusy_ = 0;
}

void GameManager::CopyPosition(Position& out) const { out = cursor_->GetPosition(); }

// ---- Marks on the board

void GameManager::ShowArrow(const Move& move, int colour) {
  if (!board_) return;
  BoardMarks marks;
  marks.Clear();
  marks.arrows.AddMark(Mark{static_cast<uint8_t>(colour), static_cast<uint8_t>(move.from),
                            static_cast<uint8_t>(move.to)});
  board_->SetSquareColors(marks);
}

void GameManager::ShowSquareMarker(int square, int colour) {
  if (!board_) return;
  BoardMarks marks;
  marks.Clear();
  marks.squares.SetValue(square, colour);
  board_->SetSquareColors(marks);
}

void GameManager::ShowSquareMarkers(const SquareList& squares, int colour) {
  if (!board_) return;
  BoardMarks marks;
  marks.Clear();
  for (int i = 0; i < squares.count; ++i) marks.squares.SetValue(squares.squares[i], colour);
  board_->SetSquareColors(marks);
}

void GameManager::SetSquareColors(const BoardMarks& marks) {
  if (board_) board_->SetSquareColors(marks);
}

void GameManager::RedrawBoard() {
  marks_.Clear();
  if (board_) board_->SetPosition(cursor_->GetPosition().board, marks_, false);
}

void GameManager::FillMarksFromMove(BoardMarks& marks) {
  const GameMove* move = MoveBeforeCurrent();
  const AnnotationSet* set = move ? move->annotations : game_->body.GameAnnotations();
  if (!set) return;
  if (set->HasArrows()) marks.arrows = MarkList(set->GetArrows());
  if (set->HasSquares()) {
    SquareMarkList squares;
    squares.SetText(set->GetSquares());
    marks.squares.SetFromMarks(squares);
  }
}

int32_t GameManager::OnSquareColorsEdited(std::intptr_t argument) {
  BoardWindow* board = BoardWindow::FromLinkArgument(argument);
  GameMove* move = MoveBeforeCurrent();
  AnnotationSet* set = move ? GetAnnotations(*move) : game_->body.GetGameAnnotations();
  if (!board || !set) {
    Beep();
    return 0;
  }
  SquareMarkList squares;
  for (int square = 0; square < 64; ++square) {
    const int32_t code = board->marks.squares.ValueAt(square);
    if (code != 0) squares.SetMark(SquareMark{static_cast<uint8_t>(code), static_cast<uint8_t>(square)});
  }
  set->SetSquares(squares.GetText());
  gameModified = 1;
  return 0;
}

int32_t GameManager::OnArrowsEdited(std::intptr_t argument) {
  BoardWindow* board = BoardWindow::FromLinkArgument(argument);
  GameMove* move = MoveBeforeCurrent();
  AnnotationSet* set = move ? GetAnnotations(*move) : game_->body.GetGameAnnotations();
  if (!board || !set) {
    Beep();
    return 0;
  }
  set->SetArrows(board->marks.arrows.Text());
  gameModified = 1;
  return 0;
}

bool GameManager::StoreBoardMarks() {
  GameMove* move = MoveBeforeCurrent();
  AnnotationSet* set = move && board_ ? GetAnnotations(*move) : nullptr;
  if (!set) {
    Beep();
    return false;
  }
  // The colours the user sets (green, yellow, red); the half-tones of the threat
  // marks are the board's own.
  SquareMarkList squares;
  for (int square = 0; square < 64; ++square) {
    const int32_t code = board_->marks.squares.ValueAt(square);
    if (code >= 1 && code <= 3) squares.SetMark(SquareMark{static_cast<uint8_t>(code), static_cast<uint8_t>(square)});
  }
  if (squares.Count() > 0)
    set->SetSquares(squares.GetText());
  else
    set->RemoveType(kSquaresAnnotation);
  if (board_->marks.arrows.Count() > 0)
    set->SetArrows(board_->marks.arrows.Text());
  else
    set->RemoveType(kArrowsAnnotation);
  gameModified = 1;
  UpdateAll();
  return true;
}

namespace {

constexpr int kMediaKinds[3] = {TqgDatabase::kAudio, TqgDatabase::kPicture, TqgDatabase::kVideo};

size_t MediaSlot(int kind) { return kind == TqgDatabase::kPicture ? 1 : kind == TqgDatabase::kVideo ? 2 : 0; }

}  // namespace

void GameManager::KeepSourceMedia() {
  TqgDatabase* database = sourceDatabase_ ? sourceDatabase_->AsTqgDatabase() : nullptr;
  for (size_t i = 0; i < 3; ++i) {
    // The database names a medium's file in its folder with the kind's extension.
    const std::filesystem::path probe = database ? database->MediaFilePath("m", kMediaKinds[i]) : "";
    sourceMedia_[i] = {probe.parent_path().string(), probe.extension().string()};
  }
}

std::string GameManager::MediaPath(const std::string& name, int kind) const {
  const bool plain = !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
  if (!plain) return {};
  const MediaPlace& place = sourceMedia_[MediaSlot(kind)];
  if (sourceDatabase_ && !place.folder.empty()) return place.folder + "/" + name + place.extension;
  return mediaFolder.empty() ? std::string() : mediaFolder + "/" + name;
}

void GameManager::PlayWave(const std::string& path) { Coach().PlayWave(path); }

void GameManager::ShowMoveMedia() {
  const GameMove* move = MoveBeforeCurrent();
  const AnnotationSet* set = move ? move->annotations : game_->body.GameAnnotations();
  if (!set) return;
  if (set->HasMedia()) {
    // The medium's file, shown in the status line; empty when there is none.
    auto file = [&](bool has, const std::string& name, int kind) {
      const std::string path = has ? MediaPath(name, kind) : std::string();
      if (!path.empty()) ShowStatusMessage(path);
      return path;
    };
    if (const std::string video = file(set->HasVideo(), set->GetVideo(), TqgDatabase::kVideo); !video.empty()) {
      Coach().StopAllSounds();
      // Its description in the notation's first language, else in the first that has one.
      media_->PlayVideo(video, set->GetText32Any(kVideoTextKind, Settings().displayLanguages.first));
    }
    if (const std::string audio = file(set->HasAudio(), set->GetAudio(), TqgDatabase::kAudio); !audio.empty())
      Coach().PlayWave(audio);
    if (const std::string picture = file(set->HasPicture(), set->GetPicture(), TqgDatabase::kPicture);
        !picture.empty())
      media_->ShowPicture(picture);
  }
  const Board& board = cursor_->GetPosition().board;
  if (set->HasPawnStructure()) {
    Board pawns;
    for (int square = 0; square < 64; ++square)
      pawns.squares[square] = (board.squares[square] & 7) == 6 ? board.squares[square] : 0;
    Window().ShowDiagram(pawns, {});
  }
  if (set->HasPiecePath()) {
    SquareMarkList squares;
    squares.SetText(set->GetPiecePath());
    Board pieces;
    for (int i = 0; i < squares.Count(); ++i) {
      const int square = squares.MarkAt(i).square;
      if (square < 64) pieces.squares[square] = board.squares[square];
    }
    Window().ShowDiagram(pieces, BuildPiecePathArrows(*cursor_, squares).Text());
  }
}

// ---- Training questions

void GameManager::OpenTrainingDialog() {
  if (!board_) return;
  // The question is asked from the mover's side; the board turns back when its dialog
  // closes.
  if (flipBeforeTraining_ < 0) flipBeforeTraining_ = board_->IsFlipped() ? 1 : 0;
  board_->SetFlipped(IsBlackToMove() ? 1 : 0);
  trainingInput = 1;
  keysEnabled_ = 0;
  Window().OpenTrainingDialog(IsBlackToMove() ? 1 : 0);
}

void GameManager::TurnBoardBackAfterTraining() {
  if (flipBeforeTraining_ >= 0 && board_ && (board_->IsFlipped() ? 1 : 0) != flipBeforeTraining_)
    board_->SetFlipped(static_cast<uint8_t>(flipBeforeTraining_));
  flipBeforeTraining_ = -1;
}

void GameManager::CloseMoveInputDialog() {
  Window().CloseTrainingDialog();
  trainingInput = 0;
  keysEnabled_ = 1;
  TurnBoardBackAfterTraining();
  if (notation_) notation_->training = 1;
  UpdateViews(true);
}

void GameManager::LeaveTrainingQuestion() {
  if (!trainingInput && !Window().IsTrainingDialogOpen()) return;
  trainingStop_ = 1;
  Window().CloseTrainingDialog();
  trainingInput = 0;
  keysEnabled_ = 1;
  TurnBoardBackAfterTraining();
}

void GameManager::CheckTrainingMove(int from, int to) {
  if (from == to || cursor_->Ply() < 0) return;
  const GameMove* next = cursor_->GetMove(cursor_->Ply());
  if (!HasQuestion(next)) {
    ReportInconsistency(GetMessageText(msg::M_GAME_INCONSISTENT), "Game\\Gamemgr2", 636);
    return;
  }
  int promotion = 0;
  if (cursor_->GetPosition().IsPromotionMove(from, to))
    promotion = promotionLink.Call(reinterpret_cast<std::intptr_t>(board_));
  Window().CheckTrainingAnswer(Move::FromSquares(from, to, promotion));
  trainingStop_ = 0;
  WaitUntil([this] { return !Window().IsTrainingDialogOpen() || trainingStop_ != 0; }, DeadlineIn(24u * 3600 * 1000));
  if (trainingStop_) return;
  const bool same = next->from == from && next->to == to &&
                    (next->promotion == 0 || next->promotion == promotion || promotion == 0);
  bool entered = false;
  if (!same) {
    const int index = cursor_->FindVariation(GameMove::FromSquares(from, to));
    if (index != kChoiceRefuse && cursor_->BeginLine(index) == 0) {
      entered = true;
      StepForward();
    }
  }
  if (!entered) ReplayForward();
  if (cursor_->Ply() + 2 <= cursor_->LineEnd()) {
    if (HasQuestion(cursor_->GetMove(cursor_->Ply()))) {
      ReplayForward();
    } else if (cursor_->VariationCount(cursor_->Ply()) <= 0 && HasQuestion(cursor_->GetMove(cursor_->Ply() + 1))) {
      const int16_t speed = board_ ? board_->animationSpeed : 0;
      if (board_) board_->animationSpeed = 19;
      ReplayForward();
      if (board_) board_->animationSpeed = speed;
    }
  }
}

}  // namespace zh
