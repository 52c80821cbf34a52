// Players of a database's games by number. A header set numbers them by its player
// library; any other database by the order in which this object first meets a name,
// so that numbers stay the same for as long as the object lives.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "database/game/header_items.h"

namespace zh {

class Database;
class GameHeader;
class PlayerLib;

class GamePlayers {
 public:
  explicit GamePlayers(Database& database);

  Database& GetDatabase() { return database_; }
  // Reads the header of item n and the numbers of its two players (-1 for a missing
  // player). `names` asks for the library texts (tournament, players) as well; without
  // a player library they are always read. 0, or the database's error code.
  int Read(int n, GameHeader& header, int32_t& white, int32_t& black, bool names);
  // The names of a player number; false when no player has it.
  bool Find(int32_t number, TQPlayer& player);

 private:
  int32_t NumberOf(const TQPlayer& player);

  Database& database_;
  PlayerLib* library_ = nullptr;
  std::map<std::pair<std::string, std::string>, int32_t> numbers_;
  std::vector<TQPlayer> players_;  // by number
};

}  // namespace zh
