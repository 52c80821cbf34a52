/*
 * Settles a rated game from balance_, which holds the account as it was before the game, while the
 * possible loss goes only into the file. StartGame chooses colour and stake, GameStarted enters
 * the loss, Double rewrites that entry for the higher stake, and GameFinished or CancelGame
 * settles it. With a balance of 10 the start stores 9, one doubling stores 8, and a win then
 * stores 12. StartTournamentGame makes no entry; its game ends in the tournament.
 */
#include "tournament/rated_game_manager.h"

#include <algorithm>

#include "core/rules/board.h"

namespace zh {

RatedGameManager::RatedGameManager(RatedGamePlay& play, RatedGameDisplay* display,
                                   const std::filesystem::path& folder)
    : play_(play), display_(display ? display : &nullDisplay_), file_(folder) {
  file_.Load();
  // A user without a record keeps the start balance.
  if (const RatingRecord* r = file_.Find(play_.UserName())) balance_ = r->balance;
}

RatedGameManager::~RatedGameManager() {
  // Only games not yet saved: another start of the program may have saved its own
  // games into the file since this one read it.
  if (file_.Unsaved()) file_.Save();
}

void RatedGameManager::StartGame() {
  // A second start would record a second provisional loss for one game.
  if (running_) return;
  StartRatedGame();
  GameStarted();
}

void RatedGameManager::StartRatedGame() {
  running_ = true;
  tournamentGame_ = false;
  tournament_ = nullptr;
  userColour_ = file_.NextColourIsBlack(play_.UserName()) ? 1 : 0;
  doubleSide_ = kFirstDoubleSide;
  stake_ = 1;
  display_->ShowAccount(balance_, stake_);
}

void RatedGameManager::StartTournamentGame(EngineTournament* tournament, int32_t userColour) {
  running_ = true;
  tournamentGame_ = true;
  tournament_ = tournament;
  userColour_ = userColour;
  stake_ = 1;
}

void RatedGameManager::Record(int32_t result, bool replaceLast, int32_t balance) {
  file_.RecordGame(play_.UserName(), userColour_, opponentRating_, result, replaceLast, balance);
  // Saved at once, so the provisional loss is in the file even if the program ends during the
  // game.
  file_.Save();
}

void RatedGameManager::GameStarted() {
  stake_ = 1;
  if (userColour_ != 0) play_.MoveNow();
  // Fetched before Record, which stores it, and clamped because the file keeps ratings in 16 bits.
  opponentRating_ = static_cast<int16_t>(std::clamp(play_.OpponentRating(), -32768, 32767));
  // A game that never finishes counts as lost.
  Record(LossCode(), false, balance_ - stake_);
  display_->SetEngineCallback(true);
}

void RatedGameManager::GameFinished(int32_t result) {
  // EndRatedMode clears running_, so a second report of the same end changes nothing.
  if (!running_) return;
  const bool userWon = (result == kWhiteWon && userColour_ == 0) || (result == kBlackWon && userColour_ != 0);
  if (result != kNoResult && !tournamentGame_) {
    if (result == kWhiteWon) balance_ += userColour_ == 0 ? stake_ : -stake_;
    if (result == kBlackWon) balance_ += userColour_ == 0 ? -stake_ : stake_;
    Record(result, true, balance_);
  }
  EndRatedMode();
  if (tournamentGame_) {
    if (tournament_ != nullptr) play_.StoreTournamentGame(*tournament_);
  } else {
    const RatingStatistics s = file_.Statistics(play_.UserName());
    const int32_t level = AwardLevel(s.Counted(), s.performance);
    // Lower levels are better: with a best level of 12, reaching 11 is an award and reaching 12
    // again is not.
    if (level < play_.BestLevel()) {
      play_.SetBestLevel(level);
      display_->ShowAward(level, AwardTitle(level));
    } else if (userWon) {
      display_->PlayWinnerPiece();
    }
  }
  display_->SetEngineCallback(false);
}

void RatedGameManager::CancelGame() {
  if (!running_) return;
  if (!tournamentGame_) {
    // The account goes back to what it was before the provisional loss.
    file_.DropLastGame(play_.UserName());
    if (RatingRecord* r = file_.Find(play_.UserName())) r->balance = balance_;
    file_.Save();
  }
  EndRatedMode();
  display_->SetEngineCallback(false);
}

void RatedGameManager::Double(int32_t side) {
  stake_ *= 2;
  // Holds the opposite of the side that doubled; CanDouble tests this value.
  doubleSide_ = static_cast<int32_t>(OppositeSide(static_cast<uint32_t>(side)));
  // A tournament game has no provisional entry to rewrite.
  if (!tournamentGame_) Record(LossCode(), true, balance_ - stake_);
  display_->ShowAccount(balance_, stake_);
}

void RatedGameManager::EndRatedMode() {
  running_ = false;
  play_.RestoreEngine();
  display_->LeaveSeriousMode();
}

int32_t RatedGameManager::UserPerformance() { return file_.Statistics(play_.UserName()).performance; }

RatingStatistics RatedGameManager::StatisticsWithLevel() {
  RatingStatistics s = file_.Statistics(play_.UserName());
  // A title once reached is kept: a best level of 12 with games now worth 14 still gives 12.
  s.level = std::min(play_.BestLevel(), AwardLevel(s.Counted(), s.performance));
  balance_ = s.balance;
  return s;
}

}  // namespace zh
