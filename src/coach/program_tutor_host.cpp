/*
 * Lends the current engine to the tutor for two kinds of search and gives it back afterwards.
 * RunQuery starts a query, waits for it and stops it before returning; StartEvaluation only sets
 * the probe going and hands it the caller's `done` link. An evaluation borrows the engine's
 * callbacks, so it has to be followed by RestoreMoveCallback. The engine is looked up anew for
 * each use, because it can be absent or replaced between calls.
 */
#include "coach/program_tutor_host.h"

#include <vector>

#include "board/board_marks.h"
#include "coach/live_commentator.h"
#include "coach/move_commentator.h"
#include "database/game/game_cursor.h"
#include "engines/chess_engine.h"
#include "engines/engine_manager.h"
#include "engines/engine_wait.h"
#include "engines/game/game_manager.h"

namespace zh {

namespace {

// Without an engine object the commentary knows no book.
class NoBookMoves final : public BookMoves {
 public:
  std::vector<Move> GameBookMoves(const GameCursor&) override { return {}; }
};

}  // namespace

// Searches are stopped before the links go back, so the engine does not get its own callbacks
// while the evaluation is still running. Each step returns early when it has nothing to undo, so
// earlier explicit stops do no harm.
ProgramTutorHost::~ProgramTutorHost() {
  StopQuery();
  StopEvaluation();
  RestoreMoveCallback();
}

// Null when there is no manager as well as when the manager has no engine; callers test the result
// on every use.
ChessEngine* ProgramTutorHost::Engine() {
  EngineManager* manager = EngineManager::Current();
  return manager != nullptr ? manager->Engine() : nullptr;
}

// ---- the game

GameCursor& ProgramTutorHost::Cursor() { return game_.Cursor(); }
void ProgramTutorHost::ShowArrow(const Move& move, int colour) { game_.ShowArrow(move, colour); }
void ProgramTutorHost::RedrawBoard() { game_.RedrawBoard(); }
void ProgramTutorHost::PlayMove(const Move& move) { game_.PlayMove(move); }

void ProgramTutorHost::ShowMarks(const MarkList& marks) {
  game_.RedrawBoard();
  BoardMarks shown;
  shown.Clear();
  shown.arrows = marks;
  game_.SetSquareColors(shown);
}

// A game that already has a result keeps its clock as it is.
void ProgramTutorHost::ResumeClock() {
  EngineManager* manager = EngineManager::Current();
  if (manager != nullptr && game_.ResultCode() == kNoResult) manager->ResumeClock();
}

// ---- the query

int32_t ProgramTutorHost::OnQueryDone(std::intptr_t) {
  // RunQuery's wait condition watches this flag, and RunQuery returns it.
  answered_ = true;
  return 0;
}

bool ProgramTutorHost::RunQuery(const GameCursor& cursor, const std::function<bool()>& interrupted) {
  ChessEngine* engine = Engine();
  if (engine == nullptr) return false;
  // The flag is reset and the handler bound before the start, so that an answer arriving early is
  // not lost and one from a previous query does not count.
  answered_ = false;
  query_.ResultHandler = CallbackLink::Bind<ProgramTutorHost, &ProgramTutorHost::OnQueryDone>(this);
  // Set for the start and the wait alike; no return lies between here and the reset below.
  ApplicationFlags().queryRunning = 1;
  query_.StartFromGame(cursor, kQueryLines, kQuerySeconds, kQueryKind);
  QueryEnd end = QueryEnd::kAnswered;
  if (query_.IsRunning()) {
    // The wait also ends when the query or the engine's search stops without an answer; watching
    // `answered_` alone would miss that case.
    end = WaitForEngine(
        *engine, [&] { return answered_ || !query_.IsRunning() || !engine->Searching; }, interrupted,
        query_.RoundBound);
  }
  ApplicationFlags().queryRunning = 0;
  // Ended early: the engine gets its level and links back, and its search ends unheard.
  StopQuery();
  // A quit noticed during the wait is passed on only after the query has been stopped.
  if (end == QueryEnd::kQuit) QuitLater();
  return answered_;
}

// The query asks for kQueryLines = 1 line, so index 0 is the one to read. The moves go into the
// Variation base and the value is copied separately.
EvaluatedVariation ProgramTutorHost::QueryLine() {
  const EvaluatedLine& line = query_.GetLine(0);
  EvaluatedVariation variation;
  static_cast<Variation&>(variation) = line.line;
  variation.value = line.value;
  return variation;
}

// Returns at once when the tutor's query is idle, so a repeated call does not cancel a search that
// belongs to someone else.
void ProgramTutorHost::StopQuery() {
  if (!query_.IsRunning()) return;
  if (ChessEngine* engine = Engine()) engine->CancelSearch();
  query_.Stop();
}

// ---- the evaluation of every move

bool ProgramTutorHost::StartEvaluation(const GameCursor& cursor, CallbackLink done) {
  ChessEngine* engine = Engine();
  EngineProbe* probe = EngineProbe::Current();
  if (engine == nullptr || probe == nullptr) return false;
  // The engine's own move callback is kept before the probe binds its own; neither a
  // draw offer nor a resignation comes from an evaluation.
  engine->SaveMoveCallback();
  // Remembered so that RestoreMoveCallback can tell whether the engine is still the one that gave
  // up its links.
  lent_ = engine;
  savedDrawOffer_ = engine->DrawOfferLink;
  savedResign_ = engine->ResignLink;
  engine->DrawOfferLink.Clear();
  engine->ResignLink.Clear();
  // On success the engine stays lent until RestoreMoveCallback. On failure everything is handed
  // back here, and the caller has nothing to undo.
  if (probe->StartTutor(cursor, kAllLines, done)) return true;
  probe->Stop();
  RestoreMoveCallback();
  return false;
}

// Ends the search only; the engine's links stay with the host until RestoreMoveCallback.
void ProgramTutorHost::StopEvaluation() {
  EngineProbe* probe = EngineProbe::Current();
  if (probe == nullptr || !probe->IsSearching()) return;
  if (ChessEngine* engine = Engine()) engine->CancelSearch();
  probe->Stop();
}

bool ProgramTutorHost::IsEvaluating() const {
  const EngineProbe* probe = EngineProbe::Current();
  return probe != nullptr && probe->IsSearching();
}

// Clearing `lent_` first makes a second call harmless. The old pointer is only compared, not
// followed, until it proves to be the current engine.
void ProgramTutorHost::RestoreMoveCallback() {
  ChessEngine* engine = lent_;
  lent_ = nullptr;
  // An engine object that is no longer the current one is not touched.
  if (engine == nullptr || engine != Engine()) return;
  engine->RestoreMoveCallback();
  engine->DrawOfferLink = savedDrawOffer_;
  engine->ResignLink = savedResign_;
  if (engine->QuerySaved) engine->RestoreQueryParams();
}

void ProgramTutorHost::CancelSearch() {
  if (ChessEngine* engine = Engine()) engine->CancelSearch();
}

void ProgramTutorHost::AddInfoListener(CallbackLink listener) {
  if (EngineManager* manager = EngineManager::Current()) manager->AddInfoListener(listener);
}

void ProgramTutorHost::RemoveInfoListener(CallbackLink listener) {
  if (EngineManager* manager = EngineManager::Current()) manager->RemoveInfoListener(listener);
}

// ---- the engine's results

bool ProgramTutorHost::EvaluatedLines(EvaluatedVariation& lines) {
  // `lines` is reset only after the engine has answered, so without an engine the caller's content
  // stays. The separate variations become lines of one, and those beyond kMaxLines are dropped.
  ChessEngine* engine = Engine();
  std::vector<EvaluatedVariation> evaluated;
  if (engine == nullptr || !engine->GetEvaluatedLines(evaluated)) return false;
  lines = EvaluatedVariation();
  for (const EvaluatedVariation& line : evaluated) {
    if (lines.LineCount() >= EvaluatedVariation::kMaxLines) break;
    lines.AddLine(EvaluatedLine{line, line.value});
  }
  return lines.LineCount() > 0;
}

bool ProgramTutorHost::MainLine(EvaluatedVariation& line) {
  ChessEngine* engine = Engine();
  line = EvaluatedVariation();
  if (engine == nullptr || !engine->GetMainLine(line)) return false;
  // Starts as kEvalNone, so the line carries no made-up value if GetScore fills in nothing.
  EvalValue score{kEvalNone, 0, 0};
  engine->GetScore(score);
  line.value = score;
  return true;
}

int ProgramTutorHost::Depth() {
  ChessEngine* engine = Engine();
  SearchStats stats;
  return engine != nullptr && engine->GetSearchStats(stats) ? stats.depth : 0;
}

bool ProgramTutorHost::InBook() {
  const ChessEngine* engine = Engine();
  return engine != nullptr && engine->BookMove;
}

// The result is never null: without an engine the commentary gets a book that answers with empty
// lists.
std::unique_ptr<BookMoves> ProgramTutorHost::MakeBook() {
  if (ChessEngine* engine = Engine()) return std::make_unique<EngineBookMoves>(*engine);
  return std::make_unique<NoBookMoves>();
}

Chatter* ProgramTutorHost::Voice() {
  const LiveCommentator* live = LiveCommentator::Current();
  return live != nullptr ? live->Voice() : nullptr;
}

void ProgramTutorHost::PumpEvents() { RunPendingEvents(); }

}  // namespace zh
