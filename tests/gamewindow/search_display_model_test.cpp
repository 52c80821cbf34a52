/*
 * Feeds the search display model made-up engine reports and compares the texts, row lists and
 * colours that come out. A test sets fields on the fake engine and calls OnSearchStart, OnInfo,
 * OnMainLine or OnNodes; the model combines them with the ticks and texts of the recording
 * services, its settings and the shared SearchFlags. Results are read from Texts(), History() and
 * the two row lists given to its constructor. OnSearchStart has to precede a report whose elapsed
 * time or speed is checked, since both count from it. Trend, clipboard, menu and layout functions
 * are called directly, and the clipboard test also needs a running Stockfish.
 */
#include "gamewindow/search_display_model.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <sstream>

#include "core/rules/fen.h"
#include "core/rules/position.h"
#include "support/recording_services.h"
#include "support/uci_engine.h"
#include "gamewindow/fake_search_reports.h"

namespace zh {
namespace {

// Appends the moves in playing order, so the first argument is the first move of the line, the one
// the scroll rows are compared by.
Variation Line(std::initializer_list<Move> moves) {
  Variation v;
  for (const Move& m : moves) v.Append(m);
  return v;
}

// The value is narrowed to 16 bits, so test scores have to stay within ±32767 centipawns.
EvalValue Cp(int v) { return {kEvalCentipawns, static_cast<int16_t>(v), 0}; }

// Member order matters here: the model's initializer takes both row lists by reference, so they
// are declared before it and outlive it. The constructor body runs after the members exist, which
// means the texts and ticks are set once the model is already built but before a test sends its
// first report.
class SearchDisplayModelTest : public ::testing::Test {
 protected:
  SearchDisplayModelTest() {
    // The bracketed texts are markers: a result such as "<166>=12/30" shows which text number the
    // model looked up as well as what it added to it.
    services.texts[60] = "Engine idle";
    services.texts[165] = "<165>";
    services.texts[166] = "<166>";
    // Ticks are milliseconds. A search started without changing them begins at second 10, the base
    // for the speeds and times expected below.
    services.ticks = 10'000;
    // The flags are reached through a free function and outlive the fixture. Clearing them here
    // and in the destructor keeps a frozen or threat flag set by one test from changing the next.
    SearchFlags() = {};
  }
  ~SearchDisplayModelTest() override { SearchFlags() = {}; }

  test::RecordingServices services;
  Rows scroll, lines;
  SearchDisplayModel model{scroll, lines};
  FakeReports engine;
};

// One report after another, each checked on the line it changes.
TEST_F(SearchDisplayModelTest, ReportStream) {
  // The steps share one model and one engine, and fields set in one step stay set for the later
  // ones, so their order is part of the test. A step that is moved, removed or broken can change
  // what the following steps show.
  struct Step {
    const char* what;
    std::function<void()> act;
    std::function<std::string()> shown;
    std::string expected;
  };
  // Bound once and read after each step, so this relies on Texts() returning a reference to the
  // model's live texts; a copy would keep showing the state before the first report.
  const auto& t = model.Texts();
  // Switched off so that the first node step shows a total, 123'456 as "123kN"; a later step
  // switches it on to get a speed.
  model.settings.nodesPerSec = false;
  const std::vector<Step> steps = {
      {"start names the engine", [&] { model.OnSearchStart(engine); }, [&] { return t.name; }, "ZelkoHome2"},
      {"start sets lamp 1", [] {}, [&] { return std::to_string(t.lamp); }, "1"},
      {"depth", [&] { engine.stats = SearchStats{12, 30, 5000}; model.OnInfo(engine); }, [&] { return t.depth; },
       "<166>=12/30"},
      {"depth without selective", [&] { engine.stats = SearchStats{7, -1, 5000}; model.OnInfo(engine); },
       [&] { return t.depth; }, "<166>=7"},
      {"depth 0 of a search not yet in its first iteration leaves the line",
       [&] { engine.stats = SearchStats{0, 3, 0}; model.OnInfo(engine); }, [&] { return t.depth; }, "<166>=7"},
      {"current move", [&] {
         // These fields stay set, so later OnInfo calls report this move again. The next step
         // empties the text, which makes the model fall back to the squares, and sets the total to
         // -1, which drops the "/20".
         engine.hasCurrent = true, engine.current = M(Sq('g', 1), Sq('f', 3), "Nf3"), engine.number = 3,
         engine.total = 20;
         model.OnInfo(engine);
       }, [&] { return t.currentMove; }, "Nf3 (3/20)"},
      {"current move, long text", [&] { engine.current.text.clear(), engine.total = -1; model.OnInfo(engine); },
       [&] { return t.currentMove; }, "g1-f3 (3)"},
      {"hash 95", [&] { engine.hash = 95, engine.line = Line({M(Sq('e', 2), Sq('e', 4), "e4")}); model.OnMainLine(engine); },
       [&] { return t.hash + "/" + std::to_string(t.hashColour); }, "100%/14"},
      {"hash 90", [&] { engine.hash = 90; model.OnMainLine(engine); },
       [&] { return t.hash + "/" + std::to_string(t.hashColour); }, "90%/2"},
      {"hash 0 leaves the line", [&] { engine.hash = 0; model.OnMainLine(engine); },
       [&] { return t.hash + "/" + std::to_string(t.hashColour); }, "90%/2"},
      {"pondering shows the pondered move in grey", [&] {
         // Pondering is set for this one report and cleared again, otherwise the later steps would
         // go on showing the pondered move.
         engine.pondering = true, engine.pondered = Move::FromSquares(Sq('d', 7), Sq('d', 5));
         model.OnMainLine(engine);
         engine.pondering = false;
       }, [&] { return t.hash + "/" + std::to_string(t.hashColour); }, "d7-d5/7"},
      {"pondering before a move is known shows no move", [&] {
         // An empty move gives an empty text, yet the colour is still the grey 7 of pondering,
         // hence "/7".
         engine.pondering = true, engine.pondered = Move{};
         model.OnMainLine(engine);
         engine.pondering = false;
       }, [&] { return t.hash + "/" + std::to_string(t.hashColour); }, "/7"},
      {"nodes", [&] { engine.nodes = 123'456; model.OnNodes(engine); }, [&] { return t.node; }, "123kN"},
      {"nodes per second within the first second", [&] {
         // The search began at 10'000, so 10'999 is still less than a full second later: no speed
         // can be formed and the old "123kN" stays. At 12'000 two seconds have passed, and 500'000
         // / 2 gives "250kN/s".
         model.settings.nodesPerSec = true, services.ticks = 10'999, engine.nodes = 500'000;
         model.OnNodes(engine);
       }, [&] { return t.node; }, "123kN"},
      {"nodes per second later", [&] { services.ticks = 12'000; model.OnNodes(engine); }, [&] { return t.node; },
       "250kN/s"},
      {"book move", [&] { engine.book = true; model.OnInfo(engine); },
       [&] { return t.name + "|" + t.depth + "|" + std::to_string(static_cast<int>(t.area)); }, "Main.zbk|<165>|3"},
      {"frozen", [&] {
         // The checked string joins the last scroll row and the row count, so "---1" means the row
         // "---" in a list of one.
         engine.book = false;
         SearchFlags().frozen = true;
         model.OnMainLine(engine);
       }, [&] { return scroll.Row(scroll.Count() - 1) + std::to_string(scroll.Count()); }, "---1"},
      {"frozen keeps the current move", [&] { engine.current.text = "Nc3"; model.OnInfo(engine); },
       [&] { return t.currentMove; }, "g1-f3 (3)"},
      {"idle", [&] { model.ShowIdle(); }, [&] { return t.name; }, "Engine idle"},
      {"search start empties", [&] { SearchFlags().frozen = false; model.OnSearchStart(engine); },
       [&] { return t.currentMove + t.depth + t.evaluation + t.hash + t.node; }, ""},
  };
  // EXPECT rather than ASSERT lets the remaining steps run after a mismatch. As state carries
  // over, the first failure reported is the one to look at.
  for (const Step& s : steps) {
    s.act();
    EXPECT_EQ(s.shown(), s.expected) << s.what;
  }
}

// A hidden display must still note when the search began. The start is at 10'000 and the nodes
// arrive at 12'000, so 4'000'000 nodes over 2 seconds give "2000kN/s"; without the noted start the
// speed would be wrong once the display is shown again. The test leaves nodesPerSec alone and so
// depends on it being on by default.
TEST_F(SearchDisplayModelTest, HiddenDisplayIgnoresReportsButCountsTheStart) {
  model.visible = false;
  engine.stats = SearchStats{5, -1, 1};
  model.OnSearchStart(engine);
  model.OnInfo(engine);
  EXPECT_EQ(model.Texts().name, "");
  EXPECT_EQ(model.Texts().depth, "");
  // The search start in seconds was still taken: the speed counts from it.
  model.visible = true;
  services.ticks = 12'000;
  engine.nodes = 4'000'000;
  model.OnNodes(engine);
  EXPECT_EQ(model.Texts().node, "2000kN/s");
}

// The thinking time fills the hash line until the engine reports its hash usage.
TEST_F(SearchDisplayModelTest, ThinkingTimeGivesWayToTheHashUsage) {
  // ShowThinkingTime takes hundredths of a second: 366'100 is 3661 seconds, shown as 1:01:01, and
  // 500 is 5 seconds. After the main line has reported 40% the time no longer replaces it, until
  // the next OnSearchStart hands the line back to the clock.
  model.OnSearchStart(engine);
  model.ShowThinkingTime(366'100);
  EXPECT_EQ(model.Texts().hash, "1:01:01");
  engine.hash = 40;
  engine.stats = SearchStats{1, -1, 0};
  engine.line = Line({M(Sq('e', 2), Sq('e', 4), "e4")});
  model.OnMainLine(engine);
  model.ShowThinkingTime(500);
  EXPECT_EQ(model.Texts().hash, "40%");
  model.OnSearchStart(engine);
  model.ShowThinkingTime(500);
  EXPECT_EQ(model.Texts().hash, "0:00:05");
}

// The mapping is not in numeric order, and a kind outside the named ones, here 7, ends in the same
// state as kind 0.
TEST(SearchDisplayLamp, KindsMapOntoLampStates) {
  EXPECT_EQ(SearchDisplayModel::LampState(-1), 1);
  EXPECT_EQ(SearchDisplayModel::LampState(0), 3);
  EXPECT_EQ(SearchDisplayModel::LampState(1), 4);
  EXPECT_EQ(SearchDisplayModel::LampState(2), 2);
  EXPECT_EQ(SearchDisplayModel::LampState(7), 3);
}

// Three values are too few for a trend, and a total rise of exactly 30 still counts as flat. A
// single jump of 121 counts from 200 to 321 but not from 300 to 421, so the size of the score
// matters as well as the change; the two-step rise of 161 behaves the same way. The sign flips
// when exactly one of black to move and pondering holds, so both together leave it as it was.
TEST(EvaluationTrend, Table) {
  struct Case {
    const char* what;
    std::vector<int> newestFirst;
    bool black, pondering;
    int trend;
  } cases[] = {
      {"too short", {300, 100, 0}, false, false, 0},
      {"flat within 30", {130, 110, 105, 100}, false, false, 0},
      {"rising", {200, 150, 100, 50}, false, false, 1},
      {"falling", {50, 100, 150, 200}, false, false, -1},
      {"jump of 121, big", {321, 200, 250, 260}, false, false, 1},
      {"jump of 121, not big", {421, 300, 350, 360}, false, false, 0},
      {"rise of 161 over two, big", {311, 200, 150, 200}, false, false, 1},
      {"rise of 161 over two, not big", {661, 560, 500, 560}, false, false, 0},
      {"drop of 121, big", {-121, 0, -50, -40}, false, false, -1},
      {"drop of 161 over two, big", {-61, 50, 100, 40}, false, false, -1},
      {"rising for white is falling with black to move", {200, 150, 100, 50}, true, false, -1},
      {"pondering with white to move negates", {200, 150, 100, 50}, false, true, -1},
      {"pondering with black to move keeps", {200, 150, 100, 50}, true, true, 1},
  };
  for (const Case& c : cases) {
    std::deque<EvalValue> h;
    // Appending at the back keeps the newest value at the front, the order in which the table
    // lists them.
    for (int v : c.newestFirst) h.push_back(Cp(v));
    EXPECT_EQ(EvaluationTrend(h, c.black, c.pondering), c.trend) << c.what;
  }
}

// Four main lines: the first two share their first move, the next two change it.
TEST_F(SearchDisplayModelTest, ScrollRowsForEachCombination) {
  // The first two lines differ only in their reply, so they tell a comparison of first moves apart
  // from a comparison of whole lines.
  const Variation l1 = Line({M(Sq('e', 2), Sq('e', 4), "e4"), M(Sq('e', 7), Sq('e', 5), "e5")});
  const Variation l2 = Line({M(Sq('e', 2), Sq('e', 4), "e4"), M(Sq('c', 7), Sq('c', 5), "c5")});
  const Variation l3 = Line({M(Sq('d', 2), Sq('d', 4), "d4")});
  const Variation l4 = Line({M(Sq('c', 2), Sq('c', 4), "c4")});
  // The 0.25 is the fake engine's preset score, which this test leaves alone. The time stays at
  // zero because the ticks do not move between the search start and the reports.
  const std::string e = "=  (0.25)", time = "00:00:00";
  const std::string r1 = e + " e4 e5   " + time, r2 = e + " e4 c5   " + time, r3 = e + " d4   " + time,
                    r4 = e + " c4   " + time;
  // Builds the parameter row for a given depth. Each report below has its own depth, so the number
  // tells which report a row came from.
  auto p = [&](int depth) { return "  " + e + "   <166>: " + std::to_string(depth) + "   " + time; };
  struct Case {
    bool params, newMoves;
    std::vector<std::string> rows;
  } cases[] = {
      {false, false, {r1, r2, r3, r4}},
      {false, true, {r2, r4}},
      {true, false, {"e4 e5 ", p(1), "e4 c5 ", p(2), "d4 ", p(3), "c4 ", p(4)}},
      {true, true, {"e4 c5 ", p(1), p(2), "d4 ", p(3), "c4 ", p(4), p(4)}},
  };
  services.texts[166] = "<166>";
  for (const Case& c : cases) {
    // New row lists and a new model for each case, because rows and the last first move would
    // otherwise carry over from the case before.
    Rows s, l;
    SearchDisplayModel m(s, l);
    m.settings = {true, c.params, c.newMoves, false};
    m.OnSearchStart(engine);
    int depth = 0;
    for (const Variation* line : {&l1, &l2, &l3, &l4}) {
      engine.line = *line;
      // With 999 nodes the count is below one thousand, and the expected rows carry no node
      // figure.
      engine.stats = SearchStats{static_cast<int16_t>(++depth), -1, 999};
      m.OnMainLine(engine);
    }
    // The complete final list is compared, so any change in when a row is appended, replaced or
    // repeated shows up here.
    EXPECT_EQ(s.Texts(), c.rows) << c.params << c.newMoves;
    EXPECT_EQ(m.Texts().area, MainArea::Scroll);
  }
}

// Fewer rows than the pattern of same first moves assumes: rows are appended.
TEST_F(SearchDisplayModelTest, ShortListsGetRowsAppended) {
  const Variation l1 = Line({M(Sq('e', 2), Sq('e', 4), "e4")});
  const Variation l2 = Line({M(Sq('e', 2), Sq('e', 4), "e4"), M(Sq('c', 7), Sq('c', 5), "c5")});
  engine.stats = SearchStats{1, -1, 0};
  const std::string p = "  =  (0.25)   <166>: 1   00:00:00";
  // Pairs added, then new moves switched on: two rows.
  model.settings = {true, true, false, false};
  // With parameters on and new moves off, the first line leaves two rows, its moves and its
  // parameters. Switching new moves on in mid-search and repeating the first move then adds one
  // row, the new moves.
  model.OnSearchStart(engine);
  engine.line = l1;
  model.OnMainLine(engine);
  model.settings.scrollNewMoves = true;
  engine.line = l2;
  model.OnMainLine(engine);
  EXPECT_EQ(scroll.Texts(), (std::vector<std::string>{"e4 ", p, "e4 c5 "}));
  // One row.
  Rows s, l;
  // Here parameters start off, so the first line leaves a single row. Once they are on, that row
  // is overwritten with the parameters and the moves have to be appended; replacing a second row
  // would reach past the end of the list.
  SearchDisplayModel one(s, l);
  one.settings = {true, false, true, false};
  one.OnSearchStart(engine);
  engine.line = l1;
  one.OnMainLine(engine);
  one.settings.paramDisplay = true;
  engine.line = l2;
  one.OnMainLine(engine);
  EXPECT_EQ(s.Texts(), (std::vector<std::string>{p, "e4 c5 "}));
}

TEST_F(SearchDisplayModelTest, TrendColoursTheRowsAndThreatWins) {
  model.settings = {true, false, false, false};
  engine.stats = SearchStats{1, -1, 0};
  engine.line = Line({M(Sq('e', 2), Sq('e', 4), "e4")});
  // Four reports are needed, as three values give no trend. Newest first they read 150, 100, 50,
  // 0, a steady rise, which colours the row green.
  for (int v : {0, 50, 100, 150}) {
    engine.score = Cp(v);
    model.OnMainLine(engine);
  }
  EXPECT_EQ(scroll.rows.back().colour, kColourGreen);
  engine.score = Cp(-200);
  model.OnMainLine(engine);
  EXPECT_EQ(scroll.rows.back().colour, kColourLightRed);
  // The score stays at -200, so the trend is still falling, but the threat colour takes precedence
  // over it.
  SearchFlags().threat = true;
  model.OnMainLine(engine);
  EXPECT_EQ(scroll.rows.back().colour, kColourRed);
  // Six main lines were reported, the last two with the same score, and the history holds five
  // entries.
  EXPECT_EQ(model.History().size(), 5u);
}

TEST_F(SearchDisplayModelTest, FixedTextWithoutScrolling) {
  engine.stats = SearchStats{9, 14, 2'500'000};
  engine.tb = 7;
  // The second move has no text, so it appears by its squares as "e7-e5".
  engine.line = Line({M(Sq('e', 2), Sq('e', 4), "e4"), M(Sq('e', 7), Sq('e', 5), "")});
  services.ticks = 10'000;
  model.OnSearchStart(engine);
  // The difference to the start is 3'725'000 ms, which is 3725 seconds or 01:02:05. The start tick
  // has to be subtracted, or the time would come out ten seconds longer.
  services.ticks = 3'735'000;
  model.OnMainLine(engine);
  EXPECT_EQ(model.Texts().fixed, "e4 e7-e5 \n=  (0.25)    <166>: 9/14   01:02:05  2500kN, tb=7");
  EXPECT_EQ(model.Texts().area, MainArea::Fixed);
  EXPECT_EQ(model.Texts().evaluation, "=  (0.25)");
  // A line before any depth report shows no depth.
  engine.stats = SearchStats{-1, -1, 0};
  engine.tb = 0;
  model.OnMainLine(engine);
  EXPECT_EQ(model.Texts().fixed, "e4 e7-e5 \n=  (0.25)    01:02:05");
}

TEST_F(SearchDisplayModelTest, SeveralLinesReplaceOnlyChangedRows) {
  // Builds a line of one move with its own score, so that a row can be changed through its score
  // alone.
  auto lineOf = [](const char* text, int from, int to, int cp) {
    EvaluatedVariation v;
    v.Append(M(from, to, text));
    v.value = Cp(cp);
    return v;
  };
  engine.several = std::vector<EvaluatedVariation>{lineOf("e4", Sq('e', 2), Sq('e', 4), 30),
                                                   lineOf("d4", Sq('d', 2), Sq('d', 4), 20),
                                                   lineOf("c4", Sq('c', 2), Sq('c', 4), -30)};
  model.OnMainLine(engine);
  EXPECT_EQ(lines.Texts(), (std::vector<std::string>{"\xB2 (0.30): e4 ", "= (0.20): d4 ", "\xB3 (-0.30): c4 "}));
  // The evaluation field follows the first of the several lines, not the engine's single score.
  EXPECT_EQ(model.Texts().evaluation, "\xB2 (0.30)");
  EXPECT_EQ(model.Texts().area, MainArea::Lines);
  // The same lines again: nothing replaced; one changed: one replaced.
  model.OnMainLine(engine);
  // The counter is cumulative: it is still 0 after the first fill and an identical repeat, and
  // reaches 1 once a single score differs. Rewriting unchanged rows would raise it.
  EXPECT_EQ(lines.replaced, 0);
  (*engine.several)[1].value = Cp(10);
  model.OnMainLine(engine);
  EXPECT_EQ(lines.replaced, 1);
  // Fewer lines clear the list first.
  engine.several->pop_back();
  model.OnMainLine(engine);
  // Also cumulative, so 1 means that neither the first fill nor the updates of the same length
  // cleared the list.
  EXPECT_EQ(lines.cleared, 1);
  EXPECT_EQ(lines.Count(), 2);
}

// The clipboard text of a game after 1.e4 e5 2.Nf3, byte for byte; its FEN agrees
// with stockfish's in the placement, side, castling and en-passant fields.
TEST(SearchDisplayClipboard, ExactText) {
  Position position;
  for (auto [from, to] : {std::pair{Sq('e', 2), Sq('e', 4)}, {Sq('e', 7), Sq('e', 5)}, {Sq('g', 1), Sq('f', 3)}}) {
    Move m = Move::FromSquares(from, to);
    // FromSquares knows just the two squares; the rest is read from the board, so this has to
    // happen before MakeMove changes that board.
    m.CompleteFrom(position.board);
    position.MakeMove(m);
  }
  StartRecord record;
  record.start = {position, 3};
  ClipboardInput in;
  in.titleLine = "Miller,A-Smith,B/Linares 1994";
  in.fen = FormatFen(record, kFenLetters);
  in.engineName = "ZelkoHome2";
  // The literal is split after \xA4 because a hex escape takes in every hex digit that follows,
  // and "c6" would become part of it. In the clipboard text this byte comes out as the letter N.
  in.rows = {"=  (0.10) \xA4" "c6 d4   00:00:01", "  =  (0.10)   Depth: 1   00:00:01"};
  in.surname = "Doe", in.town = "Mytown", in.date = "12/12/26";
  const std::string text = AnalysisClipboardText(in);
  // The expected text reuses in.fen, so this comparison checks the layout and line ends but not
  // the FEN itself; that is left to the reference below.
  EXPECT_EQ(text,
            "Miller,A-Smith,B/Linares 1994\r\n" + in.fen +
                "\r\n\r\nAnalysis by ZelkoHome2:\r\n\r\n=  (0.10) Nc6 d4   00:00:01\r\n"
                "  =  (0.10)   Depth: 1   00:00:01\r\n\r\n(Doe, Mytown 12/12/26)\r\n");

  test::UciEngine stockfish;
  ASSERT_TRUE(stockfish.IsRunning());
  stockfish.SetPosition("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", {"e2e4", "e7e5", "g1f3"});
  const std::optional<std::string> reference = stockfish.Fen();
  ASSERT_TRUE(reference.has_value());
  // Keeps the first four of the six FEN fields and so leaves the half-move clock and move number
  // out of the comparison.
  auto fields = [](const std::string& fen) {
    std::istringstream s(fen);
    std::string f, out;
    for (int i = 0; i < 4 && s >> f; ++i) out += f + " ";
    return out;
  };
  EXPECT_EQ(fields(in.fen), fields(*reference));
}

TEST(SearchDisplayMenus, MenuRightByMode) {
  test::RecordingServices services;
  // Each text is its own number, so an item's text shows which entry was looked up. The services
  // object is not passed to the menu functions, but it has to exist while they run.
  for (int id : {41, 85, 163, 657, 658, 659, 660, 661, 662, 677, 725, 743, 744}) services.texts[id] = std::to_string(id);
  // An id of 0 is a separator, written as "|", and a star marks a checked item.
  auto ids = [](const std::vector<MenuItem>& items) {
    std::string s;
    for (const MenuItem& i : items) s += (i.id ? std::to_string(i.id) : "|") + (i.checked ? "*" : "") + " ";
    return s;
  };
  // Item 13 appears if there is room for a board or a board exists, but is checked only when both
  // hold. Item 10 is absent in analysis mode, and the book list leaves out the display items.
  struct Case {
    const char* what;
    MenuRightState state;
    std::string items;
  } cases[] = {
      {"playing", {}, "7 | 11 10 16 "},
      {"playing, scrolling with parameters", {.scrollInfo = true, .paramDisplay = true, .checkBook = true},
       "7 | 11* 15* 12 10* 16 "},
      {"analysis", {.analysisMode = true}, "8 4 5 6 3 7 | 11 16 "},
      {"analysis halted, several lines", {.analysisMode = true, .analysisHalted = true, .nLines = 3},
       "8* 9 4 5 3 7 16 "},
      {"room for a board", {.roomForBoard = true}, "7 | 11 13 10 16 "},
      {"a board with room", {.roomForBoard = true, .boardExists = true}, "7 | 11 13* 10 16 "},
      {"a board without room", {.boardExists = true}, "7 | 11 13 10 16 "},
      {"book list", {.bookList = true}, "10 16 "},
      {"book list in analysis", {.analysisMode = true, .bookList = true}, "16 "},
  };
  for (const Case& c : cases) EXPECT_EQ(ids(MenuRightItems(c.state)), c.items) << c.what;
  const std::vector<MenuItem> analysis = MenuRightItems({.analysisMode = true});
  // Index 0 is item 8, so these are items 4, 5, 6 and 3. The part after the tab is the shortcut.
  EXPECT_EQ(analysis[1].text, "659\t+");
  EXPECT_EQ(analysis[2].text, "660\t-");
  EXPECT_EQ(analysis[3].text, "725\ty");
  EXPECT_EQ(analysis[4].text, "41\tT");
}

TEST(SearchDisplayMenus, EngineMenuAndLineCount) {
  test::RecordingServices services;
  for (int id : {249, 251, 253, 523, 634}) services.texts[id] = std::to_string(id);
  const std::vector<MenuItem> playing = EngineMenuItems({});
  ASSERT_EQ(playing.size(), 4u);
  EXPECT_EQ(playing[0], (MenuItem{4, "253...\tF5", false}));
  EXPECT_EQ(playing[1], (MenuItem{5, "249...\tF4", false}));
  EXPECT_EQ(playing[2], (MenuItem{2, "251...\tF3", false}));
  EXPECT_EQ(playing[3], (MenuItem{3, "634...\tCtrlShift-P", false}));
  EngineMenuState s;
  s.analysisMode = true;
  s.instances = {"A", "B"};
  s.active = 1;
  std::vector<MenuItem> analysis = EngineMenuItems(s);
  ASSERT_EQ(analysis.size(), 8u);
  EXPECT_EQ(analysis[0].text, "523");
  EXPECT_EQ(analysis[5].id, 0);
  // The ids of the instances count on from their position, so the second one, index 1, has id 21.
  // It is checked because active is 1.
  EXPECT_EQ(analysis[7], (MenuItem{21, "B\t(Alt-F3)", true}));
  s.searching = true;
  s.instances.pop_back();
  analysis = EngineMenuItems(s);
  EXPECT_EQ(analysis[0].text, "Stop");
  // With a single instance left there is nothing to choose between, so the separator and both
  // instance entries go: 8 - 3 = 5.
  EXPECT_EQ(analysis.size(), 5u);

  // The result is held between 1 and 64, so a step beyond either end leaves the count unchanged.
  EXPECT_EQ(ChangedLineCount(1, -1), 1);
  EXPECT_EQ(ChangedLineCount(1, 1), 2);
  EXPECT_EQ(ChangedLineCount(64, 1), 64);
  EXPECT_EQ(ChangedLineCount(64, -1), 63);
}

// Steps through the widths in sevens, with and without level buttons, and checks rules that must
// hold at each of them, rather than exact positions.
TEST(SearchDisplayLayout, NoOverlapsFrom120To800) {
  SearchLayoutInput in;
  in.height = 400, in.rowHeight = 22;
  in.nameWidth = 140, in.currentMoveWidth = 150, in.hashWidth = 60, in.nodeWidth = 70, in.evaluationWidth = 90,
  in.depthWidth = 80, in.lampWidth = 22;
  for (bool level : {false, true})
    for (int w = 120; w <= 800; w += 7) {
      in.width = w;
      in.levelButtonsWanted = level;
      const SearchLayout l = LayOutSearchDisplay(in);
      const std::vector<Rect> parts = l.Visible();
      for (size_t i = 0; i < parts.size(); ++i) {
        EXPECT_LE(parts[i].Right(), w - kFrameGap + 0) << w;
        // Starting j after i compares each pair once and never a part with itself.
        for (size_t j = i + 1; j < parts.size(); ++j) EXPECT_FALSE(parts[i].Overlaps(parts[j])) << w << " " << i << " " << j;
      }
      // Hidden rather than squeezed.
      for (const Rect* r : {&l.evaluation, &l.depth, &l.hash, &l.lamp})
        if (!r->Empty()) {
          // A part is either empty or at least as wide as its content needs; a lamp of 10, say,
          // would be a failure.
          EXPECT_GE(r->w, r == &l.lamp ? 22 : r == &l.evaluation ? 90 : r == &l.depth ? 80 : 60);
        }
      // The minimum does not depend on the current width: 4 + 140 + 4 = 148 for the name and its
      // gaps.
      EXPECT_EQ(l.minWidth, 148);
      EXPECT_EQ(l.minHeight, 5 * 22 + 24);
      // The sum is 307. From there on the stop button must be shown; below it the test makes no
      // demand.
      if (w >= 4 + 140 + 4 + 90 + 4 + 22 + 4 + 35 + 4) {
        EXPECT_FALSE(l.stop.Empty()) << w;
      }
      EXPECT_EQ(!l.levelUp.Empty(), level && l.levelButtonsFit) << w;
    }
  in.width = 120;
  in.levelButtonsWanted = false;
  const SearchLayout narrow = LayOutSearchDisplay(in);
  EXPECT_TRUE(narrow.evaluation.Empty());
  EXPECT_TRUE(narrow.depth.Empty());
  EXPECT_TRUE(narrow.hash.Empty());
  EXPECT_TRUE(narrow.lamp.Empty());
}

TEST(SearchDisplayLayout, NodeLineMovesUpWhenTheButtonsAreNotWanted) {
  SearchLayoutInput in;
  in.height = 400, in.rowHeight = 20;
  in.nameWidth = 100, in.currentMoveWidth = 200, in.hashWidth = 60, in.nodeWidth = 70, in.evaluationWidth = 60,
  in.depthWidth = 80, in.lampWidth = 20;
  // The width is 406, of which 356 is used before the node line. The 50 left over is less than its
  // 70, so it moves to the first row beside the stop button, unless the level buttons are wanted
  // there, in which case it is hidden.
  in.width = 4 + 200 + 4 + 80 + 4 + 60 + 4 + 50;  // the node line misses the second row
  SearchLayout l = LayOutSearchDisplay(in);
  EXPECT_TRUE(l.nodeMoved);
  EXPECT_EQ(l.node.y, 4);
  EXPECT_GE(l.node.x, l.stop.Right());
  in.levelButtonsWanted = true;
  l = LayOutSearchDisplay(in);
  EXPECT_FALSE(l.nodeMoved);
  EXPECT_TRUE(l.node.Empty());
}

TEST(SearchDisplayLayout, ProfileBandAndBoard) {
  SearchLayoutInput in;
  in.width = 300, in.rowHeight = 20, in.nameWidth = 100, in.currentMoveWidth = 100;
  in.profileWanted = true;
  // With rows of 20 the height must exceed 200: at exactly 200 there is no profile, at 201 there
  // is.
  in.height = 9 * 20 + 20;
  EXPECT_TRUE(LayOutSearchDisplay(in).profile.Empty());
  in.height = 9 * 20 + 21;
  const SearchLayout banded = LayOutSearchDisplay(in);
  EXPECT_EQ(banded.profile.h, 80);
  EXPECT_EQ(banded.main.y, banded.profile.Bottom() + 4);

  in.height = 600;
  in.profileWanted = false;
  in.boardPresent = true;
  // The board always asks for 150, whatever is offered. It is kept if 0.6 of the width is more
  // than that: 250 gives exactly 150 and loses it, 251 gives 150.6 and keeps it.
  in.boardFit = [](int) { return 150; };
  for (int w : {240, 250, 251, 400}) {
    in.width = w;
    const SearchLayout l = LayOutSearchDisplay(in);
    EXPECT_EQ(l.boardKept, 0.6 * w > 150) << w;
    if (l.boardKept) {
      EXPECT_EQ(l.main.Bottom() + 4, l.board.y);
      EXPECT_FALSE(l.main.Overlaps(l.board));
    }
  }
}

}  // namespace
}  // namespace zh
