// The small decisions behind the game window's commands: the engine menu's marks,
// the symbol menus' values, the checks before a device match and the friend-level
// prompt.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zh {

// What the engine menu shows before it opens.
struct EngineMenuFacts {
  int levelType = 0;
  bool periodFlag = false;    // a flag of the first period of the time control
  bool handicapFlag = false;  // a flag of the handicap record
  bool analysing = false;
  int loadedEngines = 0;
};

struct EngineMenuMark {
  int item;
  bool checked;
};

// The check marks of items 41, 42, 43, 45, 38, 52 and 53, in that order.
std::span<const EngineMenuMark> EngineMenuMarks(const EngineMenuFacts& facts,
                                                EngineMenuMark (&out)[7]);
// Item 54: the next engine is offered while analysing with more than two engines.
constexpr bool NextEngineEnabled(const EngineMenuFacts& facts) {
  return facts.analysing && facts.loadedEngines > 2;
}

// The symbol an item of the annotation-symbol menu sets (items 1 and up).
int MoveSymbolOfItem(int item);
// The symbol an item of the evaluation-symbol menu sets (items 1 to 16); -1 outside.
int PositionSymbolOfItem(int item);
inline constexpr int kPositionSymbolItems = 16;

// The facts of a device match that are checked before it runs.
struct DeviceMatchFacts {
  bool deviceLoaded = false;
  bool autoplayerFunctions = false;
  std::string_view engineName;
  bool treeWritable = false;
  int64_t treeSize = 0;
  int64_t hashSize = 0;        // the engine table's hash size
  int64_t neededHashSize = 0;  // what the time control needs
};

// The engines exempt from the book checks, by name. Left empty.
std::span<const std::string_view> BookCheckExemptEngines();

// The first reason a device match cannot run; empty when it can.
std::string_view DeviceMatchError(const DeviceMatchFacts& facts);
// The device check alone (the others follow the search-mode and clock steps).
std::string_view DeviceLoadedError(const DeviceMatchFacts& facts);
// The checks after the display settings were taken, in order.
std::string_view DeviceEngineError(const DeviceMatchFacts& facts);

inline constexpr int kFriendPromptMessage = 479;
// The friend-level prompt: message 479, then "  (n=10, 55%)" when games were played.
std::string FriendLevelPrompt(std::string_view message, int32_t games, int32_t halfPoints);

}  // namespace zh
