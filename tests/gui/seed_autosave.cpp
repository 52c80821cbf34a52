// Writes a header-set database with one game, for a program started on a fresh
// settings folder: zh_seed_autosave <base path without extension> <coordinate moves>,
// or zh_seed_autosave <base path> --pgn <PGN file> <game number>... for games of a PGN
// file as they stand, with their headers and variations, in the order given.
#include <cstdio>
#include <string>

#include "database/game/game_cursor.h"
#include "database/game/game_item.h"
#include "database/game_test_util.h"
#include "database/headerset/tqg_database.h"
#include "database/pgn/pgn_database.h"

int main(int argc, char** argv) {
  const bool fromPgn = argc >= 5 && std::string(argv[2]) == "--pgn";
  if (argc != 3 && !fromPgn) {
    std::fprintf(stderr, "usage: zh_seed_autosave <database base path> \"<moves>\"\n"
                         "       zh_seed_autosave <database base path> --pgn <file.pgn> <game number>...\n");
    return 2;
  }
  zh::TqgDatabase database(argv[1], true);
  int wanted = 1;
  if (fromPgn) {
    std::string base = argv[3];
    if (base.size() > 4 && base.substr(base.size() - 4) == ".pgn") base.resize(base.size() - 4);
    zh::PgnDatabase pgn(base, false, false);
    wanted = argc - 4;
    for (int i = 4; i < argc; ++i) {
      zh::TQGame game;
      if (pgn.ReadGame(std::stoi(argv[i]), game, true) != 0) {
        std::fprintf(stderr, "zh_seed_autosave: cannot read game %s of %s\n", argv[i], argv[3]);
        return 1;
      }
      if (database.AppendGame(game) != 0) break;
    }
  } else {
    zh::TQGame game;
    game.SetStandardStart();
    zh::GameCursor cursor(&game);
    cursor.ToStartPosition();
    zh::test::Enter(cursor, argv[2]);
    game.header.white = zh::TQPlayer::FromText("Tester");
    game.header.black = zh::TQPlayer::FromText("ZelkoHome2");
    database.AppendGame(game);
  }
  if (database.GetCount() != wanted) {
    std::fprintf(stderr, "zh_seed_autosave: cannot write %s\n", argv[1]);
    return 1;
  }
  database.FlushAll();
  return 0;
}
