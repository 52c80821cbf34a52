/*
 * Answers small questions for the game window's commands from the facts passed in, keeping no
 * state. Menu items map to symbols through constant tables, and the device checks return the first
 * error text that applies, where an empty text means that the check passed.
 */
#include "gamewindow/command_rules.h"

#include <algorithm>
#include <array>

namespace zh {

namespace {

// Indexed by item minus 1, so the order follows the menu and not the symbol values: item 4 sets
// symbol 5.
constexpr std::array<int, 9> kMoveSymbols = {0, 1, 2, 5, 6, 3, 4, 22, 8};
constexpr std::array<int, kPositionSymbolItems> kPositionSymbols = {
    0, 18, 16, 14, 11, 13, 15, 17, 19, 44, 132, 36, 40, 138, 32, 146};
constexpr int64_t kMinBookSize = 300000;
constexpr int64_t kEnoughHash = 32768;

}  // namespace

std::span<const EngineMenuMark> EngineMenuMarks(const EngineMenuFacts& f,
                                                EngineMenuMark (&out)[7]) {
  // The marks are written to the caller's array and the returned span points into it, so the array
  // must outlive the span.
  const int t = f.levelType;
  out[0] = {41, t == 1 && !f.periodFlag};
  out[1] = {42, t == 1 && f.periodFlag};
  out[2] = {43, t == 16};
  out[3] = {45, t == 9};
  out[4] = {38, t == 4 || t == 8};
  out[5] = {52, t == 15 && !f.handicapFlag};
  out[6] = {53, t == 15 && f.handicapFlag};
  return out;
}

int MoveSymbolOfItem(int item) {
  // Items past 9 wrap round, so item 10 sets the same symbol as item 1; items below 1 give -1.
  return item >= 1 ? kMoveSymbols[static_cast<size_t>((item - 1) % 9)] : -1;
}

int PositionSymbolOfItem(int item) {
  return item >= 1 && item <= kPositionSymbolItems ? kPositionSymbols[static_cast<size_t>(item - 1)]
                                                   : -1;
}

std::span<const std::string_view> BookCheckExemptEngines() {
  return {};
}

std::string_view DeviceLoadedError(const DeviceMatchFacts& f) {
  return f.deviceLoaded ? std::string_view() : "No Device loaded.";
}

std::string_view DeviceEngineError(const DeviceMatchFacts& f) {
  if (!f.autoplayerFunctions) return "No autoplayer functions\nfound in engine.";
  bool exempt = false;
  // With the exempt list empty, the loop finds nothing and both book checks apply to every engine.
  for (std::string_view name : BookCheckExemptEngines()) exempt = exempt || name == f.engineName;
  if (!exempt) {
    if (!f.treeWritable) return "Cannot write to opening book.";
    if (f.treeSize <= kMinBookSize) return "Book too small.";
  }
  // More than 32768 passes whatever the time control needs: with 40000 needed, 32768 is refused
  // and 32769 accepted.
  if (f.hashSize <= kEnoughHash && f.hashSize < f.neededHashSize)
    return "Hash tables are too small\nfor this time control.";
  return {};
}

std::string_view DeviceMatchError(const DeviceMatchFacts& f) {
  const std::string_view device = DeviceLoadedError(f);
  return device.empty() ? DeviceEngineError(f) : device;
}

std::string FriendLevelPrompt(std::string_view message, int32_t games, int32_t halfPoints) {
  std::string text(message);
  // Without games the message stands alone, which also avoids a division by zero. 11 half points
  // from 10 games give 11 × 50 / 10 = 55 percent.
  if (games > 0) {
    // The record comes from the settings file: the percentage is kept within 0..100.
    const int64_t percent = std::clamp<int64_t>(int64_t{halfPoints} * 50 / games, 0, 100);
    text += "  (n=" + std::to_string(games) + ", " + std::to_string(percent) + "%)";
  }
  return text;
}

}  // namespace zh
