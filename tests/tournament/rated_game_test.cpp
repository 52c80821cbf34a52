// Rated games through a fake game manager and a recording display: the provisional
// loss, the real result, doubled stakes, colours, tournament games and awards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/temp_dir.h"
#include "support/recording_services.h"
#include "shell/app_params.h"
#include "tournament/rated_game_links.h"
#include "tournament/rated_game_manager.h"

namespace zh {
namespace {

class FakePlay final : public RatedGamePlay {
 public:
  std::string UserName() const override { return "Doe,J"; }
  int32_t GameResult() const override { return result; }
  void MoveNow() override { calls.push_back("MoveNow"); }
  int32_t OpponentRating() const override { return rating; }
  void RestoreEngine() override { calls.push_back("RestoreEngine"); }
  int32_t BestLevel() const override { return best; }
  void SetBestLevel(int32_t level) override { best = level; }
  void StoreTournamentGame(EngineTournament& t) override { stored.push_back(&t); }

  int32_t result = kNoResult;
  int32_t rating = 2000;
  int32_t best = 19;
  std::vector<std::string> calls;
  std::vector<EngineTournament*> stored;
};

class RecordingDisplay final : public RatedGameDisplay {
 public:
  void ShowAccount(int32_t balance, int32_t stake) override {
    calls.push_back("Account " + std::to_string(balance) + " " + std::to_string(stake));
  }
  void LeaveSeriousMode() override { calls.push_back("SeriousOff"); }
  void ShowAward(int32_t level, const std::string& title) override {
    calls.push_back("Award " + std::to_string(level) + " " + title);
  }
  void PlayWinnerPiece() override { calls.push_back("Winner"); }
  void SetEngineCallback(bool on) override { calls.push_back(on ? "Callback on" : "Callback off"); }
  std::vector<std::string> calls;
};

class RatedGames : public ::testing::Test {
 protected:
  RatedGames() { services.texts[2080] = "untitled", services.texts[185 - 18] = "Newcomer"; }
  const RatingRecord& Record() { return *manager.File().Find("Doe,J"); }
  const RatedGameEntry& Last() { return Record().entries[static_cast<size_t>(Record().games - 1)]; }
  // A whole game with `result` (the game's code).
  void Play(int32_t result) {
    manager.StartGame();
    play.result = result;
    manager.GameFinished();
  }
  // A whole game that the user wins.
  void Win() {
    manager.StartGame();
    play.result = manager.UserColour() == 0 ? kWhiteWon : kBlackWon;
    manager.GameFinished();
  }

  test::RecordingServices services;
  test::TempDir dir;
  FakePlay play;
  RecordingDisplay display;
  RatedGameManager manager{play, &display, dir.Path()};
};

TEST_F(RatedGames, ProvisionalLossThenTheRealResult) {
  manager.StartGame();
  EXPECT_TRUE(manager.IsRunning());
  EXPECT_TRUE(manager.GameState().IsRatedGame());
  EXPECT_EQ(manager.UserColour(), 0);
  EXPECT_EQ(Record().games, 1);
  EXPECT_EQ(Last(), (RatedGameEntry{2000, 0, kUserLost}));
  EXPECT_EQ(Record().balance, 99);
  EXPECT_EQ(display.calls, (std::vector<std::string>{"Account 100 1", "Callback on"}));
  // The file holds the loss already: a program that dies now counts it.
  RatingFile onDisk(dir.Path());
  onDisk.Load();
  ASSERT_NE(onDisk.Find("Doe,J"), nullptr);
  EXPECT_EQ(onDisk.Find("Doe,J")->balance, 99);

  play.result = kWhiteWon;
  display.calls.clear();
  manager.GameState().RatedGameFinished();
  EXPECT_FALSE(manager.IsRunning());
  EXPECT_EQ(Record().games, 1);
  EXPECT_EQ(Last().result, kUserWon);
  EXPECT_EQ(Record().balance, 101);
  EXPECT_EQ(manager.Balance(), 101);
  EXPECT_EQ(display.calls, (std::vector<std::string>{"SeriousOff", "Winner", "Callback off"}));
  EXPECT_EQ(play.calls, (std::vector<std::string>{"RestoreEngine"}));
  // A second end of the same game changes nothing.
  manager.GameFinished();
  EXPECT_EQ(Record().balance, 101);
}

TEST_F(RatedGames, ColoursAlternateAndBlackWinsAreTheUsers) {
  Play(kWhiteWon);  // white: won
  EXPECT_EQ(manager.UserColour(), 0);
  play.calls.clear();
  manager.StartGame();
  EXPECT_EQ(manager.UserColour(), 1);
  EXPECT_EQ(play.calls.front(), "MoveNow");  // the engine opens for white
  play.result = kBlackWon;
  manager.GameFinished();
  EXPECT_EQ(Last(), (RatedGameEntry{2000, 1, kUserWon}));
  EXPECT_EQ(Record().balance, 102);
  Play(kDraw);  // white again: a draw keeps the balance
  EXPECT_EQ(Last(), (RatedGameEntry{2000, 0, kUserDrew}));
  EXPECT_EQ(Record().balance, 102);
  Play(kWhiteWon);  // black: lost
  EXPECT_EQ(Last(), (RatedGameEntry{2000, 1, kUserLost}));
  EXPECT_EQ(Record().balance, 101);
  Play(kNoResult);  // no result: the loss stays
  EXPECT_EQ(Last(), (RatedGameEntry{2000, 0, kUserLost}));
  EXPECT_EQ(Record().balance, 100);
  EXPECT_EQ(manager.Balance(), 101);
  EXPECT_EQ(Record().games, 5);

  // The balance of the user's record is taken at the next start.
  RatedGameManager again(play, nullptr, dir.Path());
  EXPECT_EQ(again.Balance(), 100);
}

TEST_F(RatedGames, CancelledGameLeavesNoEntry) {
  Play(kWhiteWon);
  manager.StartGame();
  EXPECT_EQ(Record().games, 2);
  manager.CancelGame();
  EXPECT_FALSE(manager.IsRunning());
  EXPECT_EQ(Record().games, 1);
  RatingFile onDisk(dir.Path());
  onDisk.Load();
  EXPECT_EQ(onDisk.Find("Doe,J")->games, 1);
}

TEST_F(RatedGames, DoublingRaisesTheStakeAndRewritesTheLoss) {
  manager.StartGame();
  EXPECT_TRUE(manager.CanDouble());
  manager.DoubleStake(RatedGameHooks::kUserDoubled);
  EXPECT_EQ(manager.DoubleSide(), RatedGameHooks::kEngineDoubled);
  EXPECT_FALSE(manager.MayUserDouble());
  manager.DoubleStake(RatedGameHooks::kEngineDoubled);
  EXPECT_TRUE(manager.CanDouble());
  EXPECT_EQ(manager.Stake(), 4);
  EXPECT_EQ(Record().games, 1);
  EXPECT_EQ(Record().balance, 96);
  EXPECT_EQ(display.calls.back(), "Account 100 4");
  play.result = kWhiteWon;
  manager.GameFinished();
  EXPECT_EQ(Record().balance, 104);
  // The next game plays for 1 again.
  manager.StartGame();
  EXPECT_EQ(manager.Stake(), 1);
  EXPECT_EQ(manager.DoubleSide(), 2);
}

TEST_F(RatedGames, TournamentGameGoesToTheTournament) {
  EngineTournament tournament(dir / "none.trn");
  TournamentRatedGames& hooks = manager;
  hooks.EnterTournamentMode(tournament, 1);
  EXPECT_TRUE(manager.IsRunning());
  EXPECT_TRUE(manager.IsTournamentGame());
  EXPECT_EQ(manager.UserColour(), 1);
  manager.DoubleStake(RatedGameHooks::kUserDoubled);
  play.result = kBlackWon;
  display.calls.clear();
  manager.GameFinished();
  EXPECT_EQ(play.stored, (std::vector<EngineTournament*>{&tournament}));
  EXPECT_EQ(manager.File().Find("Doe,J"), nullptr);  // nothing rated, no award
  EXPECT_EQ(display.calls, (std::vector<std::string>{"SeriousOff", "Callback off"}));
}

TEST_F(RatedGames, BetterLevelShowsTheAwardOnce) {
  for (int i = 0; i < 5; ++i) Win();
  EXPECT_EQ(play.best, 19);
  display.calls.clear();
  Win();  // the sixth game: level 18
  EXPECT_EQ(play.best, 18);
  EXPECT_EQ(display.calls, (std::vector<std::string>{"Account 105 1", "Callback on", "SeriousOff",
                                                     "Award 18 Newcomer", "Callback off"}));
  display.calls.clear();
  Win();  // level 18 again: the winner's piece, no award
  EXPECT_EQ(display.calls.back(), "Callback off");
  EXPECT_EQ(display.calls[display.calls.size() - 2], "Winner");
  const RatingStatistics s = manager.StatisticsWithLevel();
  EXPECT_EQ(s.level, 18);
  EXPECT_EQ(s.Counted(), 7);
  EXPECT_EQ(manager.UserPerformance(), 2800);
}

// Two starts of the program over one user folder: the second, started first, plays no
// rated game; the games that the first records meanwhile stay in the file when the
// second ends.
TEST_F(RatedGames, AStartThatRecordedNothingLeavesTheOthersGamesInTheFile) {
  {
    FakePlay idlePlay;
    RecordingDisplay idleDisplay;
    RatedGameManager idle(idlePlay, &idleDisplay, dir.Path());
    Play(kWhiteWon);
    Play(kBlackWon);
  }
  RatingFile onDisk(dir.Path());
  onDisk.Load();
  ASSERT_NE(onDisk.Find("Doe,J"), nullptr);
  EXPECT_EQ(onDisk.Find("Doe,J")->games, 2);
}

TEST(RatedGameLinks, UserNameAndBestLevelComeFromTheSettings) {
  AppParams app{ShellEnvironment{}};
  app.surName = "Doe", app.christName = "John";
  app.title = 12;
  ProgramRatedPlay play(nullptr, nullptr, &app);
  EXPECT_EQ(play.UserName(), "Doe,J");
  EXPECT_EQ(play.BestLevel(), 12);
  play.SetBestLevel(9);
  EXPECT_EQ(app.title, 9);
  // Without a game or an engine: no result, no rating.
  EXPECT_EQ(play.GameResult(), kNoResult);
  EXPECT_EQ(play.OpponentRating(), 0);
  play.MoveNow();
  play.RestoreEngine();
  EXPECT_EQ(ProgramRatedPlay(nullptr, nullptr, nullptr).BestLevel(), AppParams::kUntitled);
}

TEST(RatedGameNulls, NothingRunsWithoutAManager) {
  RatedGameHooks hooks;
  EXPECT_FALSE(hooks.IsRunning());
  TournamentState state;
  EXPECT_FALSE(state.IsRatedGame());
}

}  // namespace
}  // namespace zh
