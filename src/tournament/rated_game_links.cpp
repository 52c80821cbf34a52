/*
 * Answers a rated game's questions from the program's live objects and passes its orders on to
 * them. Where a pointer is null the answer is an empty name, no result, rating 0 or untitled, and
 * an order does nothing.
 */
#include "tournament/rated_game_links.h"

#include "shell/app_params.h"
#include "database/game/header_items.h"
#include "engines/chess_engine.h"
#include "engines/engine_manager.h"
#include "engines/game/game_manager.h"

namespace zh {

// The rating file finds the user's record by this name, so putting it together differently would
// leave the existing record unfound.
std::string ProgramRatedPlay::UserName() const {
  if (app_ == nullptr) return {};
  const PlayerName& name = app_->GetUserPlayer();
  TQPlayer player;
  player.SetLastName(name.surname);
  player.SetFirstName(name.firstName);
  return player.FullName();
}

int32_t ProgramRatedPlay::GameResult() const { return game_ ? game_->ResultCode() : RatedGamePlay::GameResult(); }

void ProgramRatedPlay::MoveNow() {
  if (game_) game_->MoveNow();
}

int32_t ProgramRatedPlay::OpponentRating() const {
  ChessEngine* engine = engines_ ? engines_->Engine() : nullptr;
  return engine ? engine->Estimator.OpponentRating() : 0;
}

void ProgramRatedPlay::RestoreEngine() {
  ChessEngine* engine = engines_ ? engines_->Engine() : nullptr;
  if (engine == nullptr) return;
  // The search is cancelled before the saved query parameters are put back.
  engine->CancelSearch();
  if (engine->QuerySaved) engine->RestoreQueryParams();
}

int32_t ProgramRatedPlay::BestLevel() const { return app_ ? app_->title : AppParams::kUntitled; }

void ProgramRatedPlay::SetBestLevel(int32_t level) {
  if (app_) app_->title = static_cast<int16_t>(level);
}

void ProgramRatedPlay::StoreTournamentGame(EngineTournament& tournament) { tournament.StoreGame(); }

}  // namespace zh
