// Memory figures and hash sizes of the engine dialogs, and the load dialog's table.
#include <gtest/gtest.h>

#include "engines/hash_memory.h"
#include "engines/module_table.h"

namespace zh {
namespace {

TEST(HashMemory, RoundingOfTheLoadedHash) {
  const std::pair<int, int32_t> cases[] = {{15, 16384}, {30, 32768}, {60, 65536}, {44, 45056}, {13, 13312},
                                           {14, 16384}, {12, 12288}, {17, 16384}, {28, 28672}, {35, 32768}, {70, 65536},
                                           {71, 72704}, {128, 131072}};
  for (const auto& [mb, kb] : cases) EXPECT_EQ(RoundedHashKb(mb), kb) << mb;
  EXPECT_EQ(RoundedHashKb(int64_t{1} << 40), INT32_MAX / 1024 * 1024);
}

TEST(HashMemory, SmallAndLargeMachines) {
  // 256 MB: less 16 MB beats nine tenths; every preset fits; the field reaches 240 MB.
  EXPECT_EQ(UsableMemoryKb(262144), 245760);
  EXPECT_EQ(LoadHashFieldMaxMb(245760), 240);
  for (const HashPreset& p : kHashPresets) EXPECT_GE(FreeMemoryKb(245760, 0), p.needsFreeKb);
  // 64 GiB, far beyond 32 bits in the products; the fields stay within their digits.
  const uint64_t big = uint64_t{64} << 20;
  EXPECT_EQ(UsableMemoryKb(big), static_cast<int64_t>(big) - 16384);
  EXPECT_EQ(LoadHashFieldMaxMb(UsableMemoryKb(big)), 65520);
  EXPECT_EQ(LoadHashFieldMaxMb(UsableMemoryKb(uint64_t{1} << 40)), kLoadHashFieldMaxMb);
  // Below 160 MB nine tenths is the larger.
  EXPECT_EQ(UsableMemoryKb(102400), 92160);
  EXPECT_EQ(ParticipantHashMaxKb(big), kParticipantHashFieldMaxKb);
  EXPECT_EQ(ParticipantHashMaxKb(uint64_t{1} << 62), kParticipantHashFieldMaxKb);
  EXPECT_EQ(ParticipantHashMaxKb(262144), 209715);
  EXPECT_EQ(FreeMemoryKb(100, 300), 0);
}

ModuleEntry Entry(const std::string& text, int16_t index = -1) {
  ModuleEntry e;
  e.engineIndex = index;
  e.text = text;
  return e;
}

TEST(ModuleTable, SortedBytewiseAndBoundedAt64) {
  ModuleTable table;
  for (const char* text : {"beta", "Alpha", "alpha", "Beta", "\xc3\x84rger", "alpha"})
    ASSERT_TRUE(table.Insert(Entry(text)));
  std::vector<std::string> order;
  for (const ModuleEntry& e : table.Entries()) order.push_back(e.text);
  EXPECT_EQ(order, (std::vector<std::string>{"Alpha", "Beta", "alpha", "alpha", "beta", "\xc3\x84rger"}));
  while (!table.Full()) table.Insert(Entry("x"));
  EXPECT_EQ(table.Size(), 64u);
  EXPECT_FALSE(table.Insert(Entry("y")));
}

TEST(ModuleTable, OnlyTheLastMoveCounts) {
  ModuleTable table;
  table.Insert(Entry("Loaded", 0));
  table.Insert(Entry("Free"));
  table.MarkMove("Free", true);
  table.MarkMove("Free", false);
  table.MarkMove("Loaded", false);
  table.MarkMove("Loaded", true);
  for (const ModuleEntry& e : table.Entries()) {
    // A free module marked for unloading and a loaded one marked for loading do nothing.
    EXPECT_EQ(e.loadMark, e.engineIndex >= 0);
    EXPECT_EQ(e.unloadMark, e.engineIndex < 0);
  }
}

}  // namespace
}  // namespace zh
