// A scripted engine object for the search display, and rows that record what is
// done to them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "gamewindow/search_display_model.h"

namespace zh {

// A move with its display text, and a square by file letter and rank.
inline Move M(int from, int to, const char* text) {
  Move m = Move::FromSquares(from, to);
  m.text = text;
  return m;
}
// Squares run up each file in turn: ('a', 1) gives 0, ('b', 1) gives 1 * 8 + 1 - 1 = 8 and ('h',
// 8) gives 63. Nothing checks the range, so the caller keeps to 'a'..'h' and 1..8.
constexpr int Sq(char file, int rank) { return (file - 'a') * 8 + rank - 1; }

// A scripted engine object: every answer is a field.
struct FakeReports final : SearchReports {
  bool book = false, pondering = false, black = false;
  std::string name = "ZelkoHome2", bookName = "Main.zbk";
  std::optional<SearchStats> stats;
  bool hasCurrent = false;
  Move current;
  int16_t number = -1, total = -1;
  std::optional<Variation> line;
  EvalValue score{kEvalCentipawns, 25, 0};
  std::optional<std::vector<EvaluatedVariation>> several;
  int64_t nodes = 0;
  int32_t hash = 0;
  Move pondered;
  int64_t tb = 0;

  bool BookMoveFound() const override { return book; }
  bool IsPondering() const override { return pondering; }
  std::string EngineName() const override { return name; }
  std::string BookName() const override { return bookName; }
  bool GetSearchStats(SearchStats& s) const override {
    // With no scripted stats the caller's struct keeps what it held, and the false result is the
    // sole sign of it. GetMainLine and GetEvaluatedLines work the same way.
    if (stats) s = *stats;
    return stats.has_value();
  }
  bool GetCurrentMove(Move& m, int16_t& n, int16_t& t) const override {
    // Unlike the getters backed by an optional, this one overwrites all three arguments even when
    // it returns false, so a test can script a number and total without a current move.
    m = current, n = number, t = total;
    return hasCurrent;
  }
  bool GetMainLine(Variation& l) const override {
    if (line) l = *line;
    return line.has_value();
  }
  bool GetScore(EvalValue& v) const override {
    v = score;
    return true;
  }
  bool GetEvaluatedLines(std::vector<EvaluatedVariation>& l) override {
    if (several) l = *several;
    return several.has_value();
  }
  int64_t GetNodeCount() const override { return nodes; }
  int32_t GetHashUsage() const override { return hash; }
  Move PonderedMove() const override { return pondered; }
  int64_t TablebaseHits() const override { return tb; }
  bool BlackToMove() const override { return black; }
};

// Rows with their operations.
struct Rows final : RowList {
  struct Row {
    std::string text;
    int type, colour;
    // Compares text, type and colour, so a test can check a whole row in one expectation.
    bool operator==(const Row&) const = default;
  };
  std::vector<Row> rows;
  int replaced = 0, cleared = 0, scrolled = 0;

  int Count() const override { return static_cast<int>(rows.size()); }
  // at() throws on an index outside the rows, and a negative one becomes a huge size_t, so a wrong
  // index fails the test at once.
  std::string Row(int i) const override { return rows.at(static_cast<size_t>(i)).text; }
  void Replace(int i, const std::string& t, int type, int colour) override {
    rows.at(static_cast<size_t>(i)) = {t, type, colour};
    // Counted after the assignment, so a call whose index throws is not counted.
    ++replaced;
  }
  void Append(const std::string& t, int type, int colour) override { rows.push_back({t, type, colour}); }
  void Clear() override {
    rows.clear();
    ++cleared;
  }
  void ScrollToEnd() override { ++scrolled; }
  std::vector<std::string> Texts() const {
    std::vector<std::string> t;
    for (const auto& r : rows) t.push_back(r.text);
    return t;
  }
};

}  // namespace zh
