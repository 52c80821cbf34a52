/*
 * Turns a game's two players into numbers and numbers back into names. With a player library, both
 * directions rely on its entry numbers. Without one, Read fills the tables that Find searches, so
 * Find knows only players Read has already met.
 */
#include "tournament/game_players.h"

#include "database/database.h"
#include "database/game/game_header.h"
#include "database/headerset/header_library.h"
#include "database/headerset/tqg_database.h"

namespace zh {

GamePlayers::GamePlayers(Database& database) : database_(database) {
  if (TqgDatabase* set = database.AsTqgDatabase()) library_ = set->Players();
}

int GamePlayers::Read(int n, GameHeader& header, int32_t& white, int32_t& black, bool names) {
  white = black = -1;
  if (library_) {
    const int code = names ? database_.ReadHeader(n, header) : database_.ReadHeaderRecord(n, header);
    if (code != 0) return code;
    if (!header.IsGame()) return 0;
    white = static_cast<int32_t>(header.GetWhite());
    black = static_cast<int32_t>(header.GetBlack());
    return 0;
  }
  const int code = database_.ReadHeader(n, header);
  if (code != 0 || !header.IsGame()) return code;
  white = NumberOf(header.white);
  black = NumberOf(header.black);
  return 0;
}

int32_t GamePlayers::NumberOf(const TQPlayer& player) {
  if (player.IsEmpty()) return -1;
  // The size of players_ is the next free number: the first name gets 0, the second 1. A known
  // name keeps its number, and players_ grows only with a new one, which keeps index and number
  // equal.
  const auto [at, added] = numbers_.try_emplace({player.LastNameBytes(), player.FirstNameBytes()},
                                                static_cast<int32_t>(players_.size()));
  if (added) players_.push_back(player);
  return at->second;
}

bool GamePlayers::Find(int32_t number, TQPlayer& player) {
  if (library_) return number >= 0 && library_->ReadEntry(player, number) == 0;
  if (number < 0 || static_cast<size_t>(number) >= players_.size()) return false;
  player = players_[static_cast<size_t>(number)];
  return true;
}

}  // namespace zh
