/*
 * Finds database games that share their opening plies with an analysed line, and picks the few to
 * merge into it. FindGames ranks the games through the openings key and returns them as plain
 * entries. ChooseReferenceGames works on those entries alone and answers with indices, so the list
 * must stay unchanged until the indices have been used. An entry's leavingPly drives the choice:
 * the first chosen game sets the novelty, and the others are merged only when they leave the line
 * near it.
 */
#include "analysis/jobs/reference_games.h"

#include <algorithm>
#include <cstdlib>

#include "core/rules/board.h"
#include "database/file_database.h"
#include "database/game/game_cursor.h"
#include "database/game/game_item.h"
#include "database/keys/key_file.h"
#include "database/keys/position_tree.h"
#include "database/storage/start_position_record.h"

namespace zh {

namespace {

constexpr size_t kNone = static_cast<size_t>(-1);
// The openings key's kind.
constexpr int32_t kOpeningsKey = 4;
// Sub-entries of the key entry are entered this deep for its games.
constexpr int kEntryDepth = 30;

// Each side's 0 is replaced before averaging, so one unrated player does not halve the mean: 0 and
// 2400 give (2000 + 2400) / 2 = 2200, not 1200.
int MeanElo(const ReferenceEntry& e) {
  const int white = e.whiteElo == 0 ? kUnratedElo : e.whiteElo;
  const int black = e.blackElo == 0 ? kUnratedElo : e.blackElo;
  return (white + black) / 2;
}

// The first of the eligible entries among the first `range` with the highest `score`.
template <typename Score>
size_t BestOf(const std::vector<ReferenceEntry>& found, size_t range, int lineEnd, Score score) {
  size_t best = kNone;
  for (size_t i = 0; i < std::min(range, found.size()); ++i) {
    if (found[i].leavingPly >= lineEnd) continue;
    // The strict comparison keeps the earlier entry on equal scores, so the ranking breaks ties
    // and a constant score picks the first eligible entry.
    if (best == kNone || score(found[i]) > score(found[best])) best = i;
  }
  return best;
}

// The games of a position as the openings key files them: those under the entry of
// the key's position, and under its sub-entries.
class OpeningsKeyGames final : public PositionGameLists {
 public:
  explicit OpeningsKeyGames(TQFileDatabase& database) : database_(database) {}

  // Answers -1 when the key, the index or a lookup in them fails, 0 when the position is not
  // filed, and 1 once the games were collected, even if no number was added. Numbers are appended,
  // so what the caller already holds stays.
  int GamesOfPosition(const uint8_t packed[kPackedPositionSize], std::vector<uint32_t>& numbers,
                      int limit) override {
    KeyFile* key = database_.Key(kOpeningsKey);
    PositionTree* index = database_.OpeningsIndex();
    if (key == nullptr || index == nullptr) return -1;
    Board board;
    UnpackPosition(packed, board);
    uint32_t node = 0;
    int comparison = 0;
    if (index->FindPosition(board, node, comparison) != 0) return -1;
    if (comparison != 0) return 0;
    const int32_t entry = index->GetKeyEntry(node);
    if (entry < 0) return -1;
    if (entry == 0) return 0;
    std::vector<int32_t> list(static_cast<size_t>(std::max(limit, 1)));
    int skip = 0, count = 0;
    if (key->CollectGames(static_cast<uint32_t>(entry), list.data(), limit, kEntryDepth, skip, count, 1) != 0)
      return -1;
    for (int i = 0; i < std::min(count, limit); ++i)
      if (list[static_cast<size_t>(i)] > 0) numbers.push_back(static_cast<uint32_t>(list[static_cast<size_t>(i)]));
    return 1;
  }

 private:
  TQFileDatabase& database_;
};

class DatabaseGames final : public GameReader {
 public:
  explicit DatabaseGames(Database& database) : database_(database) {}
  int ReadGameForMatch(uint32_t number, TQGame& game) override {
    return database_.ReadGame(static_cast<int>(number), game, false);
  }

 private:
  Database& database_;
};

}  // namespace

std::string PlayerText(const std::string& last, const std::string& first) {
  return first.empty() ? last : last + ", " + first;
}

ReferenceChoice ChooseReferenceGames(const std::vector<ReferenceEntry>& found, int lineEnd, std::string_view white,
                                     std::string_view black) {
  ReferenceChoice choice;
  const size_t first = BestOf(found, kFirstChoiceRange, lineEnd, [](const ReferenceEntry&) { return 0; });
  // When the first ten entries hold no eligible game, nothing is chosen, even if entries 11 to 15
  // would qualify.
  if (first == kNone) return choice;
  const size_t rated = BestOf(found, kOtherChoiceRange, lineEnd, MeanElo);
  const size_t recent = BestOf(found, kOtherChoiceRange, lineEnd, [](const ReferenceEntry& e) { return e.year; });
  const auto samePlayer = [&](const ReferenceEntry& e) {
    // An empty name matches nothing; otherwise entries without names would count as games of an
    // unnamed player.
    const auto plays = [&](std::string_view name) { return !name.empty() && (e.white == name || e.black == name); };
    return plays(white) || plays(black);
  };
  size_t player = kNone;
  for (size_t i = 0; i < std::min(kOtherChoiceRange, found.size()); ++i) {
    if (found[i].leavingPly >= lineEnd || !samePlayer(found[i])) continue;
    if (player == kNone || found[i].year > found[player].year) player = i;
  }

  choice.noveltyPly = found[first].leavingPly;
  choice.merged.push_back(first);
  const size_t chosen[] = {first, rated, recent, player};
  for (size_t s = 1; s < std::size(chosen); ++s) {
    const size_t c = chosen[s];
    if (c == kNone) continue;
    // One game can win several choices, so it is compared with the earlier winners. With a novelty
    // at ply 20, games leaving at plies 15 to 25 pass the distance test; 14 and 26 do not.
    const bool repeated = std::find(chosen, chosen + s, c) != chosen + s;
    if (!repeated && std::abs(found[c].leavingPly - choice.noveltyPly) < kNearNovelty) choice.merged.push_back(c);
  }
  for (size_t i = 0; i < std::min(kNoveltyPeers, found.size()); ++i) {
    // Skipping a winner that was turned down above loses nothing: its leaving ply is at least six
    // away from the novelty, so the next test would fail too.
    if (std::find(std::begin(chosen), std::end(chosen), i) != std::end(chosen)) continue;
    if (found[i].leavingPly == choice.noveltyPly) choice.merged.push_back(i);
  }
  return choice;
}

std::vector<ReferenceEntry> DatabaseReferenceSource::FindGames(const GameCursor& line, size_t limit) {
  std::vector<ReferenceEntry> found;
  GameCursor start(line);
  start.Rewind();
  GamePositionMatcher matcher;
  matcher.Build(start);
  DatabaseGames games(database_);
  OpeningsKeyGames key(database_);
  if (matcher.RankByKey(games, &key) <= 0) return found;
  for (const GamePositionMatcher::Ranked& r : matcher.Results()) {
    if (found.size() >= limit) break;
    if (r.commonPlies < GamePositionMatcher::kMinCommonPlies) continue;
    ReferenceEntry e;
    e.number = r.number;
    e.leavingPly = r.commonPlies;
    GameHeader header;
    // A game whose header cannot be read still takes part with zeros and empty names: it is rated
    // at 2000, has year 0 and matches no player.
    if (database_.ReadHeader(static_cast<int>(r.number), header) == 0) {
      e.whiteElo = header.GetWhiteElo();
      e.blackElo = header.GetBlackElo();
      // The year sits above the low nine bits: 2005 * 512 + 35 shifted right by 9 gives 2005.
      e.year = static_cast<int>(header.GetDate() >> 9);
      e.white = PlayerText(header.white.LastName(), header.white.FirstName());
      e.black = PlayerText(header.black.LastName(), header.black.FirstName());
    }
    found.push_back(std::move(e));
  }
  return found;
}

int DatabaseReferenceSource::LoadGame(uint32_t number, TQGame& game) {
  return database_.ReadGame(static_cast<int>(number), game, false);
}

}  // namespace zh
