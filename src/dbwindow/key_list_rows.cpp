/*
 * Builds and filters the rows of one key-list screen and derives the texts and plies shown with
 * them. List reads an entry's items into rows_, with plies_ as a parallel vector; Filter then
 * thins both in place. Row kinds are told apart by position and kSubEntryBit alone, so the up row
 * has to stay at index 0. The free functions below add what needs a database: the classification
 * ply, the title line and the search that decides which games Filter keeps.
 */
#include "dbwindow/key_list_rows.h"

#include <algorithm>
#include <memory>

#include "shell/message_ids.h"
#include "core/services.h"
#include "database/database.h"
#include "database/eco_text.h"
#include "database/file_database.h"
#include "database/game/game_cursor.h"
#include "database/game/game_header.h"
#include "database/game/game_item.h"
#include "database/search_mask.h"

namespace zh {

namespace {

// Classification plies from this value on count as "not reached".
constexpr int kNoPly = 999;
constexpr int kTitleGames = 6;
// Sub-entry levels counted below an entry.
constexpr int kCountDepth = 64;
// Plies of a game read to find its key position.
constexpr int kClassifyPlies = 600;
// Game rows between two redraws of a filtered screen that gained matches.
constexpr int kRedrawRows = 100;

}  // namespace

KeyListRows::KeyListRows() {
  rows_.reserve(kMaxRows);
  plies_.reserve(kMaxRows);
}

int KeyListRows::List(KeyFile& key, uint32_t entry, bool entriesOnly) {
  rows_.clear();
  plies_.clear();
  upRow_ = entry >= 1;
  std::vector<uint32_t> items;
  const int error = key.ReadItems(entry, items);
  if (error) {
    // Without this the empty screen would still claim an up row.
    upRow_ = false;
    return error;
  }
  if (upRow_) rows_.push_back(0);
  for (uint32_t item : items) {
    if (static_cast<int>(rows_.size()) >= kMaxRows) break;
    // Relies on the sub-entries standing before the games in the item list: the first game ends
    // the loop.
    if (entriesOnly && !(item & kSubEntryBit)) break;
    rows_.push_back(item);
  }
  plies_.assign(rows_.size(), 0);
  return 0;
}

bool KeyListRows::Filter(const std::function<int32_t(uint32_t)>& match, const std::function<bool()>& stop,
                         const std::function<void(int)>& progress) {
  // The write index never passes the read index, so both vectors are compacted without a copy.
  size_t kept = 0;
  int tested = 0;
  bool stopped = false;
  for (size_t i = 0; i < rows_.size(); ++i) {
    const int row = static_cast<int>(i);
    if (!IsGameRow(row)) {
      rows_[kept] = rows_[i], plies_[kept] = plies_[i];
      ++kept;
      continue;
    }
    // The question comes before the 21st, 41st and later game rows, never before the first, so at
    // least one game is tested.
    if (tested > 0 && tested % kPollRows == 0 && stop && stop()) {
      stopped = true;
      break;
    }
    ++tested;
    const int32_t ply = match(rows_[i]);
    if (ply == kNoMatchingPly) continue;
    rows_[kept] = rows_[i], plies_[kept] = ply;
    ++kept;
    if (progress) progress(static_cast<int>(kept));
  }
  rows_.resize(kept);
  plies_.resize(kept);
  return !stopped;
}

KeyListRows::TitleChoice KeyListRows::ChooseTitleGame(const std::function<int(uint32_t)>& classificationPly,
                                                      const std::function<uint16_t(uint32_t)>& eco) const {
  TitleChoice choice;
  int examined = 0, best = kNoPly;
  uint16_t firstEco = 0;
  // With an up row and three sub-entries the games start at row 4, so rows 5, 7, 9, 11, 13 and 15
  // are examined.
  for (int row = 1; row < Count() && examined < kTitleGames; row += 2) {
    if (!IsGameRow(row)) continue;
    const uint32_t game = Value(row);
    const uint16_t code = eco(game);
    if (examined == 0) firstEco = code;
    if (code != firstEco) choice.sameEco = false;
    ++examined;
    const int ply = classificationPly(game);
    // The strict comparison keeps the earlier game on a tie, and starting from 999 shuts out games
    // that reach no key position.
    if (ply < best) {
      best = ply;
      choice.row = row;
      choice.ply = ply;
    }
  }
  return choice;
}

int64_t KeyListRows::LoneRootEntry(uint32_t entry, bool shownBefore) const {
  if (entry != 0 || shownBefore || Count() != 1 || !IsEntryRow(0)) return -1;
  return EntryOf(0);
}

// A lone game steps to itself with `wrapped` set, as no other game row lies on either side.
int KeyListRows::StepGame(int row, bool forward, bool& wrapped) const {
  wrapped = false;
  int first = -1, last = -1;
  for (int r = 0; r < Count(); ++r)
    if (IsGameRow(r)) {
      if (first < 0) first = r;
      last = r;
    }
  if (first < 0) return -1;
  if (forward) {
    for (int r = row + 1; r < Count(); ++r)
      if (IsGameRow(r)) return r;
    wrapped = true;
    return first;
  }
  for (int r = row - 1; r >= 0; --r)
    if (IsGameRow(r)) return r;
  wrapped = true;
  return last;
}

int KeyListRows::RowOfEntry(uint32_t entry) const {
  for (int r = 0; r < Count(); ++r)
    if (IsEntryRow(r) && EntryOf(r) == entry) return r;
  return -1;
}

std::string KeyListRows::CountText(KeyFile& key, uint32_t entry) {
  int32_t count = 0;
  key.CountGames(entry, count, kCountDepth);
  if (count > kCountLimit) count = kCountLimit;
  std::vector<uint32_t> items;
  // One look at the first item is enough, since sub-entries precede games. An entry with 12 games
  // and sub-entries gives " (12..)".
  const bool nested = key.ReadItems(entry, items) == 0 && !items.empty() && (items.front() & kSubEntryBit);
  return " (" + std::to_string(count) + (nested ? "..)" : ")");
}

std::string KeyEntryLabel(const std::string& title) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  // Only a capital A to E with two digits passes; "B2", "b20" or "F10" keep their title unchanged.
  if (title.size() != 3 || title[0] < 'A' || title[0] > 'E' || !digit(title[1]) || !digit(title[2])) return title;
  const std::string name = GetMessageText(msg::kOpeningNameBase + TextToEco(title, false));
  // A code without a name of its own falls back to the bare title.
  if (name.empty() || name == kNoText) return title;
  return title + "  " + name;
}

int KeyClassificationPly(TQFileDatabase& file, int32_t kind, int32_t game) {
  if (kind != kOpeningsKeyKind || !file.OpeningsIndex()) return 1;
  TQGame body;
  if (file.ReadGameBody(game, body, kClassifyPlies, false) != 0) return kNoKeyPly;
  GameCursor cursor(&body);
  // The walk leaves the cursor on the deepest position the key holds.
  if (file.FindKeyEntry(cursor) <= 0) return kNoKeyPly;
  return cursor.Ply();
}

std::string KeyTitleLine(Database& database, uint32_t game, const KeyListRows::TitleChoice& choice) {
  GameHeader header;
  TQGame body;
  const auto n = static_cast<int>(game);
  // The body is read only as far as choice.ply, because the line shows no later move.
  if (database.ReadHeader(n, header) != 0 || database.ReadGameBody(n, body, choice.ply, true) != 0) return {};
  std::string line;
  if (choice.sameEco) line = EcoToText(header.GetEco()) + "   ";
  return line + body.body.MainLineText(0, choice.ply).ToUtf8();
}

int32_t KeyLoadPly(int32_t matchPly, int32_t movePlies, bool openingsKey, const std::function<int()>& classificationPly) {
  const int32_t ply = std::max(matchPly, movePlies);
  // The larger ply is 1 when no match or move setting asks for more; a match at ply 24 is kept and
  // saves reading the game. The answer can be kNoKeyPly, which is passed on as it is.
  return openingsKey && ply == 1 ? classificationPly() : ply;
}

bool FilterKeyRows(KeyListRows& rows, Database& database, SearchCriteria& mask, const std::string& job,
                   const std::function<bool()>& stop, const std::function<void(int, bool)>& kept) {
  if (!BeginProcess(job)) return false;
  std::unique_ptr<TraceSink> trace = mask.MakeTrace();
  // SearchEnd and EndProcess follow on every path from here, since a stop merely makes Filter
  // return early. Such a stopped pass still answers true; false means only that the job was
  // refused.
  database.SearchBegin(mask);
  TQGame game;
  int tested = 0, keptAtRedraw = 0;
  rows.Filter(
      [&](uint32_t n) {
        ++tested;
        // Without a trace no game can be tested, so every game row is dropped.
        return trace ? database.SearchNext(mask, *trace, game, static_cast<int>(n)) : kNoMatchingPly;
      },
      [&] { return ProcessShouldStop() || (stop && stop()); },
      [&](int count) {
        ShowStatusMessage(std::to_string(count));
        const bool redraw = tested % kRedrawRows == 0 && count != keptAtRedraw;
        if (redraw) keptAtRedraw = count;
        if (kept) kept(count, redraw);
      });
  database.SearchEnd();
  EndProcess();
  return true;
}

}  // namespace zh
