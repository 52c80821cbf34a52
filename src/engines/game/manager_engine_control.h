// The game manager's engine side played by the engine manager and its current engine
// object: the calls of GameEngineControl forwarded, the manager's client links bound
// to the game manager, and the one query of hints, arrows and threats.
#pragma once

#include <functional>

#include "engines/engine_query.h"
#include "engines/game/game_views.h"

namespace zh {

class EngineManager;
class GameManager;

class ManagerEngineControl final : public GameEngineControl {
 public:
  explicit ManagerEngineControl(EngineManager& manager) : manager_(manager) {}
  ~ManagerEngineControl() override;
  ManagerEngineControl(const ManagerEngineControl&) = delete;
  ManagerEngineControl& operator=(const ManagerEngineControl&) = delete;

  // The engine's move, the flag fall and a host that ended during the engine's move
  // go to `game`; null unbinds them.
  void Attach(GameManager* game);

  bool HasEngine() const override;
  Move GetEngineMove() override;
  void StartEngineMove(const GameCursor& cursor) override;
  void StartPondering() override;
  void CancelSearch() override;
  void ClearSearchDisplay() override;
  void SelectEngine(int index) override;
  void SearchGame(const GameCursor& cursor) override;
  void SwitchClock(int ply) override;
  void PauseClock() override;
  void StopClockAtGameEnd() override;
  void ResetClocks(int side) override;
  void FillClockFromGame(std::span<const int32_t> times) override;
  void TakeBackClock(int ply) override;
  void ClockBackToPly(int ply, bool run = false) override;
  void TakeBackKeepingTime(int ply, bool run) override;
  bool EngineMoveRefused() override;
  void ResumeClock() override;
  void HoldClock() override;
  void ReleaseClock() override;
  bool IsClockRunning() const override;
  bool IsAskedToMoveAt(int ply) const override;
  void AddExtraTime(int side) override;
  int32_t GetElapsed() const override;
  std::string EngineName() const override;
  std::string LevelDescription() const override;
  int LevelType() const override;
  bool SupportsDeviceOpponent() const override;
  void SaveGameParams() override;
  void RestoreGameParams() override;
  bool GetScore(EvalValue& score) const override;
  bool HasQuizTactic() const override;
  bool IsStartingSearch() const override;

  // Turns and queries.
  bool IsSearching() const override;
  bool IsBlocked() const override;
  bool IsOnOpponentsTime() const override;
  bool ThinksOnOpponentsTimeFrom(const Position& position) const override;
  bool IsInputLocked() const override;
  bool IsSelfDriven() const override;
  bool HasBestMove() const override;
  void StopSearch() override;
  void SearchPosition(const Position& position) override;
  void BindMoveLink() override;
  bool StartQuery(const GameCursor& cursor, int kind, int depth) override;
  // The engine's own query, or a probe of a position on the engine (the quiz's
  // question, the coach's remarks): the engine's search is theirs until it ends.
  bool IsQueryRunning() const override {
    const EngineProbe* probe = EngineProbe::Current();
    return query_.IsRunning() || (probe != nullptr && probe->IsSearching());
  }
  void StopQuery() override;
  Move QueryFirstMove() override;
  EvaluatedLine QueryLine(int n) override;
  bool EndQueries() override;

  // Friend mode: `counter` counts a decided game (the friend outcome) in the
  // statistics and answers the new strength level; unset, nothing is counted.
  void SetFriendCounter(std::function<int(int outcome)> counter) { friendCounter_ = std::move(counter); }
  int CountFriendGame(int outcome) override;
  void SetHandicapStrength(int level) override;

 private:
  int32_t OnQueryDone(std::intptr_t query);

  EngineManager& manager_;
  GameManager* game_ = nullptr;
  EngineQuery query_;
  std::function<int(int)> friendCounter_;
};

}  // namespace zh
