#include "analysis/training/program_tutor.h"

#include "analysis/analysis_remarks.h"
#include "shell/message_file.h"
#include "shell/playing_params.h"
#include "database/game/game_cursor.h"
#include "engines/chess_engine.h"
#include "engines/engine_manager.h"
#include "engines/engine_query.h"
#include "engines/eval_watch.h"
#include "engines/game/game_manager.h"

namespace zh {
namespace {

constexpr int kReplyDepth = 5;
constexpr int kReplyLines = 2;

}  // namespace

ProgramTutor::ProgramTutor(EngineManager& engines, PlayingParams& playing)
    : engines_(engines), playing_(playing), tutor_(*this, remarks_) {
  previous_ = SetTutor(&tutor_);
  marks_.Clear();
}

void ProgramTutor::AttachGame(GameManager* game) {
  game_ = game;
  if (EvalWatch* watch = EvalWatch::Current()) watch->BlunderLink = CallbackLink(this, &ProgramTutor::OnBlunder);
}

ProgramTutor::~ProgramTutor() {
  if (EvalWatch* watch = EvalWatch::Current())
    if (watch->BlunderLink == CallbackLink(this, &ProgramTutor::OnBlunder)) watch->BlunderLink.Clear();
  SetTutor(previous_);
}

int32_t ProgramTutor::OnBlunder(void* self, std::intptr_t) {
  static_cast<ProgramTutor*>(self)->tutor_.OnEvaluation();
  return 0;
}

int ProgramTutor::ThinkingHundredths() { return engines_.Elapsed(); }
bool ProgramTutor::EngineToMove() { return game_ != nullptr && game_->IsEngineToMove(); }
void ProgramTutor::PauseClock() {
  ranBeforeBox_ = !engines_.IsPaused();
  engines_.PauseByUser();
}
// A clock that stood before the box (a game not begun) stands on after it.
void ProgramTutor::ResumeClock() {
  engines_.ResumeByUser();
  if (!ranBeforeBox_) engines_.PauseClock();
}
bool ProgramTutor::BoxUp() { return engines_.IsClockHeld(); }
void ProgramTutor::TakeBackClock() {
  if (game_ != nullptr) engines_.TakeBackClock(game_->Cursor().Ply());
}

bool ProgramTutor::MainLine(Variation& line, EvalValue& value) {
  ChessEngine* engine = engines_.Engine();
  return engine != nullptr && engine->GetMainLine(line) && engine->GetScore(value);
}

// The game's number of the move to play in `position`: the game's own position, or
// the game's position with the other side to move (the threat a pass would allow).
int ProgramTutor::MoveNumberOf(const Position& position) const {
  if (game_ == nullptr) return 1;
  return GameMoveNumberOf(game_->Cursor(), position);
}

bool ProgramTutor::ReplyQuery(const Position& position, EvaluatedVariation& lines) {
  EngineProbe probe;
  return probe.ProbePosition(position, kReplyDepth, kReplyLines, lines, MoveNumberOf(position));
}

bool ProgramTutor::TutorSetting() { return playing_.tutor; }
bool ProgramTutor::FriendSetting() { return playing_.Play().friendMode; }
void ProgramTutor::ToggleTutorSetting() { playing_.tutor = !playing_.tutor; }
// The engine is to move while the tutor speaks: the user is the other side.
int ProgramTutor::UserSide() { return game_ != nullptr && game_->IsBlackToMove() ? 0 : 1; }

Position ProgramTutor::PositionBeforeUserMove() {
  if (game_ == nullptr) return Position();
  Position before = game_->Cursor().GetPosition();
  const GameMove* last = game_->Cursor().LastMove();
  if (last != nullptr && !last->IsEmpty()) before.UndoGameMove(*last);
  return before;
}

Move ProgramTutor::UserMove() {
  const GameMove* last = game_ != nullptr ? game_->Cursor().LastMove() : nullptr;
  return last != nullptr && !last->IsEmpty() ? Move::FromGameMove(*last) : Move{};
}

void ProgramTutor::SetShowingTutor(bool showing) {
  showing_ = showing;
  // The engine's answer may come while the dialog is open: it waits for "go on", and
  // a take-back drops it with the move it answers. A dialog that ended otherwise
  // goes on all the same, so that nothing stays held.
  if (game_ == nullptr) return;
  if (showing)
    game_->SetHoldOnly(true);
  else if (game_->IsMovePending())
    game_->PlayPendingEngineMove();
  else
    game_->SetHoldOnly(false);
}

// Plays the engine move held back while the dialog showed; one that has not come yet
// is no longer held and plays when it comes.
bool ProgramTutor::DoPendingStep() {
  if (game_ == nullptr) return false;
  const bool pending = game_->IsMovePending();
  game_->PlayPendingEngineMove();
  return pending;
}

void ProgramTutor::TakeBackByUser() {
  if (game_ != nullptr) game_->TakeBackByUser();
}
// The dialogs' marks add up on the board until it is drawn again.
void ProgramTutor::ShowSquareMarker(int square, int colour) {
  if (game_ == nullptr || square < 0 || square > 63) return;
  marks_.squares.SetValue(square, colour);
  game_->SetSquareColors(marks_);
}
void ProgramTutor::ShowArrow(const Move& move, int colour) {
  if (game_ == nullptr) return;
  marks_.arrows.AddMark(
      Mark{static_cast<uint8_t>(colour), static_cast<uint8_t>(move.from), static_cast<uint8_t>(move.to)});
  game_->SetSquareColors(marks_);
}

namespace {

std::function<bool(TutorSession&)>& ProgramDialog() {
  static std::function<bool(TutorSession&)> dialog;
  return dialog;
}

std::function<void(HintSession&)>& ProgramHintDialog() {
  static std::function<void(HintSession&)> dialog;
  return dialog;
}

}  // namespace

void ProgramTutor::ClearTakeBackMark() {
  if (game_ != nullptr) game_->ClearTakeBackMark();
}
void ProgramTutor::ReapplyPalette() {
  if (game_ != nullptr) game_->ReapplyPalette();
}

bool ProgramTutor::Query(const Position& position, int depth, int lines, EvaluatedVariation& result) {
  EngineProbe probe;
  return probe.ProbePosition(position, static_cast<int16_t>(depth), static_cast<int16_t>(lines), result,
                             MoveNumberOf(position));
}

int ProgramTutor::HintDepth() { return playing_.hintDepth; }

void ProgramTutor::ShowMessage(int id) {
  if (game_ != nullptr) game_->ShowMessageLine(GetMessageText(id));
}

// The marks go at once, as the hint dialog's next marks come: the board takes no
// updates while the dialog is open.
void ProgramTutor::ClearMarkers() {
  marks_.Clear();
  if (game_ != nullptr) game_->SetSquareColors(marks_);
}

void ProgramTutor::SetDisplayUpdates(bool on) {
  if (game_ != nullptr) game_->SetDisplayUpdates(on);
}

void ProgramTutor::SetProgramHintDialog(std::function<void(HintSession&)> dialog) {
  ProgramHintDialog() = std::move(dialog);
}

void ProgramTutor::RunHintDialog(HintSession& session) {
  if (ProgramHintDialog()) ProgramHintDialog()(session);
}

void ProgramTutor::RedrawBoard() {
  marks_.Clear();
  if (game_ != nullptr) game_->RedrawBoard();
}

void ProgramTutor::SetProgramDialog(std::function<bool(TutorSession&)> dialog) { ProgramDialog() = std::move(dialog); }

bool ProgramTutor::RunTutorDialog(TutorSession& session) {
  if (dialog_) return dialog_(session);
  return ProgramDialog() ? ProgramDialog()(session) : false;
}

}  // namespace zh
