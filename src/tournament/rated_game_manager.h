// The user's rated games against the program: each game is entered in the rating
// file as lost when it starts and rewritten with its real result when it ends, for a
// stake that doubles with each doubling; the winner takes the stake into the user's
// account. A rated game inside an engine tournament goes to the tournament instead.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "shell/shell_hooks.h"
#include "engines/game/game_views.h"
#include "tournament/engine_tournament.h"
#include "tournament/rating_file.h"

namespace zh {

// What a rated game asks of the game manager, the current engine object and the
// settings. The null form plays no game.
class RatedGamePlay {
 public:
  virtual ~RatedGamePlay() = default;
  // The user's name as the rating file keeps it.
  virtual std::string UserName() const { return {}; }
  // The game manager's result code: 2 White won, 0 Black won, 1 draw, 3 none.
  virtual int32_t GameResult() const { return kNoResult; }
  // The engine takes the side to move.
  virtual void MoveNow() {}
  // The rating the engine object plays at in this game.
  virtual int32_t OpponentRating() const { return 0; }
  // The engine's search cancelled and its query settings restored.
  virtual void RestoreEngine() {}
  // The best (lowest) award level the user has reached, kept in the settings.
  virtual int32_t BestLevel() const { return 19; }
  virtual void SetBestLevel(int32_t level) { (void)level; }
  // A finished tournament game goes to its tournament.
  virtual void StoreTournamentGame(EngineTournament& tournament) { (void)tournament; }
};

// What a rated game shows or plays. The null form shows nothing.
class RatedGameDisplay {
 public:
  virtual ~RatedGameDisplay() = default;
  virtual void ShowAccount(int32_t balance, int32_t stake) { (void)balance, (void)stake; }
  // The game window leaves serious mode.
  virtual void LeaveSeriousMode() {}
  // A better award level than ever before.
  virtual void ShowAward(int32_t level, const std::string& title) { (void)level, (void)title; }
  virtual void PlayWinnerPiece() {}
  // The engine object's callback to the game window, set while a rated game runs.
  virtual void SetEngineCallback(bool on) { (void)on; }
};

class RatedGameManager final : public RatedGameHooks, public TournamentRatedGames {
 public:
  static constexpr int32_t kFirstDoubleSide = 2;

  // Loads the rating file of `folder` (empty: the user's folder) and takes the balance
  // of the user's record.
  explicit RatedGameManager(RatedGamePlay& play, RatedGameDisplay* display = nullptr,
                            const std::filesystem::path& folder = {});
  // Saves the rating file.
  ~RatedGameManager() override;
  RatedGameManager(const RatedGameManager&) = delete;
  RatedGameManager& operator=(const RatedGameManager&) = delete;

  void SetDisplay(RatedGameDisplay* display) { display_ = display ? display : &nullDisplay_; }

  // The game window's rated-game calls. Starting a game starts it at once; while one
  // runs, no other starts.
  bool IsRunning() const override { return running_; }
  void StartGame() override;
  // The running game's provisional entry goes (a tournament game has none) and the
  // rated mode ends.
  void CancelGame() override;
  void DoubleStake(int side) override { Double(side); }
  bool MayUserDouble() const override { return CanDouble(); }
  void GameFinished() override { GameFinished(play_.GameResult()); }
  // A tournament game against the human participant.
  void EnterTournamentMode(EngineTournament& tournament, int humanColour) override {
    StartTournamentGame(&tournament, humanColour);
  }
  // The game manager's rated-game calls: the flag and the end of the game.
  TournamentState& GameState() { return state_; }

  void StartRatedGame();
  void StartTournamentGame(EngineTournament* tournament, int32_t userColour);
  // Records the game as lost until it ends.
  void GameStarted();
  // `result` is the game manager's code; 3 leaves the provisional entry as it is.
  void GameFinished(int32_t result);
  // `side`: the side that doubled (kEngineDoubled or kUserDoubled).
  void Double(int32_t side);
  bool CanDouble() const { return doubleSide_ != kEngineDoubled; }

  int32_t UserPerformance();
  RatingStatistics StatisticsWithLevel();

  RatingFile& File() { return file_; }
  std::string UserName() const { return play_.UserName(); }
  int32_t UserColour() const { return userColour_; }
  int32_t Stake() const { return stake_; }
  int32_t Balance() const { return balance_; }
  int32_t DoubleSide() const { return doubleSide_; }
  int32_t OpponentRating() const { return opponentRating_; }
  bool IsTournamentGame() const { return tournamentGame_; }

 private:
  class State final : public TournamentState {
   public:
    explicit State(RatedGameManager& owner) : owner_(owner) {}
    bool IsRatedGame() const override { return owner_.IsRunning(); }
    void RatedGameFinished() override { owner_.GameFinished(); }

   private:
    RatedGameManager& owner_;
  };

  void EndRatedMode();
  int32_t LossCode() const { return userColour_ == 0 ? kBlackWon : kWhiteWon; }
  void Record(int32_t result, bool replaceLast, int32_t balance);

  RatedGamePlay& play_;
  RatedGameDisplay nullDisplay_;
  RatedGameDisplay* display_;
  State state_{*this};
  RatingFile file_;
  int32_t userColour_ = 0;
  int16_t opponentRating_ = 0;
  int32_t stake_ = 1;
  int32_t balance_ = RatingRecord::kStartBalance;
  int32_t doubleSide_ = kFirstDoubleSide;
  EngineTournament* tournament_ = nullptr;
  bool running_ = false;
  bool tournamentGame_ = false;
};

}  // namespace zh
