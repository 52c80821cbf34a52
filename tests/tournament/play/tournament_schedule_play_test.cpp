// Engine tournaments of random movers: a stopped tournament stores only its finished
// games and goes on with the rest, a grown database asks for the first game, a
// changed tournament starts afresh without touching other records, and the games
// against the human participant are played one at a time.
#include <gtest/gtest.h>

#include <fstream>

#include "shell/message_ids.h"
#include "engines/book_manager.h"
#include "engines/chess_engine.h"
#include "database/game/game_cursor.h"
#include "tournament/play/tournament_fixture.h"

namespace zh::test {
namespace {

std::vector<int> Numbers(const EngineTournament& t) {
  std::vector<int> numbers;
  for (const auto& g : t.played) numbers.push_back(g.number);
  return numbers;
}

std::vector<int> Range(int first, int last) {
  std::vector<int> numbers;
  for (int n = first; n <= last; ++n) numbers.push_back(n);
  return numbers;
}

bool IsUnplayedRecord(TQGame& g) { return g.header.GetResult() == kNoResult && GameCursor(&g).LineEnd() == 0; }

class TournamentScheduleTest : public TournamentPlayTest {};

TEST_F(TournamentScheduleTest, AStoppedTournamentKeepsItsFinishedGamesAndPlaysTheRestLater) {
  AppendOtherGames({kWhiteWon, kNoResult});  // records 1 and 2: not this tournament's
  auto t = MakeTournament({"RandomA", "RandomB", "RandomC", "RandomD"}, 2);
  display.onMessage = [&](const std::string& line) {
    if (line.ends_with(" 6/12")) controller->OnStopButton();
  };
  t->Play();
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(t->firstGame, 3);
  EXPECT_EQ(t->lastGame, 14);
  EXPECT_EQ(Numbers(*t), Range(3, 7));
  EXPECT_EQ(t->complete, 0);
  {
    const auto stored = StoredGames();
    ASSERT_EQ(stored.size(), 14u);
    for (int n = 3; n <= 7; ++n) EXPECT_NE(stored[n - 1]->header.GetResult(), kNoResult) << n;
    for (int n = 8; n <= 14; ++n) EXPECT_TRUE(IsUnplayedRecord(*stored[n - 1])) << n;
  }

  // Another tournament's unplayed games now follow the schedule; the grown database
  // asks for the first game, answered with the schedule's own.
  AppendOtherGames({kNoResult, kNoResult}, "Stranger", "Guest");
  const auto before = HeaderBytes();
  display.onMessage = nullptr;
  services.numberAnswers = {3};
  t->Play();
  EXPECT_EQ(services.CallsStartingWith("AskNumber: ").size(), 1u);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(Numbers(*t), Range(8, 14));
  EXPECT_EQ(t->complete, 1);
  EXPECT_EQ(services.CallsStartingWith("InfoBox: " + GetMessageText(msg::M_TOURN_ALL_PLAYED)).size(), 1u);
  const auto after = HeaderBytes();
  ASSERT_EQ(after.size(), 16u);
  for (int n : {1, 2, 15, 16}) EXPECT_EQ(after[n - 1], before[n - 1]) << "record " << n;
  for (const auto& g : t->played) EXPECT_NE(g.result, kNoResult) << g.number << " " << g.result;


  // A finished tournament only says so.
  t->Play();
  EXPECT_TRUE(t->played.empty());
  EXPECT_EQ(services.CallsStartingWith("InfoBox: " + GetMessageText(msg::M_TOURN_ALL_PLAYED)).size(), 2u);
}

TEST_F(TournamentScheduleTest, AGrownDatabaseAsksForTheFirstGame) {
  auto t = MakeTournament({"RandomA", "RandomB", "RandomC"}, 1);
  ASSERT_EQ(t->WriteSchedule(), 0);
  t->gamesInDatabase = 3;
  AppendOtherGames({kDraw});
  // Cancel: nothing is played.
  const auto before = HeaderBytes();
  t->Play();
  EXPECT_TRUE(t->played.empty());
  EXPECT_EQ(HeaderBytes(), before);
  ASSERT_EQ(services.CallsStartingWith("AskNumber: ").size(), 1u);
  EXPECT_TRUE(services.CallsStartingWith("AskNumber: ")[0].ends_with("[1, 0..4]"));
  // 0: a new schedule after the other game.
  services.numberAnswers = {0};
  t->Play();
  EXPECT_EQ(t->firstGame, 5);
  EXPECT_EQ(t->lastGame, 7);
  EXPECT_EQ(Numbers(*t), Range(5, 7));
  const auto stored = StoredGames();
  for (int n = 1; n <= 3; ++n) EXPECT_TRUE(IsUnplayedRecord(*stored[n - 1])) << n;
}

TEST_F(TournamentScheduleTest, ChangedCyclesStartAfreshAndPlayNoOtherTournamentsRecords) {
  auto t = MakeTournament({"RandomA", "RandomB", "RandomC"}, 1);
  ASSERT_EQ(t->WriteSchedule(), 0);
  AppendOtherGames({kNoResult, kNoResult}, "Stranger", "Guest");
  t->gamesInDatabase = 5;
  t->cycles = 2;
  const auto before = HeaderBytes();
  t->Play();
  EXPECT_TRUE(Boxes().empty()) << "no record of another tournament is played";
  EXPECT_EQ(services.CallsStartingWith("WarningBox: " + GetMessageText(msg::M_TOURN_MODIFIED)).size(), 1u);
  EXPECT_EQ(t->firstGame, 6);
  EXPECT_EQ(t->lastGame, 11);
  EXPECT_EQ(Numbers(*t), Range(6, 11));
  const auto after = HeaderBytes();
  for (int n = 1; n <= 5; ++n) EXPECT_EQ(after[n - 1], before[n - 1]) << "record " << n;
}

TEST_F(TournamentScheduleTest, GamesAgainstTheHumanAreSkippedAndPlayedOneByOne) {
  auto t = MakeTournament({"RandomA", "You", "RandomB"}, 1);
  EXPECT_TRUE(t->HasHumanPlayer());
  // Nothing to play for the human yet: the engine game is still open.
  t->Play();
  ASSERT_EQ(t->played.size(), 1u);
  EXPECT_EQ(services.CallsStartingWith("InfoBox: " + GetMessageText(msg::M_TOURN_ENGINE_GAMES_PLAYED)).size(), 1u);
  // The round robin of three (A, You, B) after the Berger table of four, the fourth
  // a free round: You-B, A-You, B-A in records 1 to 3.
  EXPECT_EQ(t->played[0].number, 3);

  for (int k = 0; k < 2; ++k) {
    t->StartNextGame();
    const int number = 1 + k;
    EXPECT_EQ(t->currentGame, number);
    ASSERT_EQ(rated.entered.size(), static_cast<size_t>(k + 1));
    const int humanColour = k == 0 ? 0 : 1;
    EXPECT_EQ(rated.entered.back().colour, humanColour);
    EXPECT_EQ(display.turns.back(), humanColour == 1);
    EXPECT_EQ(display.serious.back(), true);
    if (humanColour == 1) {
      // The engine has White and moves at once.
      EXPECT_TRUE(WaitFor([&] { return game->Cursor().Ply() == 1; }, 20000));
    } else {
      EXPECT_EQ(game->Cursor().Ply(), 0);
    }
    game->SetGameResult(k == 0 ? kWhiteWon : kDraw);
    t->StoreGame();
    const auto stored = StoredGames();
    EXPECT_EQ(stored[number - 1]->header.GetResult(), k == 0 ? kWhiteWon : kDraw);
    EXPECT_EQ(stored[number - 1]->header.white.LastName(), k == 0 ? "You" : "RandomA");
  }
  EXPECT_TRUE(Boxes().empty());
  t->StartNextGame();
  EXPECT_EQ(services.CallsStartingWith("ErrorBox: " + GetMessageText(msg::M_TOURN_ALL_PLAYED)).size(), 1u);
}

TEST_F(TournamentScheduleTest, NoGameLeftAgainstTheHumanIsAWarning) {
  auto t = MakeTournament({"RandomA", "You"}, 1);
  t->StartNextGame();
  ASSERT_EQ(t->currentGame, 1);
  game->SetGameResult(kDraw);
  t->StoreGame();
  t->StartNextGame();
  EXPECT_EQ(services.CallsStartingWith("ErrorBox: " + GetMessageText(msg::M_TOURN_ALL_PLAYED)).size(), 1u);

  auto u = MakeTournament({"RandomA", "RandomB", "You"}, 1);
  u->StartNextGame();
  game->SetGameResult(kDraw);
  u->StoreGame();
  u->StartNextGame();
  game->SetGameResult(kDraw);
  u->StoreGame();
  u->StartNextGame();  // only the engine game is left
  EXPECT_EQ(services.CallsStartingWith("WarningBox: " + GetMessageText(msg::M_TOURN_NO_HUMAN_GAME)).size(), 1u);
}

TEST_F(TournamentScheduleTest, BooksAreLoadedOnceForTheRunAndAMissingOneIsLogged) {
  const std::string book = (dir / "main.ctg").string();
  std::ofstream(book) << "book";
  auto t = MakeTournament({"RandomA", "RandomB"}, 2);
  t->participants[0].book = book;
  t->participants[1].book = (dir / "missing.ctg").string();
  std::vector<std::string> whiteBooks;
  display.onMessage = [&](const std::string&) {
    const BookManager* b = manager->Engine() ? manager->Engine()->Book : nullptr;
    whiteBooks.push_back(b ? b->FileName() : "");
  };
  t->Play();
  ASSERT_EQ(t->played.size(), 2u);
  EXPECT_EQ(books->added, std::vector<std::string>{book});
  EXPECT_EQ(services.CallsStartingWith("Log: " + GetMessageText(msg::M_TOURN_NO_BOOK)).size(), 2u);
  // RandomA has White in the first game, Black in the second.
  EXPECT_EQ(whiteBooks, (std::vector<std::string>{book, ""}));
}

TEST_F(TournamentScheduleTest, CrosstableListsTheTournamentsGames) {
  AppendOtherGames({kDraw});
  auto t = MakeTournament({"RandomA", "RandomB", "RandomC"}, 1);
  ASSERT_EQ(t->WriteSchedule(), 0);
  t->ShowCrosstable();
  ASSERT_NE(display.crosstable, nullptr);
  ASSERT_EQ(display.crosstable->Count(), 3u);
  EXPECT_EQ(display.crosstable->Get(0), 2);
  EXPECT_EQ(display.crosstable->Get(2), 4);
}

}  // namespace
}  // namespace zh::test
