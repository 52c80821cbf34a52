/*
 * Turns a list of game numbers into a scored crosstable. Build reads the game headers and feeds
 * tournament, players and results to the manager; ChooseKind then scores the games, tests for the
 * kinds and lets the chosen one compute the order. Build returns early with a message when there
 * is no memory, no player slot left or more than one tournament, and kind_ stays null on each of
 * those paths.
 */
#include "tournament/crosstable_builder.h"

#include <algorithm>
#include <unordered_map>

#include "shell/message_ids.h"
#include "core/services.h"
#include "core/toolbox/int_array.h"
#include "database/database.h"
#include "database/game/game_header.h"

namespace zh {

namespace {

constexpr int64_t kPlayerSlotLimit = 9000;
constexpr int kFirstNameCut = 20;

}  // namespace

GameNumberRange GameNumberRange::FromList(const SortedLONGArr& list) {
  GameNumberRange r;
  r.list_.reserve(list.Count());
  for (uint32_t i = 0; i < list.Count(); ++i) r.list_.push_back(list.Get(i));
  return r;
}

GameNumberRange GameNumberRange::FromRange(int32_t first, int32_t last) {
  GameNumberRange r;
  r.isRange_ = true;
  r.first_ = first;
  r.last_ = last;
  return r;
}

int64_t GameNumberRange::Count() const {
  if (!isRange_) return static_cast<int64_t>(list_.size());
  // Widened before subtracting, so the ends of the 32-bit range do not overflow: 5 to 7 gives 3,
  // and the default 1 to 0 gives 0.
  return std::max<int64_t>(0, static_cast<int64_t>(last_) - first_ + 1);
}

int32_t GameNumberRange::At(int64_t i) const {
  // Nothing is checked here: i must lie between 0 and Count() - 1.
  return isRange_ ? static_cast<int32_t>(first_ + i) : list_[static_cast<size_t>(i)];
}

int32_t CrosstablePlayerCapacity(int64_t n) {
  int64_t capacity = n > 4500 ? 4500 : n < 300 ? 600 : n;
  // 100 games keep 600 slots, since 201 is less; 400 games get 801; 5000 games start from 4500 and
  // get 9000.
  capacity = std::max(capacity, std::min(2 * n + 1, kPlayerSlotLimit));
  return static_cast<int32_t>(capacity);
}

CrosstableBuilder::CrosstableBuilder(Database& database, const GameNumberRange& games, int tolerance) {
  Build(database, games, tolerance);
}

void CrosstableBuilder::Build(Database& database, const GameNumberRange& games, int tolerance) {
  const int64_t n = games.Count();
  // The count is tested before it is narrowed to 32 bits for Allocate.
  if (n > INT32_MAX || !manager_.Allocate(static_cast<int32_t>(n), CrosstablePlayerCapacity(n))) {
    message_ = GetMessageText(msg::M_CROSSTABLE_NO_MEMORY);
    return;
  }
  // In a header set the names are library entries: a game whose tournament and
  // players were all seen before needs only its record, and their earlier answers.
  const bool entries = database.AsTqgDatabase() != nullptr;
  // Refused tournaments are remembered too, so their later games are passed over without reading
  // the names.
  std::unordered_map<uint32_t, bool> sameTournament;  // tournament entry -> accepted
  std::unordered_map<uint32_t, int32_t> slots;         // player entry -> player slot
  bool otherTournament = false;
  for (int64_t i = 0; i < n; ++i) {
    const int32_t number = games.At(i);
    GameHeader header;
    if (entries) {
      // A game that cannot be read is left out without a message.
      if (database.ReadHeaderRecord(number, header) != kDbDone) continue;
      if (!header.IsGame() || header.record.IsDeleted()) continue;
      const auto tournament = sameTournament.find(header.record.tournament);
      const auto white = slots.find(header.record.white), black = slots.find(header.record.black);
      if (tournament != sameTournament.end() && !tournament->second) {
        otherTournament = true;
        continue;
      }
      // If one of the three is new, the full header is read below, because its name is needed.
      if (tournament != sameTournament.end() && white != slots.end() && black != slots.end()) {
        manager_.AddGame(white->second, black->second, header.GetResult(), header.GetRound(), games.IsMarked(number),
                         number);
        continue;
      }
    }
    if (database.ReadHeader(number, header) != kDbDone) continue;
    if (!header.IsGame() || header.record.IsDeleted()) continue;
    const std::string title = CutTournamentTitle(header.tournament.DisplayText());
    const bool accepted = manager_.SetTournament(title, static_cast<int>(header.GetDate() >> 9));
    if (entries) sameTournament.emplace(header.record.tournament, accepted);
    if (!accepted) {
      otherTournament = true;
      continue;
    }
    const int32_t white = manager_.AddPlayer(TrimPlayerName(header.white.DisplayText(kFirstNameCut)),
                                             header.GetWhiteElo());
    // A failure for White is carried on as -1, so the one test below covers both players and Black
    // is not added after White has failed.
    const int32_t black = white < 0 ? -1
                                    : manager_.AddPlayer(TrimPlayerName(header.black.DisplayText(kFirstNameCut)),
                                                         header.GetBlackElo());
    if (black < 0) {
      message_ = GetMessageText(msg::M_CROSSTABLE_TOO_MANY_PLAYERS);
      return;
    }
    if (entries) slots.emplace(header.record.white, white), slots.emplace(header.record.black, black);
    manager_.AddGame(white, black, header.GetResult(), header.GetRound(), games.IsMarked(number), number);
  }
  // A single game of another tournament is enough to refuse the table, but this is told only after
  // the whole list was read; running out of player slots returns earlier and so takes precedence.
  if (otherTournament) {
    message_ = GetMessageText(msg::M_CROSSTABLE_OTHER_TOURNAMENTS);
    return;
  }
  ChooseKind(tolerance);
}

void CrosstableBuilder::ChooseKind(int tolerance) {
  manager_.ScoreGames();
  // The tests these are passed to fill them in, and the kind that is made receives them.
  int cycles = 0;
  int32_t giver = 0, perOpponent = 0;
  if (manager_.IsRoundRobin(tolerance, cycles)) {
    manager_.SonnebornBerger();
    kind_ = std::make_unique<RibbenTournament>(manager_, cycles);
  } else if (manager_.IsSimul(giver, perOpponent)) {
    kind_ = std::make_unique<SimultanTournament>(manager_, giver, perOpponent);
  } else if (manager_.IsTeamMatch()) {
    kind_ = std::make_unique<TeamTournament>(manager_);
  } else if (manager_.IsMulti()) {
    kind_ = std::make_unique<MultiTournament>(manager_);
  } else if (manager_.IsKnockOut()) {
    kind_ = std::make_unique<KoSystemTournament>(manager_);
  } else {
    // The open table takes whatever no test has claimed. Buchholz is computed only here and
    // Sonneborn-Berger only for a round robin, in both cases before ComputeOrder runs.
    manager_.ComputeBuchholz();
    kind_ = std::make_unique<OpenTournament>(manager_);
  }
  kind_->ComputeOrder();
}

}  // namespace zh
