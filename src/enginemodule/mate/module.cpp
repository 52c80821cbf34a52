// The exports of the mate module: one engine per loaded module that answers the
// three mate search modes of the position block with exact solutions. It has no
// parameters and never plays a game: its options name the mate kinds only.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <new>

#include "enginemodule/interface/exports.h"
#include "enginemodule/mate/logo.h"
#include "enginemodule/mate/mate_search.h"
#include "enginemodule/zelkohome2/core/driver.h"
#include "enginemodule/zelkohome2/core/engine.h"
#include "enginemodule/zelkohome2/core/tt_memory.h"

#define ZH_EXPORT extern "C" __attribute__((visibility("default")))

namespace zh::mate {
namespace {

// Direct mates, selfmates and helpmates (the mate dialog's three kinds).
constexpr int32_t kOptions = 0x700;
// Report flags: main line, line table and main-line score, the line-table form,
// depth and nodes.
constexpr uint32_t kLineFlags = 0x1 | 0x2 | 0x10 | 0x10000 | 0x20000 | 0x1000 | 0x100000;
constexpr int16_t kScoreMate = 2;

// Made between Eng1 and Eng2 only; nothing of it is left to a destructor at the
// process's exit, which may come while a host thread still searches.
struct Objects {
  zelko2::Engine engine;
  MateTable table;
};

struct State {
  std::atomic<int32_t> in_use{0};
  std::atomic<int32_t> searching{0};
  std::atomic<eng::MainLineBlock*> main_line{nullptr};
  std::atomic<bool> stop{false};
  // Between searches a stop is dropped: it was meant for the search that is over. The
  // lock makes the test and the set one step against the end of a search, so that a
  // stop asked as a search ends can never outlive it and end the next one at once.
  std::mutex stop_lock;
  bool idle = true;  // under stop_lock
  std::atomic<Objects*> objects{nullptr};
  zelko2::ReportBlocks blocks;  // its post function stays empty: reports go through Post
};

State& TheState() {
  alignas(State) static std::byte storage[sizeof(State)];
  static State* state = new (storage) State;
  return *state;
}

void Post(int32_t code, void* block) {
  if (!block) return;
  const auto* header = static_cast<const eng::BlockHeader*>(block);
  Func3(code, header->gui_thread, header->engine_id, block);
}

eng::ReportMove ToReport(const zelko2::Move& m) {
  auto file_major = [](int s) { return static_cast<uint8_t>(zelko2::FileOf(s) * 8 + zelko2::RankOf(s)); };
  uint8_t promotion = 0;
  if (zelko2::IsPromotion(m.flags)) {
    constexpr uint8_t kProgramPiece[7] = {0, 0, 3, 4, 5, 2, 0};  // by engine code
    promotion = kProgramPiece[zelko2::PromotionCode(m.flags)];
  }
  return {file_major(m.from), file_major(m.to), 0, promotion};
}

void SetNodes(uint64_t nodes, uint32_t& low, uint32_t& high) {
  low = static_cast<uint32_t>(nodes);
  high = static_cast<uint32_t>(nodes >> 32);
}

// Every solution goes into the line table, the first also as the main line.
void PostLines(eng::MainLineBlock* b, const std::vector<MateLine>& lines, int32_t seconds, uint64_t nodes) {
  if (!b || lines.empty()) return;
  const int count = std::min<int>(static_cast<int>(lines.size()), 64);
  b->flags = kLineFlags;
  b->line_count = static_cast<int16_t>(count);
  for (int i = 0; i < count; ++i) {
    const MateLine& line = lines[static_cast<size_t>(i)];
    const int length = std::min<int>(static_cast<int>(line.moves.size()), kLineMoves);
    b->line_move_counts[i] = static_cast<int16_t>(length);
    for (int j = 0; j < length; ++j) b->lines[i][j] = ToReport(line.moves[static_cast<size_t>(j)]);
    b->line_score_values[i] = static_cast<int16_t>(line.score);
    b->line_score_types[i] = kScoreMate;
    b->line_seconds[i] = seconds;
  }
  // The main line holds one move less than a table line.
  const int main_length = std::min<int>(b->line_move_counts[0], kLineMoves - 1);
  b->line_length = static_cast<int16_t>(main_length);
  std::copy_n(b->lines[0], main_length, b->line);
  b->score_value = b->line_score_values[0];
  b->score_type = kScoreMate;
  b->seconds = seconds;
  const int moves = std::abs(lines[0].score);
  b->depth = b->selective_depth = static_cast<int16_t>(moves);
  SetNodes(nodes, b->nodes_low, b->nodes_high);
  Post(eng::kReportMainLine, b);
}

// The position of the block, its game moves played; false for a board that no
// position can hold or whose side not to move stands in check.
bool ImportPosition(zelko2::Engine& engine, const eng::PositionBlock& block) {
  zelko2::CorePosition start;
  zelko2::Engine::ToCorePosition(block, start);
  if (!engine.SetPosition(start)) return false;
  engine.Import(block);  // a refused game move leaves the position reached before it
  const zelko2::Position& p = engine.position();
  return !p.IsSquareAttacked(p.king_square(1 - p.side()), p.side());
}

void Release() {
  State& state = TheState();
  delete state.objects.exchange(nullptr);
  state.blocks = zelko2::ReportBlocks{};
  state.main_line.store(nullptr);
  state.in_use.store(0);
}

void Search(Objects& objects, const eng::PositionBlock& block) {
  State& state = TheState();
  const zelko2::ReportBlocks& blocks = state.blocks;
  const auto start = std::chrono::steady_clock::now();
  Post(eng::kReportSearchStarted, blocks.main_line);
  const auto problem = static_cast<Problem>(block.mode);
  const bool asked = problem == Problem::kDirect || problem == Problem::kSelf || problem == Problem::kHelp;
  zelko2::Position& position = objects.engine.position();
  position.reset_nodes();
  if (asked && !state.stop.load() && ImportPosition(objects.engine, block)) {
    MateSearch search(position, objects.table, state.stop);
    search.on_depth = [&](int moves) {
      if (!blocks.depth) return;
      blocks.depth->depth = blocks.depth->selective_depth = static_cast<int16_t>(moves);
      Post(eng::kReportDepth, blocks.depth);
    };
    // The depth comes in plies: a mate in n is asked as 2n - 1.
    const int moves = (std::max<int>(block.depth, 1) + 1) / 2;
    const std::vector<MateLine> lines = search.Solve(problem, moves, std::clamp<int>(block.lines_wanted, 1, 64));
    const auto seconds = static_cast<int32_t>(
        (std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count() +
         500) / 1000);
    if (!state.stop.load()) PostLines(blocks.main_line, lines, seconds, position.nodes());
  }
  if (!state.stop.load() && blocks.nodes) {
    SetNodes(position.nodes(), blocks.nodes->nodes_low, blocks.nodes->nodes_high);
    Post(eng::kReportNodes, blocks.nodes);
  }
}

}  // namespace
}  // namespace zh::mate

using namespace zh;
using namespace zh::mate;

ZH_EXPORT int32_t Eng1(eng::MainLineBlock* main_line, eng::CurrentMoveBlock* current_move, eng::DepthBlock* depth,
                       eng::NodesBlock* nodes, eng::HashBlock* hash, int32_t hash_kb) noexcept {
  State& state = TheState();
  if (state.in_use.load() != 0 || state.main_line.load() != nullptr) return eng::kStartInUse;
  if (state.in_use.exchange(1) != 0) return eng::kStartInUse;
  state.blocks = zelko2::ReportBlocks{main_line, current_move, depth, nodes, hash, {}};
  state.main_line.store(main_line);
  const size_t bytes = zelko2::TtMemory::SizeForKb(hash_kb);
  if (hash) hash->hash_kb = static_cast<int32_t>(bytes / 1024);
  auto* objects = new (std::nothrow) Objects;
  state.objects.store(objects);
  if (!objects || !objects->table.Allocate(bytes)) {
    Release();
    return eng::kStartNoMemory;
  }
  {
    const std::lock_guard lock(state.stop_lock);
    state.stop.store(false);  // no stop left from an earlier use
    state.idle = true;
  }
  return eng::kStartOk;
}

ZH_EXPORT void Eng2() noexcept {
  State& state = TheState();
  if (state.searching.load() != 0 || state.in_use.load() == 0) return;
  Release();
}

ZH_EXPORT void Eng3() noexcept {
  State& state = TheState();
  const std::lock_guard lock(state.stop_lock);
  if (!state.idle) state.stop.store(true);
}

ZH_EXPORT int32_t Eng4() noexcept { return TheState().searching.load(); }

ZH_EXPORT int32_t Eng5() noexcept {
  State& state = TheState();
  return state.in_use.load() != 0 || state.main_line.load() != nullptr ? 1 : 0;
}

ZH_EXPORT const char* Eng6() noexcept { return "Mira Zelkova"; }

// The name begins with "Mate": the engine dialogs other than the mate dialog leave it out.
ZH_EXPORT const char* Eng7() noexcept { return "Mate Zelko"; }

ZH_EXPORT int32_t Eng8() noexcept { return 2000; }

ZH_EXPORT int32_t Eng9(const eng::PositionBlock* block) noexcept {
  State& state = TheState();
  Objects* objects = state.objects.load();
  if (!block || state.in_use.load() == 0 || !objects) return 0;
  {
    // From here a stop is this search's, also one that comes before the search looks.
    const std::lock_guard lock(state.stop_lock);
    state.idle = false;
  }
  state.searching.store(1);
  Search(*objects, *block);
  {
    const std::lock_guard lock(state.stop_lock);
    state.stop.store(false);
    state.idle = true;
  }
  state.searching.store(0);
  return 0;
}

// Mate searches have no clock and no second-best answers.
ZH_EXPORT void Eng10() noexcept {}

ZH_EXPORT int32_t Eng11() noexcept { return 0; }

ZH_EXPORT int32_t Eng12() noexcept { return kOptions; }

ZH_EXPORT const eng::ImageHeader* Eng19(int32_t which) noexcept { return Logo(which); }
