// Writes a header-set database with one game, for a program started on a fresh
// settings folder: zh_seed_autosave <base path without extension> <coordinate moves>.
#include <cstdio>
#include <string>

#include "database/game/game_cursor.h"
#include "database/game/game_item.h"
#include "database/game_test_util.h"
#include "database/headerset/tqg_database.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: zh_seed_autosave <database base path> \"<moves>\"\n");
    return 2;
  }
  zh::TqgDatabase database(argv[1], true);
  zh::TQGame game;
  game.SetStandardStart();
  zh::GameCursor cursor(&game);
  cursor.ToStartPosition();
  zh::test::Enter(cursor, argv[2]);
  game.header.white = zh::TQPlayer::FromText("Tester");
  game.header.black = zh::TQPlayer::FromText("ZelkoHome2");
  if (database.AppendGame(game) != 0 || database.GetCount() != 1) {
    std::fprintf(stderr, "zh_seed_autosave: cannot write %s\n", argv[1]);
    return 1;
  }
  database.FlushAll();
  return 0;
}
