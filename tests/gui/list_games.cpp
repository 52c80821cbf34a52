// Prints every game of a header-set database as PGN, for the virtual-screen tests that
// read what the program stored: zh_list_games <database base path without extension>.
// With --key, the entries of the database's openings key that list game N instead, one a
// line, each as the titles from the key's top down, joined by " / ":
// zh_list_games --key <database base path> N.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "database/database.h"
#include "database/game/game_item.h"
#include "database/headerset/tqg_database.h"
#include "database/keys/key_file.h"
#include "database/pgn/pgn_writer.h"

namespace {

constexpr int32_t kOpeningsKey = 4;
constexpr uint32_t kSubEntryBit = 1u << 23;

// Prints the entries below `entry` (whose titles so far are `path`) that list `game`;
// false when the key cannot be read. The walk is bounded by the key's depth.
bool ListEntries(zh::KeyFile& key, uint32_t entry, const std::string& path, uint32_t game, int depth) {
  std::vector<uint32_t> items;
  if (depth > 64 || key.ReadItems(entry, items) != 0) return false;
  for (const uint32_t item : items) {
    if (item & kSubEntryBit) {
      const uint32_t sub = item & ~kSubEntryBit;
      const std::string title = key.GetEntryTitle(sub);
      if (!ListEntries(key, sub, path.empty() ? title : path + " / " + title, game, depth + 1)) return false;
    } else if (item == game) {
      std::printf("%s\n", path.c_str());
    }
  }
  return true;
}

int ListKey(const std::string& base, const char* number) {
  zh::KeyFile key(base, false, zh::KeyFile::kNoCache, kOpeningsKey);
  if (key.Status() != 0) {
    std::fprintf(stderr, "zh_list_games: no openings key beside %s (status %d)\n", base.c_str(), key.Status());
    return 1;
  }
  if (!ListEntries(key, 0, "", static_cast<uint32_t>(std::strtoul(number, nullptr, 10)), 0)) {
    std::fprintf(stderr, "zh_list_games: the openings key of %s cannot be read\n", base.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--key") return ListKey(argv[2], argv[3]);
  if (argc != 2) {
    std::fprintf(stderr, "usage: zh_list_games <database base path> | --key <database base path> <game>\n");
    return 2;
  }
  const std::string base = argv[1];
  if (!std::filesystem::exists(base + ".tqh")) {
    std::fprintf(stderr, "zh_list_games: no database at %s\n", argv[1]);
    return 1;
  }
  // A set that cannot be opened (one the program holds, a damaged one) lists no games:
  // that is a failure, never an empty set.
  zh::TqgDatabase database(base, false);
  if (database.ErrorState() != 0) {
    std::fprintf(stderr, "zh_list_games: cannot open the database %s (%s, state %d)\n", argv[1],
                 database.ErrorState() == zh::kDbInUse ? "another program holds it" : "not usable",
                 static_cast<int>(database.ErrorState()));
    return 1;
  }
  const int count = database.GetCount();
  for (int n = 1; n <= count; ++n) {
    zh::TQGame game;
    if (database.ReadGame(n, game, true) != 0) {
      std::fprintf(stderr, "zh_list_games: cannot read game %d of %s\n", n, argv[1]);
      return 1;
    }
    const std::string text = zh::RenderPgnGame(game);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputs("\n", stdout);
  }
  return 0;
}
