/*
 * Reads and writes the text in which a test position keeps its results, and adds such entries up
 * into columns, summaries and a table. ReadResults cuts the text into tokens and builds entries;
 * WriteResults makes the whole text anew from entries. UpdateResults and RemoveResult go through
 * both, so an edit also renews the layout and the BEST mark. Names are written between single
 * quotes with no escape, so a name has to pass through StorableResultName before it is stored or
 * looked up.
 */
#include "analysis/testsets/test_results.h"

#include <algorithm>
#include <charconv>

#include "shell/message_ids.h"
#include "core/services.h"
#include "core/toolbox/scanner.h"

namespace zh {

namespace {

// The scanner hands these numbers back as token kinds, in the same variable as its own kinds such
// as kTokenInteger, so they must not coincide with those.
enum ResultToken : int32_t { kComma = 101, kUnsolved = 103, kSlash = 104, kBest = 105, kSeconds = 106 };

// The whole token must be a number that fits 32 bits: "12x" and "3000000000" both give nothing.
std::optional<int32_t> Number(const std::string& token) {
  int32_t value = 0;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
  if (error != std::errc() || end != token.data() + token.size()) return std::nullopt;
  return value;
}

// The scanner with the results keywords; `start` is where the last token's scan began.
struct ResultTokens {
  explicit ResultTokens(std::string_view text) : scanner(std::string(text), 8, false) {
    scanner.SetCommentMarks("", "");
    scanner.AddKeyword(",", kComma);
    scanner.AddKeyword("/", kSlash);
    scanner.AddKeyword(">", kUnsolved);
    scanner.AddKeyword("BEST", kBest);
    scanner.AddKeyword("s", kSeconds);
  }
  int32_t Next() {
    start = scanner.Position();
    return kind = scanner.NextToken(token);
  }
  // The scan has ended on blanks only (an unterminated quote also ends it).
  bool AtCleanEnd() const {
    // The end kind alone is not enough. In "'A' 5s 'B" the last scan starts after the "s" and runs
    // to the end, but the stretch from `start` still holds a quote, so the text is refused.
    if (kind != kTokenEnd) return false;
    const std::string& text = scanner.Text();
    return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(start), text.end(),
                       [](char c) { return IsBlankChar(static_cast<unsigned char>(c)); });
  }

  SymbolScanner scanner;
  std::string token;
  int32_t kind = kTokenEnd;
  size_t start = 0;
};

// One entry after its name: "<time>s [/ <depth>] [BEST]" or "> <time>s". The token
// after the entry is the current one afterwards.
bool ReadEntryBody(ResultTokens& in, TestResult& entry) {
  // For "12s / 9 BEST" the tokens are 12, s, /, 9 and BEST, which gives time 12 and depth 9. Every
  // successful path has read one token too many, and ReadResults goes on from that one.
  if (in.Next() == kUnsolved) {
    entry.notSolved = 1;
    in.Next();
  }
  if (in.kind != kTokenInteger) return false;
  const std::optional<int32_t> time = Number(in.token);
  if (!time || in.Next() != kSeconds) return false;
  entry.time = *time;
  in.Next();
  // An unsolved entry has no depth. A "/" after it stays the current token, and ReadResults then
  // fails because it is neither a comma nor the end.
  if (entry.notSolved) return true;
  if (in.kind == kSlash) {
    if (in.Next() != kTokenInteger) return false;
    const std::optional<int32_t> depth = Number(in.token);
    // The depth is kept in 16 bits; a larger number fails the entry instead of wrapping.
    if (!depth || *depth > INT16_MAX) return false;
    entry.depth = static_cast<int16_t>(*depth);
    in.Next();
  }
  // The mark is read and dropped, since WriteResults works it out again from the times.
  if (in.kind == kBest) in.Next();
  return true;
}

bool AnySolved(const std::vector<TestResult>& entries) {
  return std::any_of(entries.begin(), entries.end(), [](const TestResult& e) { return !e.notSolved; });
}

}  // namespace

bool ReadResults(std::string_view text, std::vector<TestResult>& entries) {
  entries.clear();
  ResultTokens in(text);
  // An empty or blank text gives no string token, skips the loop and reads as a valid list of no
  // entries.
  if (in.Next() == kTokenString) {
    for (;;) {
      TestResult entry;
      // The name must be copied before ReadEntryBody, which overwrites the token.
      entry.name = in.token;
      if (!ReadEntryBody(in, entry)) return false;
      entries.push_back(std::move(entry));
      if (in.kind != kComma) break;
      // A comma promises another entry, so a trailing comma makes the text unreadable.
      if (in.Next() != kTokenString) return false;
    }
  }
  return in.AtCleanEnd();
}

std::string WriteResults(const std::vector<TestResult>& entries, int32_t testTime) {
  int best = -1;
  // The strict comparison lets the earlier entry win a tie. Unsolved entries compete too: with
  // `testTime` 20, an unsolved 10 beats a solved 15, and then no entry is marked.
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i].time <= testTime && (best < 0 || entries[i].time < entries[static_cast<size_t>(best)].time))
      best = static_cast<int>(i);
  const bool markBest = entries.size() >= 2 && best >= 0 && !entries[static_cast<size_t>(best)].notSolved;
  std::string text;
  for (size_t i = 0; i < entries.size(); ++i) {
    const TestResult& e = entries[i];
    if (i > 0) text += ",\n";
    text += "'" + e.name + "' " + (e.notSolved ? "  >" : "  ") + std::to_string(e.time) + "s";
    // Depth 0 is left out, and the reader gives 0 back when it finds no "/".
    if (!e.notSolved && e.depth != 0) text += " / " + std::to_string(e.depth);
    if (markBest && static_cast<int>(i) == best) text += "     BEST";
  }
  if (!entries.empty()) text += "\n";
  return text;
}

std::optional<bool> UpdateResults(std::string& text, const TestResult& result, int32_t testTime) {
  std::vector<TestResult> entries;
  if (!ReadResults(text, entries)) return std::nullopt;
  auto apply = [&](TestResult& e) {
    e.notSolved = result.notSolved;
    e.time = result.notSolved ? testTime : result.time;
    e.depth = result.notSolved ? int16_t{0} : result.depth;
  };
  // Names are compared exactly, so `result.name` must already be in its storable form.
  auto same = std::find_if(entries.begin(), entries.end(), [&](const TestResult& e) { return e.name == result.name; });
  if (same != entries.end()) {
    apply(*same);
  } else if (entries.size() < kMaxTestResults) {
    TestResult added;
    added.name = result.name;
    apply(added);
    entries.push_back(std::move(added));
  }
  // Written even when the list was full and the new name was dropped, so that the BEST mark
  // follows the present `testTime`.
  text = WriteResults(entries, testTime);
  return AnySolved(entries);
}

std::optional<bool> RemoveResult(std::string& text, std::string_view name, int32_t testTime) {
  std::vector<TestResult> entries;
  if (!ReadResults(text, entries)) return std::nullopt;
  auto found = std::find_if(entries.begin(), entries.end(), [&](const TestResult& e) { return e.name == name; });
  // An unknown name leaves the text exactly as it was, but the answer still speaks for its
  // entries.
  if (found != entries.end()) {
    entries.erase(found);
    text = WriteResults(entries, testTime);
  }
  return AnySolved(entries);
}

std::string StorableResultName(std::string_view name) {
  std::string out(name);
  // A quote inside the name would end it early when the text is read back: "A'B" is stored as
  // "A`B".
  std::replace(out.begin(), out.end(), '\'', '`');
  return out;
}

int32_t ResultColumn::TimeAt(int32_t position) const {
  for (const auto& [number, time] : times)
    if (number == position) return time;
  // ResultsTable tests for this value to leave the cell empty.
  return -2;
}

void ResultColumns::Add(int32_t position, const std::vector<TestResult>& entries) {
  for (const TestResult& e : entries) {
    auto column = std::find_if(columns_.begin(), columns_.end(), [&](const ResultColumn& c) { return c.name == e.name; });
    if (column == columns_.end()) {
      // Only this entry is skipped; later ones whose name already has a column are still added.
      if (columns_.size() >= kMaxColumns) {
        overflowed_ = true;
        continue;
      }
      columns_.emplace_back();
      columns_.back().name = e.name;
      // Adding a column can move the vector's storage, so the iterator is taken anew.
      column = columns_.end() - 1;
    }
    // Unsolved entries count here with their stored time, but not in the solved sums below.
    column->totalTime += e.time;
    column->entries += 1;
    if (!e.notSolved) {
      column->solvedTime += e.time;
      column->solvedEntries += 1;
    }
    column->times.emplace_back(position, e.time);
  }
}

std::string FormatTestSummary(int32_t positions, int32_t solved, int32_t totalTime, int32_t solvedTime) {
  // Also guards the divisions by `positions`. With 3 positions, 2 solved, 50 s in total and 20 s
  // solved, the text shows 66%, 10s and 16 s, all rounded down.
  if (positions <= 0) return {};
  std::string text = GetMessageText(msg::M_TESTSET_SOLVED) + ": " + std::to_string(solved) + " " +
                     GetMessageText(msg::M_TESTSET_OF) + " " + std::to_string(positions) + " = " +
                     std::to_string(solved * 100 / positions) + "%.";
  if (solved > 0)
    text += " " + GetMessageText(msg::M_TESTSET_AVERAGE) + " = " + std::to_string(solvedTime / solved) + "s" +
            " / " + std::to_string(totalTime / positions) + " s";
  return text;
}

std::string ResultsTable(const ResultColumns& columns, const std::vector<PositionLabel>& positions) {
  // This hint fills the cell above the row labels, so the names that follow stand over their own
  // columns.
  std::string text = "(Paste it into Excel)\t";
  for (const ResultColumn& c : columns.Columns()) text += c.name + "\t";
  text += "\r\n";
  for (const PositionLabel& p : positions) {
    std::string label;
    if (!p.white.empty()) label = p.black.empty() ? p.white : p.white + " - " + p.black;
    else if (!p.tournament.empty()) label = p.tournament;
    else label = "Pos " + std::to_string(p.position);
    text += label + "\t";
    for (const ResultColumn& c : columns.Columns()) {
      const int32_t time = c.TimeAt(p.position);
      if (time != -2) text += std::to_string(time);
      // The tab is written for an empty cell too; without it the later columns would shift left.
      text += "\t";
    }
    text += "\r\n";
  }
  text += "\r\nTotal time: \t";
  for (const ResultColumn& c : columns.Columns()) text += std::to_string(c.totalTime) + "\t";
  text += "\r\nTotal solved: \t";
  for (const ResultColumn& c : columns.Columns()) text += std::to_string(c.solvedEntries) + "\t";
  text += "\r\n";
  return text;
}

}  // namespace zh
