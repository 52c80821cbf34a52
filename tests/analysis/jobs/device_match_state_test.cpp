// The openings of a device match, taken in turn from a database, and their set-up on
// the device: the simulator driver on a pseudo-terminal, its other end played by the
// test on the fake clock.
#include "analysis/jobs/device_match_state.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "analysis/jobs/job_fixture.h"
#include "database/database_manager.h"
#include "database/file_database.h"
#include "engines/device_manager.h"
#include "engines/devicehost/com_ports.h"
#include "engines/devicehost/device_host.h"
#include "support/pty_peer.h"
#include "support/test_fen.h"

namespace zh {
namespace {

using test::PtyPeer;

struct RatedWindow : DeviceWindowActions {
  void EndRatedGame() override { ++ended; }
  int ended = 0;
};

// A line as the peer saw it, with the fake time since the set-up began.
struct Seen {
  std::string line;
  int64_t at;
};

class DeviceSetUpTest : public test::JobTest {
 protected:
  DeviceSetUpTest() {
    ComPortTable ports = DefaultComPortTable();
    ports[1] = peer.SlavePath();
    SetComPortTable(ports);
    DeviceManager::Links links;
    links.game = &game;
    links.window = &window;
    links.eventWindow = inbox.InstallDeviceSink();
    links.devicesFolder = std::string(ZH_OUTPUT_DIR) + "/Devices";
    links.settingsFile = folder / "Z5.ini";
    devices = std::make_unique<DeviceManager>(links);
    hooks.SetDeviceManager(devices.get());
    state.AttachDevices(devices.get());
    game.SetDeviceMatchSetup(&state);
    game.SetDeviceMatchRunning(true);
    // A pass reads what the device wrote (stamped before the clock moves on), lets the
    // peer answer, runs the reports and moves the fake clock by the wait.
    services.waitScript = [this](int32_t maxMs) {
      for (std::string& line : CatchUpWithTheHost()) {
        seen.push_back({line, static_cast<int64_t>(services.ticks) - started});
        if (answer) answer(line);
      }
      inbox.Drain();
      services.ticks += static_cast<uint64_t>(maxMs);
      if (at && static_cast<int64_t>(services.ticks) - started >= atTime) {
        auto run = std::move(at);
        at = nullptr;
        run();
      }
    };
  }
  ~DeviceSetUpTest() override {
    game.SetDeviceMatchSetup(nullptr);
    hooks.SetDeviceManager(nullptr);
    devices.reset();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (RunningDeviceHosts() > 0 && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ResetComPortTable();
  }

  bool Attach() {
    if (devices->AddDevice("Simulator", 1) != 0) return false;
    base = CurrentDeviceHostTraffic();
    // The host thread loads the driver and opens the line on the real clock; the fake
    // one would run out while a busy machine has not yet started it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (devices->GetDevice(0)->HostThread() == 0 && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      inbox.Drain();
    }
    return devices->GetDevice(0)->HostThread() != 0;
  }
  // The lines of every command posted so far, once the host thread has written them
  // out and read what the peer wrote, however late a busy machine lets it run: the
  // fake clock stands still meanwhile.
  std::vector<std::string> CatchUpWithTheHost() {
    std::vector<std::string> lines;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (int wait = 0;; wait = 1) {
      const DeviceHostTraffic now = CurrentDeviceHostTraffic();
      for (std::string& line : peer.Read(wait)) lines.push_back(std::move(line));
      const bool caughtUp = now.pending == 0 && peer.Received() >= now.written - base.written &&
                            now.read - base.read >= peer.Sent();
      if (caughtUp || std::chrono::steady_clock::now() > end) return lines;
    }
  }
  // The set-up of the game at its end; the fake milliseconds it took.
  int64_t RunSetUp() {
    seen.clear();
    started = static_cast<int64_t>(services.ticks);
    state.SetUpOnDevice(game);
    return static_cast<int64_t>(services.ticks) - started;
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (const Seen& s : seen) lines.push_back(s.line);
    return lines;
  }
  // The peer reports the board of the game's position.
  std::string PositionLine() {
    const std::string fen = test::FenForTest(Cursor().GetPosition());
    return "position " + fen.substr(0, fen.find(' ', fen.find(' ') + 1));
  }

  PtyPeer peer;
  RatedWindow window;
  std::unique_ptr<DeviceManager> devices;
  DeviceMatchState state;
  std::vector<Seen> seen;
  std::function<void(const std::string&)> answer;
  DeviceHostTraffic base;  // the hosts' traffic before this test's device
  std::function<void()> at;  // runs once the set-up's time reaches atTime
  int64_t atTime = 0;
  int64_t started = 0;
};

constexpr const char* kDeviceGame = "e2e4 e7e5 g1f3";

// The commands with 1400 ms between them, then the moves from 1400 ms on, each
// followed by 1400 ms, twice: the peer confirms the position after the second pass.
TEST_F(DeviceSetUpTest, CommandsThenTheMovesUntilTheDeviceConfirms) {
  ASSERT_FALSE(peer.SlavePath().empty());
  ASSERT_TRUE(Attach());
  NewGame(kDeviceGame);
  state.opponentReady = true;
  int moves = 0;
  answer = [&](const std::string& line) {
    if (line.starts_with("move ") && ++moves == 6) {
      EXPECT_TRUE(peer.WriteLine(PositionLine()));
    }
  };
  RunSetUp();
  EXPECT_TRUE(state.setupDone);
  const std::vector<std::string> expected = {"new",        "off",        "bookoff",    "move e2e4", "move e7e5",
                                             "move g1f3", "move e2e4", "move e7e5", "move g1f3"};
  ASSERT_EQ(Lines(), expected);
  for (size_t i = 0; i < seen.size(); ++i) {
    const int64_t due = 1400 * static_cast<int64_t>(i + 1);
    EXPECT_NEAR(static_cast<double>(seen[i].at), static_cast<double>(due), 150.0) << seen[i].line;
  }
  EXPECT_EQ(Cursor().Ply(), 3) << "the confirmed position is not entered again";
  EXPECT_EQ(game.Game().body.mainLine.Count(), 3);
  EXPECT_EQ(window.ended, 0);
}

// Without events the device manager is not active: no book-off command, and the set-up
// ends only when the match is cancelled.
TEST_F(DeviceSetUpTest, NoBookOffWhileTheDeviceManagerIsNotActive) {
  ASSERT_TRUE(Attach());
  NewGame(kDeviceGame);
  state.opponentReady = true;
  devices->SetEventsEnabled(false);
  atTime = 6000;
  at = [&] { game.StopDeviceMatch(true); };
  const int64_t took = RunSetUp();
  EXPECT_EQ(Lines(), (std::vector<std::string>{"new", "off", "move e2e4"}));
  EXPECT_LE(took, 6000 + 40);
}

TEST_F(DeviceSetUpTest, WithoutAnAnswerOfTheOpponentTheRatedGameEnds) {
  ASSERT_TRUE(Attach());
  NewGame(kDeviceGame);
  state.opponentReady = false;
  const int64_t took = RunSetUp();
  EXPECT_GE(took, 70000);
  EXPECT_LE(took, 70000 + 40);
  EXPECT_TRUE(seen.empty()) << seen.front().line;
  EXPECT_TRUE(state.setupDone);
  EXPECT_EQ(window.ended, 1);
}

TEST_F(DeviceSetUpTest, TheOpponentsAnswerStartsTheSetUp) {
  ASSERT_TRUE(Attach());
  NewGame(kDeviceGame);
  state.opponentReady = false;
  atTime = 5000;
  at = [&] {
    EXPECT_TRUE(peer.WriteLine("ready 0"));
    atTime = 9000;
    at = [&] { game.StopDeviceMatch(true); };
  };
  RunSetUp();
  EXPECT_TRUE(state.opponentReady);
  ASSERT_EQ(Lines(), (std::vector<std::string>{"new", "off"}));
  EXPECT_NEAR(static_cast<double>(seen[0].at), 5000.0 + 1400.0, 150.0);
  EXPECT_EQ(window.ended, 0);
}

// A cancel (the match's stop, or the opponent leaving) ends every wait at once.
TEST_F(DeviceSetUpTest, ACancelEndsAnyWaitAtOnce) {
  ASSERT_TRUE(Attach());
  NewGame(kDeviceGame);
  struct Case {
    const char* name;
    bool ready;
    int64_t at;
    bool opponentLeaves;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"DuringTheOpponentWait", false, 3000, false, {}},
      {"BeforeTheReset", true, 700, false, {}},
      {"BeforeTheBookOff", true, 3500, false, {"new", "off"}},
      {"BeforeTheMoves", true, 5000, false, {"new", "off", "bookoff"}},
      {"DuringAPass", true, 7500, false, {"new", "off", "bookoff", "move e2e4", "move e7e5"}},
      {"OpponentLeavesDuringAPass", true, 7500, true, {"new", "off", "bookoff", "move e2e4", "move e7e5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state.opponentReady = c.ready;
    atTime = c.at;
    at = [&] {
      if (c.opponentLeaves)
        EXPECT_TRUE(peer.WriteLine("notready"));
      else
        game.StopDeviceMatch(true);
    };
    const int endedBefore = window.ended;
    const int64_t took = RunSetUp();
    EXPECT_EQ(Lines(), c.lines);
    EXPECT_GE(took, c.at);
    // The stop is seen at once; the opponent's word after its way through the device.
    EXPECT_LE(took, c.at + (c.opponentLeaves ? 200 : 40));
    // The opponent's leaving ends the rated game as it always does; a stop does not.
    EXPECT_EQ(window.ended - endedBefore, c.opponentLeaves ? 1 : 0);
    // Whatever the device still writes after the end belongs to no case.
    peer.Read(50);
  }
}

class OpeningsTest : public test::JobTest {
 protected:
  OpeningsTest() { SetCurrentDatabaseManager(&databases); }
  ~OpeningsTest() override {
    if (openings != nullptr) databases.Release(openings);
    SetCurrentDatabaseManager(nullptr);
  }
  // Game k holds the first k plies of a line; the first has a comment.
  TQFileDatabase* Make(int count, const std::vector<int>& deleted) {
    services.settings.engineMatchDatabase = (folder / ("Openings" + std::to_string(++made) + ".tqh")).string();
    openings = databases.OpenConfiguredDatabase(1);
    if (openings == nullptr) return nullptr;
    const std::vector<std::string> plies = {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6"};
    for (int k = 1; k <= count; ++k) {
      TQGame item;
      GameCursor cursor(&item);
      for (int i = 0; i < k; ++i) test::Enter(cursor, plies[static_cast<size_t>(i)]);
      if (k == 1) AddComment(*item.body.mainLine.GetMove(0), "first", true, 0);
      EXPECT_EQ(openings->AppendGame(item), 0);
    }
    for (int n : deleted) EXPECT_EQ(openings->SetDeleted(n, true), 0);
    openings->FlushAll();
    return openings;
  }

  DatabaseManager databases;
  TQFileDatabase* openings = nullptr;
  int made = 0;
};

TEST_F(OpeningsTest, InTurnSkippingDeletedGames) {
  ASSERT_NE(Make(5, {2, 5}), nullptr);
  DeviceMatchState state;
  EXPECT_TRUE(state.BeginMatch(0));
  std::vector<int> numbers;
  for (int i = 0; i < 5; ++i) {
    NewGame("d2d4 d7d5");
    ASSERT_TRUE(state.LoadNextOpening(*openings, game));
    numbers.push_back(state.openingNumber);
    EXPECT_EQ(Cursor().Ply(), state.openingNumber) << "at the end of the opening";
    EXPECT_EQ(game.Game().body.mainLine.Count(), state.openingNumber);
    if (state.openingNumber == 1) {
      EXPECT_EQ(CommentAfter(*game.Game().body.mainLine.GetMove(0)), "first");
    }
  }
  EXPECT_EQ(numbers, (std::vector<int>{1, 3, 4, 1, 3}));
  // A match that begins later in the database.
  state.BeginMatch(3);
  ASSERT_TRUE(state.LoadNextOpening(*openings, game));
  EXPECT_EQ(state.openingNumber, 4);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(OpeningsTest, WithoutAnUndeletedGameNothingIsLoaded) {
  struct Case {
    int count;
    std::vector<int> deleted;
  };
  for (const Case& c : {Case{0, {}}, Case{3, {1, 2, 3}}}) {
    SCOPED_TRACE(c.count);
    ASSERT_NE(Make(c.count, c.deleted), nullptr);
    DeviceMatchState state;
    state.BeginMatch(0);
    NewGame("d2d4 d7d5");
    services.calls.clear();
    EXPECT_FALSE(state.LoadNextOpening(*openings, game));
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"ErrorBox: No opening game in database"}));
    EXPECT_EQ(Dump(), "d2d4 d7d5") << "the game stays";
    databases.Release(openings);
    openings = nullptr;
  }
}

}  // namespace
}  // namespace zh
