// What the engine search display shows, without its windows: the texts of its lines
// from each engine report, the rows of the scroll and line lists, the trend colour of
// the evaluation, the clipboard text, the items of its two menus and its layout over
// measured widths. The window paints, places and forwards.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/rules/eval_value.h"
#include "core/rules/move.h"
#include "core/rules/variation.h"
#include "engines/chess_engine.h"

namespace zh {

class AppParams;
class GameManager;
class PlayingParams;

// What the display reads of the engine object after a report.
class SearchReports {
 public:
  virtual ~SearchReports() = default;
  // The search was answered from the opening book.
  virtual bool BookMoveFound() const = 0;
  virtual bool IsPondering() const = 0;
  // Empty when there is none.
  virtual std::string EngineName() const = 0;
  virtual std::string BookName() const = 0;
  virtual bool GetSearchStats(SearchStats& stats) const = 0;
  virtual bool GetCurrentMove(Move& move, int16_t& number, int16_t& total) const = 0;
  virtual bool GetMainLine(Variation& line) const = 0;
  virtual bool GetScore(EvalValue& value) const = 0;
  // False unless the engine reports several lines.
  virtual bool GetEvaluatedLines(std::vector<EvaluatedVariation>& lines) = 0;
  virtual int64_t GetNodeCount() const = 0;
  // Percent; 0 or less when unknown.
  virtual int32_t GetHashUsage() const = 0;
  virtual Move PonderedMove() const = 0;
  virtual int64_t TablebaseHits() const = 0;
  // Black is to move in the game on the board.
  virtual bool BlackToMove() const = 0;
};

// The reports of a ChessEngine; the side to move comes from the game manager when
// one is given, else from the engine's position.
class ChessEngineReports final : public SearchReports {
 public:
  explicit ChessEngineReports(ChessEngine& engine, GameManager* games = nullptr) : e_(engine), games_(games) {}
  bool BookMoveFound() const override { return e_.BookMove; }
  bool IsPondering() const override { return e_.Pondering; }
  std::string EngineName() const override;
  std::string BookName() const override;
  bool GetSearchStats(SearchStats& stats) const override { return e_.GetSearchStats(stats); }
  // The engine object writes its move texts in UTF-8 and gives 0 for a number or count
  // that was not reported; the display takes its own character set and -1.
  bool GetCurrentMove(Move& move, int16_t& number, int16_t& total) const override;
  bool GetMainLine(Variation& line) const override;
  bool GetScore(EvalValue& value) const override { return e_.GetScore(value); }
  bool GetEvaluatedLines(std::vector<EvaluatedVariation>& lines) override;
  int64_t GetNodeCount() const override { return e_.GetNodeCount(); }
  int32_t GetHashUsage() const override { return e_.GetHashUsage(); }
  Move PonderedMove() const override { return e_.PonderedMove(); }
  // The engine interface carries no tablebase count.
  int64_t TablebaseHits() const override { return 0; }
  bool BlackToMove() const override;

 private:
  ChessEngine& e_;
  GameManager* games_;
};

// The rows of a list window: each row has a type (1 dim, 2 normal, 3 bold) and a
// colour number. Texts are in the display character set.
class RowList {
 public:
  virtual ~RowList() = default;
  virtual int Count() const = 0;
  virtual std::string Row(int index) const = 0;
  virtual void Replace(int index, const std::string& text, int type, int colour) = 0;
  virtual void Append(const std::string& text, int type, int colour) = 0;
  virtual void Clear() = 0;
  virtual void ScrollToEnd() = 0;
};

// Flags the whole program shares with the display.
struct SearchDisplayFlags {
  bool frozen = false;
  bool stopWhileFrozen = true;
  bool threat = false;
  // Analysis halted by the user; the game manager reads it (IsAnalysisPaused).
  bool analysisHalted = false;
};
SearchDisplayFlags& SearchFlags();

// Colour numbers of the display.
inline constexpr int kColourBlack = 0, kColourGreen = 2, kColourRed = 4, kColourGrey = 7, kColourLightGrey = 8,
                     kColourLightRed = 12, kColourYellow = 14;

// The trend of the evaluation history (newest first): 1 rising, -1 falling, 0 flat.
// Scores are negated when Black is to move, or while pondering when White is to move.
int EvaluationTrend(const std::deque<EvalValue>& history, bool blackToMove, bool pondering);

// "hh:mm:ss", each field at least two digits.
std::string ElapsedText(uint64_t ms);
// A move in its short text, its long text when that is empty.
std::string MoveDisplayText(const Move& move);

// The text lines and the list shown in the main area.
enum class MainArea { Fixed, Scroll, Lines, Book };

struct SearchDisplayTexts {
  std::string name, currentMove, depth, evaluation, node, fixed;
  std::string hash;
  int hashColour = kColourBlack;
  MainArea area = MainArea::Fixed;
  // Lamp state of the shell's lamp (1..4), 0 before the first.
  int lamp = 0;
};

// The settings the display reads; the program keeps them in AppParams and
// PlayingParams.
struct SearchDisplaySettings {
  bool scrollInfo = false;
  bool paramDisplay = false;
  bool scrollNewMoves = false;
  bool nodesPerSec = true;
};

class SearchDisplayModel {
 public:
  using Ticks = std::function<uint64_t()>;

  // `scroll`: one row per reported line; `lines`: one row per line of several.
  SearchDisplayModel(RowList& scroll, RowList& lines, Ticks ticks = {});

  SearchDisplaySettings settings;
  // Handlers do nothing while the display is hidden.
  bool visible = true;

  const SearchDisplayTexts& Texts() const { return texts_; }
  SearchDisplayTexts& MutableTexts() { return texts_; }
  const std::deque<EvalValue>& History() const { return history_; }
  // The line for the variation board (the main line or line 0), after a report.
  const Variation& BoardLine() const { return boardLine_; }

  // Report handlers.
  void OnSearchStart(SearchReports& engine);
  void OnInfo(SearchReports& engine);
  void OnMainLine(SearchReports& engine);
  void OnNodes(SearchReports& engine);
  // The thinking time into the hash line while it is free for it.
  void ShowThinkingTime(int32_t hundredths);
  // The book's name and text 165 in the depth line; the book list is shown.
  void ShowBook(SearchReports& engine);
  // Text 60 in the name line.
  void ShowIdle();
  // Evaluated lines as the engine's several lines; nothing for none.
  void ShowLines(const EvaluatedVariation& lines);
  // Lamp value of the engine views (-1, 0, 1, 2) to the lamp's state.
  static int LampState(int kind);
  void SetLampKind(int kind) { texts_.lamp = LampState(kind); }

 private:
  void HideBook();
  void Put(RowList& list, int index, const std::string& text, int type, int colour);
  void SeveralLines(std::vector<EvaluatedVariation>& lines);
  void OneLine(SearchReports& engine, const Variation& line, const SearchStats& stats);

  RowList& scroll_;
  RowList& lines_;
  Ticks ticks_;
  SearchDisplayTexts texts_;
  std::deque<EvalValue> history_;
  Variation boardLine_;
  uint64_t startSeconds_ = 0;
  uint64_t startMs_ = 0;
  Move previousFirst_;
  bool sameFirst_ = false;
  bool timeLineFree_ = true;
};

// The clipboard text of the analysis: title line, FEN, engine, rows (figurines as
// letters), signature; every line ends in CR LF.
struct ClipboardInput {
  std::string titleLine;
  std::string fen;
  std::string engineName;
  std::vector<std::string> rows;  // display character set
  std::string surname, town, date;
};
std::string AnalysisClipboardText(const ClipboardInput& input);

// A popup menu item; id 0 is a separator.
struct MenuItem {
  int id = 0;
  std::string text;
  bool checked = false;
  bool operator==(const MenuItem&) const = default;
};

// What decides the items of the lines' menu.
struct MenuRightState {
  bool analysisMode = false;
  bool analysisHalted = false;
  int nLines = 1;
  bool scrollInfo = false, paramDisplay = false, scrollNewMoves = false, checkBook = false;
  // 0.6 x width > 160 and the scroll list at least 169 high.
  bool roomForBoard = false;
  bool boardExists = false;
  // Only the book's items (the menu of the book list).
  bool bookList = false;
};
std::vector<MenuItem> MenuRightItems(const MenuRightState& state);

struct EngineMenuState {
  bool analysisMode = false;
  bool searching = false;  // the search counter is above 0
  std::string f5Label = "F5";
  std::vector<std::string> instances;
  int active = -1;
};
std::vector<MenuItem> EngineMenuItems(const EngineMenuState& state);

// The line count after "+" or "-", within 1..64.
int ChangedLineCount(int current, int delta);

// Layout of the display: measured sample widths of the parts, the row height and the
// display's size in; the rectangles of the parts out (empty: hidden).
struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  bool Empty() const { return w <= 0 || h <= 0; }
  int Right() const { return x + w; }
  int Bottom() const { return y + h; }
  bool Overlaps(const Rect& o) const {
    return !Empty() && !o.Empty() && x < o.Right() && o.x < Right() && y < o.Bottom() && o.y < Bottom();
  }
  bool operator==(const Rect&) const = default;
};

struct SearchLayoutInput {
  int width = 0, height = 0;
  int rowHeight = 0;
  int nameWidth = 0, currentMoveWidth = 0, hashWidth = 0, nodeWidth = 0, evaluationWidth = 0, depthWidth = 0;
  int lampWidth = 0;
  bool levelButtonsWanted = false;
  bool profileWanted = false;
  bool boardPresent = false;
  // The board's fitting width for a given height.
  std::function<int(int)> boardFit;
};

struct SearchLayout {
  Rect name, evaluation, lamp, stop, levelUp, levelDown;
  Rect currentMove, depth, hash, node;
  Rect profile, board, main;
  bool levelButtonsFit = false;
  bool nodeMoved = false;  // the node line sits in the top row
  bool boardKept = false;
  int minWidth = 0, minHeight = 0;
  // Every visible part, for overlap checks.
  std::vector<Rect> Visible() const;
};

inline constexpr int kFrameGap = 4;
inline constexpr int kButtonWidth = 35;

SearchLayout LayOutSearchDisplay(const SearchLayoutInput& in);

}  // namespace zh
