// The rated game's links to the program: the game manager, the current engine object
// of the engine manager and the general settings.
#pragma once

#include "tournament/rated_game_manager.h"

namespace zh {

class AppParams;
class EngineManager;
class GameManager;

class ProgramRatedPlay final : public RatedGamePlay {
 public:
  // Any of them may be null; what it would answer then is the null form's.
  ProgramRatedPlay(GameManager* game, EngineManager* engines, AppParams* app)
      : game_(game), engines_(engines), app_(app) {}

  std::string UserName() const override;
  int32_t GameResult() const override;
  void MoveNow() override;
  int32_t OpponentRating() const override;
  void RestoreEngine() override;
  int32_t BestLevel() const override;
  void SetBestLevel(int32_t level) override;
  void StoreTournamentGame(EngineTournament& tournament) override;

 private:
  GameManager* game_;
  EngineManager* engines_;
  AppParams* app_;
};

}  // namespace zh
