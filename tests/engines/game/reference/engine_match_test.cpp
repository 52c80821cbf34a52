// Engine matches through the tournament controller: ZelkoHome2 plays itself at a
// fixed depth, every game is stored in the match database with the result its final
// position gives, and the window's title keeps the score of the stored games.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>

#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/temp_folder.h"
#include "database/database_manager.h"
#include "database/file_database.h"
#include "database/game/game_cursor.h"
#include "database/game/game_item.h"
#include "enginemodule/host/engine_host.h"
#include "engines/chess_engine.h"
#include "engines/device_manager.h"
#include "engines/devicehost/com_ports.h"
#include "engines/devicehost/device_host.h"
#include "engines/engine_fixture.h"
#include "engines/engine_manager.h"
#include "engines/engine_pool.h"
#include "engines/game/game_doubles.h"
#include "engines/game/manager_engine_control.h"
#include "engines/search_params.h"
#include "engines/tournament/tournament_controller.h"
#include "engines/game/reference/scripted_user.h"
#include "engines/time_control.h"
#include "support/eco_lines.h"
#include "support/fake_board.h"
#include "support/test_fen.h"
#include "support/uci_engine.h"

namespace zh::test {
namespace {

namespace fs = std::filesystem;

class MatchWindow : public FakeWindow {
 public:
  std::vector<std::string> titles;
  int flips = 0;
  std::function<void()> onTitle;
  void SetTitle(const std::string& title) override {
    titles.push_back(title);
    if (onTitle) onTitle();
  }
  void FlipBoard() override { ++flips; }
};

class EngineMatches : public EngineTest {
 public:
  EngineMatches() {
    RunOnTheRealClock(5);
    folder = fs::temp_directory_path() / ("zh_match_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    services.settings.engineMatchDatabase = (folder / "EngMatch.tqh").string();
    services.settings.autosaveDatabase = (folder / "AutoSave.tqh").string();
    SetCurrentDatabaseManager(&databases);
  }
  ~EngineMatches() override {
    if (control) control->Attach(nullptr);
    game.reset();
    SetCurrentDatabaseManager(nullptr);
    fs::remove_all(folder);
  }

  // One engine object playing ZelkoHome2 at a fixed depth.
  void SetUpEngine(int depth, const std::string& module = ZH_ZELKOHOME2_MODULE) {
    manager = std::make_unique<EngineManager>(token);
    const int index = manager->Pool().CreateSession();
    ChessEngine* engine = manager->Pool().GetSession(index);
    ASSERT_NE(engine, nullptr);
    EngineInstance* instance = Load(module);
    ASSERT_NE(instance, nullptr);
    engine->AttachEngine(instance);
    manager->SetEngine(engine);
    manager->BindLinks(*engine);
    engine->Params.BookOn = 0;
    engine->Params.SearchType = kLevelFixedDepth;
    engine->Params.SearchDepth = static_cast<int16_t>(depth);
    control = std::make_unique<ManagerEngineControl>(*manager);
    controller = std::make_unique<TournamentController>(manager.get());
    controller->moveDeadlineMs = 60000;
    GameManager::Links links;
    links.engine = control.get();
    links.window = &window;
    game = std::make_unique<GameManager>(links);
    control->Attach(game.get());
    game->SetTournamentRunner(controller.get());
    game->SetBoard(&board);
  }

  // A second engine object on a copy of the module under another file name.
  int AddCopyEngine() {
    fs::create_directories(folder);
    const fs::path copy = folder / "ZelkoCopy.eng";
    fs::copy_file(ZH_ZELKOHOME2_MODULE, copy, fs::copy_options::overwrite_existing);
    const int index = manager->Pool().CreateSession();
    ChessEngine* engine = manager->Pool().GetSession(index);
    EngineInstance* instance = Load(copy.string());
    EXPECT_NE(instance, nullptr);
    if (!instance) return -1;
    engine->AttachEngine(instance);
    engine->Params.BookOn = 0;
    return index;
  }

  // A second engine object on the adapter module Pelta B22.
  int AddPeltaEngine() { return AddEngine(ZH_PELTA_MODULE); }

  int AddEngine(const std::string& module) {
    const int index = manager->Pool().CreateSession();
    ChessEngine* engine = manager->Pool().GetSession(index);
    EngineInstance* instance = Load(module);
    EXPECT_NE(instance, nullptr);
    if (!instance) return -1;
    engine->AttachEngine(instance);
    engine->Params.BookOn = 0;
    return index;
  }

  // The tournament database of start positions: `count` lines of pgn-extract's ECO file.
  bool LoadStartLines(int count) {
    const auto lines = EcoLinesUci(ZH_PGN_EXTRACT);
    if (lines.size() < static_cast<size_t>(count)) return false;
    services.settings.engineTournamentDatabase = (folder / "Starts.tqh").string();
    TQFileDatabase* database = databases.OpenConfiguredDatabase(2);
    if (!database) return false;
    const size_t step = lines.size() / static_cast<size_t>(count);
    for (int k = 0; k < count; ++k) {
      TQGame start;
      GameCursor cursor(&start);
      for (const std::string& uci : lines[static_cast<size_t>(k) * step]) {
        if (uci.size() != 4) break;
        if (cursor.AddMove((uci[0] - 'a') * 8 + (uci[1] - '1'), (uci[2] - 'a') * 8 + (uci[3] - '1'), 0, 2) != 0) break;
      }
      EXPECT_EQ(database->AppendGame(start), 0);
    }
    database->FlushAll();
    const int loaded = controller->LoadStartPositions(*database);
    databases.Release(database);
    return loaded == count;
  }

  // Every stored game: each move is in stockfish's perft list for the position before
  // it, the result is the one the final position or the flag gives, and the games
  // exported as PGN pass pgn-extract.
  void CheckStoredGames(size_t expected, const std::string& name) {
    TQFileDatabase* database = databases.OpenConfiguredDatabase(1);
    ASSERT_NE(database, nullptr);
    ASSERT_EQ(static_cast<size_t>(database->GetCount()), expected);
    std::vector<std::unique_ptr<TQGame>> games;
    for (int n = 1; n <= database->GetCount(); ++n) {
      games.push_back(std::make_unique<TQGame>());
      ASSERT_EQ(database->ReadGame(n, *games.back(), true), 0);
    }
    databases.Release(database);
    std::vector<TQGame*> list;
    for (auto& g : games) list.push_back(g.get());
    CheckGames(list, name);
  }

  void CheckGames(const std::vector<TQGame*>& games, const std::string& name) {
    UciEngine reference;
    ASSERT_TRUE(reference.IsRunning());
    const std::string start = FenForTest(Position());
    std::string all;
    int n = 0;
    for (TQGame* stored : games) {
      ++n;
      GameCursor cursor(stored);
      std::vector<std::string> moves;
      for (int ply = 0; ply < cursor.LineEnd(); ++ply) {
        const GameMove& m = *cursor.GetMove(ply);
        const std::string uci = UciMove(MoveCode(m.from, m.to, m.kind, m.promotion));
        reference.SetPosition(start, moves);
        auto perft = reference.Perft(1, std::chrono::seconds(30));
        ASSERT_TRUE(perft.has_value());
        EXPECT_TRUE(perft->perMove.count(uci)) << uci << " at ply " << ply << " of game " << n;
        moves.push_back(uci);
      }
      cursor.GoToPly(cursor.LineEnd());
      GameEndTester tester;
      const int code = tester.Test(cursor);
      const Position& end = cursor.GetPosition();
      const int result = stored->header.GetResult();
      if (code == kGameMate)
        EXPECT_EQ(result, end.side == 1 ? kWhiteWon : kBlackWon) << "game " << n;
      else if (code != kGameGoesOn)
        EXPECT_EQ(result, kDraw) << "game " << n;
      else  // the flag of the side to move fell
        EXPECT_TRUE(result == (end.side == 1 ? kWhiteWon : kBlackWon) || result == kDraw) << "game " << n;
      all += RenderPgnGame(*stored);
    }
    fs::create_directories(folder);
    const fs::path pgn = folder / (name + ".pgn");
    std::ofstream(pgn, std::ios::binary) << all;
    const std::string log = (folder / (name + ".log")).string();
    RunProgram(std::string(ZH_PGN_EXTRACT) + " -s -l " + log + " " + pgn.string() + " > /dev/null 2>&1");
    std::ifstream errors(log);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(errors)), std::istreambuf_iterator<char>()), "");
    EXPECT_EQ(CountGames(RunProgram(std::string(ZH_PGN_EXTRACT) + " -s " + pgn.string() + " 2>/dev/null")),
              static_cast<int>(games.size()));
  }

  std::vector<int> StoredResults() {
    std::vector<int> results;
    TQFileDatabase* database = databases.OpenConfiguredDatabase(1);
    if (!database) return results;
    for (int n = 1; n <= database->GetCount(); ++n) {
      TQGame stored;
      EXPECT_EQ(database->ReadGame(n, stored, true), 0);
      results.push_back(stored.header.GetResult());
      // The stored result is the one the final position gives (or a draw by rule); a
      // game whose position goes on ended by an engine's resignation or an agreed draw.
      GameCursor cursor(&stored);
      cursor.GoToPly(cursor.LineEnd());
      const Position& end = cursor.GetPosition();
      GameEndTester tester;
      if (end.IsCheckmate())
        EXPECT_EQ(stored.header.GetResult(), end.side == 1 ? kWhiteWon : kBlackWon) << "game " << n;
      else if (tester.Test(cursor) != kGameGoesOn)
        EXPECT_EQ(stored.header.GetResult(), kDraw) << "game " << n;
      else
        EXPECT_NE(stored.header.GetResult(), kNoResult) << "game " << n;
    }
    databases.Release(database);
    return results;
  }

  fs::path folder;
  DatabaseManager databases;
  std::unique_ptr<EngineManager> manager;
  std::unique_ptr<ManagerEngineControl> control;
  std::unique_ptr<TournamentController> controller;
  std::unique_ptr<GameManager> game;
  MatchWindow window;
  FakeBoard board;
};

TEST_F(EngineMatches, OneEngineAgainstItselfPlaysStoresAndScoresItsGames) {
  SetUpEngine(2);
  game->RunCompCompGame(0, 0, 2, true, 0, false, 1, "Test match");
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(window.flips, 0) << "one engine against itself never flips";
  const std::vector<int> results = StoredResults();
  ASSERT_EQ(results.size(), 2u);
  // The title counts the first engine's wins, the second's and the draws.
  int white = 0, draws = 0;
  for (int r : results) white += r == kWhiteWon, draws += r == kDraw;
  const int black = static_cast<int>(results.size()) - white - draws;
  ASSERT_FALSE(window.titles.empty());
  const std::string name = manager->Pool().GetSession(0)->GetPlayerEngineName();
  EXPECT_EQ(window.titles.back(), name + " - " + name + "      " + std::to_string(white) + ":" +
                                      std::to_string(black) + ",   " + std::to_string(draws) + " draws");
  EXPECT_FALSE(controller->IsRunning());
}

// 10 s + 1 s on the real clock: two games of one engine object against itself, and
// two against a copy of the module under another file name. Each pair is a test of
// its own, so that the two run side by side.
class BlitzMatches : public EngineMatches {
 protected:
  void SetUpBlitz() {
    SetUpEngine(2);
    ChessEngine* first = manager->Pool().GetSession(0);
    const TimePeriod blitz[2] = {{1000, 100, 1000, 3}, {0, 0, 1000, 5}};
    first->SetTimeControl(blitz, kBlitzControl);
    first->Params.SearchType = 1;
  }

  void PlayPair(int second, const std::string& name) {
    game->NewGame();
    game->RunCompCompGame(0, second, 2, true, 0, false, 1, name);
    EXPECT_TRUE(Boxes().empty());
    CheckStoredGames(2, name);
  }
};

TEST_F(BlitzMatches, TwoGamesAgainstItselfEndByTheRulesOrTheFlag) {
  SetUpBlitz();
  PlayPair(0, "self");
}

TEST_F(BlitzMatches, TwoGamesAgainstACopyEndByTheRulesOrTheFlag) {
  SetUpBlitz();
  const int copy = AddCopyEngine();
  ASSERT_GE(copy, 0);
  PlayPair(copy, "copy");
}

// ZelkoHome2 against Pelta B22 at depth 3 from ten ECO lines with colours changed
// after each game; pgn-extract's endings select the games that ended so, and the
// title's score is the count of the stored headers.
TEST_F(EngineMatches, AgainstTheAdapterModuleFromEcoLines) {
  SetUpEngine(3);
  const int pelta = AddPeltaEngine();
  ASSERT_GE(pelta, 0);
  ASSERT_TRUE(LoadStartLines(10));
  game->RunCompCompGame(0, pelta, 20, true, 0, true, 1, "ECO match");
  EXPECT_TRUE(Boxes().empty());
  const std::string names[2] = {manager->Pool().GetSession(0)->GetPlayerEngineName(),
                                manager->Pool().GetSession(pelta)->GetPlayerEngineName()};
  ASSERT_NE(names[0], names[1]);

  TQFileDatabase* database = databases.OpenConfiguredDatabase(1);
  ASSERT_NE(database, nullptr);
  std::vector<PlayedGame> played;
  int wins[2] = {0, 0}, draws = 0;
  for (int n = 1; n <= database->GetCount(); ++n) {
    TQGame stored;
    ASSERT_EQ(database->ReadGame(n, stored, true), 0);
    GameCursor cursor(&stored);
    cursor.GoToPly(cursor.LineEnd());
    GameEndTester tester;
    PlayedGame game;
    game.endCode = tester.Test(cursor);
    game.blackToMove = cursor.GetPosition().side == 1;
    game.pgn = RenderPgnGame(stored);
    const int result = stored.header.GetResult();
    // A game that an engine resigned or that both agreed drawn has no ending of its own.
    if (game.endCode == kGameGoesOn)
      EXPECT_NE(result, kNoResult) << "game " << n;
    else
      played.push_back(game);
    if (result == kDraw) {
      ++draws;
    } else {
      const std::string winner = result == kWhiteWon ? stored.header.white.LastName() : stored.header.black.LastName();
      ++wins[winner == TQPlayer::FromText(names[0]).LastName() ? 0 : 1];
    }
  }
  EXPECT_EQ(database->GetCount(), 20);
  databases.Release(database);
  CheckWithPgnExtract(played, "zh_engine_match");
  EXPECT_EQ(window.titles.back(), names[0] + " - " + names[1] + "      " + std::to_string(wins[0]) + ":" +
                                      std::to_string(wins[1]) + ",   " + std::to_string(draws) + " draws");
}

TEST_F(EngineMatches, ALevelWithoutTimeOrDepthPlaysNoGame) {
  SetUpEngine(2);
  manager->Pool().GetSession(0)->Params.SearchType = 7;
  game->RunCompCompGame(0, 0, 2, true, 0, false, 1, "");
  EXPECT_EQ(services.CallsStartingWith("ErrorBox: Time control no good").size(), 1u);
  EXPECT_TRUE(StoredResults().empty());
}

// A module that goes on searching without answering: the wait for its move ends at
// the deadline, the game ends without a result and nothing is stored.
TEST_F(EngineMatches, AnEngineThatDoesNotAnswerEndsItsGameCleanly) {
  SetUpEngine(2, EngineFolder() + "/Hung.eng");
  manager->Pool().GetSession(0)->Params.SearchType = 4;
  controller->moveDeadlineMs = 300;
  game->RunCompCompGame(0, 0, 2, false, 0, false, 1, "");
  // Said once: the match plays no second game with it.
  EXPECT_EQ(services.CallsStartingWith("Log: Engine does not answer: Hung Engine").size(), 1u);
  EXPECT_FALSE(controller->IsRunning());
  EXPECT_FALSE(services.processRunning);
  EXPECT_TRUE(StoredResults().empty());
  EXPECT_EQ(board.inputEnabled, 1);
}

// A module whose host ends while it is to move: the runner's wait ends at once with
// "Engine stopped" (said once), the game ends without a result, and the match plays
// no further game and gives everything back.
TEST_F(EngineMatches, AModuleThatEndsMidGameStopsTheMatchCleanly) {
  SetUpEngine(2);
  // A copy of its own: a host abandoned by an earlier test of this process may still
  // hold the shared module, whose second start would answer "in use".
  TempFolder own;
  const std::filesystem::path copy = std::filesystem::path(own.path()) / "Vanishing Mover.eng";
  std::filesystem::copy_file(std::string(ZH_RANDOM_FOLDER) + "/Vanishing Mover.eng", copy);
  const int vanishing = AddEngine(copy.string());
  ASSERT_GE(vanishing, 0);
  EngineInstance* instance = manager->Pool().GetSession(vanishing)->Slots[1];
  ASSERT_NE(instance, nullptr);
  const int32_t id = instance->Id();
  const auto pump = services.waitScript;
  uint64_t toMoveSince = 0;
  bool posted = false;
  services.waitScript = [&](int32_t maxMs) {
    pump(maxMs);
    if (posted || game->Cursor().Ply() != 1) return;
    if (toMoveSince == 0) toMoveSince = services.ticks;
    // Well inside its search, the module's host is asked to end, unknown to the match.
    if (services.ticks - toMoveSince >= 200)
      posted = enginehost::PostRequest(instance->HostThread(), eng::kRequestExit, id, 0);
  };
  game->RunCompCompGame(0, vanishing, 3, true, 0, false, 1, "");
  EXPECT_TRUE(posted);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_TRUE(Boxes()[0].starts_with("ErrorBox: Engine stopped: Vanishing Mover")) << Boxes()[0];
  EXPECT_EQ(services.CallsStartingWith("Log: Engine stopped: Vanishing Mover").size(), 1u);
  EXPECT_EQ(game->Cursor().Ply(), 1);
  EXPECT_EQ(game->ResultCode(), kNoResult);
  EXPECT_TRUE(StoredResults().empty());
  EXPECT_FALSE(controller->IsRunning());
  EXPECT_FALSE(services.processRunning);
  EXPECT_EQ(board.inputEnabled, 1);
}

TEST_F(EngineMatches, TheStopButtonEndsTheMatchAfterTheCurrentGame) {
  SetUpEngine(1);
  // The stop comes while the first game is played.
  int moves = 0;
  window.lines.clear();
  controller->moveDeadlineMs = 60000;
  manager->AddInfoListener(CallbackLink(this, [](void* self, std::intptr_t) -> int32_t {
    auto* test = static_cast<EngineMatches*>(self);
    test->controller->Stop();
    return 0;
  }));
  (void)moves;
  game->RunCompCompGame(0, 0, 3, false, 0, false, 1, "");
  EXPECT_EQ(StoredResults().size(), 1u);
}

// The other end of the device's serial line, the master side of a pseudo-terminal: a
// scripted opponent that keeps the game from the lines it hears and answers each move
// (and "movenow") with a seeded random legal move while it is its turn.
class RandomPeer {
 public:
  RandomPeer() {
    fd_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd_ >= 0 && grantpt(fd_) == 0 && unlockpt(fd_) == 0) slave_ = ptsname(fd_);
  }
  ~RandomPeer() {
    Stop();
    if (fd_ >= 0) close(fd_);
  }
  const std::string& SlavePath() const { return slave_; }
  void Start() {
    thread_ = std::thread([this] { Run(); });
  }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  void Run() {
    std::mt19937 random(38);
    std::string buffer;
    auto game = std::make_unique<TQGame>();
    auto cursor = std::make_unique<GameCursor>(game.get());
    while (!stop_) {
      pollfd in{fd_, POLLIN, 0};
      if (poll(&in, 1, 20) <= 0) continue;
      char chunk[256];
      const ssize_t n = read(fd_, chunk, sizeof chunk);
      if (n <= 0) continue;
      buffer.append(chunk, static_cast<size_t>(n));
      for (size_t nl; (nl = buffer.find('\n')) != std::string::npos;) {
        const std::string line = buffer.substr(0, nl);
        buffer.erase(0, nl + 1);
        if (line == "new") {
          cursor.reset();
          game = std::make_unique<TQGame>();
          cursor = std::make_unique<GameCursor>(game.get());
        } else if (line.starts_with("move ") && line.size() >= 9) {
          const std::string m = line.substr(5);
          const int promotion = m.size() > 4 ? std::string("..qnbr").find(m[4]) : 0;
          cursor->AddMove((m[0] - 'a') * 8 + (m[1] - '1'), (m[2] - 'a') * 8 + (m[3] - '1'),
                          promotion == static_cast<int>(std::string::npos) ? 0 : promotion, 2);
          Answer(*cursor, random);
        } else if (line == "movenow") {
          Answer(*cursor, random);
        }
      }
    }
  }
  // After the program's move it is the peer's turn: a random legal move, when any.
  void Answer(GameCursor& cursor, std::mt19937& random) {
    MoveList legal;
    if (legal.GenerateLegal(cursor.GetPosition()) == 0) return;
    const MoveCode move = legal.At(static_cast<int>(random() % static_cast<unsigned>(legal.Count())));
    const int promotion = (move.kind & kPromotion) ? move.promotion : 0;
    if (cursor.AddMove(move.from, move.to, promotion, 2) != 0) return;
    std::string text = "move ";
    text += static_cast<char>('a' + move.from / 8);
    text += static_cast<char>('1' + move.from % 8);
    text += static_cast<char>('a' + move.to / 8);
    text += static_cast<char>('1' + move.to % 8);
    if (promotion) text += "..qnbr"[promotion];
    text += "\n";
    if (write(fd_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return;
  }

  int fd_ = -1;
  std::string slave_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
};

// ZelkoHome2 at depth 2 against the scripted peer behind the simulator driver on a
// pseudo-terminal: two games to their end, each move of both sides legal by
// stockfish's perft list, the log naming each game's end and the title keeping the
// score.
TEST_F(EngineMatches, ADeviceMatchOverAPseudoTerminalPlaysTwoGamesToTheirEnd) {
  SetUpEngine(2);
  ChessEngine* engine = manager->Pool().GetSession(0);
  ASSERT_TRUE(WaitFor([&] { return manager->CheckSlotEnginesOption(); }, 5000)) << "the module's option word";
  RandomPeer peer;
  ASSERT_FALSE(peer.SlavePath().empty());
  ComPortTable ports = DefaultComPortTable();
  ports[1] = peer.SlavePath();
  SetComPortTable(ports);
  DeviceManager::Links links;
  links.eventWindow = inbox.InstallDeviceSink();
  links.game = game.get();
  links.engines = manager.get();
  links.devicesFolder = std::string(ZH_OUTPUT_DIR) + "/Devices";
  fs::create_directories(folder);
  links.settingsFile = folder / "Z5.ini";
  auto devices = std::make_unique<DeviceManager>(links);
  hooks.SetDeviceManager(devices.get());
  ASSERT_EQ(devices->AddDevice("Simulator", 1), 0);
  ASSERT_TRUE(WaitFor([&] { return devices->GetDevice(0)->HostThread() != 0; }));
  controller->AttachDevices(devices.get());
  peer.Start();

  // Each game as it ended; the match stops after the second.
  std::vector<std::unique_ptr<TQGame>> played;
  std::vector<int> sides;
  window.onTitle = [&] {
    played.push_back(std::make_unique<TQGame>(game->Game()));
    sides.push_back(game->EngineSide());
    if (played.size() == 2) game->StopDeviceMatch(true);
  };
  game->RunDeviceMatch(false, nullptr, 1, false, false, "Random Device", "");
  peer.Stop();
  EXPECT_EQ(devices->MatchRunner(), nullptr);
  controller->AttachDevices(nullptr);
  hooks.SetDeviceManager(nullptr);
  devices.reset();
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (RunningDeviceHosts() > 0 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ResetComPortTable();

  EXPECT_TRUE(Boxes().empty());
  ASSERT_EQ(played.size(), 2u);
  EXPECT_EQ(sides, (std::vector<int>{0, 1}));
  std::vector<TQGame*> games;
  int engineWins = 0, draws = 0;
  const std::string name = engine->GetPlayerEngineName();
  for (size_t k = 0; k < played.size(); ++k) {
    games.push_back(played[k].get());
    const int result = played[k]->header.GetResult();
    ASSERT_NE(result, kNoResult) << "game " << k + 1;
    EXPECT_GT(GameCursor(played[k].get()).LineEnd(), 2) << "game " << k + 1;
    const std::string prefix = "Log: Game #" + std::to_string(k + 1) + ": ";
    if (result == kDraw) {
      ++draws;
      EXPECT_EQ(services.CallsStartingWith(prefix + "draw.").size(), 1u);
    } else {
      const bool engineWon = (result == kWhiteWon) == (sides[k] == 0);
      engineWins += engineWon;
      EXPECT_EQ(services.CallsStartingWith(prefix + (engineWon ? name : "Random Device") + " wins.").size(), 1u);
    }
  }
  // Every move of both sides is legal, and each result is what the final position says.
  CheckGames(games, "device");
  EXPECT_EQ(services.CallsStartingWith("Log: Match vs. Random Device").size(), 1u);
  EXPECT_EQ(window.titles.back(), name + " - Random Device:   " + std::to_string(engineWins) + "-" +
                                      std::to_string(2 - engineWins - draws) + ",  " + std::to_string(draws) +
                                      " draws/lines");
  EXPECT_FALSE(game->IsDeviceMatchRunning());
  EXPECT_EQ(board.inputEnabled, 1);
}

}  // namespace
}  // namespace zh::test
