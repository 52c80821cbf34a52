// A test-only engine module. Its search posts a nodes report every millisecond until
// it is stopped (or, in fixed-depth mode, after "depth" reports), and overwrites the
// block right after each post, as a module may. In mode 9 it goes on for a tenth of a
// second after the stop, as a module may finish its iteration, and answers the number
// of stops it was sent. In mode 10 it begins its search a tenth of a second after it
// was called, clearing any stop that came before, as a module may.
// Variants: ZH_STUB_NAME names the engine; ZH_STUB_WITHOUT_ENG7 and ZH_STUB_WITH_ENG21
// change the exports; ZH_STUB_HUNG searches on after a stop (about 1.5 s);
// ZH_STUB_LOGO gives logos of both kinds; ZH_STUB_SCRIPTED answers every search with
// the lines of the file named by ZH_STUB_SCRIPT and logs each search's level into
// the file named by ZH_STUB_LOG (see ScriptedSearch). ZH_STUB_START_MS delays the start
// and ZH_STUB_NAME_GATE the name (see Eng1 and Eng7).
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <thread>
#ifdef ZH_STUB_SCRIPTED
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#endif

#include "enginemodule/interface/exports.h"

#define ZH_EXPORT extern "C" __attribute__((visibility("default")))

using namespace zh::eng;

namespace {

constexpr uint32_t kOverwritten = 0xDEADBEEF;
constexpr int kMaxReports = 10000;  // an unstopped search still ends after ~10 s
constexpr int kHungReports = 1500;
constexpr int16_t kSlowStopMode = 9;
constexpr int kSlowStopMs = 100;
constexpr int16_t kSlowStartMode = 10;
constexpr int kSlowStartMs = 100;
#ifndef ZH_STUB_NAME
#define ZH_STUB_NAME "Stub Engine"
#endif

std::atomic<int32_t> g_in_use{0};
std::atomic<int32_t> g_searching{0};
std::atomic<bool> g_stop{false};
std::atomic<int32_t> g_stops{0};  // Eng3 calls since the search began
std::atomic<std::thread::id> g_host_thread;  // the thread that started the engine
MainLineBlock* g_main = nullptr;
NodesBlock* g_nodes = nullptr;

void Post(int32_t code, void* block) {
  auto* header = static_cast<BlockHeader*>(block);
  Func3(code, header->gui_thread, header->engine_id, block);
}

}  // namespace

ZH_EXPORT int32_t Eng1(MainLineBlock* main, CurrentMoveBlock*, DepthBlock*, NodesBlock* nodes, HashBlock* hash,
                       int32_t kb) noexcept {
  if (g_in_use.exchange(1) != 0) return kStartInUse;
  g_host_thread.store(std::this_thread::get_id());
  // ZH_STUB_START_MS: a module that takes that long to start.
  if (const char* ms = std::getenv("ZH_STUB_START_MS")) std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(ms)));
  g_main = main;
  g_nodes = nodes;
  if (hash) hash->hash_kb = kb;
  return kStartOk;
}
ZH_EXPORT void Eng2() noexcept {
  if (g_searching.load()) return;
  g_main = nullptr;
  g_nodes = nullptr;
  g_in_use.store(0);
}
ZH_EXPORT void Eng3() noexcept {
  g_stops.fetch_add(1);
  g_stop.store(true);
}
ZH_EXPORT int32_t Eng4() noexcept { return g_searching.load(); }
ZH_EXPORT int32_t Eng5() noexcept { return g_in_use.load(); }
ZH_EXPORT const char* Eng6() noexcept { return "Test Author"; }
#ifndef ZH_STUB_WITHOUT_ENG7
ZH_EXPORT const char* Eng7() noexcept {
  // ZH_STUB_NAME_GATE: the engine's host has its name only once the file of that name
  // exists (at most a minute later), as a module busy at its start may answer late.
  // The list of installed modules, which asks on its own thread, gets it at once.
  if (const char* gate = std::getenv("ZH_STUB_NAME_GATE"); gate && std::this_thread::get_id() == g_host_thread.load()) {
    for (int waited = 0; waited < 60000 && !std::filesystem::exists(gate); ++waited)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return ZH_STUB_NAME;
}
#endif
#ifdef ZH_STUB_WITH_ENG21
ZH_EXPORT int32_t Eng21() noexcept { return 0; }
#endif
ZH_EXPORT int32_t Eng8() noexcept { return 1000; }
#ifdef ZH_STUB_SCRIPTED
namespace {
ReportMove Coded(const std::string& uci) {
  ReportMove m{};
  if (uci.size() < 4) return m;
  m.from = static_cast<uint8_t>((uci[0] - 'a') * 8 + (uci[1] - '1'));
  m.to = static_cast<uint8_t>((uci[2] - 'a') * 8 + (uci[3] - '1'));
  if (uci.size() > 4) m.promotion = static_cast<uint8_t>(std::string("  qnbr").find(uci[4]));
  return m;
}
// One line "<mode> <depth> <moves in the request>" per search into the log. The
// script's lines "<mate score> <uci move>..." become the search's main lines (scores
// of the mate type, or centipawns after "cp"); a line "never" makes the search run until it is stopped. A line
// may begin with "@<n>": it then serves only requests of n game moves.
int32_t ScriptedSearch(const PositionBlock& b) {
  if (const char* log = std::getenv("ZH_STUB_LOG")) {
    if (FILE* f = std::fopen(log, "a")) {
      std::fprintf(f, "%d %d %d\n", b.mode, b.depth, b.move_count);
      std::fclose(f);
    }
  }
  Post(kReportSearchStarted, g_main);
  MainLineBlock& out = *g_main;
  std::memset(reinterpret_cast<char*>(&out) + offsetof(MainLineBlock, flags), 0,
              sizeof(MainLineBlock) - offsetof(MainLineBlock, flags));
  const char* path = std::getenv("ZH_STUB_SCRIPT");
  std::ifstream in(path ? path : "");
  std::string text;
  while (std::getline(in, text)) {
    if (text == "never") {
      while (!g_stop.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return 0;
    }
    std::istringstream words(text);
    if (text.starts_with("@")) {
      // "@<n> ...": only for a request of n moves.
      std::string tag;
      words >> tag;
      if (std::atoi(tag.c_str() + 1) != b.move_count) continue;
      if (words >> std::ws, words.peek() == 'n') {
        while (!g_stop.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 0;
      }
    }
    int16_t type = 2;  // a mate distance; "cp <n>" gives centipawns
    if (words >> std::ws, words.peek() == 'c') {
      std::string cp;
      words >> cp;
      type = 1;
    }
    int score = 0;
    if (!(words >> score) || out.line_count >= 64) continue;
    const int k = out.line_count++;
    std::string uci;
    int n = 0;
    while (words >> uci && n < 32) out.lines[k][n++] = Coded(uci);
    out.line_move_counts[k] = static_cast<int16_t>(n);
    out.line_score_values[k] = static_cast<int16_t>(score);
    out.line_score_types[k] = type;
  }
  out.flags = 0x2 | 0x1000u | 0x2000u;
  out.depth = 1;
  Post(kReportMainLine, g_main);
  return 1;
}
}  // namespace
#endif

ZH_EXPORT int32_t Eng9(const PositionBlock* position) noexcept {
  if (position->mode == kSlowStartMode) std::this_thread::sleep_for(std::chrono::milliseconds(kSlowStartMs));
  g_searching.store(1);
#ifdef ZH_STUB_SCRIPTED
  g_stop.store(false);
  const int32_t answer = ScriptedSearch(*position);
  g_searching.store(0);
  return answer;
#endif
  g_stop.store(false);
  g_stops.store(0);
  Post(kReportSearchStarted, g_main);
  int limit = position->mode == 2 ? position->depth : kMaxReports;
  int i = 1;
#ifdef ZH_STUB_HUNG
  limit = kHungReports;
  for (; i <= limit; ++i) {
#else
  for (; i <= limit && !g_stop.load(); ++i) {
#endif
    g_nodes->nodes_low = static_cast<uint32_t>(i);
    g_nodes->nodes_high = 0;
    Post(kReportNodes, g_nodes);
    g_nodes->nodes_low = kOverwritten;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (position->mode == kSlowStopMode) {
    std::this_thread::sleep_for(std::chrono::milliseconds(kSlowStopMs));
    g_searching.store(0);
    return g_stops.load();
  }
  g_searching.store(0);
  return i - 1;
}
ZH_EXPORT void Eng10() noexcept {}
ZH_EXPORT int32_t Eng11() noexcept { return 0; }
#ifndef ZH_STUB_OPTIONS
#define ZH_STUB_OPTIONS 0x10
#endif
#ifndef ZH_STUB_WITHOUT_ENG12
ZH_EXPORT int32_t Eng12() noexcept { return ZH_STUB_OPTIONS; }
#endif
#ifdef ZH_STUB_PARAMS
// Three parameters: a check box, a number and a list of three choices. Eng14 keeps
// what it was sent, readable through Eng13.
namespace {
uint8_t g_style_default[] = {3, 1, 5, 'S', 'o', 'l', 'i', 'd', 6, 'N', 'o', 'r', 'm', 'a', 'l', 3, 'W', 'i', 'l', 'd'};
uint8_t g_style_current[sizeof g_style_default];
ParameterEntry g_entries[3];
ParameterList g_list;
void FillList() {
  static bool filled = false;
  if (filled) return;
  filled = true;
  std::memcpy(g_style_current, g_style_default, sizeof g_style_default);
  auto entry = [](int32_t type, const char* name, int32_t def, int32_t min, int32_t max) {
    ParameterEntry e{};
    e.size = sizeof(ParameterEntry);
    e.type = type;
    e.name = name;
    e.name_length = static_cast<int32_t>(std::strlen(name) + 1);
    e.default_value.value = def;
    e.current_value.value = def;
    e.minimum = min;
    e.maximum = max;
    return e;
  };
  g_entries[0] = entry(1, "Ponder", 1, 0, 1);
  g_entries[1] = entry(2, "Contempt", 10, -100, 100);
  g_entries[2] = entry(5, "Style", 0, 0, 0);
  g_entries[2].value_size = sizeof g_style_default;
  g_entries[2].default_value.pointer = g_style_default;
  g_entries[2].current_value.pointer = g_style_current;
  g_list.header.size = sizeof(ParameterList);
  g_list.count = 3;
  g_list.entries = g_entries;
}
}  // namespace
ZH_EXPORT ParameterList* Eng13() noexcept {
  FillList();
  return &g_list;
}
ZH_EXPORT int32_t Eng14(ParameterList* list) noexcept {
  FillList();
  if (list == nullptr || list->count != 3) return 0;
  g_entries[0].current_value = list->entries[0].current_value;
  g_entries[1].current_value = list->entries[1].current_value;
  if (list->entries[2].current_value.pointer) g_style_current[1] = static_cast<uint8_t*>(list->entries[2].current_value.pointer)[1];
  return 1;
}
#endif
#ifdef ZH_STUB_LOGO
namespace {
// Pixel (x, y) of logo kind k is 0xFF000000 | k << 16 | y << 8 | x.
template <int W, int H>
struct Logo {
  ImageHeader header;
  uint32_t pixels[W * H];
  explicit Logo(uint32_t kind) : header{static_cast<int32_t>(sizeof(Logo)), W, H, 0}, pixels{} {
    for (uint32_t y = 0; y < H; ++y)
      for (uint32_t x = 0; x < W; ++x) pixels[y * W + x] = 0xFF000000u | kind << 16 | y << 8 | x;
  }
};
const Logo<100, 45> g_small(1);
const Logo<176, 80> g_large(2);
}  // namespace
ZH_EXPORT const ImageHeader* Eng19(int32_t kind) noexcept {
  return kind == 1 ? &g_small.header : kind == 2 ? &g_large.header : nullptr;
}
#else
ZH_EXPORT const ImageHeader* Eng19(int32_t) noexcept { return nullptr; }
#endif
