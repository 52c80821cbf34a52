// Reference games of a full-game analysis: the games of a database that follow the
// analysed line, the choice of those merged into it, and where the analysed game
// leaves them (its novelty).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "database/game/game_position_matcher.h"

namespace zh {

class Database;
class GameCursor;
class TQFileDatabase;
class TQGame;

// A game that follows the analysed line, with what the choice looks at.
struct ReferenceEntry {
  uint32_t number = 0;
  int16_t leavingPly = 0;  // plies it has in common with the analysed line
  int whiteElo = 0;
  int blackElo = 0;
  int year = 0;
  std::string white;  // the players' names as the header libraries hold them
  std::string black;
};

struct ReferenceChoice {
  // The ply at which the analysed game leaves the first chosen game; -1 when no
  // game was chosen.
  int noveltyPly = -1;
  // Indices into the found list, in the order the games are merged.
  std::vector<size_t> merged;
};

// Games looked at by the choices: the first among the first 10, the others among
// the first 15; chosen games whose leaving ply is this close to the novelty are merged
// too; the first 3 entries are also merged when they leave at the novelty itself.
inline constexpr size_t kFirstChoiceRange = 10;
inline constexpr size_t kOtherChoiceRange = 15;
inline constexpr int kNearNovelty = 6;
inline constexpr size_t kNoveltyPeers = 3;
// An Elo of 0 counts as this in the mean of a game.
inline constexpr int kUnratedElo = 2000;

// The choice over the found games (in their ranked order) for an analysed line of
// `lineEnd` plies played by `white` and `black`. Only games that leave before the end
// of the line take part.
ReferenceChoice ChooseReferenceGames(const std::vector<ReferenceEntry>& found, int lineEnd, std::string_view white,
                                     std::string_view black);

// The games of a reference database: the ones that follow a line, and a game by number.
class ReferenceSource {
 public:
  virtual ~ReferenceSource() = default;
  // Up to `limit` games that follow the cursor's main line, deepest first.
  virtual std::vector<ReferenceEntry> FindGames(const GameCursor& line, size_t limit) = 0;
  // 0 when read.
  virtual int LoadGame(uint32_t number, TQGame& game) = 0;
};

// Over a database with an openings key: the games the key files under the deepest
// position of the line it knows, ranked by the plies they share with the line.
class DatabaseReferenceSource final : public ReferenceSource {
 public:
  explicit DatabaseReferenceSource(TQFileDatabase& database) : database_(database) {}
  std::vector<ReferenceEntry> FindGames(const GameCursor& line, size_t limit) override;
  int LoadGame(uint32_t number, TQGame& game) override;

 private:
  TQFileDatabase& database_;
};

// "Last, First" of a player, as the choice compares them.
std::string PlayerText(const std::string& last, const std::string& first);

}  // namespace zh
