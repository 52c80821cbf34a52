/*
 * Turns engine reports into the texts, list rows, menus and rectangles of the search display.
 * ChessEngineReports adapts the engine, converting move texts to display bytes; SearchDisplayModel
 * takes its events, beginning with OnSearchStart, which sets the time base and clears the last
 * search's texts. Later events pick one main area (book, several lines, scrolling list or fixed
 * text) and update the shared texts_. The clipboard, menu and layout functions at the end depend
 * on their input and the message texts, not on the model.
 */
#include "gamewindow/search_display_model.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "shell/message_ids.h"
#include "core/rules/notation.h"
#include "core/services.h"
#include "core/toolbox/code_pages.h"
#include "core/toolbox/packed_time.h"
#include "database/game/game_cursor.h"
#include "engines/game/game_manager.h"

namespace zh {

namespace {

constexpr int kIdleText = 60, kBookText = 165, kDepthText = 166;
constexpr int kMinLines = 1, kMaxLines = 64;
constexpr size_t kHistory = 5;
// Row types of the lists.
constexpr int kRowParams = 1, kRowPlain = 2, kRowLine = 3;

std::string Capitalised(std::string s) {
  // Changes just an ASCII first letter; a text that starts with another byte stays as it is.
  if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
  return s;
}

std::string LineText(const Variation& line) {
  std::string text;
  for (int i = 0; i < line.Count(); ++i) text += MoveDisplayText(line.Moves()[i]) + " ";
  return text;
}

// Assessment sign and score: "<sign><gap>(<score>)".
std::string EvalHead(const EvalValue& value, const char* gap) {
  return value.GetAssessmentSymbol().Bytes() + gap + "(" + value.ToText() + ")";
}

}  // namespace

SearchDisplayFlags& SearchFlags() {
  // One set of flags is shared by all callers and created on the first call.
  static SearchDisplayFlags flags;
  return flags;
}

// ---- the engine object's reports ----

std::string ChessEngineReports::EngineName() const {
  std::string name;
  return e_.GetEngineName(name, false) ? name : std::string();
}

std::string ChessEngineReports::BookName() const {
  if (e_.Book == nullptr) return {};
  const std::string path = e_.Book->FileName();
  const size_t slash = path.find_last_of("/\\");
  // Accepts both kinds of slash, so "books/main.bin" gives "main.bin"; a path without one is
  // already the name.
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

namespace {

void MoveTextsToDisplay(Variation& line) {
  for (int i = 0; i < line.Count(); ++i) {
    Move& move = line.At(i);
    move.text = Utf8ToDisplay(move.text);
  }
}

}  // namespace

bool ChessEngineReports::GetCurrentMove(Move& move, int16_t& number, int16_t& total) const {
  if (!e_.GetCurrentMove(move, number, total)) return false;
  move.text = Utf8ToDisplay(move.text);
  // Zero and negative counts are folded into -1, the one value that OnInfo tests for "not known".
  if (number <= 0) number = -1;
  if (total <= 0) total = -1;
  return true;
}

bool ChessEngineReports::GetMainLine(Variation& line) const {
  if (!e_.GetMainLine(line)) return false;
  MoveTextsToDisplay(line);
  return true;
}

bool ChessEngineReports::GetEvaluatedLines(std::vector<EvaluatedVariation>& lines) {
  // One requested line is shown as the main line, however the engine reports it.
  if (e_.NumberOfMainlines < 2) return false;
  // An empty answer counts as no answer, so OnMainLine goes on to the single main line.
  if (!e_.GetEvaluatedLines(lines) || lines.empty()) return false;
  for (EvaluatedVariation& line : lines) MoveTextsToDisplay(line);
  return true;
}

bool ChessEngineReports::BlackToMove() const {
  // The game manager's side comes first; the engine's own position serves when there is no
  // manager.
  if (games_ != nullptr) return games_->IsBlackToMove();
  return e_.EnginePosition.side != 0;
}

// ---- pure helpers ----

int EvaluationTrend(const std::deque<EvalValue>& history, bool blackToMove, bool pondering) {
  // Compares the four newest scores, with history[0] the latest, and answers 1 for rising, -1 for
  // falling and 0 for neither. Fewer than four give 0, so a new search starts without a trend.
  if (history.size() < 4) return 0;
  // Pondering swaps the side that the scores are compared for.
  const bool negate = pondering ? !blackToMove : blackToMove;
  const int s = history[0].GetComparableFor(negate), v = history[1].GetComparableFor(negate),
            x = history[2].GetComparableFor(negate), z = history[3].GetComparableFor(negate);
  const int d = s - v;
  // A jump must also exceed a third of the latest score, so the same step weighs less when the
  // score is already large.
  const bool big = std::abs(d) > std::abs(s) / 3;
  // A total change of 30 or less is no trend, even when each step goes the same way. Beyond that,
  // 50, 30, 20, 10 (latest first) rises steadily and gives 1.
  if (std::abs(z - s) <= 30) return 0;
  if (s >= v && v >= x && x >= z) return 1;
  // A single jump is enough without a steady rise: 200, 50, 60, 70 has d = 150, above both 120 and
  // 200 / 3 = 66.
  if ((d > 120 && big) || (s - x > 160 && big)) return 1;
  if (s <= v && v <= x && x <= z) return -1;
  if ((d < -120 && big) || (s - x < -160 && big)) return -1;
  return 0;
}

std::string ElapsedText(uint64_t ms) {
  const uint64_t t = ms / 1000;
  char text[40];
  // Hours are not wrapped into days: 3725000 ms gives "01:02:05", and 100 hours print with three
  // digits.
  std::snprintf(text, sizeof text, "%02llu:%02llu:%02llu", static_cast<unsigned long long>(t / 3600),
                static_cast<unsigned long long>(t / 60 % 60), static_cast<unsigned long long>(t % 60));
  return text;
}

std::string MoveDisplayText(const Move& move) { return move.text.empty() ? move.ToLongText() : move.text; }

int ChangedLineCount(int current, int delta) { return std::clamp(current + delta, kMinLines, kMaxLines); }

// ---- the model ----

SearchDisplayModel::SearchDisplayModel(RowList& scroll, RowList& lines, Ticks ticks)
    : scroll_(scroll), lines_(lines), ticks_(std::move(ticks)) {
  // A caller may supply its own time source; an empty one falls back to the clock service.
  if (!ticks_) ticks_ = [] { return Clock().TicksMs(); };
}

int SearchDisplayModel::LampState(int kind) {
  switch (kind) {
    case 1:
      return 4;
    case 2:
      return 2;
    case -1:
      return 1;
    default:
      return 3;
  }
}

void SearchDisplayModel::Put(RowList& list, int index, const std::string& text, int type, int colour) {
  // A row that does not exist (fewer rows than the pattern assumes) is appended.
  if (index >= 0 && index < list.Count())
    list.Replace(index, text, type, colour);
  else
    list.Append(text, type, colour);
}

void SearchDisplayModel::ShowBook(SearchReports& engine) {
  texts_.area = MainArea::Book;
  const std::string book = engine.BookName();
  // An unnamed book leaves the name line as it was.
  if (!book.empty()) texts_.name = book;
  texts_.depth = GetMessageText(kBookText);
}

void SearchDisplayModel::HideBook() {
  // Acts only when the book is showing, so a list of several lines keeps its area.
  if (texts_.area == MainArea::Book) texts_.area = settings.scrollInfo ? MainArea::Scroll : MainArea::Fixed;
}

void SearchDisplayModel::ShowIdle() { texts_.name = GetMessageText(kIdleText); }

void SearchDisplayModel::OnNodes(SearchReports& engine) {
  if (!visible) return;
  const int64_t n = engine.GetNodeCount();
  if (n <= 0) return;
  const int64_t k = n / 1000;
  if (settings.nodesPerSec) {
    const uint64_t s = ticks_() / 1000;
    // Whole seconds are compared, so the first second would divide by zero; the text stays as it
    // was until then. Later, 5,000,000 nodes after 4 seconds give 5000 / 4 = "1250kN/s".
    if (s == startSeconds_) return;
    texts_.node = std::to_string(k / static_cast<int64_t>(s - startSeconds_)) + "kN/s";
  } else {
    texts_.node = std::to_string(k) + "kN";
  }
}

void SearchDisplayModel::OnInfo(SearchReports& engine) {
  if (!visible) return;
  // While pondering, a book move does not hold the display, and the search reports are shown.
  if (engine.BookMoveFound() && !engine.IsPondering()) {
    ShowBook(engine);
    return;
  }
  HideBook();
  SearchStats stats;
  // Statistics without a depth yet (none, or 0 before the first iteration, as a search's
  // start report carries it) leave the depth line as it is.
  if (engine.GetSearchStats(stats) && stats.depth > 0) {
    std::string text = std::to_string(stats.depth);
    // A selective depth of -1 means none: depth 12 with 20 reads "12/20", without it "12".
    if (stats.selectiveDepth != -1) text += "/" + std::to_string(stats.selectiveDepth);
    texts_.depth = GetMessageTextPlain(kDepthText) + "=" + text;
  }
  // Freezing stops the current move here, while the depth above keeps running.
  if (SearchFlags().frozen) return;
  Move move;
  int16_t number = -1, total = -1;
  if (engine.GetCurrentMove(move, number, total)) {
    std::string text = MoveDisplayText(move);
    // The 3rd of 35 moves is followed by " (3/35)", by " (3)" when the total is unknown, and by
    // nothing when the number is.
    if (number != -1) {
      text += " (" + std::to_string(number);
      if (total != -1) text += "/" + std::to_string(total);
      text += ")";
    }
    texts_.currentMove = text;
  }
}

void SearchDisplayModel::OnSearchStart(SearchReports& engine) {
  // Taken before the visibility test, so that a display shown in mid-search still has the right
  // start for nodes per second.
  startSeconds_ = ticks_() / 1000;
  if (!visible) return;
  // Scores of the last search must not enter the trend of this one.
  history_.clear();
  if (engine.BookMoveFound()) {
    ShowBook(engine);
  } else {
    HideBook();
    const std::string name = engine.EngineName();
    if (!name.empty()) texts_.name = name;
  }
  boardLine_.SetCount(0);
  texts_.currentMove.clear();
  texts_.depth.clear();
  texts_.evaluation.clear();
  texts_.hash.clear();
  texts_.hashColour = kColourBlack;
  // Lets ShowThinkingTime use the hash line until OnMainLine puts a hash percentage there.
  timeLineFree_ = true;
  texts_.fixed.clear();
  // Depends on the area settled above by ShowBook or HideBook; with a book move neither list is
  // cleared.
  if (texts_.area == MainArea::Scroll) scroll_.Clear();
  startMs_ = ticks_();
  texts_.lamp = 1;
  if (texts_.area == MainArea::Lines) lines_.Clear();
  texts_.node.clear();
}

void SearchDisplayModel::ShowThinkingTime(int32_t hundredths) {
  // The thinking time and the hash usage share one text, and once the hash usage has claimed it
  // the time stays away until the next search starts.
  if (!timeLineFree_) return;
  PackedTime time;
  time.FromCentiseconds(std::max(hundredths, 0));
  texts_.hash = time.ToText(false);
  texts_.hashColour = kColourBlack;
}

void SearchDisplayModel::OnMainLine(SearchReports& engine) {
  if (!visible) return;
  // Freezing comes before all other cases, so even a book move shows just the placeholder row.
  if (SearchFlags().frozen) {
    scroll_.Clear();
    scroll_.Append("---", kRowPlain, kColourBlack);
    return;
  }
  if (engine.BookMoveFound() && !engine.IsPondering()) {
    ShowBook(engine);
    return;
  }
  HideBook();
  if (engine.IsPondering()) {
    // No move yet (a null move reads "a1-a1") leaves the line empty.
    const Move pondered = engine.PonderedMove();
    texts_.hash = pondered.IsNull() ? std::string() : pondered.ToLongText();
    texts_.hashColour = kColourGrey;
  } else {
    const int32_t h = engine.GetHashUsage();
    const std::string text = h > 90 ? "100%" : std::to_string(h) + "%";
    // A usage of 0 leaves the line alone, so a thinking time can stay there. Values above 90 read
    // "100%" in yellow, lower ones show their number in green.
    if (h > 0 && text != texts_.hash) {
      texts_.hash = text;
      texts_.hashColour = h > 90 ? kColourYellow : kColourGreen;
      timeLineFree_ = false;
    }
  }
  std::vector<EvaluatedVariation> several;
  if (engine.GetEvaluatedLines(several)) {
    SeveralLines(several);
    return;
  }
  Variation line;
  SearchStats stats;
  // The single line needs both the moves and the statistics; if either is missing, the rows
  // already shown remain.
  if (!engine.GetMainLine(line) || !engine.GetSearchStats(stats)) return;
  OneLine(engine, line, stats);
}

// Shows lines handed in directly, without asking an engine. An empty set returns before anything
// changes.
void SearchDisplayModel::ShowLines(const EvaluatedVariation& lines) {
  EvaluatedVariation copy = lines;
  std::vector<EvaluatedVariation> several(static_cast<size_t>(copy.LineCount()));
  for (int i = 0; i < copy.LineCount(); ++i) {
    // Assigns only the moves part of the element, so the value has to be copied separately.
    static_cast<Variation&>(several[static_cast<size_t>(i)]) = copy.LineAt(i).line;
    several[static_cast<size_t>(i)].value = copy.LineAt(i).value;
  }
  if (several.empty()) return;
  HideBook();
  SeveralLines(several);
}

void SearchDisplayModel::SeveralLines(std::vector<EvaluatedVariation>& lines) {
  const int count = static_cast<int>(lines.size());
  // With fewer lines than rows the list is emptied first, or old rows would remain below the new
  // ones.
  if (count < lines_.Count()) lines_.Clear();
  texts_.area = MainArea::Lines;
  for (int i = 0; i < count; ++i) {
    const std::string head = EvalHead(lines[static_cast<size_t>(i)].value, " ");
    if (i == 0) texts_.evaluation = head;
    const std::string row = head + ": " + LineText(lines[static_cast<size_t>(i)]);
    if (i < lines_.Count()) {
      // Rows whose text is the same are not replaced, which spares the list needless updates.
      if (lines_.Row(i) != row) lines_.Replace(i, row, kRowPlain, kColourBlack);
    } else {
      lines_.Append(row, kRowPlain, kColourBlack);
    }
  }
  // The first line's moves also go to the board, as its score goes to the evaluation text.
  boardLine_ = lines.empty() ? Variation() : static_cast<const Variation&>(lines[0]);
}

void SearchDisplayModel::OneLine(SearchReports& engine, const Variation& line, const SearchStats& stats) {
  const std::string moves = LineText(line);
  const std::string time = ElapsedText(ticks_() - startMs_);
  // A line that comes before any depth report shows no depth rather than -1.
  std::string params = "  ";
  if (stats.depth > 0) {
    params += Capitalised(GetMessageTextPlain(kDepthText)) + ": " + std::to_string(stats.depth);
    if (stats.selectiveDepth != -1) params += "/" + std::to_string(stats.selectiveDepth);
    params += "   ";
  }
  params += time;
  // Counts thousands, so a search below 1000 nodes shows no node count at all.
  const int64_t k = stats.nodes > 0 ? stats.nodes / 1000 : 0;
  if (k != 0) params += "  " + std::to_string(k) + "kN";
  if (const int64_t tb = engine.TablebaseHits(); tb != 0) params += ", tb=" + std::to_string(tb);

  // Starts as "no evaluation", because the answer of GetScore is not checked.
  EvalValue value{kEvalNone, 0, 0};
  engine.GetScore(value);
  const std::string eval = EvalHead(value, "  ");
  texts_.evaluation = eval;

  if (settings.scrollInfo) {
    // With the parameter display on, score and time go into a row of their own and this one holds
    // just the moves.
    const std::string row = settings.paramDisplay ? moves : eval + " " + moves + "  " + time;
    history_.push_front(value);
    if (history_.size() > kHistory) history_.pop_back();
    const int t = EvaluationTrend(history_, engine.BlackToMove(), engine.IsPondering());
    // A threat search is red whatever the trend says.
    const int colour = SearchFlags().threat ? kColourRed
                       : t == 1             ? kColourGreen
                       : t == -1            ? kColourLightRed
                                            : kColourBlack;
    texts_.area = MainArea::Scroll;
    const std::string paramRow = "  " + eval + " " + params;
    const Move first = line.Count() > 0 ? line.Moves()[0] : Move{};
    const bool sameAsBefore = first.Equals(previousFirst_);
    const int r = scroll_.Count();
    // The same first move as in the last report updates its rows in place instead of adding new
    // ones.
    if (settings.scrollNewMoves && sameAsBefore && r > 0) {
      if (settings.paramDisplay) {
        Put(scroll_, r - 1, paramRow, kRowParams, kColourBlack);
        // A block is three rows: moves, parameters, parameters. With r = 3 this rewrites rows 2
        // and 0, so row 1 keeps the values from when the move first appeared.
        Put(scroll_, r - 3, row, kRowLine, colour);
      } else {
        Put(scroll_, r - 1, row, kRowLine, colour);
      }
    } else {
      // A first move that lasted for one report gives up its last row. Without parameters, reports
      // starting e4, e4, d4, Nf3 leave an e4 row and an Nf3 row, the latter in place of d4.
      if (settings.scrollNewMoves && r > 0 && !sameFirst_)
        Put(scroll_, r - 1, row, kRowLine, colour);
      else
        scroll_.Append(row, kRowLine, colour);
      if (settings.paramDisplay) {
        scroll_.Append(paramRow, kRowParams, kColourBlack);
        // The second copy is the row that later reports of the same first move overwrite.
        if (settings.scrollNewMoves) scroll_.Append(paramRow, kRowParams, kColourBlack);
      }
      scroll_.ScrollToEnd();
    }
    // Must follow the test of sameFirst_ above, which needs the answer from the previous report.
    sameFirst_ = sameAsBefore;
    previousFirst_ = first;
  } else {
    texts_.area = MainArea::Fixed;
    texts_.fixed = moves + "\n" + eval + "  " + params;
  }
  boardLine_ = line;
}

// ---- clipboard ----

std::string AnalysisClipboardText(const ClipboardInput& in) {
  std::string text = in.titleLine + "\r\n" + in.fen + "\r\n\r\n";
  text += "Analysis by " + in.engineName + ":\r\n\r\n";
  // Rows hold display bytes, so figurines are replaced and the text turned into UTF-8; the other
  // parts are added as they were given.
  for (const std::string& row : in.rows) text += DisplayToUtf8(ReplaceFigurineChars(DisplayText(row)).Bytes()) + "\r\n";
  text += "\r\n(" + in.surname + ", " + in.town + " " + in.date + ")\r\n";
  return text;
}

// ---- menus ----

std::vector<MenuItem> MenuRightItems(const MenuRightState& s) {
  std::vector<MenuItem> items;
  auto add = [&](int id, int message, const char* suffix, bool checked) {
    items.push_back({id, GetMessageText(message) + suffix, checked});
  };
  // A book list skips the search items, leaving the book check outside analysis and the last
  // entry.
  if (!s.bookList) {
    if (s.analysisMode) {
      add(8, 657, "", s.analysisHalted);
      if (s.analysisHalted) add(9, 658, "", false);
      add(4, 659, "\t+", false);
      add(5, 660, "\t-", false);
      if (s.nLines < 2) add(6, 725, "\ty", false);
      add(3, 41, "\tT", false);
    }
    add(7, 662, "", false);
    // The scrolling options belong to the single main line, so analysis with two or more lines
    // does not offer them.
    if (s.nLines < 2 || !s.analysisMode) {
      items.push_back({});
      add(11, 677, "", s.scrollInfo);
      if (s.scrollInfo) {
        add(15, 661, "", s.paramDisplay);
        add(12, 744, "", s.scrollNewMoves);
      }
    }
    // Also offered when a board exists without room for it, but then without the tick.
    if (s.roomForBoard || s.boardExists) add(13, 743, "", s.boardExists && s.roomForBoard);
  }
  if (!s.analysisMode) add(10, 85, "", s.checkBook);
  add(16, 163, "", false);
  return items;
}

std::vector<MenuItem> EngineMenuItems(const EngineMenuState& s) {
  std::vector<MenuItem> items;
  if (s.analysisMode) items.push_back({1, s.searching ? std::string("Stop") : GetMessageText(msg::M_SEARCH_START_ANALYSIS), false});
  items.push_back({4, GetMessageText(msg::M_GW_LOAD_BOOK) + "...\t" + s.f5Label, false});
  items.push_back({5, GetMessageText(msg::M_GW_BOOK_OPTIONS) + "...\tF4", false});
  items.push_back({2, GetMessageText(msg::M_ENGINE_LOAD_CAPTION) + "...\tF3", false});
  items.push_back({3, GetMessageText(msg::M_ENGINE_SELECT_PARAMETERS) + "...\tCtrlShift-P", false});
  if (s.analysisMode && s.instances.size() > 1) {
    items.push_back({});
    // The id carries the index: instance 2 gets id 22. The list appears only when analysis has
    // more than one instance to choose from.
    for (size_t i = 0; i < s.instances.size(); ++i)
      items.push_back({20 + static_cast<int>(i), s.instances[i] + "\t(Alt-F3)", static_cast<int>(i) == s.active});
  }
  return items;
}

// ---- layout ----

std::vector<Rect> SearchLayout::Visible() const {
  // Parts that found no place stay empty and are left out here.
  std::vector<Rect> all;
  for (const Rect& r : {name, evaluation, lamp, stop, levelUp, levelDown, currentMove, depth, hash, node, profile,
                        board, main})
    if (!r.Empty()) all.push_back(r);
  return all;
}

namespace {

// Places parts left to right in a row from x = 4; a part that does not fit before the
// right edge is skipped (left empty). Answers the x after the last placed part.
struct RowPlacer {
  int x, y, h, right;
  bool Place(Rect& r, int w) {
    // A part that is skipped does not move x, so a narrower one after it can still fit.
    if (w <= 0 || x + w > right) return false;
    r = {x, y, w, h};
    x += w + kFrameGap;
    return true;
  }
};

// Gives the slack of a row to its first part: the parts behind it move right.
void Stretch(Rect& first, std::initializer_list<Rect*> behind, int right) {
  // Finds the right end of the last placed part; null and empty entries are passed over. If that
  // end is 180 and the limit 200, the first part grows by 20 and the others move by 20. A full row
  // is left alone.
  int last = first.Right();
  for (Rect* r : behind)
    if (r != nullptr && !r->Empty()) last = std::max(last, r->Right());
  const int slack = right - last;
  if (slack <= 0) return;
  first.w += slack;
  for (Rect* r : behind)
    if (r != nullptr && !r->Empty()) r->x += slack;
}

}  // namespace

SearchLayout LayOutSearchDisplay(const SearchLayoutInput& in) {
  SearchLayout out;
  const int g = kFrameGap, rh = in.rowHeight, right = in.width - g;
  out.minWidth = in.nameWidth + 8;
  // A row height of 20 gives 5 * 20 + 24 = 124.
  out.minHeight = 5 * rh + 24;

  // Top row.
  RowPlacer top{g, g, rh, right};
  out.name = {g, g, std::max(0, std::min(in.nameWidth, right - g)), rh};
  top.x = out.name.Right() + g;
  top.Place(out.evaluation, in.evaluationWidth);
  top.Place(out.lamp, in.lampWidth);
  top.Place(out.stop, kButtonWidth);
  // Remembered as the place where the node count can go when the level buttons are not wanted.
  const int buttonsX = top.x;
  // Worked out even when the buttons are not wanted, so the caller learns whether they would fit.
  out.levelButtonsFit = !out.stop.Empty() && buttonsX + 2 * kButtonWidth + g <= right;
  if (out.levelButtonsFit && in.levelButtonsWanted) {
    top.Place(out.levelUp, kButtonWidth);
    top.Place(out.levelDown, kButtonWidth);
  }

  // Second row.
  const int y2 = g + rh + g;
  RowPlacer second{g, y2, rh, right};
  out.currentMove = {g, y2, std::max(0, std::min(in.currentMoveWidth, right - g)), rh};
  second.x = out.currentMove.Right() + g;
  second.Place(out.depth, in.depthWidth);
  second.Place(out.hash, in.hashWidth);
  // A node count without room in the second row tries the top one, and stays empty if that is full
  // too.
  if (!second.Place(out.node, in.nodeWidth) && !in.levelButtonsWanted) {
    RowPlacer moved{buttonsX, g, rh, right};
    out.nodeMoved = moved.Place(out.node, in.nodeWidth);
  }
  // Stretching comes after all placing, since a wider first part would push others out. The node
  // count is passed to the row that holds it, so it moves just once.
  Stretch(out.name, {&out.evaluation, &out.lamp, &out.stop, &out.levelUp, &out.levelDown,
                     out.nodeMoved ? &out.node : nullptr}, right);
  Stretch(out.currentMove, {&out.depth, &out.hash, out.nodeMoved ? nullptr : &out.node}, right);

  int y = y2 + rh + g;
  // With rows of 20 the height must exceed 200 before the profile takes its 80.
  if (in.profileWanted && in.height > 9 * rh + 20) {
    out.profile = {g, y, in.width - 2 * g, 4 * rh};
    y = out.profile.Bottom() + g;
  }
  int bottom = in.height - g;
  if (in.boardPresent && in.boardFit) {
    // The board asks for 60% of the width, limited by the room: width 300 and room 150 ask
    // boardFit for 150, which may answer with another size.
    const int wanted = static_cast<int>(0.6 * in.width);
    const int room = bottom - y - rh - g;  // a row of the main area stays
    const int side = in.boardFit(std::min(wanted, room));
    if (0.6 * in.width > side && side > 0 && side <= room) {
      out.board = {(in.width - side) / 2, bottom - side, side, side};
      out.boardKept = true;
      // The main area ends above the board; as the side is at most room, at least one row of
      // height remains for it.
      bottom = out.board.y - g;
    }
  }
  out.main = {g, y, in.width - 2 * g, bottom - y};
  return out;
}

}  // namespace zh
