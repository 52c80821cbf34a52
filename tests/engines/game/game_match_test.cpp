// The match loop on a scripted runner: where return games start, the book-exit and
// depth comments, the score by the winning side's engine, and the match database.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>

#include "database/database_manager.h"
#include "database/file_database.h"
#include "database/game/annotation_set.h"
#include "database/game/game_item.h"
#include "database/game/move_tree.h"
#include "engines/game/game_manager_fixture.h"
#include "engines/tournament/tournament_controller.h"

namespace zh::test {
namespace {

namespace fs = std::filesystem;

// Plays each game from a script of moves and ends it with a scripted result.
class ScriptedRunner : public TournamentRunner {
 public:
  struct Script {
    std::string moves;
    int result;
  };
  std::vector<Script> scripts;
  std::vector<std::string> names = {"Alpha", "Beta"};
  int exits[2] = {4, 7};
  int tenths[2] = {53, 61};
  int level = 4;
  // What each game saw: the pool indexes of white and black and the start ply.
  struct Played {
    int white, black, startPly;
  };
  std::vector<Played> played;
  int stopAfter = -1;
  // Runs inside each game (a user's stop, say).
  std::function<void()> duringGame;

  bool IsRunning() const override { return running; }
  void Begin(int) override { running = true; }
  void End() override { running = false; }
  void ResetStatistics() override {}
  void NoteStartBoard(const GameCursor&) override {}
  void SetNewGame() override {}
  int PlayEngineGame(GameManager& game, int white, int black) override {
    played.push_back({white, black, game.Cursor().Ply()});
    if (duringGame) duringGame();
    const Script& script = scripts.at(played.size() - 1);
    std::istringstream moves(script.moves);
    for (std::string m; moves >> m;)
      EXPECT_EQ(game.Cursor().AddMove((m[0] - 'a') * 8 + (m[1] - '1'), (m[2] - 'a') * 8 + (m[3] - '1'), 0, 2), 0) << m;
    if (static_cast<int>(played.size()) == stopAfter) Stop();
    return script.result;
  }
  // Device games: each plays its script with the engine on the game's engine side;
  // the last script stops the match.
  struct DeviceGame {
    int number, engineSide, startPly, lineEnd;
    bool rebel;
    std::string white, black;
    std::string startComments;  // the comments of the moves the game starts from
  };
  std::vector<DeviceGame> deviceGames;
  // The comment each device game leaves on its last move (a time-over word, say).
  std::string deviceEndComment;
  int PlayDeviceGame(GameManager& game, int number, bool, bool rebel, bool) override {
    std::string startComments;
    for (int ply = 0; ply < game.Cursor().Ply(); ++ply)
      if (const GameMove* move = game.Cursor().GetMove(ply); move && move->annotations)
        for (const std::string& text : move->annotations->CollectTextsAfter()) startComments += text;
    deviceGames.push_back({number, game.EngineSide(), game.Cursor().Ply(), game.Cursor().LineEnd(), rebel, game.Game().header.white.LastName(),
                           game.Game().header.black.LastName(), startComments});
    if (duringGame) duringGame();
    const Script& script = scripts.at(deviceGames.size() - 1);
    std::istringstream moves(script.moves);
    for (std::string m; moves >> m;)
      EXPECT_EQ(game.Cursor().AddMove((m[0] - 'a') * 8 + (m[1] - '1'), (m[2] - 'a') * 8 + (m[3] - '1'), 0, 2), 0) << m;
    if (MoveLine* line = game.Cursor().CurrentLine(); !deviceEndComment.empty() && line && line->Count() > 0)
      GetAnnotations(*line->GetMove(line->Count() - 1))->SetTextAfter(deviceEndComment, 0, kAllLanguages);
    if (deviceGames.size() == scripts.size()) game.StopDeviceMatch(true);
    return script.result;
  }
  // Start positions: each line in turn.
  std::vector<std::string> startLines;
  size_t nextLine = 0;
  int LoadStartPositions(Database&) override { return static_cast<int>(startLines.size()); }
  bool SetUpNextStart(GameCursor& cursor) override {
    std::istringstream moves(startLines.at(nextLine++ % startLines.size()));
    for (std::string m; moves >> m;)
      EXPECT_EQ(cursor.AddMove((m[0] - 'a') * 8 + (m[1] - '1'), (m[2] - 'a') * 8 + (m[3] - '1'), 0, 2), 0) << m;
    return true;
  }
  int BookExitPly(int side) const override { return exits[side]; }
  int AverageDepthTenths(int side) const override { return tenths[side]; }
  void Stop() override { stopped = true; }
  bool StopRequested() const override { return stopped; }
  std::string PlayerName(int engine) const override { return names.at(engine); }
  int LevelType(int) const override { return level; }
  void CopySettings(int, int) override {}
  bool SameBooks(int, int) const override { return true; }
  void ResetTimeTables() override {}

  bool running = false;
  bool stopped = false;
};

class MatchWindow : public FakeWindow {
 public:
  std::vector<std::string> titles;
  int flips = 0;
  void SetTitle(const std::string& title) override { titles.push_back(title); }
  void FlipBoard() override { ++flips; }
  int tutorToggles = 0;
  std::vector<int> toolButtons;
  CallbackLink toolLink, stopLink;
  void ToggleMoveListTutor() override { ++tutorToggles; }
  void AddToolButton(int bitmap, CallbackLink link) override {
    toolButtons.push_back(bitmap);
    toolLink = link;
  }
  CallbackLink SearchStopLink() const override { return stopLink; }
  void SetSearchStopLink(CallbackLink link) override { stopLink = link; }
};

// The coach's calls that a match makes.
class MatchCoach : public CoachView {
 public:
  std::vector<std::string> calls;
  void StartGame() override {
    calls.push_back("StartGame");
    startsHeld.push_back(held);
  }
  void HoldChatter(bool on) override { held = on; }
  bool held = false;
  std::vector<bool> startsHeld;
  void AnnounceEngineGame() override { calls.push_back("AnnounceEngineGame"); }
};

class MatchTest : public GameManagerTest {
 protected:
  MatchTest() {
    services.texts[msg::M_MATCH_TIME_CONTROL_BAD] = "Time control no good";
    services.texts[msg::M_MATCH_WHITE_ENGINE] = "White";
    services.texts[msg::M_MATCH_BLACK_ENGINE] = "Black";
    services.texts[msg::M_MATCH_BOTH_ENGINES] = "Both";
    services.texts[msg::M_MATCH_OUT_OF_BOOK] = "out of book";
    services.texts[msg::M_MATCH_DRAWS] = "draws";
    services.texts[msg::M_MATCH_DRAW] = "Draw";
    services.texts[msg::M_DEVMATCH_NO_AUTOPLAYER] = "Engine doesn't support Autoplayer.";
    services.texts[msg::M_DEVMATCH_VS] = "Match vs.";
    services.texts[msg::M_DEVMATCH_GAME] = "Game #";
    services.texts[msg::M_DEVMATCH_DRAW] = "draw.";
    services.texts[msg::M_DEVMATCH_WINS] = "wins.";
    services.texts[msg::M_DEVMATCH_UNEXPECTED] = "unexpected end.";
    services.texts[msg::M_DEVMATCH_DRAWS] = "draws/lines";
    services.texts[msg::M_DEVMATCH_UNFINISHED] = "unfinished";
    services.texts[msg::M_DEVMATCH_SETUP] = "Setup game no.:";
    folder = fs::temp_directory_path() / ("zh_match_unit_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    services.settings.engineMatchDatabase = (folder / "EngMatch.tqh").string();
    services.settings.autosaveDatabase = (folder / "AutoSave.tqh").string();
    SetCurrentDatabaseManager(&databases);
    GameManager::Links links;
    links.engine = &engine;
    links.window = &matchWindow;
    links.coach = &coach;
    game = std::make_unique<GameManager>(links);
    game->SetBoard(&board);
    game->SetTournamentRunner(&runner);
  }
  ~MatchTest() override {
    game.reset();
    SetCurrentDatabaseManager(nullptr);
    fs::remove_all(folder);
  }

  // The stored games of the match database.
  std::vector<std::unique_ptr<TQGame>> Stored() {
    std::vector<std::unique_ptr<TQGame>> games;
    TQFileDatabase* database = databases.OpenConfiguredDatabase(1);
    if (!database) return games;
    for (int n = 1; n <= database->GetCount(); ++n) {
      auto stored = std::make_unique<TQGame>();
      EXPECT_EQ(database->ReadGame(n, *stored, true), 0);
      games.push_back(std::move(stored));
    }
    databases.Release(database);
    return games;
  }

  static std::string CommentAt(TQGame& stored, int ply) {
    GameCursor cursor(&stored);
    const GameMove* move = cursor.GetMove(ply);
    if (!move || !move->annotations) return {};
    std::string all;
    for (const std::string& text : move->annotations->CollectTextsAfter()) all += text;
    return all;
  }

  static std::string GameComment(TQGame& stored) {
    AnnotationSet* own = stored.body.GetGameAnnotations();
    std::string all;
    if (own)
      for (const std::string& text : own->CollectTextsAfter()) all += text;
    return all;
  }

  fs::path folder;
  DatabaseManager databases;
  ScriptedRunner runner;
  MatchWindow matchWindow;
  MatchCoach coach;
};

constexpr const char* kOpening = "e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 c2c3 g8f6";

TEST_F(MatchTest, TheReturnGameStartsWhereTheFirstEngineLeftItsBookWithColoursChanged) {
  runner.scripts = {{kOpening, kWhiteWon}, {"f1b5 a7a6", kBlackWon}};
  game->RunCompCompGame(0, 1, 2, true, 0, false, 1, "Match");
  ASSERT_EQ(runner.played.size(), 2u);
  EXPECT_EQ(runner.played[0].white, 0);
  EXPECT_EQ(runner.played[1].white, 1) << "colours change";
  EXPECT_EQ(runner.played[0].startPly, 0);
  EXPECT_EQ(runner.played[1].startPly, 4) << "the earlier of the two book exits";
  EXPECT_EQ(matchWindow.flips, 1) << "only after the first game of a pair";

  auto stored = Stored();
  ASSERT_EQ(stored.size(), 2u);
  // The first game marks both exits, each at its own ply; the return game none.
  EXPECT_EQ(CommentAt(*stored[0], 4), "White out of book");
  EXPECT_EQ(CommentAt(*stored[0], 7), "Black out of book");
  EXPECT_EQ(CommentAt(*stored[1], 4), "");
  // The moves it shares with the first game come alone: the first game's last comment
  // ("Black out of book" on its last move) is not carried onto the exit's move.
  for (int ply = 0; ply < 4; ++ply) EXPECT_EQ(CommentAt(*stored[1], ply), "") << ply;
  // The return game shares the moves up to the exit, then goes its own way.
  GameCursor second(stored[1].get());
  EXPECT_EQ(second.LineEnd(), 6);
  EXPECT_EQ(second.GetMove(4)->to, (1 * 8) + 4) << "Bb5";
  EXPECT_EQ(stored[1]->header.white.LastName(), "Beta");
  EXPECT_EQ(stored[1]->header.black.LastName(), "Alpha");
  // The depth text of each stored game.
  EXPECT_NE(GameComment(*stored[0]).find("W=5.3 ply, B=6.1ply"), std::string::npos) << GameComment(*stored[0]);
  // Alpha won with white, then with black: 2:0.
  EXPECT_EQ(matchWindow.titles.back(), "Alpha - Beta      2:0,   0 draws");
  // The match's bar goes with it; the final score stays in sight in a box.
  EXPECT_EQ(services.CallsStartingWith("InfoBox: "),
            std::vector<std::string>{"InfoBox: Alpha - Beta      2:0,   0 draws"});
}

TEST_F(MatchTest, ExitsOnePlyApartGetOneComment) {
  runner.exits[0] = 4, runner.exits[1] = 5;
  runner.scripts = {{kOpening, kDraw}, {"f1b5", kDraw}};
  game->RunCompCompGame(0, 1, 2, true, 0, false, 1, "");
  auto stored = Stored();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(CommentAt(*stored[0], 5), "Both out of book");
  EXPECT_EQ(CommentAt(*stored[0], 4), "");
  EXPECT_NE(CommentAt(*stored[0], 7).find("Draw"), std::string::npos);
  EXPECT_EQ(matchWindow.titles.back(), "Alpha - Beta      0:0,   2 draws");
}

TEST_F(MatchTest, WithoutAlternationEveryWhiteWinIsTheFirstEngines) {
  runner.scripts = {{"e2e4", kWhiteWon}, {"d2d4", kWhiteWon}, {"c2c4", kBlackWon}, {"g1f3", kNoResult}};
  game->RunCompCompGame(0, 1, 4, false, 0, false, 1, "");
  ASSERT_EQ(runner.played.size(), 4u);
  for (const auto& p : runner.played) EXPECT_EQ(p.white, 0);
  EXPECT_EQ(matchWindow.flips, 0);
  // The undecided game is not stored.
  auto stored = Stored();
  ASSERT_EQ(stored.size(), 3u);
  int first = 0, second = 0;
  for (auto& g : stored) {
    const int result = g->header.GetResult();
    const std::string winner = result == kWhiteWon ? g->header.white.LastName() : g->header.black.LastName();
    (winner == "Alpha" ? first : second) += 1;
  }
  EXPECT_EQ(matchWindow.titles.back(),
            "Alpha - Beta      " + std::to_string(first) + ":" + std::to_string(second) + ",   0 draws");
  EXPECT_EQ(matchWindow.titles.back(), "Alpha - Beta      2:1,   0 draws");
}

TEST_F(MatchTest, OneEngineAgainstItselfNeverFlips) {
  runner.scripts = {{"e2e4", kDraw}, {"d2d4", kDraw}};
  game->RunCompCompGame(0, 0, 2, true, 0, false, 1, "");
  ASSERT_EQ(runner.played.size(), 2u);
  EXPECT_EQ(runner.played[1].startPly, 0);
  EXPECT_EQ(matchWindow.flips, 0);
}

TEST_F(MatchTest, TheStopEndsTheMatchAfterTheCurrentGameAndBadLevelsPlayNone) {
  runner.scripts = {{"e2e4", kDraw}, {"d2d4", kDraw}, {"c2c4", kDraw}};
  runner.stopAfter = 1;
  game->RunCompCompGame(0, 1, 3, false, 0, false, 1, "");
  EXPECT_EQ(runner.played.size(), 1u);
  EXPECT_EQ(Stored().size(), 1u);

  runner.stopped = false, runner.stopAfter = -1, runner.played.clear();
  for (const int level : {7, 9, 16}) {
    runner.level = level;
    game->RunCompCompGame(0, 1, 2, true, 0, false, 1, "");
    EXPECT_TRUE(runner.played.empty()) << level;
  }
  EXPECT_EQ(services.CallsStartingWith("ErrorBox: Time control no good").size(), 3u);
  runner.level = 8;
  game->RunCompCompGame(0, 1, 1, true, 0, false, 1, "");
  EXPECT_EQ(runner.played.size(), 1u);
}

// The commentator hears of the engine game once, after the new game that opens a match
// of several games and before its first game.
TEST_F(MatchTest, TheCommentatorHearsOfTheEngineGameOnceAfterItsNewGame) {
  for (const int games : {1, 2}) {
    runner.scripts = {{"e2e4", kDraw}, {"d2d4", kDraw}};
    runner.played.clear();
    coach.calls.clear();
    game->RunCompCompGame(0, 1, games, false, 0, false, 1, "");
    ASSERT_EQ(runner.played.size(), static_cast<size_t>(games));
    ASSERT_GE(coach.calls.size(), games == 1 ? 1u : 2u);
    if (games > 1) {
      EXPECT_EQ(coach.calls[0], "StartGame");
    }
    EXPECT_EQ(coach.calls[games == 1 ? 0 : 1], "AnnounceEngineGame");
    EXPECT_EQ(std::count(coach.calls.begin(), coach.calls.end(), "AnnounceEngineGame"), 1);
  }
}

// The match switches the move-list tutor off, keeps the coach quiet through its new
// game, and gives the window a stop button that ends it after the game it stops.
TEST_F(MatchTest, TheMatchQuietsTheCoachAtItsNewGameAndItsButtonStopsItAfterTheGame) {
  game->settings.moveListTutor = 1;
  coach.startsHeld.clear();
  runner.scripts = {{"e2e4", kDraw}, {"d2d4", kDraw}, {"c2c4", kDraw}};
  runner.duringGame = [&] { matchWindow.toolLink.Call(0); };
  game->RunCompCompGame(0, 1, 3, false, 0, false, 1, "");
  EXPECT_EQ(matchWindow.tutorToggles, 1);
  EXPECT_EQ(coach.startsHeld, std::vector<bool>{true});
  EXPECT_FALSE(coach.held);
  EXPECT_EQ(matchWindow.toolButtons, std::vector<int>{34});
  EXPECT_EQ(runner.played.size(), 1u);
  // A button left from the match stops nothing later.
  runner.stopped = false;
  matchWindow.toolLink.Call(0);
  EXPECT_FALSE(runner.stopped);
}

// In a device match the search display's stop ends the match after its game; the
// display gets its own stop back.
TEST_F(MatchTest, TheDisplaysStopEndsTheDeviceMatchAfterItsGame) {
  engine.deviceOpponent = true;
  int displayStops = 0;
  const CallbackLink own(&displayStops, [](void* n, std::intptr_t) { return ++*static_cast<int*>(n); });
  matchWindow.stopLink = own;
  runner.scripts = {{"e2e4", kNoResult}, {"d2d4", kNoResult}, {"c2c4", kNoResult}};
  runner.duringGame = [&] {
    if (runner.deviceGames.size() == 1) matchWindow.stopLink.Call(0);
  };
  game->RunDeviceMatch(false, nullptr, 1, false, true, "Opponent", "");
  EXPECT_EQ(runner.deviceGames.size(), 1u);
  EXPECT_EQ(displayStops, 0);
  EXPECT_EQ(matchWindow.stopLink, own);
  EXPECT_EQ(matchWindow.toolButtons, std::vector<int>{34});
}

// A match against the device opponent: the engine takes white in odd games and black
// in even ones, each game's end is logged by the winner's name, and the title keeps
// the engine's wins, its losses and the draws.
TEST_F(MatchTest, DeviceMatchLogsEachGameAndKeepsTheScoreInTheTitle) {
  engine.deviceOpponent = true;
  engine.name = "Zelko";
  runner.scripts = {{"e2e4", kWhiteWon}, {"d2d4", kWhiteWon}, {"c2c4", kDraw}, {"g1f3", kNoResult}};
  game->RunDeviceMatch(false, nullptr, 1, false, true, "Opponent", "Club match");
  ASSERT_EQ(runner.deviceGames.size(), 4u);
  for (const auto& g : runner.deviceGames) {
    EXPECT_EQ(g.engineSide, (g.number - 1) & 1) << g.number;
    EXPECT_EQ(g.engineSide == 0 ? g.white : g.black, "Zelko") << g.number;
    EXPECT_EQ(g.engineSide == 0 ? g.black : g.white, "Opponent") << g.number;
  }
  std::vector<std::string> logs;
  for (const std::string& line : services.CallsStartingWith("Log: ")) logs.push_back(line);
  EXPECT_EQ(logs, (std::vector<std::string>{"Log: Match vs. Opponent", "Log: Game #1: Zelko wins.",
                                            "Log: Game #2: Opponent wins.", "Log: Game #3: draw.",
                                            "Log: Game #4: unexpected end."}));
  ASSERT_EQ(matchWindow.titles.size(), 4u);
  EXPECT_EQ(matchWindow.titles[0], "Zelko - Opponent:   1-0,  0 draws/lines");
  EXPECT_EQ(matchWindow.titles[3], "Zelko - Opponent:   1-1,  1 draws/lines,  1 unfinished");
  EXPECT_EQ(game->Game().header.tournament.Title(), "Club match");
  EXPECT_FALSE(game->IsDeviceMatchRunning());
  EXPECT_FALSE(services.processRunning);
  EXPECT_EQ(board.inputEnabled, 1);
}

// The title's score after each series of endings: a game counts for the side that
// won it; a game that ended without a result counts for nobody and is named apart.
TEST_F(MatchTest, DeviceMatchTitleCountsOnlyDecidedGamesForEachSide) {
  engine.deviceOpponent = true;
  engine.name = "Zelko";
  // The engine plays White in odd games and Black in even ones.
  const struct {
    std::vector<int> results;
    const char* title;
  } cases[] = {
      {{kNoResult}, "Zelko - Opponent:   0-0,  0 draws/lines,  1 unfinished"},
      {{kWhiteWon, kNoResult}, "Zelko - Opponent:   1-0,  0 draws/lines,  1 unfinished"},
      {{kBlackWon, kBlackWon}, "Zelko - Opponent:   1-1,  0 draws/lines"},
      {{kWhiteWon, kWhiteWon, kDraw}, "Zelko - Opponent:   1-1,  1 draws/lines"},
      {{kNoResult, kDraw, kNoResult, kBlackWon}, "Zelko - Opponent:   1-0,  1 draws/lines,  2 unfinished"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    runner.scripts.clear();
    runner.deviceGames.clear();
    matchWindow.titles.clear();
    for (const int result : c.results) runner.scripts.push_back({"e2e4", result});
    game->RunDeviceMatch(false, nullptr, 1, false, true, "Opponent", "");
    ASSERT_EQ(runner.deviceGames.size(), c.results.size());
    ASSERT_FALSE(matchWindow.titles.empty());
    EXPECT_EQ(matchWindow.titles.back(), c.title);
  }
}

// From start positions the engine takes the side to move of a line in the odd game and
// the other side in the even one, which starts again at the end of the same line.
TEST_F(MatchTest, DeviceMatchFromStartPositionsPlaysEachLineWithBothColours) {
  engine.deviceOpponent = true;
  runner.startLines = {"e2e4 e7e5", "d2d4"};
  runner.scripts = {{"g1f3 b8c6", kDraw}, {"f1c4", kDraw}, {"d7d5", kDraw}};
  runner.deviceEndComment = "Time over";
  TQFileDatabase* positions = databases.OpenConfiguredDatabase(1);
  ASSERT_NE(positions, nullptr);
  game->RunDeviceMatch(true, positions, 1, false, false, "Opponent", "");
  databases.Release(positions);
  ASSERT_EQ(runner.deviceGames.size(), 3u);
  struct Expected {
    int engineSide, startPly;
  };
  const Expected expected[] = {{0, 2}, {1, 2}, {1, 1}};
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(runner.deviceGames[k].engineSide, expected[k].engineSide) << k + 1;
    EXPECT_EQ(runner.deviceGames[k].startPly, expected[k].startPly) << k + 1;
    EXPECT_EQ(runner.deviceGames[k].lineEnd, expected[k].startPly) << "the rest is deleted, game " << k + 1;
    // The even game starts from the line's moves alone: the odd game's end comment
    // stays with the odd game.
    EXPECT_EQ(runner.deviceGames[k].startComments, "") << k + 1;
  }
  // The line is cleared as the match begins (an earlier job's word is not the match's).
  EXPECT_EQ(matchWindow.lines,
            (std::vector<std::string>{"", "Setup game no.: 1", "Setup game no.: 2", "Setup game no.: 3"}));
}

// A set-up that serves the openings: each is played onto the new game's cursor; the
// set-up on the device notes the ply and the message line shown before it.
class RecordingSetup : public DeviceMatchSetup {
 public:
  explicit RecordingSetup(const MatchWindow& window) : window_(window) {}
  bool BeginMatch(int32_t lastOpening) override {
    calls.push_back("begin " + std::to_string(lastOpening));
    return true;
  }
  bool LoadNextOpening(Database&, GameManager& game) override {
    calls.push_back("load");
    if (openings.empty()) return false;
    std::istringstream moves(openings.front());
    openings.erase(openings.begin());
    for (std::string m; moves >> m;)
      EXPECT_EQ(game.Cursor().AddMove((m[0] - 'a') * 8 + (m[1] - '1'), (m[2] - 'a') * 8 + (m[3] - '1'), 0, 2), 0);
    return true;
  }
  void SetUpOnDevice(GameManager& game) override {
    calls.push_back("setup " + std::to_string(game.Cursor().Ply()) + " after " + window_.lines.back());
    setupDone = true;
  }
  std::vector<std::string> openings;
  std::vector<std::string> calls;

 private:
  const MatchWindow& window_;
};

TEST_F(MatchTest, DeviceMatchTakesItsOpeningsFromTheSetUpAndSetsEachGameUp) {
  engine.deviceOpponent = true;
  RecordingSetup setup(matchWindow);
  setup.openings = {"e2e4 e7e5", "d2d4"};
  game->SetDeviceMatchSetup(&setup);
  runner.startLines = {"c2c4"};  // not used while the set-up serves the openings
  runner.scripts = {{"g1f3", kDraw}, {"f1c4", kDraw}, {"d7d5", kDraw}};
  TQFileDatabase* positions = databases.OpenConfiguredDatabase(1);
  ASSERT_NE(positions, nullptr);
  game->RunDeviceMatch(true, positions, 5, false, false, "Opponent", "");
  ASSERT_EQ(runner.deviceGames.size(), 3u);
  EXPECT_EQ(setup.calls, (std::vector<std::string>{"begin 4", "load", "setup 2 after Setup game no.: 1",
                                                   "setup 2 after Setup game no.: 2", "load",
                                                   "setup 1 after Setup game no.: 3"}));
  EXPECT_EQ(runner.nextLine, 0u);
  EXPECT_EQ(runner.deviceGames[2].startPly, 1);

  // Without an opening the match ends before its game.
  runner.deviceGames.clear();
  setup.calls.clear();
  game->RunDeviceMatch(true, positions, 1, false, false, "Opponent", "");
  EXPECT_EQ(setup.calls, (std::vector<std::string>{"begin 0", "load"}));
  EXPECT_TRUE(runner.deviceGames.empty());
  EXPECT_FALSE(game->IsDeviceMatchRunning());
  EXPECT_FALSE(services.processRunning);
  databases.Release(positions);
  game->SetDeviceMatchSetup(nullptr);
}

// A stop of the match ends the set-up waiting on the device.
TEST_F(MatchTest, StoppingTheDeviceMatchEndsItsSetUp) {
  DeviceMatchSetup setup;
  game->SetDeviceMatchSetup(&setup);
  game->StopDeviceMatch(false);
  EXPECT_FALSE(setup.setupDone) << "the end of one game is no cancel";
  game->StopDeviceMatch(true);
  EXPECT_TRUE(setup.setupDone);
  game->SetDeviceMatchSetup(nullptr);
}

TEST_F(MatchTest, RebelWithinTheFirstFourCharactersMarksTheOpponent) {
  engine.deviceOpponent = true;
  struct Case {
    const char* name;
    bool rebel;
  };
  // An empty name stands for the user's full name.
  const Case cases[] = {{"Rebel 10", true}, {"ProRebel", true}, {"Pro Rebel", false}, {"Mephisto", false}, {"", true}};
  game->settings.userFullName = "Rebel Fan";
  for (const Case& c : cases) {
    runner.deviceGames.clear();
    runner.scripts = {{"e2e4", kDraw}};
    game->RunDeviceMatch(false, nullptr, 1, false, false, c.name, "");
    ASSERT_EQ(runner.deviceGames.size(), 1u) << c.name;
    EXPECT_EQ(runner.deviceGames[0].rebel, c.rebel) << c.name;
  }
}

TEST_F(MatchTest, AnEngineWithoutTheDeviceOptionPlaysNoDeviceMatch) {
  runner.scripts = {{"e2e4", kDraw}};
  game->RunDeviceMatch(false, nullptr, 1, false, false, "Opponent", "");
  EXPECT_TRUE(runner.deviceGames.empty());
  EXPECT_EQ(services.CallsStartingWith("ErrorBox: Engine doesn't support Autoplayer.").size(), 1u);
  EXPECT_FALSE(services.processRunning);
}

}  // namespace
}  // namespace zh::test
