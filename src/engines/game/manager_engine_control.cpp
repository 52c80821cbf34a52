/*
 * Connects a game to one engine manager in both directions: the game's calls go down to the
 * manager or its current engine, and the manager's callbacks come up through the links that Attach
 * binds. The engine is asked for again on each call and may be null; calls that need it then do
 * nothing or give a fallback answer. Queries borrow the same engine through query_, so only one
 * runs at a time, and they need an attached game to report to. StartQuery begins one, OnQueryDone
 * announces its result, and EndQueries drops it.
 */
#include "engines/game/manager_engine_control.h"

#include "core/rules/position.h"
#include "database/game/game_cursor.h"
#include "engines/chess_engine.h"
#include "engines/engine_manager.h"
#include "engines/engine_views.h"
#include "engines/game/game_manager.h"

namespace zh {

namespace {

// These functions get the bound object back as void*. The casts hold only while each link is bound
// with a GameManager pointer, as Attach and BindMoveLink do.
int32_t EngineMoved(void* game, std::intptr_t engine) { return static_cast<GameManager*>(game)->OnEngineMove(engine); }
int32_t TimeOver(void* game, std::intptr_t flagged) { return static_cast<GameManager*>(game)->OnTimeOver(flagged); }
int32_t RecordsTime(void* game, std::intptr_t) { return static_cast<GameManager*>(game)->RecordsPlyTime() ? 1 : 0; }
int32_t NoMove(void* game, std::intptr_t) {
  static_cast<GameManager*>(game)->OnNoEngineMove();
  return 0;
}
int32_t HostGone(void* game, std::intptr_t) {
  static_cast<GameManager*>(game)->OnEngineEnded();
  return 0;
}

}  // namespace

// Unhooks the game from the manager, which is held by reference and so must still exist at this
// point.
ManagerEngineControl::~ManagerEngineControl() { Attach(nullptr); }

void ManagerEngineControl::Attach(GameManager* game) {
  // The old links go first, so attaching null leaves none of them pointing to the former game. If
  // no game was attached, the links are not touched.
  if (game_) {
    manager_.ClientLink.Clear();
    manager_.TimeOverLink.Clear();
    manager_.HostGoneLink.Clear();
    manager_.RecordTimeLink.Clear();
    manager_.NoMoveLink.Clear();
  }
  game_ = game;
  if (!game_) return;
  manager_.ClientLink = CallbackLink(game_, &EngineMoved);
  manager_.TimeOverLink = CallbackLink(game_, &TimeOver);
  manager_.HostGoneLink = CallbackLink(game_, &HostGone);
  manager_.RecordTimeLink = CallbackLink(game_, &RecordsTime);
  manager_.NoMoveLink = CallbackLink(game_, &NoMove);
}

bool ManagerEngineControl::HasEngine() const { return manager_.Engine() != nullptr; }

Move ManagerEngineControl::GetEngineMove() { return manager_.GetEngineMove(); }

void ManagerEngineControl::StartEngineMove(const GameCursor& cursor) {
  manager_.StartEngineMove(cursor);
  // Moves made while editing the book are no one's thinking time: no clock runs.
  if (game_ && game_->settings.bookEdit) manager_.PauseClock();
}

void ManagerEngineControl::StartPondering() { manager_.StartPondering(); }

void ManagerEngineControl::CancelSearch() {
  if (ChessEngine* engine = manager_.Engine()) engine->CancelSearch();
}

void ManagerEngineControl::ClearSearchDisplay() {
  if (ChessEngine* engine = manager_.Engine()) SearchDisplay().Reset(*engine);
}

void ManagerEngineControl::SelectEngine(int index) { manager_.SelectEngine(index); }

void ManagerEngineControl::SearchGame(const GameCursor& cursor) {
  if (ChessEngine* engine = manager_.Engine()) {
    // The game is handed over before the start, so that the search begins from it.
    engine->SetGame(cursor);
    engine->StartSearch();
  }
}

void ManagerEngineControl::SwitchClock(int ply) { manager_.SwitchClock(ply); }

void ManagerEngineControl::PauseClock() { manager_.PauseClock(); }

void ManagerEngineControl::StopClockAtGameEnd() { manager_.StopClockAtGameEnd(); }

void ManagerEngineControl::ResetClocks(int side) { manager_.ResetClocks(side); }

void ManagerEngineControl::FillClockFromGame(std::span<const int32_t> times) {
  // This and AddExtraTime act on the engine's own clock object and so have no effect without an
  // engine; the other clock calls go through the manager.
  if (ChessEngine* engine = manager_.Engine()) engine->Clock.FillFromMoveTimes(times);
}

void ManagerEngineControl::TakeBackClock(int ply) { manager_.TakeBackClock(ply); }

void ManagerEngineControl::ClockBackToPly(int ply, bool run) { manager_.ClockBackToPly(ply, run); }

void ManagerEngineControl::TakeBackKeepingTime(int ply, bool run) { manager_.TakeBackKeepingTime(ply, run ? 1 : 0); }

bool ManagerEngineControl::EngineMoveRefused() { return manager_.EngineMoveRefused(); }

void ManagerEngineControl::ResumeClock() { manager_.ResumeClock(); }

void ManagerEngineControl::HoldClock() { manager_.HoldClock(); }

void ManagerEngineControl::ReleaseClock() { manager_.ReleaseClock(); }

bool ManagerEngineControl::IsClockRunning() const { return !manager_.IsPaused(); }

bool ManagerEngineControl::IsAskedToMoveAt(int ply) const { return manager_.IsEngineThinkingAt(ply); }

void ManagerEngineControl::AddExtraTime(int side) {
  if (ChessEngine* engine = manager_.Engine()) engine->Clock.AddExtraTime(side);
}

int32_t ManagerEngineControl::GetElapsed() const { return manager_.Elapsed(); }

std::string ManagerEngineControl::EngineName() const {
  const ChessEngine* engine = manager_.Engine();
  return engine ? engine->GetPlayerEngineName() : std::string();
}

std::string ManagerEngineControl::LevelDescription() const {
  const ChessEngine* engine = manager_.Engine();
  return engine ? engine->DescribeLevel() : std::string();
}

bool ManagerEngineControl::SupportsDeviceOpponent() const { return manager_.CheckSlotEnginesOption(); }

int ManagerEngineControl::LevelType() const {
  const ChessEngine* engine = manager_.Engine();
  // Without an engine the base class gives the answer.
  return engine ? engine->Params.SearchType : GameEngineControl::LevelType();
}

void ManagerEngineControl::SaveGameParams() {
  if (ChessEngine* engine = manager_.Engine()) engine->SaveGameParams(true);
}

void ManagerEngineControl::RestoreGameParams() {
  if (ChessEngine* engine = manager_.Engine()) engine->RestoreGameParams();
}

bool ManagerEngineControl::GetScore(EvalValue& score) const {
  const ChessEngine* engine = manager_.Engine();
  int16_t depth = 0;
  // On false the depth has not been stored, so the score is to be used only after true.
  if (!engine || !engine->GetScore(score, &depth)) return false;
  score.extra = depth;  // the depth the score was reached at goes with it
  return true;
}

bool ManagerEngineControl::HasQuizTactic() const {
  const ChessEngine* engine = manager_.Engine();
  return engine != nullptr && engine->Quiz.on != 0 && engine->Quiz.tactic != 0;
}

bool ManagerEngineControl::IsStartingSearch() const {
  const ChessEngine* engine = manager_.Engine();
  return engine != nullptr && engine->StartingSearch;
}

// ---- turns and queries

bool ManagerEngineControl::IsSearching() const {
  const ChessEngine* engine = manager_.Engine();
  return engine != nullptr && engine->Searching;
}

// A search that cannot give a move now: one on the opponent's time, one cancelled, one
// not yet confirmed started, or one whose move is being checked.
bool ManagerEngineControl::IsBlocked() const {
  const ChessEngine* engine = manager_.Engine();
  return engine != nullptr && (engine->Pondering || engine->Cancelled || engine->AwaitingStart || engine->Verifying);
}

// Wider than the pondering test in IsBlocked: an expected search counts here, but does not by
// itself block a move.
bool ManagerEngineControl::IsOnOpponentsTime() const {
  const ChessEngine* engine = manager_.Engine();
  return engine != nullptr && (engine->Pondering || engine->ExpectedSearch);
}

// Tells whether the search on the opponent's time belongs to the given position. For an expected
// search the engine's position must equal it. When pondering, the engine's position is compared
// after LastMove has been played on a copy: if LastMove is e2e4, the position before e2e4 is the
// one that matches.
bool ManagerEngineControl::ThinksOnOpponentsTimeFrom(const Position& position) const {
  const ChessEngine* engine = manager_.Engine();
  if (engine == nullptr) return false;
  if (engine->ExpectedSearch) return engine->EnginePosition == position;
  if (!engine->Pondering || engine->LastMove.IsNull()) return false;
  Position after = position;
  after.MakeMoveSquares(engine->LastMove.from, engine->LastMove.to, engine->LastMove.promotion);
  return after == engine->EnginePosition;
}

// The engine object is inside its search start: input waits until it has posted.
bool ManagerEngineControl::IsInputLocked() const { return IsStartingSearch(); }

// The engine's last move came from its book, without a search.
bool ManagerEngineControl::IsSelfDriven() const {
  const ChessEngine* engine = manager_.Engine();
  // The flag alone is not enough: without a last move there is none that could have come from the
  // book.
  return engine != nullptr && engine->BookMove && !engine->LastMove.IsNull();
}

bool ManagerEngineControl::HasBestMove() const {
  const ChessEngine* engine = manager_.Engine();
  return engine != nullptr && engine->HasBestMove();
}

void ManagerEngineControl::StopSearch() {
  if (ChessEngine* engine = manager_.Engine()) engine->StopSearch();
}

void ManagerEngineControl::SearchPosition(const Position& position) {
  // With no game attached the move number falls back to 1.
  if (ChessEngine* engine = manager_.Engine()) {
    // The threat in analysis: the game's position for the other side.
    engine->SetPosition(position, game_ ? ThreatMoveNumber(game_->Cursor()) : 1);
    engine->StartSearch();
  }
}

// Renews only the move link and leaves the four others from Attach as they are; without a game it
// does nothing.
void ManagerEngineControl::BindMoveLink() {
  if (game_) manager_.ClientLink = CallbackLink(game_, &EngineMoved);
}

namespace {

// Lines asked by query kind (threat, hint, best-move arrow); the value is the depth
// setting read as seconds per move (query level kind 0).
constexpr int16_t kQueryLines[] = {1, 2, 1};
constexpr int16_t kQueryLevelKind = 0;

}  // namespace

// Starts a search whose answer comes later through OnQueryDone; false means that nothing was
// started. The kind must be 0 to 2 because it indexes kQueryLines: kind 1 with depth 5 asks for
// two lines at level value 5.
bool ManagerEngineControl::StartQuery(const GameCursor& cursor, int kind, int depth) {
  // One query at a time: a second one would save the first one's level as the game's.
  if (!game_ || query_.IsRunning() || !manager_.Engine() || kind < 0 || kind > 2) return false;
  // Set before the start, so that the handler is in place whenever the search ends.
  query_.ResultHandler = CallbackLink::Bind<ManagerEngineControl, &ManagerEngineControl::OnQueryDone>(this);
  const auto value = static_cast<int16_t>(depth);
  // A threat is searched from a single position with its own move number, the other kinds from the
  // game.
  if (kind == 0)
    query_.Start(cursor.GetPosition(), kQueryLines[0], value, kQueryLevelKind, ThreatMoveNumber(cursor));
  else
    query_.StartFromGame(cursor, kQueryLines[kind], value, kQueryLevelKind);
  return true;
}

// The argument is dropped and the game is passed 0; the lines themselves are read from query_ by
// QueryFirstMove and QueryLine.
int32_t ManagerEngineControl::OnQueryDone(std::intptr_t) { return game_ ? game_->OnQueryResult(0) : 0; }

// The engine plays what it has: its search end answers the query.
void ManagerEngineControl::StopQuery() {
  // Unlike EndQueries this leaves the query itself active, so its result can still be delivered.
  if (query_.IsRunning()) StopSearch();
}

Move ManagerEngineControl::QueryFirstMove() {
  EvaluatedLine line = query_.GetLine(0);
  // An empty line yields a default Move, so callers must be ready to get no real move.
  return line.line.Count() > 0 ? line.line.At(0) : Move{};
}

EvaluatedLine ManagerEngineControl::QueryLine(int n) { return query_.GetLine(n); }

bool ManagerEngineControl::EndQueries() {
  // A probe is stopped whether or not a query runs, but the return value speaks only of the query:
  // with just a probe searching, the result is false.
  if (EngineProbe* probe = EngineProbe::Current(); probe != nullptr && probe->IsSearching()) probe->Stop();
  if (!query_.IsRunning()) return false;
  // The engine gets its own level and links back; the query's search ends unread.
  query_.Stop();
  CancelSearch();
  return true;
}

int ManagerEngineControl::CountFriendGame(int outcome) { return friendCounter_ ? friendCounter_(outcome) : 0; }

void ManagerEngineControl::SetHandicapStrength(int level) {
  // The level is narrowed to 16 bits, so it has to fit that range.
  if (ChessEngine* engine = manager_.Engine()) engine->SetFunThreshold(static_cast<int16_t>(level));
}

}  // namespace zh
