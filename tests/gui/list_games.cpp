// Prints every game of a header-set database as PGN, for the virtual-screen tests that
// read what the program stored: zh_list_games <database base path without extension>.
#include <cstdio>
#include <filesystem>
#include <string>

#include "database/game/game_item.h"
#include "database/headerset/tqg_database.h"
#include "database/pgn/pgn_writer.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zh_list_games <database base path>\n");
    return 2;
  }
  const std::string base = argv[1];
  if (!std::filesystem::exists(base + ".tqh")) {
    std::fprintf(stderr, "zh_list_games: no database at %s\n", argv[1]);
    return 1;
  }
  zh::TqgDatabase database(base, false);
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
