// The program's rating list: one row per player with his tournament results, the
// tournaments they came from, and the ratings derived from them. It is kept in a
// "*.elo" file, calculated from scratch over a set of games or updated tournament by
// tournament, and answers the engines' rating look-ups by name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engines/engine_entry.h"

namespace zh {

class Database;
class SortedLONGArr;
class TQStream;

struct TournamentResult {
  int32_t opponentSum = 0;  // sum of the counted opponents' ratings
  int32_t value2 = 0;       // stored and carried
  int32_t games = 0;
  int32_t points = 0;       // half-points: 2 a win, 1 a draw
  int32_t value5 = 0;       // stored and carried
  int32_t flags = 0;        // kImNorm, kGmNorm

  bool operator==(const TournamentResult&) const = default;
};

struct EloTournamentItem {
  static constexpr int32_t kImNorm = 1;
  static constexpr int32_t kGmNorm = 2;

  int32_t tournament = 0;  // index into the list's tournaments
  TournamentResult result;

  // The formula performance of the result; 0 without games.
  int32_t Performance() const;
  bool operator==(const EloTournamentItem&) const = default;
};

struct RankingItem {
  static constexpr int32_t kImTitle = 1;
  static constexpr int32_t kGmTitle = 2;

  std::string lastName;   // UTF-8
  std::string firstName;
  int32_t baseRating = 0;
  int32_t flags = 0;
  int32_t rating = 0;       // computed
  int32_t change = 0;       // computed
  int32_t playerNumber = 0; // computed
  int32_t games = 0;        // computed
  int32_t baseGames = 0;    // weight of baseRating, in games
  int32_t stored1 = 0;      // stored and carried
  int32_t stored2 = 0;
  std::vector<EloTournamentItem> results;

  // Entered with a base weight, or more than one result and more than 8 games.
  bool IsEstablished() const { return baseGames != 0 || (results.size() > 1 && games > 8); }
  bool operator==(const RankingItem&) const = default;
};

struct EloTournament {
  std::string title;  // UTF-8
  std::string place;
  int32_t games = 0;
  int32_t date = 0;   // packed: day bits 0-4, month 5-8, year from 9
  int32_t value1 = 0;
  int32_t value2 = 0;
  uint8_t selected = 1;

  int Year() const { return date >> 9; }
  bool operator==(const EloTournament&) const = default;
};

class EloRatingList final : public RatingList {
 public:
  enum Result : int { kDone = 0, kRefused = 1, kFileError = 12, kNoPlayers = 13 };
  // The job's stop request is checked after this many games.
  static constexpr int kPollInterval = 250;

  EloRatingList() = default;

  // Reads the file, recalculates for the current year, sorts and indexes. On failure
  // (code kFileError, with a log line) the list is left empty.
  int Load(const std::filesystem::path& path);
  // Reads a list from a stream holding `size` bytes; kFileError leaves it empty.
  int Read(TQStream& stream, int64_t size);
  // The bytes of the file.
  std::string Serialise() const;
  // Unless read-only, replaces the file through a temporary one; a failure keeps the
  // old file, is reported in an error box and the log, and answers kFileError.
  int Save();
  // Empties the list and names its new file.
  void CreateNew(const std::filesystem::path& path);
  // Whether the list's file exists.
  bool HasFile() const;

  // The from-scratch calculation over the games: kDone, kRefused (fewer than two games,
  // or another long job runs), kNoPlayers.
  int Calculate(Database& database, const SortedLONGArr& games);
  // Adds the tournaments of the games, group by group of consecutive games of one
  // tournament, with performances and norms. kDone or kRefused.
  int Update(Database& database, const SortedLONGArr& games);
  // The ratings as of the end of `year`.
  void Recalculate(int year);
  void ShiftRatings(int32_t offset);

  // The rating of a player and whether he is not established; 0 when absent.
  int32_t FindRating(std::string_view lastName, std::string_view firstName, bool* notEstablished = nullptr) const;
  int32_t RatingOf(std::string_view lastName, std::string_view firstName) const override {
    return FindRating(lastName, firstName);
  }

  void RemoveTournaments(const std::vector<int32_t>& indexes);
  void RemoveRankings(const std::vector<int32_t>& indexes);
  int FirstYear(const RankingItem& ranking) const;
  int LastYear(const RankingItem& ranking) const;
  void PurgeInactive(int year);
  int LatestYear() const;

  // Tab-separated lines for a spreadsheet, "\r\n" line ends.
  std::string RankingsClipboardText(bool all) const;
  std::string TournamentsClipboardText() const;
  // The row of ranking i in the list dialog, and whether it is shown (and greyed).
  std::string RankingRowText(size_t i) const;
  bool RankingRowShown(size_t i, bool allRows, bool* grey = nullptr) const;
  // The row of tournament i in the tournament list.
  std::string TournamentRowText(size_t i) const;

  // Higher rating first; equal ratings: more games first.
  static bool CompareRankings(const RankingItem& a, const RankingItem& b);
  // Sorts and rebuilds the player index.
  void SortRankings();
  // Most games first, then rating; the player index is not rebuilt.
  void SortByGames();
  void RebuildIndex();

  std::vector<RankingItem> rankings;
  std::vector<EloTournament> tournaments;
  std::filesystem::path path;
  bool saved = true;
  bool readOnly = false;
  // Writes the file's bytes over `target`; the tests inject failures here.
  std::function<bool(const std::filesystem::path& target, const std::string& bytes)> writeFile;

 private:
  void Clear();
  int CurrentYear() const;
  // The update of one tournament group [begin, end) of `games`.
  void UpdateGroup(class TournamentScheduler& scheduler, const SortedLONGArr& games, uint32_t begin, uint32_t end);

  struct NameHash {
    size_t operator()(const std::pair<std::string, std::string>& name) const {
      return std::hash<std::string>{}(name.first) * 31 ^ std::hash<std::string>{}(name.second);
    }
  };
  std::unordered_map<std::pair<std::string, std::string>, size_t, NameHash> index_;  // (last, first) to row
};

// The smallest number of games a kept player needs among n players.
int MinimumGames(int players);
// Rows sorted by games: beyond the first 100, only those with more than 39 games stay.
void KeepBusiestRows(std::vector<RankingItem>& rows);

}  // namespace zh
