// A test engine module that answers from a text table beside its file: the module's
// file name plus ".lines". Each row is
//   <board> <side> <castling> <en passant> | <depth asked or *> | <depth> <nodes> | <line> [| <line>]...
// with a line as "cp <score>" or "mate <moves to mate>" for the side to move, then
// moves in coordinates ("e2e4", "e7e8q"); a first line given as "main <score>" is
// reported as a single main line with its score, as an engine without several lines
// reports. A search gets the first row of its position
// and depth, read again at each search; a position the table does not hold is answered with its first legal
// move at 0; so is any position for a row "*" without lines. A row whose depth cell is "hold" answers any depth, and in an analysis
// search the engine then keeps searching (posting nothing more) until it is stopped;
// a test posts its further lines itself; with "hold!" every search does so, whatever
// its level, as an engine that overruns its time. Every search is appended to the file name
// plus ".log" as its position, the depth asked (0 for a timed search) and the lines
// wanted; a search on the clock adds its seconds per move ("| 30s"). The module's name is
// its file name without the extension, so copies are engines with other names.
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/rules/fen.h"
#include "core/rules/movelist.h"
#include "core/rules/position.h"
#include "enginemodule/interface/exports.h"

#define ZH_EXPORT extern "C" __attribute__((visibility("default")))

using namespace zh::eng;

namespace {

struct TableLine {
  int16_t type = 1;  // 1 centipawns, 2 mate
  int16_t score = 0;
  std::vector<std::string> moves;
  bool single = false;
};

struct TableRow {
  std::string position;
  int level = -1;  // -1: any depth
  bool hold = false;
  bool holdAlways = false;
  int16_t depth = 1;
  long long nodes = 0;
  std::vector<TableLine> lines;
};

std::atomic<int32_t> g_in_use{0};
std::atomic<int32_t> g_searching{0};
std::atomic<int32_t> g_stop{0};
MainLineBlock* g_main = nullptr;
NodesBlock* g_nodes = nullptr;
std::string g_path;
std::string g_name;
std::vector<TableRow> g_rows;

void Post(int32_t code, void* block) {
  auto* header = static_cast<BlockHeader*>(block);
  Func3(code, header->gui_thread, header->engine_id, block);
}

std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t");
  const size_t b = s.find_last_not_of(" \t\r");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

void ReadTable() {
  g_rows.clear();
  std::ifstream in(g_path + ".lines");
  std::string text;
  while (std::getline(in, text)) {
    if (Trim(text).empty() || Trim(text)[0] == '#') continue;
    std::vector<std::string> cells;
    std::stringstream split(text);
    std::string cell;
    while (std::getline(split, cell, '|')) cells.push_back(Trim(cell));
    if (cells.size() < 3) continue;
    TableRow row;
    row.position = cells[0];
    row.holdAlways = cells[1] == "hold!";
    row.hold = cells[1] == "hold" || row.holdAlways;
    row.level = cells[1] == "*" || row.hold ? -1 : std::stoi(cells[1]);
    std::istringstream counts(cells[2]);
    counts >> row.depth >> row.nodes;
    for (size_t i = 3; i < cells.size(); ++i) {
      std::istringstream words(cells[i]);
      std::string kind;
      TableLine line;
      words >> kind >> line.score;
      line.type = kind == "mate" ? 2 : 1;
      line.single = kind == "main";
      std::string move;
      while (words >> move) line.moves.push_back(move);
      row.lines.push_back(line);
    }
    g_rows.push_back(row);
  }
}

// The position the block describes, its moves played.
zh::Position PositionOf(const PositionBlock& b) {
  zh::Position position;
  if (!b.start_position) {
    zh::Board board;
    std::memcpy(board.squares, b.board, sizeof board.squares);
    position.Set(board, b.side_to_move ? 1u : 0u, b.en_passant_file, b.castling);
  }
  const int count = b.move_count < 0 ? 0 : b.move_count > kMaxGameMoves ? kMaxGameMoves : b.move_count;
  for (int i = 0; i < count; ++i) position.MakeMoveSquares(b.moves[i].from, b.moves[i].to, b.moves[i].promotion);
  return position;
}

// The first four fields of the position's FEN.
std::string Key(const zh::Position& position) {
  zh::StartRecord record;
  record.start.position = position;
  std::istringstream fields(zh::FormatFen(record));
  std::string a, b, c, d;
  fields >> a >> b >> c >> d;
  return a + " " + b + " " + c + " " + d;
}

ReportMove Coded(const std::string& uci) {
  ReportMove m{};
  if (uci.size() < 4) return m;
  m.from = static_cast<uint8_t>((uci[0] - 'a') * 8 + (uci[1] - '1'));
  m.to = static_cast<uint8_t>((uci[2] - 'a') * 8 + (uci[3] - '1'));
  if (uci.size() > 4) m.promotion = static_cast<uint8_t>(std::string("  qnbr").find(uci[4]));
  return m;
}

void Log(const std::string& key, int level, const PositionBlock& block) {
  if (FILE* f = std::fopen((g_path + ".log").c_str(), "a")) {
    std::fprintf(f, "%s | %d | %d", key.c_str(), level, block.lines_wanted);
    if (block.mode == 1) std::fprintf(f, " | %ds", block.clock_seconds / std::max<int>(block.moves_to_go, 1));
    std::fprintf(f, "\n");
    std::fclose(f);
  }
}

// Answers the search; true when the row asks the engine to keep searching.
bool Answer(const PositionBlock& block) {
  ReadTable();  // a test may give the loaded engine a new table
  const zh::Position position = PositionOf(block);
  const std::string key = Key(position);
  const int level = block.mode == 2 ? block.depth : 0;
  Log(key, level, block);
  const TableRow* found = nullptr;
  for (const TableRow& row : g_rows)
    if ((row.position == key || row.position == "*") && (row.level < 0 || row.level == level)) {
      found = &row;
      break;
    }
  TableRow fallback;
  if (found != nullptr && found->lines.empty()) {
    // A row without lines (the position "*" stands for any): the first legal move, as
    // for a position the table does not hold, with the row's way of searching.
    fallback.hold = found->hold;
    fallback.holdAlways = found->holdAlways;
    found = nullptr;
  }
  if (found == nullptr) {
    zh::MoveList legal;
    legal.GenerateLegal(position);
    if (legal.Count() == 0) return false;
    const zh::MoveCode& m = legal.At(0);
    char text[6] = {static_cast<char>('a' + m.from / 8), static_cast<char>('1' + m.from % 8),
                    static_cast<char>('a' + m.to / 8), static_cast<char>('1' + m.to % 8), 0, 0};
    fallback.depth = static_cast<int16_t>(std::max(level, 2));
    fallback.lines.push_back(TableLine{1, 0, {text}});
    found = &fallback;
  }
  MainLineBlock& b = *g_main;
  if (!found->lines.empty() && found->lines[0].single) {
    const TableLine& line = found->lines[0];
    b.line_length = static_cast<int16_t>(std::min<size_t>(line.moves.size(), 31));
    for (int i = 0; i < b.line_length; ++i) b.line[i] = Coded(line.moves[static_cast<size_t>(i)]);
    b.score_value = line.score;
    b.score_type = line.type;
    b.depth = found->depth;
    b.flags = 0x1 | 0x10 | 0x1000u;
    Post(kReportMainLine, g_main);
    return false;
  }
  const int count = std::min<int>(static_cast<int>(found->lines.size()), std::max<int>(block.lines_wanted, 1));
  b.line_count = static_cast<int16_t>(count);
  for (int k = 0; k < count; ++k) {
    const TableLine& line = found->lines[static_cast<size_t>(k)];
    b.line_move_counts[k] = static_cast<int16_t>(std::min<size_t>(line.moves.size(), 32));
    for (int i = 0; i < b.line_move_counts[k]; ++i) b.lines[k][i] = Coded(line.moves[static_cast<size_t>(i)]);
    b.line_score_values[k] = line.score;
    b.line_score_types[k] = line.type;
  }
  b.depth = found->depth;
  b.nodes_low = static_cast<uint32_t>(found->nodes);
  b.nodes_high = static_cast<uint32_t>(static_cast<unsigned long long>(found->nodes) >> 32);
  b.flags = 0x2 | 0x1000u | 0x100000u;
  Post(kReportMainLine, g_main);
  return found->hold && (block.mode == 4 || found->holdAlways);
}

}  // namespace

ZH_EXPORT int32_t Eng1(MainLineBlock* main, CurrentMoveBlock*, DepthBlock*, NodesBlock* nodes, HashBlock* hash,
                       int32_t kb) noexcept {
  if (g_in_use.exchange(1) != 0) return kStartInUse;
  g_main = main;
  g_nodes = nodes;
  if (hash) hash->hash_kb = kb;
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&ReadTable), &info) != 0 && info.dli_fname != nullptr) g_path = info.dli_fname;
  std::string file = g_path.substr(g_path.find_last_of('/') + 1);
  g_name = file.substr(0, file.rfind('.'));
  ReadTable();
  return kStartOk;
}
ZH_EXPORT void Eng2() noexcept {
  if (g_searching.load()) return;
  g_main = nullptr;
  g_in_use.store(0);
}
ZH_EXPORT void Eng3() noexcept { g_stop.store(1); }
ZH_EXPORT int32_t Eng4() noexcept { return g_searching.load(); }
ZH_EXPORT int32_t Eng5() noexcept { return g_in_use.load(); }
ZH_EXPORT const char* Eng6() noexcept { return "Test Author"; }
ZH_EXPORT const char* Eng7() noexcept { return g_name.c_str(); }
ZH_EXPORT int32_t Eng8() noexcept { return 100; }
ZH_EXPORT int32_t Eng9(const PositionBlock* position) noexcept {
  g_searching.store(1);
  std::memset(reinterpret_cast<char*>(g_main) + offsetof(MainLineBlock, flags), 0,
              sizeof(MainLineBlock) - offsetof(MainLineBlock, flags));
  g_stop.store(0);
  Post(kReportSearchStarted, g_main);
  if (Answer(*position))
    while (g_stop.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  g_searching.store(0);
  return 1;
}
ZH_EXPORT void Eng10() noexcept {}
ZH_EXPORT int32_t Eng11() noexcept { return 0; }
ZH_EXPORT int32_t Eng12() noexcept { return 0x10; }
ZH_EXPORT const ImageHeader* Eng19(int32_t) noexcept { return nullptr; }
