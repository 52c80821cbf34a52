/*
 * Holds a rating list in memory, reads and writes it as one file, and works out each player's
 * rating from a base rating and tournament results. Load runs Read, then Recalculate, then
 * SortRankings, since the sort needs the ratings. Results name their tournament by its index, so
 * removing tournaments means renumbering the results. index_ maps names to row positions and is
 * rebuilt by the sort by rating and by the removals. Edits clear saved, and Save writes the whole
 * list from Serialise.
 */
#include "tournament/elo_rating_list.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <ctime>

#include "shell/message_ids.h"
#include "core/rules/rating_performance.h"
#include "core/services.h"
#include "core/toolbox/file_fault.h"
#include "core/toolbox/code_pages.h"
#include "core/toolbox/file_stream.h"
#include "core/toolbox/replacing_file.h"
#include "core/toolbox/stream.h"
#include "database/storage/file_fault_text.h"

namespace zh {

namespace {

// Limits of the file's header.
constexpr int32_t kMaxTournaments = 200000;
// The fewest bytes that a ranking, a result and a tournament take in the file.
constexpr int64_t kMinRankingBytes = 2 + 2 + 7 * 4;
constexpr int64_t kResultBytes = 9 * 4;
constexpr int64_t kMinTournamentBytes = 2 + 2 + 4 * 4 + 1 + 4;

// A stream into a growing string.
class StringSink final : public TQStream {
 public:
  StringSink() : TQStream(kOk) {}
  int64_t RawRead(void*, size_t) override { return -1; }
  int64_t RawWrite(const void* p, size_t n) override {
    bytes.append(static_cast<const char*>(p), n);
    return static_cast<int64_t>(n);
  }
  std::string bytes;
};

// Reads through a stream of known length and fails, without reading, anything that
// would pass its end.
class BoundedReader {
 public:
  BoundedReader(TQStream& stream, int64_t size) : stream_(stream), left_(size) {}

  bool Ok() const { return ok_ && stream_.IsOk(); }
  int64_t Left() const { return left_; }

  // A read past the end gives 0 and leaves the reader failed, so callers can read several fields
  // and ask Ok() once.
  int32_t Int() {
    int32_t v = 0;
    if (Take(4)) stream_.ReadInt32BE(v);
    return v;
  }
  uint8_t Byte() {
    uint8_t v = 0;
    if (Take(1)) stream_.ReadByte(v);
    return v;
  }
  std::string Text() {
    int16_t length = 0;
    if (!Take(2)) return {};
    stream_.ReadInt16BE(length);
    // The length is claimed before the string is made, so a damaged length cannot ask for more
    // memory than the stream has bytes.
    if (length < 0 || length > TQStream::kMaxStringLength || !Take(length)) {
      ok_ = false;
      return {};
    }
    std::string bytes(static_cast<size_t>(length), '\0');
    stream_.ReadBytes(bytes.data(), bytes.size());
    return Windows1252ToUtf8(bytes);
  }
  // A skip field and the bytes it names.
  void Skip() {
    // Serialise writes 0 here; a longer field is read and dropped in pieces of up to 256 bytes,
    // whatever it contains.
    const int32_t n = Int();
    if (n < 0 || !Take(n)) {
      ok_ = false;
      return;
    }
    char buffer[256];
    for (int32_t left = n; left > 0 && stream_.IsOk();) {
      const int32_t chunk = std::min<int32_t>(left, sizeof buffer);
      stream_.ReadBytes(buffer, static_cast<size_t>(chunk));
      left -= chunk;
    }
  }
  void Fail() { ok_ = false; }

 private:
  bool Take(int64_t n) {
    if (!ok_ || n > left_) return ok_ = false;
    left_ -= n;
    return true;
  }

  TQStream& stream_;
  int64_t left_;
  bool ok_ = true;
};

void WriteText(TQStream& out, const std::string& utf8) { out.WriteString(Utf8ToWindows1252(utf8)); }

std::string Pad(std::string text, size_t column) {
  // Counts characters, not bytes, by leaving out UTF-8 continuation bytes; text that already
  // reaches the column is left as it is.
  const size_t width = static_cast<size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<uint8_t>(c) & 0xC0) != 0x80; }));
  if (width < column) text.append(column - width, ' ');
  return text;
}

std::string DateText(int32_t date) {
  // Day in bits 0 to 4, month in bits 5 to 8, year above: 1023660 is 1999 * 512 + 5 * 32 + 12 and
  // gives "12.5.1999". With the year on top, packed dates compare as plain integers.
  const int day = date & 31, month = (date >> 5) & 15, year = date >> 9;
  std::string text = std::to_string(year);
  if (month != 0) text = std::to_string(month) + "." + text;
  if (month != 0 && day != 0) text = std::to_string(day) + "." + text;
  return text;
}

}  // namespace

int32_t EloTournamentItem::Performance() const {
  // Sums that no real tournament reaches (a damaged file) give no performance rather
  // than an overflow.
  constexpr int32_t kMargin = 10000;
  if (result.games <= 0 || result.opponentSum > INT32_MAX - result.games / 2 - kMargin ||
      result.opponentSum < INT32_MIN + kMargin)
    return 0;
  RatingPerformance performance;
  performance.Set(result.games, result.opponentSum);
  // Points are half points, so 7 of them in 5 games give 7 / 5 * 0.5 = 0.7 as the share scored.
  return performance.GetFormulaPerformance(result.points / static_cast<double>(result.games) * 0.5);
}

int MinimumGames(int players) {
  if (players >= 2000) return 30;
  if (players >= 300) return 15;
  // Below 300 players the bound grows with the square root: 100 players give 0.7 * 14.15 = 9.9,
  // cut to 9.
  return static_cast<int>(0.7 * std::sqrt(2.0 * players + 0.25));
}

void EloRatingList::Clear() {
  rankings.clear();
  tournaments.clear();
  index_.clear();
}

void EloRatingList::CreateNew(const std::filesystem::path& newPath) {
  Clear();
  path = newPath;
  saved = false;
}

bool EloRatingList::HasFile() const {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

int EloRatingList::CurrentYear() const {
  const std::time_t now = static_cast<std::time_t>(Clock().WallTime());
  std::tm parts{};
  gmtime_r(&now, &parts);
  return parts.tm_year + 1900;
}

int EloRatingList::Read(TQStream& stream, int64_t size) {
  Clear();
  BoundedReader in(stream, size);
  const int32_t rankingCount = in.Int();
  const int32_t tournamentCount = in.Int();
  in.Skip();
  // Counts are checked against the bytes left before anything is resized. With 1000 bytes left at
  // most 31 rankings of 32 bytes fit, and after 31 the remaining 8 bytes have no room for a
  // tournament. Testing the rankings first keeps the subtraction from going below zero.
  if (!in.Ok() || rankingCount < 0 || tournamentCount < 0 || tournamentCount >= kMaxTournaments ||
      rankingCount > in.Left() / kMinRankingBytes ||
      tournamentCount > (in.Left() - rankingCount * kMinRankingBytes) / kMinTournamentBytes)
    return kFileError;
  rankings.resize(static_cast<size_t>(rankingCount));
  for (RankingItem& ranking : rankings) {
    ranking.lastName = in.Text();
    ranking.firstName = in.Text();
    ranking.baseRating = in.Int();
    ranking.flags = in.Int();
    ranking.stored1 = in.Int();
    ranking.stored2 = in.Int();
    ranking.baseGames = in.Int();
    const int32_t resultCount = in.Int();
    in.Skip();
    if (!in.Ok() || resultCount < 0 || resultCount > in.Left() / kResultBytes) {
      Clear();
      return kFileError;
    }
    ranking.results.resize(static_cast<size_t>(resultCount));
    for (EloTournamentItem& item : ranking.results) {
      item.tournament = in.Int();
      in.Skip();
      TournamentResult& r = item.result;
      r.opponentSum = in.Int();
      r.games = in.Int();
      r.value2 = in.Int();
      r.points = in.Int();
      r.value5 = in.Int();
      r.flags = in.Int();
      in.Skip();
      // Tournaments follow the rankings in the file, so the index is checked against the announced
      // count; Recalculate and the year lookups use it without a further test.
      if (item.tournament < 0 || item.tournament >= tournamentCount) in.Fail();
    }
    if (!in.Ok()) {
      Clear();
      return kFileError;
    }
  }
  tournaments.resize(static_cast<size_t>(tournamentCount));
  for (EloTournament& t : tournaments) {
    t.title = in.Text();
    t.place = in.Text();
    t.games = in.Int();
    t.date = in.Int();
    t.value1 = in.Int();
    t.value2 = in.Int();
    t.selected = in.Byte();
    in.Skip();
  }
  if (!in.Ok()) {
    Clear();
    return kFileError;
  }
  // Recalculate takes this as the previous rating, so after a load the change is measured from the
  // base rating.
  for (RankingItem& ranking : rankings) ranking.rating = ranking.baseRating;
  return kDone;
}

// Must write the fields in the order Read takes them. Calculated ratings, game counts and changes
// are left out, since Load works them out again; the zeros are empty skip fields.
std::string EloRatingList::Serialise() const {
  StringSink out;
  out.WriteInt32BE(static_cast<int32_t>(rankings.size()));
  out.WriteInt32BE(static_cast<int32_t>(tournaments.size()));
  out.WriteInt32BE(0);
  for (const RankingItem& ranking : rankings) {
    WriteText(out, ranking.lastName);
    WriteText(out, ranking.firstName);
    out.WriteUInt32BE(static_cast<uint32_t>(ranking.baseRating));
    out.WriteInt32BE(ranking.flags);
    out.WriteInt32BE(ranking.stored1);
    out.WriteInt32BE(ranking.stored2);
    out.WriteInt32BE(ranking.baseGames);
    out.WriteInt32BE(static_cast<int32_t>(ranking.results.size()));
    out.WriteInt32BE(0);
    for (const EloTournamentItem& item : ranking.results) {
      const TournamentResult& r = item.result;
      out.WriteInt32BE(item.tournament);
      out.WriteInt32BE(0);
      for (const int32_t v : {r.opponentSum, r.games, r.value2, r.points, r.value5, r.flags}) out.WriteInt32BE(v);
      out.WriteInt32BE(0);
    }
  }
  for (const EloTournament& t : tournaments) {
    WriteText(out, t.title);
    WriteText(out, t.place);
    for (const int32_t v : {t.games, t.date, t.value1, t.value2}) out.WriteInt32BE(v);
    out.WriteByte(t.selected);
    out.WriteInt32BE(0);
  }
  return std::move(out.bytes);
}

// The old list is gone even if loading fails, while path changes only on success.
int EloRatingList::Load(const std::filesystem::path& file) {
  WaitCursor wait;
  Clear();
  TQFileStream stream;
  int code = kFileError;
  if (stream.Open(file, TQFileStream::kRead) == TQStream::kOk) {
    const int64_t size = stream.Seek(0, 2);
    if (size >= 0 && stream.Seek(0, 0) == 0) code = Read(stream, size);
  }
  if (code != kDone) {
    LogLine("Rating list " + file.string() + " cannot be read");
    return code;
  }
  path = file;
  Recalculate(CurrentYear());
  SortRankings();
  saved = true;
  return kDone;
}

int EloRatingList::Save() {
  // A read-only list reports success without writing and leaves saved as it is.
  if (readOnly) return kDone;
  const std::string bytes = Serialise();
  TakeFileFault();
  // A writeFile hook, when set, replaces the disk write. Otherwise each step runs only if the one
  // before it succeeded, and the file is committed with mode 0644.
  const bool written = writeFile ? writeFile(path, bytes) : [&] {
    ReplacingFile file;
    return file.Create(path) && file.Write(bytes.data(), bytes.size()) && file.Commit(0644);
  }();
  if (!written) {
    // The heading with the file, then the cause and the file it concerns.
    const std::string text =
        WithWriteFault(GetMessageText(msg::M_ELO_LIST_NOT_SAVED) + " " + path.string(), path.string());
    LogLine(text);
    ErrorBox(text);
    return kFileError;
  }
  saved = true;
  return kDone;
}

bool EloRatingList::CompareRankings(const RankingItem& a, const RankingItem& b) {
  if (a.rating != b.rating) return a.rating > b.rating;
  return a.games > b.games;
}

namespace {

// Sorts the rows by an order of their indexes and moves each row once.
template <class Less>
void SortRows(std::vector<RankingItem>& rows, Less less) {
  // Rows own strings and vectors, so the sort shuffles small indexes and not the rows themselves.
  std::vector<uint32_t> order(rows.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return less(rows[a], rows[b]); });
  std::vector<RankingItem> sorted;
  sorted.reserve(rows.size());
  for (const uint32_t i : order) sorted.push_back(std::move(rows[i]));
  rows = std::move(sorted);
}

}  // namespace

void EloRatingList::SortRankings() {
  SortRows(rankings, CompareRankings);
  RebuildIndex();
}

void EloRatingList::SortByGames() {
  SortRows(rankings, [](const RankingItem& a, const RankingItem& b) {
    return a.games != b.games ? a.games > b.games : a.rating > b.rating;
  });
}

void EloRatingList::RebuildIndex() {
  index_.clear();
  index_.reserve(rankings.size());
  // Of several rows with the same name try_emplace keeps the first, which after SortRankings is
  // the highest rated.
  for (size_t i = 0; i < rankings.size(); ++i) index_.try_emplace({rankings[i].lastName, rankings[i].firstName}, i);
}

int32_t EloRatingList::FindRating(std::string_view lastName, std::string_view firstName, bool* notEstablished) const {
  const auto at = index_.find({std::string(lastName), std::string(firstName)});
  if (at == index_.end()) {
    // An unknown name gives 0 and clears the flag too, so false does not by itself mean an
    // established rating.
    if (notEstablished) *notEstablished = false;
    return 0;
  }
  const RankingItem& ranking = rankings[at->second];
  if (notEstablished) *notEstablished = !ranking.IsEstablished();
  return ranking.rating;
}

// Mixes a weighted mean of tournament performances with the base rating. It replaces each player's
// games, flags, rating and change and reorders the results, but leaves the order of the rows
// alone.
void EloRatingList::Recalculate(int year) {
  const auto dateOf = [&](const EloTournamentItem& item) { return tournaments[static_cast<size_t>(item.tournament)].date; };
  for (RankingItem& ranking : rankings) {
    const int32_t previous = ranking.rating != 0 ? ranking.rating : ranking.baseRating;
    ranking.games = 0;
    ranking.flags = 0;
    // Oldest first, so that k below grows with recency; results of equal date keep their order.
    std::stable_sort(ranking.results.begin(), ranking.results.end(),
                     [&](const EloTournamentItem& a, const EloTournamentItem& b) { return dateOf(a) < dateOf(b); });
    double weights = 0, weighted = 0;
    int64_t games = 0;
    int k = 0, gmNorms = 0, imNorms = 0;
    for (const EloTournamentItem& item : ranking.results) {
      const EloTournament& t = tournaments[static_cast<size_t>(item.tournament)];
      // A skipped tournament does not advance k, so the factors run 1, 2, 3 over those that count.
      if (!t.selected || t.Year() > year || item.result.games <= 0) continue;
      const double w = static_cast<double>(++k) * item.result.games;
      games += item.result.games;
      weights += w;
      weighted += w * item.Performance();
      if (item.result.flags & EloTournamentItem::kGmNorm) ++gmNorms;
      if (item.result.flags & EloTournamentItem::kImNorm) ++imNorms;
    }
    ranking.games = static_cast<int32_t>(std::min<int64_t>(games, INT32_MAX));
    // The base rating weighs as a quarter of baseGames. With base 2400 and baseGames 40 (weight
    // 10), 10 games at 2500 and then 10 at 2600 weigh 10 and 20, a mean of 2566.7; (2566.7 * 20 +
    // 2400 * 10) / 30 gives 2511.
    const double base = ranking.baseGames * 0.25;
    if (weights != 0 && games + base > 0) {
      const double rating = (weighted / weights * static_cast<double>(games) + ranking.baseRating * base) /
                            (static_cast<double>(games) + base);
      // Clamped before rounding so that the result fits 32 bits.
      ranking.rating = static_cast<int32_t>(std::lround(std::clamp(rating, -1e9, 1e9)));
      ranking.change = static_cast<int32_t>(
          std::clamp<int64_t>(int64_t{ranking.rating} - previous, INT32_MIN, INT32_MAX));
      // Three norms make a title, and kImTitle is not set beside kGmTitle. The flags were zeroed
      // above, so a title lapses when its norms no longer count.
      if (gmNorms >= 3)
        ranking.flags |= RankingItem::kGmTitle;
      else if (imNorms >= 3)
        ranking.flags |= RankingItem::kImTitle;
    } else {
      ranking.rating = ranking.baseRating;
      ranking.change = 0;
    }
  }
}

void EloRatingList::ShiftRatings(int32_t offset) {
  for (RankingItem& ranking : rankings)
    ranking.baseRating = static_cast<int32_t>(std::clamp<int64_t>(int64_t{ranking.baseRating} + offset, INT32_MIN, INT32_MAX));
  saved = false;
}

void EloRatingList::RemoveTournaments(const std::vector<int32_t>& indexes) {
  // 0 means kept and -1 removed; the loop over tournaments then turns each 0 into the new index.
  // Removing index 1 of 4 gives {0, -1, 1, 2}. Indexes out of range are ignored, and one named
  // twice has no further effect.
  std::vector<int32_t> renumbered(tournaments.size(), 0);
  for (const int32_t i : indexes)
    if (i >= 0 && static_cast<size_t>(i) < tournaments.size()) renumbered[static_cast<size_t>(i)] = -1;
  int32_t next = 0;
  std::vector<EloTournament> kept;
  for (size_t i = 0; i < tournaments.size(); ++i)
    if (renumbered[i] == 0) {
      renumbered[i] = next++;
      kept.push_back(std::move(tournaments[i]));
    }
  tournaments = std::move(kept);
  for (RankingItem& ranking : rankings) {
    // Results of removed tournaments must go before the renumbering, which would otherwise store
    // -1 as an index.
    std::erase_if(ranking.results, [&](const EloTournamentItem& item) {
      return renumbered[static_cast<size_t>(item.tournament)] < 0;
    });
    for (EloTournamentItem& item : ranking.results) item.tournament = renumbered[static_cast<size_t>(item.tournament)];
  }
  Recalculate(CurrentYear());
  RebuildIndex();
  saved = false;
}

void EloRatingList::RemoveRankings(const std::vector<int32_t>& indexes) {
  std::vector<bool> gone(rankings.size(), false);
  for (const int32_t i : indexes)
    if (i >= 0 && static_cast<size_t>(i) < rankings.size()) gone[static_cast<size_t>(i)] = true;
  size_t at = 0;
  // Relies on the test being asked once per row from first to last; at is captured by reference so
  // that copies of the lambda share one count.
  std::erase_if(rankings, [&](const RankingItem&) { return gone[at++]; });
  saved = false;
  RebuildIndex();
}

// Compares packed dates and looks at unselected tournaments too; a player without results gives 0.
int EloRatingList::FirstYear(const RankingItem& ranking) const {
  int year = 0;
  int32_t first = INT32_MAX;
  for (const EloTournamentItem& item : ranking.results) {
    const EloTournament& t = tournaments[static_cast<size_t>(item.tournament)];
    if (t.date < first) first = t.date, year = t.Year();
  }
  return year;
}

int EloRatingList::LastYear(const RankingItem& ranking) const {
  int year = 0;
  int32_t last = INT32_MIN;
  for (const EloTournamentItem& item : ranking.results) {
    const EloTournament& t = tournaments[static_cast<size_t>(item.tournament)];
    if (t.date > last) last = t.date, year = t.Year();
  }
  return year;
}

void EloRatingList::PurgeInactive(int year) {
  std::erase_if(rankings, [&](const RankingItem& ranking) {
    const int last = LastYear(ranking);
    // Established players stay, and so do those whose last year is 0, as without results. For the
    // year 1995 a last result of 1994 goes and one of 1995 stays.
    return !ranking.IsEstablished() && last > 0 && last < year;
  });
  saved = false;
  RebuildIndex();
}

int EloRatingList::LatestYear() const {
  int year = 0;
  for (const RankingItem& ranking : rankings) year = std::max(year, LastYear(ranking));
  return year;
}

std::string EloRatingList::RankingsClipboardText(bool all) const {
  std::string text = "(Paste it into Excel)\r\n";
  int position = 0;
  for (const RankingItem& ranking : rankings) {
    if (!all && !ranking.IsEstablished()) continue;
    text += std::to_string(++position) + "\t" + ranking.lastName + "\t" + ranking.firstName + "\t" +
            std::to_string(ranking.rating) + "\t" + std::to_string(ranking.games) + "\r\n";
  }
  return text;
}

std::string EloRatingList::TournamentsClipboardText() const {
  std::string text = "(Paste it into Excel)\r\n";
  for (size_t i = 0; i < tournaments.size(); ++i)
    text += std::to_string(i + 1) + "\t" + tournaments[i].title + "\t" + DateText(tournaments[i].date) + "\r\n";
  return text;
}

std::string EloRatingList::RankingRowText(size_t i) const {
  const RankingItem& ranking = rankings.at(i);
  std::string row = std::to_string(i + 1) + "." + ranking.lastName;
  if (!ranking.firstName.empty()) row += "," + ranking.firstName;
  if (ranking.flags & RankingItem::kGmTitle)
    row += " (g)";
  else if (ranking.flags & RankingItem::kImTitle)
    row += " (i)";
  // Ratings line up after 46 characters and the years after 62; a longer name pushes them to the
  // right.
  row = Pad(std::move(row), 46) + std::to_string(ranking.rating) + " - " + std::to_string(ranking.games);
  if (!ranking.IsEstablished() && tournaments.size() > 10) row += "(?)";
  row = Pad(std::move(row), 62);
  if (!ranking.results.empty())
    row += "  " + std::to_string(FirstYear(ranking)) + "-" + std::to_string(LastYear(ranking));
  return row;
}

bool EloRatingList::RankingRowShown(size_t i, bool allRows, bool* grey) const {
  const RankingItem& ranking = rankings.at(i);
  if (grey) *grey = false;
  if (ranking.IsEstablished() || ranking.results.empty()) return true;
  // Hides a row only from 10 tournaments on and if some result has a year. LatestYear walks the
  // whole list, so it is asked last.
  if (!allRows && tournaments.size() >= 10 && LatestYear() != 0) return false;
  if (grey) *grey = tournaments.size() > 10;
  return true;
}

std::string EloRatingList::TournamentRowText(size_t i) const {
  const EloTournament& t = tournaments.at(i);
  std::string row = t.title;
  if (!t.place.empty()) row += ", " + t.place;
  return row + "  " + DateText(t.date);
}

}  // namespace zh
