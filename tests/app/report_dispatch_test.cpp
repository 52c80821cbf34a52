// Engine and device reports from the inbox to the engine table and device manager.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "app/report_dispatch.h"
#include "app/report_inbox.h"
#include "shell/shell_hooks.h"

namespace zh {
namespace {

// The one id that RecordingTable accepts as both a live engine and a known device; the tests use
// 99 as an unknown id.
constexpr int32_t kLive = 7;

// Plays both the engine table and the device manager. The two flags decide whether each is there
// at all, and the lists keep what got through.
class RecordingTable final : public GameHooks {
 public:
  bool table = true;
  bool devices = true;
  std::vector<std::string> calls;
  std::vector<std::array<int32_t, 4>> blocks;  // the first words of each block seen
  bool HasEngineTable() const override { return table; }
  bool HasDeviceManager() const override { return devices; }
  bool IsLiveEngine(int32_t id) const override { return id == kLive; }
  bool IsKnownDevice(int32_t id) const override { return id == kLive; }
  void DispatchEngineReport(int32_t code, int32_t id, const void* block) override {
    Record("engine", code, id, block);
  }
  // Takes no block, so it adds to calls but not to blocks, and the two lists can differ in length.
  void OnEngineEnded(int32_t id) override { calls.push_back("ended " + std::to_string(id)); }
  void OnDeviceMessage(int32_t code, int32_t id, const void* block) override {
    Record("device", code, id, block);
  }

 private:
  // Copies 16 bytes from the block, so the caller must pass a non-null block of at least four
  // words.
  void Record(const char* kind, int32_t code, int32_t id, const void* block) {
    calls.push_back(std::string(kind) + " " + std::to_string(code) + " " + std::to_string(id));
    std::array<int32_t, 4> words;
    std::memcpy(words.data(), block, sizeof words);
    blocks.push_back(words);
  }
};

// Engine code 305 is the exception: it needs neither a block nor a live id and arrives as
// OnEngineEnded, so id 99 still gives "ended 99". For a device 305 is an ordinary code, and
// without a block it is dropped.
TEST(ReportDispatch, Rules) {
  const std::array<int32_t, 4> block = {1, 2, 3, 4};
  struct Case {
    const char* name;
    bool engine;  // else device
    int32_t code, id;
    bool withBlock, table;
    std::vector<std::string> calls;
  };
  const std::vector<Case> cases = {
      {"live engine", true, 340, kLive, true, true, {"engine 340 7"}},
      {"unknown engine", true, 340, 99, true, true, {}},
      {"no block", true, 340, kLive, false, true, {}},
      {"ended without block", true, 305, kLive, false, true, {"ended 7"}},
      {"ended, unknown id", true, 305, 99, false, true, {"ended 99"}},
      {"no engine table", true, 305, kLive, true, false, {}},
      {"known device", false, 20, kLive, true, true, {"device 20 7"}},
      {"unknown device", false, 20, 99, true, true, {}},
      {"device without block", false, 20, kLive, false, true, {}},
      {"device 305 without block", false, 305, kLive, false, true, {}},
      {"no device manager", false, 20, kLive, true, false, {}},
  };
  for (const Case& c : cases) {
    RecordingTable table;
    // One column switches both tables, so a row fails or passes on the table its own report needs.
    table.table = table.devices = c.table;
    ScopedHooks hooks(ShellHooks{.game = &table});
    const void* b = c.withBlock ? block.data() : nullptr;
    if (c.engine)
      DispatchEngineReport(c.code, c.id, b);
    else
      DispatchDeviceReport(c.code, c.id, b);
    EXPECT_EQ(table.calls, c.calls) << c.name;
  }
}

TEST(ReportInbox, CopiesCrossThreadsOnceAndCloseDrops) {
  RecordingTable table;
  ScopedHooks hooks(ShellHooks{.game = &table});
  std::atomic<int> wakes{0};
  // The counter is atomic because the callback may run on the posting thread while the test owns
  // the variable.
  ReportInbox inbox([&] { ++wakes; });
  std::thread poster([&] {
    std::array<int32_t, 4> block = {5, 6, 7, 8};
    inbox.PostDeviceReport(20, kLive, block.data(), sizeof block);
    block.fill(0);  // the inbox holds its own copy
  });
  // Joining first guarantees that the post is complete before the counts are read, so the checks
  // do not depend on timing.
  poster.join();
  EXPECT_EQ(wakes.load(), 1);
  EXPECT_TRUE(table.calls.empty()) << "nothing is dispatched before the GUI thread drains";
  // Drain returns how many reports it delivered: 1 for the waiting one, then 0, since a report is
  // handed out once.
  EXPECT_EQ(inbox.Drain(), 1);
  EXPECT_EQ(inbox.Drain(), 0);
  EXPECT_EQ(table.calls, std::vector<std::string>{"device 20 7"});
  EXPECT_EQ(table.blocks[0], (std::array<int32_t, 4>{5, 6, 7, 8}));

  // One report is waiting when the inbox closes and another comes after it. Both are dropped, so
  // the table still has its single call.
  inbox.PostDeviceReport(20, kLive, table.blocks[0].data(), 16);
  inbox.Close();
  inbox.PostDeviceReport(20, kLive, table.blocks[0].data(), 16);
  EXPECT_EQ(inbox.Drain(), 0);
  EXPECT_EQ(table.calls.size(), 1u);
}

}  // namespace
}  // namespace zh
