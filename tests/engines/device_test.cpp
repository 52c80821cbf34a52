// Devices on pseudo-terminals with the simulator driver: the settings group, the host
// threads and their commands, the slot table, and the events of a device turned into
// moves, positions, take-backs and the match and save traffic.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "app/temp_folder.h"
#include "database/database_manager.h"
#include "database/file_database.h"
#include "database/game/game_cursor.h"
#include "database/game/game_item.h"
#include "engines/device_manager.h"
#include "engines/devicehost/com_ports.h"
#include "engines/devicehost/device_host.h"
#include "engines/devicehost/device_slots.h"
#include "engines/engine_fixture.h"
#include "engines/engine_manager.h"
#include "engines/game/game_manager.h"
#include "support/pty_peer.h"

namespace zh::test {
namespace {


// The game window as the devices see it, counting the matches it is asked to start.
struct RecordingWindow : DeviceWindowActions {
  void StartDeviceMatch() override { ++matches; }
  void ShowClockTimes(int32_t white, int32_t black) override { clocks = {white, black}; }
  int matches = 0;
  std::pair<int32_t, int32_t> clocks{0, 0};
};

class DeviceTest : public EngineTest {
 protected:
  DeviceTest() {
    links.eventWindow = inbox.InstallDeviceSink();
    links.devicesFolder = std::string(ZH_OUTPUT_DIR) + "/Devices";
    links.settingsFile = folder / "Z5.ini";
    links.game = &game;
    links.window = &window;
    ComPortTable ports = DefaultComPortTable();
    ports[1] = peers[0].SlavePath();
    ports[2] = peers[1].SlavePath();
    ports[3] = folder.path();  // a folder, no serial line
    SetComPortTable(ports);
    // Waits sleep in real time, so that the peers' answers can arrive.
    services.waitScript = [this](int32_t maxMs) {
      if (maxMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(std::min(maxMs, 4)));
      inbox.Drain();
      services.ticks += static_cast<uint64_t>(maxMs);
    };
  }
  ~DeviceTest() override {
    hooks.SetDeviceManager(nullptr);
    devices.reset();
    // Every host ends before the next test, so that all slots are free again.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (RunningDeviceHosts() > 0 && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(RunningDeviceHosts(), 0);
    ResetComPortTable();
  }

  void WriteSettings(const std::string& text) { std::ofstream(links.settingsFile) << text; }
  DeviceManager& Make() {
    devices = std::make_unique<DeviceManager>(links);
    hooks.SetDeviceManager(devices.get());
    return *devices;
  }
  // Waits until the host of the device at `position` has attached.
  bool Attached(int position) {
    return WaitFor([&] {
      Device* device = devices->GetDevice(position);
      return device != nullptr && device->HostThread() != 0;
    });
  }
  std::string ReadSettings() {
    std::ifstream in(links.settingsFile);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  TempFolder folder;
  PtyPeer peers[2];
  GameManager game;
  RecordingWindow window;
  DeviceManager::Links links;
  std::unique_ptr<DeviceManager> devices;
};

TEST_F(DeviceTest, SettingsGroupLoadsUsableEntriesAndCommandsReachTheLine) {
  WriteSettings(
      "[Devices]\nNumDevices=4\nDevice1=Simulator\nComPort1=1\nDevice2=Simulator\nComPort2=0\n"
      "Device3=\nComPort3=2\nDevice4=Simulator\nComPort4=2\n");
  DeviceManager& manager = Make();
  ASSERT_EQ(manager.Count(), 2);
  EXPECT_EQ(manager.GetDevice(0)->Port(), 1);
  EXPECT_EQ(manager.GetDevice(1)->Port(), 2);
  EXPECT_EQ(manager.GetDevice(2), nullptr);
  ASSERT_TRUE(Attached(0));
  ASSERT_TRUE(Attached(1));
  EXPECT_NE(manager.GetDevice(0)->HostThread(), manager.GetDevice(1)->HostThread());
  EXPECT_TRUE(manager.HasDevice(manager.GetDevice(1)->Id()));

  // Commands are copied when posted: the block is changed by the next one at once.
  EXPECT_EQ(manager.SendResetCommand(), 2);
  Move promotion = Move::FromSquares(54, 55, kQueen);  // g7-g8=Q
  promotion.kind = kPromotion;
  EXPECT_TRUE(manager.SendMove(promotion));
  EXPECT_EQ(manager.SendDrawOffer(), 0);  // not a partner: nothing is sent
  EXPECT_EQ(manager.StartMatch(nullptr), 2);
  for (PtyPeer& peer : peers) {
    EXPECT_EQ(peer.ReadLine(), "new");
    EXPECT_EQ(peer.ReadLine(), "move g7g8q");
    EXPECT_EQ(peer.ReadLine(), "match");
  }

  // The saved group holds the loaded devices only, the old keys gone.
  manager.Save();
  const std::string saved = ReadSettings();
  EXPECT_NE(saved.find("NumDevices=2"), std::string::npos) << saved;
  EXPECT_NE(saved.find("Device2=Simulator"), std::string::npos) << saved;
  EXPECT_NE(saved.find("ComPort2=2"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("Device3"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("ComPort4"), std::string::npos) << saved;

  // Unloading tells the host, which says goodbye on the line.
  EXPECT_TRUE(manager.RemoveDevice(0));
  EXPECT_FALSE(manager.RemoveDevice(5));
  EXPECT_EQ(peers[0].ReadLine(), "bye");
  EXPECT_EQ(manager.Count(), 1);
}

TEST_F(DeviceTest, NamesAreAskedForAndWaitedFor) {
  DeviceManager& manager = Make();
  ASSERT_EQ(manager.AddDevice("Simulator", 1), 0);
  ASSERT_TRUE(Attached(0));
  std::thread answer([&] {
    for (int i = 0; i < 2; ++i) {
      const std::string line = peers[0].ReadLine();
      if (line == "name?") {
        EXPECT_TRUE(peers[0].WriteLine("name Simulator Board"));
      }
      if (line == "name2?") {
        EXPECT_TRUE(peers[0].WriteLine("name2 Board Two"));
      }
    }
  });
  EXPECT_FALSE(manager.WaitForNames());
  answer.join();
  EXPECT_EQ(manager.GetDevice(0)->FirstName(), "Simulator Board");
  EXPECT_EQ(manager.GetDevice(0)->SecondName(), "Board Two");
  EXPECT_TRUE(manager.WaitForNames());
}

TEST_F(DeviceTest, SixteenSlotsThenStatusMinusOneAndAnUnloadFreesOne) {
  DeviceManager& manager = Make();
  // Devices whose host cannot start (no driver, a folder as the port) still hold a slot.
  for (int i = 0; i < 16; ++i) {
    const int position = manager.AddDevice(i % 2 ? "NoSuchDriver" : "Simulator", 3);
    ASSERT_EQ(position, i);
    EXPECT_EQ(manager.GetDevice(position)->Status(), 0);
  }
  EXPECT_EQ(manager.AddDevice("Simulator", 1), 16);
  EXPECT_EQ(manager.GetDevice(16)->Status(), -1);
  EXPECT_EQ(manager.Count(), 17);
  EXPECT_EQ(DeviceSlotsHandedOut(), kDeviceSlots);

  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (RunningDeviceHosts() > 0 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(manager.GetDevice(i)->HostThread(), 0);

  const DeviceSlotRecord* freed = manager.GetDevice(4)->Slot();
  ASSERT_TRUE(manager.RemoveDevice(4));
  EXPECT_EQ(DeviceSlotUse(freed), 0);
  const int again = manager.AddDevice("Simulator", 1);
  EXPECT_EQ(manager.GetDevice(again)->Status(), 0);
  EXPECT_EQ(manager.GetDevice(again)->Slot(), freed);
  EXPECT_TRUE(Attached(again));

  // Saving writes the listed devices, the one that could not be set up too.
  manager.Save();
  EXPECT_NE(ReadSettings().find("NumDevices=17"), std::string::npos);
}

TEST_F(DeviceTest, ADriverPathThatWouldBeCutGivesStatusMinusOne) {
  DeviceManager& manager = Make();
  const std::string folderPart = std::string(ZH_OUTPUT_DIR) + "/Devices/";
  struct Case {
    size_t length;  // of the whole path
    int32_t status;
  } cases[] = {{499, 0}, {500, -1}, {620, -1}};
  for (const Case& c : cases) {
    const std::string name(c.length - folderPart.size() - 4, 'x');
    const int position = manager.AddDevice(name, 3);
    EXPECT_EQ(manager.GetDevice(position)->DriverPath().size(), c.length);
    EXPECT_EQ(manager.GetDevice(position)->Status(), c.status) << c.length;
  }
}

TEST_F(DeviceTest, TheSerialLineIsHeldByOneDeviceAtATime) {
  DeviceManager& manager = Make();
  manager.AddDevice("Simulator", 1);
  ASSERT_TRUE(Attached(0));
  manager.AddDevice("Simulator", 1);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (RunningDeviceHosts() > 1 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_EQ(RunningDeviceHosts(), 1);
  EXPECT_EQ(manager.GetDevice(1)->HostThread(), 0);
}

TEST_F(DeviceTest, NameTextsAreReadWithinTheEventRecord) {
  DeviceManager& manager = Make();
  Device& device = *manager.GetDevice(manager.AddDevice("Simulator", 3));
  DeviceEventRecord unterminated;
  std::memset(unterminated.bytes, 'x', sizeof unterminated.bytes);
  DeviceEventRecord named;
  devrec::WriteText(named, devrec::kText, "Sensor Board");
  struct Case {
    const char* what;
    int32_t event;
    int32_t id;
    const DeviceEventRecord* record;
    bool enabled;
    std::string first, second;
  } cases[] = {
      {"no terminator", kDevFirstName, device.Id(), &unterminated, true, std::string(104, 'x'), ""},
      {"another device", kDevSecondName, device.Id() + 1000, &named, true, std::string(104, 'x'), ""},
      {"events disabled", kDevSecondName, device.Id(), &named, false, std::string(104, 'x'), ""},
      {"the second name", kDevSecondName, device.Id(), &named, true, std::string(104, 'x'), "Sensor Board"},
  };
  for (const Case& c : cases) {
    manager.SetEventsEnabled(c.enabled);
    manager.OnDeviceEvent(c.event, c.id, c.record->bytes);
    EXPECT_EQ(device.FirstName(), c.first) << c.what;
    EXPECT_EQ(device.SecondName(), c.second) << c.what;
  }
}

// ---- events ----

class DeviceEventTest : public DeviceTest {
 protected:
  DeviceEventTest() {
    services.settings.autosaveDatabase = folder / "AutoSave.tqh";
    SetCurrentDatabaseManager(&databases);
    Make().AddDevice("Simulator", 1);
    EXPECT_TRUE(Attached(0));
    game.NewGame();
  }
  ~DeviceEventTest() override { SetCurrentDatabaseManager(nullptr); }

  // Sends the device's lines, then waits until a marker line behind them has arrived.
  void Hear(const std::string& lines) {
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);) EXPECT_TRUE(peers[0].WriteLine(line));
    const std::string marker = "mark" + std::to_string(++marks_);
    EXPECT_TRUE(peers[0].WriteLine("name2 " + marker));
    EXPECT_TRUE(WaitFor([&] { return devices->GetDevice(0)->SecondName() == marker; })) << lines;
  }
  std::string Moves() {
    std::string text;
    GameCursor& cursor = game.Cursor();
    for (int ply = 0; ply < cursor.Ply(); ++ply) {
      const MoveCode code = MoveCode::FromGameMove(*cursor.GetMove(ply));
      text += (text.empty() ? "" : " ") +
              std::string{char('a' + code.from / 8), char('1' + code.from % 8),
                          char('a' + code.to / 8), char('1' + code.to % 8)};
    }
    return text;
  }
  int AutosavedGames() {
    TQFileDatabase* database = databases.OpenConfiguredDatabase(0);
    if (!database) return 0;
    const int count = database->GetCount();
    databases.Release(database);
    return count;
  }

  DatabaseManager databases;
  int marks_ = 0;
};

TEST_F(DeviceEventTest, MovesPositionsAndTakeBacks) {
  struct Case {
    const char* lines;
    const char* moves;  // the game's moves after them
  } cases[] = {
      {"move e2e4", "e2e4"},
      {"move e2e4", "e2e4"},  // illegal now: ignored
      {"move e7e5\nmove g1f3", "e2e4 e7e5 g1f3"},
      {"takeback g1f3", "e2e4 e7e5"},                  // the last move: one back
      {"move g1f3\ntakeback e7e5", "e2e4"},            // the move before it: two back
      {"takeback d2d4", "e2e4"},                       // neither: nothing
      {"move e7e5\ntakeback", "e2e4"},                 // a plain take-back: one
      {"options 1\ntakeback e2e4\ntakeback", "e2e4"},  // echo suppressed: nothing
      {"options 0\ntakeback e2e4", ""},
  };
  for (const Case& c : cases) {
    Hear(c.lines);
    EXPECT_EQ(Moves(), c.moves) << c.lines;
  }
}

TEST_F(DeviceEventTest, APositionTakesCastlingFromThePlacementAndABadBoardIsLogged) {
  struct Case {
    const char* line;
    bool taken;
    uint8_t rights;
  } cases[] = {
      {"position r3k2r/8/8/8/8/8/8/R3K2R w", true, kAllRights},
      {"position r3k3/8/8/8/8/8/8/4K2R b", true, kWhiteShort | kBlackLong},
      {"position 1r2k2r/8/8/8/8/8/8/R4K1R w", true, kBlackShort},
      {"position 8/8/8/8/8/8/8/R3K2R w", false, 0},    // no black king
      {"position 4k3/8/8/8/8/8/8/4K1Pk w", false, 0},  // two black kings, a pawn on the edge
      {"position R3k3/8/8/8/8/8/8/4K3 w", false, 0},   // black, not to move, in check
  };
  for (const Case& c : cases) {
    game.NewGame();
    game.ClearDevicePosition();
    const size_t logged = services.CallsStartingWith("Log: Device position ignored").size();
    Hear(c.line);
    EXPECT_EQ(game.DevicePosition() != 0, c.taken) << c.line;
    EXPECT_EQ(services.CallsStartingWith("Log: Device position ignored").size(),
              logged + (c.taken ? 0 : 1))
        << c.line;
    if (c.taken)
      EXPECT_EQ(game.Cursor().GetPosition().castling, c.rights) << c.line;
    else
      EXPECT_EQ(game.Cursor().GetPosition().board[32], kKing)
          << c.line;  // the start position stays
  }
}

TEST_F(DeviceEventTest, PartnerTrafficMatchStartAndSave) {
  // A draw offer of a device that is no full partner is ignored.
  Hear("match 7");
  EXPECT_EQ(peers[0].ReadLine(), "notready");  // no engine that plays devices
  EXPECT_FALSE(devices->IsPartner());
  Hear("drawoffer\nresign\nsave");
  EXPECT_EQ(game.ResultCode(), kNoResult);
  EXPECT_EQ(peers[0].ReadLine(200), "<none>");

  // A partner that becomes ready ends the runner's wait.
  DeviceMatchRunner runner;
  devices->StartMatch(&runner);
  EXPECT_EQ(peers[0].ReadLine(), "match");
  Hear("ready 102");
  EXPECT_TRUE(devices->IsPartner());
  EXPECT_EQ(runner.partnerReady[0], 1);
  EXPECT_EQ(runner.partnerReady[1], 1);

  // 773 saves a game set up by the device, once.
  Hear("position r3k2r/8/8/8/8/8/8/R3K2R w\nmove e1g1\nsave\nsave");
  EXPECT_EQ(AutosavedGames(), 1);
  EXPECT_EQ(game.DevicePosition(), 0);

  Hear("clocks 65 3600");
  EXPECT_EQ(window.clocks, (std::pair<int32_t, int32_t>{65, 3600}));
  Hear("clocks none");
  EXPECT_EQ(window.clocks, (std::pair<int32_t, int32_t>{-1, -1}));
  Hear("resign");
  EXPECT_EQ(services.CallsStartingWith("Log: Opponent resigns").size(), 1u);
  EXPECT_EQ(window.matches, 0);
}

// The engine of the current engine object plays devices (option 0x2000): a match
// offer of a full partner is answered "ready" and the game window starts the match.
class DeviceMatchOfferTest : public DeviceEventTest {
 protected:
  DeviceMatchOfferTest() {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    oldConfig_ = old ? old : "";
    hadConfig_ = old != nullptr;
    setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
  }
  ~DeviceMatchOfferTest() override {
    engines.ReleaseAll();
    if (hadConfig_)
      setenv("XDG_CONFIG_HOME", oldConfig_.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
  }
  TempFolder config;
  EngineManager engines{token};

 private:
  std::string oldConfig_;
  bool hadConfig_ = false;
};

TEST_F(DeviceMatchOfferTest, AnEngineThatPlaysDevicesAnswersReady) {
  engines.SetEnginesFolder(std::filesystem::path(ZH_ZELKOHOME2_MODULE).parent_path().string());
  engines.LoadDefaultEngine();
  ASSERT_NE(engines.Engine(), nullptr);
  ASSERT_NE(engines.Engine()->Slots[1], nullptr);
  ASSERT_TRUE(WaitFor([&] { return engines.Engine()->Slots[1]->StartResultReceived(); }));
  devices->SetEngineManager(&engines);
  Hear("match 102");
  EXPECT_EQ(peers[0].ReadLine(), "ready");
  EXPECT_TRUE(devices->IsPartner());
  EXPECT_EQ(window.matches, 1);
}

}  // namespace
}  // namespace zh::test
