// The search display off screen: the parts it shows for a stream of reports, its
// buttons and choices, its minimum size, and ZelkoHome2 analysing through it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QTimer>
#include <QTest>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>

#include "shell/app_params.h"
#include "shell/playing_params.h"
#include "app/temp_folder.h"
#include "widgets/resource_bundle.h"
#include "app/ui/small_widgets.h"
#include "widgets/bmp_button.h"
#include "widgets/frames.h"
#include "app_ui/qt_app.h"
#include "board/ui/board_window_2d.h"
#include "board/ui/piece_sets.h"
#include "board_ui/board_ui_support.h"
#include "core/rules/movelist.h"
#include "core/rules/notation.h"
#include "database/game/game_cursor.h"
#include "database/game/game_item.h"
#include "database/pgn/pgn_reader.h"
#include "enginemodule/interface/records.h"
#include "engines/book_manager.h"
#include "engines/engine_fixture.h"
#include "engines/engine_instance.h"
#include "engines/engine_manager.h"
#include "engines/engine_views.h"
#include "engines/kept_flags.h"
#include "gamewindow/fake_search_reports.h"
#include "gamewindow/ui/search_display_window.h"
#include "support/recording_services.h"
#include "support/uci_engine.h"

namespace zh::test {
namespace {

// A display on its own, fed by a fake engine. `display` is declared after `app` and `playing`,
// whose addresses its links hold, and so is destroyed before them. The search flags are global and
// outlive a display, so they are reset before and after each test.
struct SearchDisplayWindowTest : ::testing::Test {
  SearchDisplayWindowTest() {
    // The Qt application has to exist before the first widget is made.
    TestApp();
    // Message texts by number. The tests compare what the display shows with these, so the two
    // must change together.
    services.texts[60] = "Engine idle";
    services.texts[165] = "Book move";
    services.texts[166] = "depth";
    services.texts[663] = "Node display";
    services.texts[664] = "Nodes";
    services.texts[665] = "Nodes per second";
    // The tests move this clock by hand, which makes times and node speeds exact.
    services.ticks = 50'000;
    SearchFlags() = {};
    app = std::make_unique<AppParams>(environment);
    // The node line starts with plain counts; the tests of the per-second display switch it over
    // themselves.
    app->nodesPerSec = false;
  }
  ~SearchDisplayWindowTest() override { SearchFlags() = {}; }

  // Always puts the fixture's own `app` and `playing` into the links, replacing what the caller
  // set there; the other links pass through. The display is shown at once, because the tests ask
  // whether its parts are visible.
  SrchDisplWindow& Make(SrchDisplWindow::Links links = {}) {
    links.app = app.get();
    links.playing = &playing;
    display = std::make_unique<SrchDisplWindow>(nullptr, links);
    display->resize(420, 300);
    display->show();
    return *display;
  }

  RecordingServices services;
  ShellEnvironment environment;
  std::unique_ptr<AppParams> app;
  PlayingParams playing;
  std::unique_ptr<SrchDisplWindow> display;
  FakeReports engine;
};

// Each step sets fields of the fake engine and then hands the engine over; the display reads from
// it what that report needs.
TEST_F(SearchDisplayWindowTest, ReportsReachTheParts) {
  SrchDisplWindow& d = Make();
  EXPECT_EQ(SrchDisplWindow::Current(), &d);
  d.SearchStartFrom(engine);
  EXPECT_EQ(d.NameLine().Text(), "ZelkoHome2");
  EXPECT_EQ(d.Lamp().State(), 1);
  engine.stats = SearchStats{12, 30, 45'000};
  // Move 3 of 20 appears after the move as "(3/20)".
  engine.hasCurrent = true, engine.current = M(Sq('g', 1), Sq('f', 3), "Nf3"), engine.number = 3, engine.total = 20;
  d.InfoFrom(engine);
  EXPECT_EQ(d.DepthLine().Text(), "depth=12/30");
  EXPECT_EQ(d.CurrentMoveLine().Text(), "Nf3 (3/20)");
  engine.line = Variation();
  engine.line->Append(M(Sq('e', 2), Sq('e', 4), "e4"));
  // 95 is shown as 100%, so a nearly full table reads as full; the scripted test shows 90 kept as
  // "90%".
  engine.hash = 95;
  d.MainLineFrom(engine);
  EXPECT_EQ(d.HashLine().Text(), "100%");
  EXPECT_TRUE(d.FixedText().isVisible());
  EXPECT_TRUE(d.FixedText().text().startsWith("e4 \n=  (0.25)"));
  // Counts are shown in thousands: 45,000 nodes become "45kN".
  engine.nodes = 45'000;
  d.NodesFrom(engine);
  EXPECT_EQ(d.NodeLine().Text(), "45kN");
  // With a book move the name line shows the book's file, the depth line shows text 165, and the
  // book list takes the place of the fixed text.
  engine.book = true;
  d.InfoFrom(engine);
  EXPECT_EQ(d.NameLine().Text(), "Main.zbk");
  EXPECT_EQ(d.DepthLine().Text(), "Book move");
  EXPECT_TRUE(d.BookList().isVisible());
  EXPECT_FALSE(d.FixedText().isVisible());
  engine.book = false;
  // Frozen before the next line is handed over: that line then leaves only "---" in the scroll
  // list.
  SrchDisplWindow::FreezeSearchDisplay(0);
  d.MainLineFrom(engine);
  ASSERT_EQ(d.ScrollList().Count(), 1);
  EXPECT_EQ(d.ScrollList().GetEntry(0), "---");
  SrchDisplWindow::ThawSearchDisplay();
  // The lamp values of the engine views.
  for (auto [kind, state] : {std::pair{-1, 1}, {0, 3}, {1, 4}, {2, 2}}) {
    // Set through the engine views and not on the window, so this also checks that the views lead
    // to this display. Kinds and states do not run in step: kind 0 lights state 3, but kind 2
    // lights state 2.
    SearchDisplay().SetLamp(kind);
    EXPECT_EQ(d.Lamp().State(), state) << kind;
  }
}

// Displays may close in any order: the current one is always a live one, or none.
TEST_F(SearchDisplayWindowTest, TheCurrentDisplayOutlivesAnyClosingOrder) {
  // The engine views' search display is the current one throughout.
  auto current = [] {
    // Checked at each step. The cast keeps null as null, so the comparison also holds when no
    // display is left.
    EXPECT_EQ(CurrentEngineViews().search, static_cast<SearchView*>(SrchDisplWindow::Current()));
    return SrchDisplWindow::Current();
  };
  // Empty links: a display must stand being made and closed without any of them.
  auto first = std::make_unique<SrchDisplWindow>(nullptr, SrchDisplWindow::Links{});
  auto second = std::make_unique<SrchDisplWindow>(nullptr, SrchDisplWindow::Links{});
  auto third = std::make_unique<SrchDisplWindow>(nullptr, SrchDisplWindow::Links{});
  EXPECT_EQ(current(), third.get());
  second.reset();  // out of the middle
  EXPECT_EQ(current(), third.get());
  third.reset();
  // The next one down was `second`, which is already gone, so the current display falls back past
  // it to `first`.
  EXPECT_EQ(current(), first.get());
  auto fourth = std::make_unique<SrchDisplWindow>(nullptr, SrchDisplWindow::Links{});
  first.reset();  // the one below the current one
  EXPECT_EQ(current(), fourth.get());
  fourth.reset();
  // `first` closed while it was not current, so nothing is left to fall back to and the result
  // must be null, not a stale pointer.
  EXPECT_EQ(current(), nullptr);
  SrchDisplWindow::SetSearchLamp(1);  // with none, nothing happens
}

TEST_F(SearchDisplayWindowTest, ScrollRowsShowFigurinesAsUnicode) {
  playing.scrollInfo = true;
  playing.nLines = 1;  // the clipboard takes the scroll list's rows
  SrchDisplWindow& d = Make();
  d.SearchStartFrom(engine);
  engine.stats = SearchStats{3, -1, 0};
  engine.line = Variation();
  // The literal is split because "\xA4f3" would be read as one long hex escape. The byte A4 must
  // show as the knight figurine in the list and as "N" on the clipboard.
  engine.line->Append(M(Sq('g', 1), Sq('f', 3), "\xA4" "f3"));
  d.MainLineFrom(engine);
  ASSERT_TRUE(d.ScrollList().isVisible());
  ASSERT_EQ(d.ScrollList().Count(), 1);
  // The row is compared whole: sign, score, move and time. The time is zero because the test does
  // not move the clock.
  EXPECT_EQ(QString::fromStdString(d.ScrollList().GetEntry(0)), QString::fromUtf8("=  (0.25) \u2658f3   00:00:00"));
  // The clipboard takes letters for the figurines and ends its lines in CR LF.
  d.CopyToClipboard();
  const QString copied = QApplication::clipboard()->text();
  EXPECT_TRUE(copied.contains("=  (0.25) Nf3   00:00:00\r\n")) << copied.toStdString();
  EXPECT_TRUE(copied.contains("\r\n(Doe, Mytown ")) << copied.toStdString();
}

TEST_F(SearchDisplayWindowTest, ButtonsAndChoices) {
  std::vector<int> levels;
  std::vector<int> asked;
  int answer = 0;
  SrchDisplWindow::Links links;
  links.adjustLevel = [&](int d) { levels.push_back(d); };
  // Stands in for the choice dialog. It records which choice was preselected and returns `answer`:
  // 0 is Cancel, 1 nodes, 2 nodes per second.
  links.askChoice = [&](const std::string& title, const std::string&, const std::string& second, int initial) {
    EXPECT_EQ(title, "Node display");
    EXPECT_EQ(second, "Nodes per second");
    asked.push_back(initial);
    return answer;
  };
  SrchDisplWindow& d = Make(links);
  d.resize(600, 300);
  d.ShowLevelButtons(true);
  ASSERT_TRUE(d.LevelUpButton().isVisible());
  QTest::mouseClick(&d.LevelUpButton(), Qt::LeftButton);
  QTest::mouseClick(&d.LevelDownButton(), Qt::LeftButton);
  EXPECT_EQ(levels, (std::vector<int>{1, -1}));

  // Node display: Cancel changes nothing, a choice sets "NodesPerSec".
  QTest::mouseClick(&d.NodeLine(), Qt::LeftButton);
  EXPECT_FALSE(app->nodesPerSec);
  answer = 2;
  d.ChooseNodeDisplay();
  EXPECT_TRUE(app->nodesPerSec);
  answer = 1;
  d.ChooseNodeDisplay();
  EXPECT_FALSE(app->nodesPerSec);
  // The preselection follows the setting in force. It is 1 for the click and the first call, when
  // plain nodes are on, and 2 for the last call, after answer 2 switched the setting.
  EXPECT_EQ(asked, (std::vector<int>{1, 1, 2}));

  // Stop: acts when not frozen and enabled, or when stop is allowed while frozen;
  // the stop link is called in every case.
  int stops = 0;
  struct Counter {
    int* n;
    // Adds one to the test's counter and returns 0, the comma giving the second value as the
    // result.
    int32_t Count(std::intptr_t) { return ++*n, 0; }
  } counter{&stops};
  d.SetStopLink(CallbackLink::Bind<Counter, &Counter::Count>(&counter));
  // Only frozen rows pass `allowStop` on. The second row acts although the stop is disabled,
  // because stopping is still allowed at that point; the third does not act, because the freeze
  // forbids it.
  struct Case {
    bool frozen;
    int allowStop;
    bool enabled;
    bool acts;
  } cases[] = {{false, 1, true, true}, {false, 1, false, true}, {true, 0, true, false}, {true, 1, false, true}};
  for (const Case& c : cases) {
    // Takes back the freeze of the row before, so that each row starts from the same state.
    SrchDisplWindow::ThawSearchDisplay();
    if (c.frozen) SrchDisplWindow::FreezeSearchDisplay(c.allowStop);
    d.SetStopEnabled(c.enabled);
    // A marker: a stop that acts replaces it with text 60, "Engine idle", and one that does not
    // leaves it.
    d.SetNameText("running");
    const int before = stops;
    QTest::mouseClick(&d.StopButton(), Qt::LeftButton);
    EXPECT_EQ(d.NameLine().Text() == "Engine idle", c.acts) << c.frozen << c.enabled;
    // The click reaches the link even where the stop is disabled, so SetStopEnabled(false) must
    // not make the button deaf to the mouse.
    EXPECT_EQ(stops, before + 1);
  }
  // A not-frozen, disabled stop with stop-while-frozen cleared does nothing.
  SrchDisplWindow::FreezeSearchDisplay(0);
  // Clears the frozen flag alone, which keeps the ban on stopping that the freeze has just set.
  // That combination is the one to be tested.
  SearchFlags().frozen = false;
  d.SetStopEnabled(false);
  d.SetNameText("running");
  d.PressStop();
  EXPECT_EQ(d.NameLine().Text(), "running");
}

// Command 4 adds a line and command 5 takes one away. Each is run twice next to a limit, so that
// the second run would go past it: 63, 64, 64 and 2, 1, 1.
TEST_F(SearchDisplayWindowTest, LineCountCommandsStayWithinRange) {
  EngineManager manager(0, nullptr, 8ull << 20);
  ChessEngine chess;
  manager.SetEngine(&chess);
  SrchDisplWindow::Links links;
  links.engines = &manager;
  SrchDisplWindow& d = Make(links);
  playing.nLines = 63;
  d.RunMenuRight(4);
  d.RunMenuRight(4);
  EXPECT_EQ(playing.nLines, 64);
  // The engine has its own copy of the number, which has to follow the setting.
  EXPECT_EQ(chess.NumberOfMainlines, 64);
  playing.nLines = 2;
  // Set so that the check below can see the command clear it.
  SearchFlags().analysisHalted = true;
  d.RunMenuRight(5);
  d.RunMenuRight(5);
  EXPECT_EQ(playing.nLines, 1);
  EXPECT_EQ(chess.NumberOfMainlines, 1);
  EXPECT_FALSE(SearchFlags().analysisHalted);
  // Without an engine object nothing changes.
  manager.SetEngine(nullptr);
  d.RunMenuRight(4);
  EXPECT_EQ(playing.nLines, 1);
  // The display's links point to the local manager, so the display goes first; the manager lets
  // its engines go after that.
  display.reset();
  manager.ReleaseAll();
}

TEST_F(SearchDisplayWindowTest, MinimumSizeAndNarrowWidths) {
  SrchDisplWindow& d = Make();
  const QSize minimum = d.GetMinimumSize();
  const QFontMetrics bold(d.NameLine().font());
  const QFontMetrics m(d.font());
  // The width comes from the bold font of the name line, the height from the display's own font:
  // five rows of text height plus leading plus 7, and 24 more. With a text height of 15 and no
  // leading that is 5 * 22 + 24 = 134.
  EXPECT_EQ(minimum.width(), bold.horizontalAdvance("This is a long name_") + 8);
  EXPECT_EQ(minimum.height(), 5 * (m.height() + m.leading() + 7) + 24);
  EXPECT_EQ(d.ClampToMinimumSize(QSize(10, 10)), minimum);
  // Widths from 120 to 800 in steps of 40, so narrow layouts that hide parts are covered as well.
  // The events let each new layout settle before it is read.
  for (int w = 120; w <= 800; w += 40) {
    d.resize(w, 300);
    QApplication::processEvents();
    std::vector<QWidget*> shown;
    for (QWidget* part : {static_cast<QWidget*>(&d.NameLine()), static_cast<QWidget*>(&d.EvaluationLine()),
                          static_cast<QWidget*>(&d.Lamp()), static_cast<QWidget*>(&d.StopButton()),
                          static_cast<QWidget*>(&d.CurrentMoveLine()), static_cast<QWidget*>(&d.DepthLine()),
                          static_cast<QWidget*>(&d.HashLine()), static_cast<QWidget*>(&d.NodeLine()),
                          static_cast<QWidget*>(&d.FixedText())})
      if (part->isVisible()) shown.push_back(part);
    // Each pair of visible parts is compared once, and no two may overlap.
    for (size_t i = 0; i < shown.size(); ++i)
      for (size_t j = i + 1; j < shown.size(); ++j)
        EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry())) << w << " " << i << " " << j;
  }
  // The profile band shows only above 9 rows + 20.
  auto* profile = new QWidget;
  d.SetProfileWidget(profile);
  // The limit itself still hides the band: with a row of 22, a height of 218 is too little and 219
  // is enough.
  const int row = m.height() + m.leading() + 7;
  d.resize(400, 9 * row + 20);
  QApplication::processEvents();
  EXPECT_FALSE(profile->isVisible());
  d.resize(400, 9 * row + 21);
  QApplication::processEvents();
  EXPECT_TRUE(profile->isVisible());
}

// The variation board shows the end of the main line, goes when the display becomes
// too narrow for it and shows again from the menu.
TEST_F(SearchDisplayWindowTest, VariationBoard) {
  // Bundle and piece sets are in place before the display is made, because `varBoard` makes it
  // build its board straight away and that board draws pieces.
  LoadBundle();
  SetThePieceSets(&Cache());
  playing.varBoard = true;
  SrchDisplWindow& d = Make();
  d.resize(400, 500);
  ASSERT_NE(d.VariationBoard(), nullptr);
  // The board only shows a position; it takes no moves from the user.
  EXPECT_EQ(d.VariationBoard()->inputEnabled, 0);
  const QRect board = d.VariationBoard()->geometry();
  EXPECT_FALSE(board.intersects(d.FixedText().geometry()));
  EXPECT_LT(board.width(), 0.6 * 400);
  Move e4 = M(Sq('e', 2), Sq('e', 4), "e4");
  e4.CompleteFrom(Position().board);
  engine.line = Variation();
  engine.line->Append(e4);
  engine.stats = SearchStats{1, -1, 0};
  d.MainLineFrom(engine);
  // After the line's one move the pawn, code 6, stands on e4, and e2 is empty, code 0.
  EXPECT_EQ(d.VariationBoard()->board[Sq('e', 4)], 6);
  EXPECT_EQ(d.VariationBoard()->board[Sq('e', 2)], 0);
  // Too narrow: the board is deleted; the menu command brings it back.
  d.resize(150, 500);
  EXPECT_EQ(d.VariationBoard(), nullptr);
  d.resize(400, 500);
  // Command 13 switches the board on or off. That it brings a board here shows that widening the
  // display had not brought one back by itself.
  d.RunMenuRight(13);
  ASSERT_NE(d.VariationBoard(), nullptr);
  // Made while the display is shown, the board shows in it: the display's pixels over
  // the board are the board's own, not an empty frame.
  const QRect shown = d.VariationBoard()->geometry();
  // Both pictures are converted to one format, since images in different formats do not compare as
  // equal.
  const QImage inDisplay = d.grab(shown).toImage().convertToFormat(QImage::Format_RGB32);
  const QImage own = d.VariationBoard()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_TRUE(d.VariationBoard()->isVisible());
  EXPECT_EQ(inDisplay, own);
  d.RunMenuRight(13);
  EXPECT_EQ(d.VariationBoard(), nullptr);
  // The display and its board go before the piece sets they draw with are taken away.
  display.reset();
  SetThePieceSets(nullptr);
}

// A book that knows one move for every position.
class OneMoveBook final : public BookManager {
 public:
  // Ignores the position, so it suits only games where e2-e4 can be played; the test's cursor
  // stands at the start of an empty game.
  Move BookMove(const Position& position) override {
    (void)position;
    return Move::FromSquares(Sq('e', 2), Sq('e', 4));
  }
  // A full path, while the display is expected to show only "Main.zbk".
  std::string FileName() const override { return "/books/Main.zbk"; }
};

// An engine object fed by scripted engine reports, as the host hands them over, whose
// links the engine manager binds to the display.
class SearchDisplayScriptedTest : public SearchDisplayWindowTest {
 protected:
  // The name is reported before the instance is installed, so the engine object takes over an
  // engine that is already named.
  SearchDisplayScriptedTest() {
    services.texts[165] = "Book move";
    instance = MakeScriptedInstance();
    eng::TextBlock name{};
    std::snprintf(name.text, sizeof name.text, "%s", "Scripted 1.0");
    Report(eng::kReportName, name);
    chess.InstallEngine(instance.get());
    chess.Params.SearchType = kLevelFixedDepth;
    manager.SetEngine(&chess);
  }
  // The display belongs to the base class and would outlive the manager declared here, so it is
  // closed by hand first. Then the engine is shut down, taken out of the manager, and the manager
  // releases the rest.
  ~SearchDisplayScriptedTest() override {
    display.reset();
    chess.Shutdown();
    manager.SetEngine(nullptr);
    manager.ReleaseAll();
  }

  template <class Block>
  void Report(int32_t code, const Block& block) {
    // Only the block's address is passed on, so the code has to match the type of the block;
    // nothing here checks that.
    instance->HandleReport(code, &block);
  }
  static eng::ReportMove Coded(const char* m) {
    // Reads a file letter and a rank digit for each square: "g1f3" gives g1 and f3. The last two
    // fields stay 0.
    return {static_cast<uint8_t>(Sq(m[0], m[1] - '0')), static_cast<uint8_t>(Sq(m[2], m[3] - '0')), 0, 0};
  }
  // A search of the game's position, started by the engine.
  void Search() {
    // The engine object gets the game before it starts. The report comes last, as the engine would
    // send it in answer to the start.
    chess.SetGame(cursor);
    chess.StartSearch();
    Report(eng::kReportSearchStarted, eng::BlockHeader{});
  }
  // A main line with a score of 25 and, when `hash` is not negative, the hash usage.
  void Line(const std::vector<const char*>& moves, int32_t hash) {
    // make_unique clears the block, so fields that are not set below are 0.
    auto block = std::make_unique<eng::MainLineBlock>();
    // The flags tell which fields count. A hash of 0 is still sent as a value; only a negative one
    // leaves the flag out.
    block->flags = kSingleLine | kScore | (hash >= 0 ? kHashUsage : 0u);
    block->line_length = static_cast<int16_t>(moves.size());
    for (size_t i = 0; i < moves.size(); ++i) block->line[i] = Coded(moves[i]);
    block->score_value = 25;
    block->score_type = 1;
    block->extra800000 = hash;
    Report(eng::kReportMainLine, *block);
  }
  // The hash line's text and the name of its colour.
  std::string HashShown() {
    // The colour is read from the palette and named, so that a row can check text and colour in
    // one string such as "90%/green".
    const QColor c = d->HashLine().palette().color(QPalette::WindowText);
    const char* colour = c == NamedQColor(kColourYellow)  ? "yellow"
                         : c == NamedQColor(kColourGreen) ? "green"
                         : c == NamedQColor(kColourGrey)  ? "grey"
                                                          : "other";
    return d->HashLine().Text().toStdString() + "/" + colour;
  }

  // `manager` and `instance` are declared before `chess` and so outlive it; `cursor` needs `game`
  // to exist first.
  EngineManager manager{0, nullptr, 8ull << 20};
  std::unique_ptr<EngineInstance> instance;
  ChessEngine chess;
  TQGame game;
  GameCursor cursor{&game};
  SrchDisplWindow* d = nullptr;
};

// One report after another reaches the display through the engine object and the
// manager's links; each row checks the part it changes.
TEST_F(SearchDisplayScriptedTest, ReportStreamOnTheDisplay) {
  SrchDisplWindow::Links links;
  links.engines = &manager;
  links.askChoice = [](const std::string&, const std::string&, const std::string&, int) { return 2; };
  d = &Make(links);
  // Binds the engine object's links to the display, so the display has to be made before this.
  manager.BindLinks(chess);
  chess.MoveReadyLink = {};  // a book move goes nowhere
  // Figurines, as the program's figurine notation sets them.
  NotationSettings figurines;
  figurines.pieceLetters = {'X', 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 'Y'};
  ScopedNotationSettings notation(figurines);
  OneMoveBook book;
  // `act` changes something and `shown` reads one part. The steps build on each other, so their
  // order matters: a step with an empty `act` reads another part of the state the step before
  // left.
  struct Step {
    const char* what;
    std::function<void()> act;
    std::function<std::string()> shown;
    std::string expected;
  };
  const std::vector<Step> steps = {
      {"a search start names the engine", [&] {
         // Sets a lamp state and a name that differ from the expected ones, so that this step and
         // the next see the search start change them.
         SrchDisplWindow::SetSearchLamp(2);
         d->SetNameText("before");
         Search();
       }, [&] { return d->NameLine().Text().toStdString(); }, "Scripted 1.0"},
      {"and lights lamp state 1", [] {}, [&] { return std::to_string(d->Lamp().State()); }, "1"},
      {"depth and selective depth", [&] { Report(eng::kReportDepth, eng::DepthBlock{{}, 12, 30}); },
       [&] { return d->DepthLine().Text().toStdString(); }, "depth=12/30"},
      // The engine object writes figurines in UTF-8; they show as figurines.
      {"current move with its number and count",
       [&] { Report(eng::kReportCurrentMove, eng::CurrentMoveBlock{{}, 3, 20, Coded("g1f3")}); },
       [&] { return d->CurrentMoveLine().Text().toStdString(); }, "1.\u2658f3 (3/20)"},
      {"current move without them", [&] {
         // The new search empties the lines, and nodes arrive before any depth, which the next
         // step relies on. Number and count are 0, so the move shows without "(n/m)".
         Search();
         Report(eng::kReportNodes, eng::NodesBlock{{}, 2'000, 0, 0});
         Report(eng::kReportCurrentMove, eng::CurrentMoveBlock{{}, 0, 0, Coded("b1c3")});
       }, [&] { return d->CurrentMoveLine().Text().toStdString(); }, "1.\u2658c3"},
      {"nodes before the first depth leave the depth line", [] {},
       [&] { return d->DepthLine().Text().toStdString(); }, ""},
      {"hash 95", [&] {
         // A depth comes first, as in a real search. The hash of 95 is then rounded up to 100% and
         // turns yellow, while 90 stays as it is and shows green.
         Report(eng::kReportDepth, eng::DepthBlock{{}, 5, 0});
         Line({"e2e4", "e7e5"}, 95);
       }, [&] { return HashShown(); }, "100%/yellow"},
      {"the main line", [] {}, [&] { return d->FixedText().text().section('\n', 0, 0).toStdString(); }, "1.e4 1...e5 "},
      {"hash 90", [&] { Line({"e2e4", "e7e5"}, 90); }, [&] { return HashShown(); }, "90%/green"},
      {"hash 0 leaves the line", [&] { Line({"e2e4", "e7e5"}, 0); }, [&] { return HashShown(); }, "90%/green"},
      {"pondering shows the pondered move in grey", [&] {
         // As a posted ponder search leaves it: the expected reply played, now the last move.
         chess.Pondering = true;
         // While pondering, the hash line shows the last move played instead of the hash usage,
         // although 95 is sent with the line. The flag is cleared again for the steps that follow.
         chess.LastMove = Move::FromSquares(Sq('d', 7), Sq('d', 5));
         Line({"e2e4", "e7e5"}, 95);
         chess.Pondering = false;
       }, [&] { return HashShown(); }, "d7-d5/grey"},
      {"nodes", [&] { Report(eng::kReportNodes, eng::NodesBlock{{}, 123'456, 0, 0}); },
       [&] { return d->NodeLine().Text().toStdString(); }, "123kN"},
      {"nodes per second within the first second keep the text", [&] {
         // The choice link answers 2, which switches to nodes per second. With 999 ms gone there
         // is no speed to show yet, so the old text stays.
         d->ChooseNodeDisplay();
         services.ticks += 999;
         Report(eng::kReportNodes, eng::NodesBlock{{}, 500'000, 0, 0});
       }, [&] { return d->NodeLine().Text().toStdString(); }, "123kN"},
      {"nodes per second later", [&] {
         // Together with the 999 before, 2000 ms have passed since the search began: 500,000 nodes
         // in 2 seconds give "250kN/s".
         services.ticks += 1001;
         Report(eng::kReportNodes, eng::NodesBlock{{}, 500'000, 0, 0});
       }, [&] { return d->NodeLine().Text().toStdString(); }, "250kN/s"},
      {"a book move shows the book's name", [&] {
         // The book is set for this one start only, so that later searches go to the engine again.
         chess.Book = &book;
         chess.StartSearch();
         chess.Book = nullptr;
       }, [&] { return d->NameLine().Text().toStdString(); }, "Main.zbk"},
      {"and text 165 in the depth line", [] {}, [&] { return d->DepthLine().Text().toStdString(); }, "Book move"},
      {"and the book list", [] {}, [&] { return std::string(d->BookList().isVisible() ? "shown" : "hidden"); },
       "shown"},
      {"a frozen display adds \"---\"", [&] {
         // One main line comes before the freeze and one after it. Only the second leaves a row,
         // the "---".
         Search();
         Report(eng::kReportDepth, eng::DepthBlock{{}, 1, 0});
         Report(eng::kReportCurrentMove, eng::CurrentMoveBlock{{}, 1, 20, Coded("g1f3")});
         Line({"d2d4"}, -1);
         SrchDisplWindow::FreezeSearchDisplay(0);
         Line({"c2c4"}, -1);
       }, [&] {
         std::string rows;
         for (int i = 0; i < d->ScrollList().Count(); ++i) rows += d->ScrollList().GetEntry(i) + ";";
         return rows;
       }, "---;"},
      {"and keeps the current move", [&] {
         // This move arrives while the display is frozen and is lost: after the thaw the line
         // still shows move 1 of 20. The thaw also frees the display for the next step.
         Report(eng::kReportCurrentMove, eng::CurrentMoveBlock{{}, 2, 20, Coded("b1c3")});
         SrchDisplWindow::ThawSearchDisplay();
       }, [&] { return d->CurrentMoveLine().Text().toStdString(); }, "1.\u2658f3 (1/20)"},
      {"a search start empties the lines", [&] { Search(); }, [&] {
         // Six texts joined into one string, which is empty only if each of them is.
         return (d->CurrentMoveLine().Text() + d->DepthLine().Text() + d->EvaluationLine().Text() +
                 d->HashLine().Text() + d->NodeLine().Text() + d->FixedText().text())
             .toStdString();
       }, ""},
  };
  for (const Step& s : steps) {
    // The action runs before the reading, and a failed row does not stop the stream, although
    // later rows may then fail as a result.
    s.act();
    EXPECT_EQ(s.shown(), s.expected) << s.what;
  }
}

// The clipboard text of a fixture game, byte for byte: the game's title line, the FEN
// of the analysed position (its first four fields as stockfish gives them), the
// engine, the rows with letters for figurines and the signature.
TEST_F(SearchDisplayScriptedTest, ClipboardTextOfAFixtureGame) {
  playing.scrollInfo = true;
  playing.nLines = 1;
  SrchDisplWindow::Links links;
  links.engines = &manager;
  // A fixed date, so that the signature line can be compared byte for byte.
  links.today = [] { return std::string("12/12/26"); };
  SrchDisplWindow& w = Make(links);
  // The display's copy of the game, as a search start makes it from the game manager's.
  TQGame* game = w.PrivateCursor().Game();
  ASSERT_EQ(ReadPgnGame("[Event \"Linares\"]\n[Site \"Linares ESP\"]\n[Date \"1994.02.25\"]\n[Round \"3\"]\n"
                        "[White \"Miller, A\"]\n[Black \"Smith, B\"]\n[Result \"*\"]\n\n1. e4 e5 2. Nf3 *\n",
                        *game, {"fixture", 1, false}),
            0);
  // The cursor is made anew because the game under it has just been filled; the loop then steps
  // until Forward no longer returns 0, which is the end of the game.
  w.PrivateCursor() = GameCursor(game);
  while (w.PrivateCursor().Forward() == 0) {
  }
  // Three plies, so Black is to move: the analysis lines start with "2..." and the FEN has "b".
  ASSERT_EQ(w.PrivateCursor().Ply(), 3);
  w.SearchStartFrom(engine);
  engine.stats = SearchStats{2, -1, 0};
  engine.line = Variation();
  // Split for the same reason as above: 'c' and '6' are hex digits and would join the escape.
  engine.line->Append(M(Sq('b', 8), Sq('c', 6), "2...\xA4" "c6"));
  engine.line->Append(M(Sq('d', 2), Sq('d', 4), "3.d4"));
  w.MainLineFrom(engine);
  engine.line = Variation();
  engine.line->Append(M(Sq('d', 7), Sq('d', 6), "2...d6"));
  // 60 centipawns show as 0.60 with the sign for a slight edge, while the fake engine's own 0.25
  // shows as "=". The second line must be added below the first and not replace it.
  engine.score = EvalValue{kEvalCentipawns, 60, 0};
  w.MainLineFrom(engine);
  const std::string fen = "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 0 2";
  EXPECT_EQ(w.ClipboardText(), "Miller,A-Smith,B/Linares 1994 (2)\r\n" + fen +
                                   "\r\n\r\nAnalysis by Scripted 1.0:\r\n\r\n"
                                   "=  (0.25) 2...Nc6 3.d4   00:00:00\r\n"
                                   "\u2A72  (0.60) 2...d6   00:00:00\r\n"
                                   "\r\n(Doe, Mytown 12/12/26)\r\n");

  UciEngine stockfish;
  ASSERT_TRUE(stockfish.IsRunning());
  // Stockfish is given the moves, not the FEN under test, so its answer is an independent
  // reference.
  stockfish.SetPosition("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", {"e2e4", "e7e5", "g1f3"});
  const std::optional<std::string> reference = stockfish.Fen();
  ASSERT_TRUE(reference.has_value());
  auto fields = [](const std::string& text) {
    std::istringstream s(text);
    std::string f, out;
    // Takes placement, side to move, castling rights and en passant square; the two move counters
    // stay out of the comparison.
    for (int i = 0; i < 4 && s >> f; ++i) out += f + " ";
    return out;
  };
  EXPECT_EQ(fields(fen), fields(*reference));
}

// ZelkoHome2 analyses the initial position through the engine host.
class SearchDisplayEngineTest : public EngineTest {
 protected:
  SearchDisplayEngineTest() {
    TestApp();
    // A program started and closed by an earlier test leaves its quit request behind.
    ApplicationFlags().quitRequested = false;
  }
  // The engines are released while the rest of the fixture still exists.
  ~SearchDisplayEngineTest() override { manager.ReleaseAll(); }
  ShellEnvironment environment;
  PlayingParams playing;
  EngineManager manager{token};
  TempFolder folder;
};

TEST_F(SearchDisplayEngineTest, ZelkoHome2AnalysesTheInitialPosition) {
  RunOnTheRealClock(5);
  AppParams app(environment);
  app.nodesPerSec = false;
  // The default engine is looked for in this folder, so it has to be set before the load.
  manager.SetEnginesFolder(std::filesystem::path(ZH_ZELKOHOME2_MODULE).parent_path().string());
  manager.LoadDefaultEngine();
  ChessEngine* engine = manager.Engine();
  ASSERT_NE(engine, nullptr);
  ASSERT_NE(engine->Slots[1], nullptr);
  // The engine answers its start in its own time; parameters and the search wait for that answer.
  ASSERT_TRUE(WaitFor([&] { return engine->Slots[1]->StartResultReceived(); }));
  // At the infinite level the search does not end by itself; the test ends it with StopEngine.
  engine->SetSearchParams(SearchParams{30, 99, kLevelInfinite, 1, kNoSlot, 0, 0, 1});

  SrchDisplWindow::Links links;
  links.app = &app;
  links.playing = &playing;
  links.engines = &manager;
  // Declared after the parameters it is linked to and before the search starts, so that it is
  // there for the first report.
  SrchDisplWindow display(nullptr, links);
  display.resize(420, 300);
  display.show();
  TQGame game;
  GameCursor cursor(&game);
  manager.StartEngineMove(cursor);

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Ready once node counts stand in both the fixed text and the node line and the depth has left
  // "depth=1", so the checks below do not look at a half-filled display.
  auto ready = [&] {
    const QString fixed = display.FixedText().text();
    return fixed.contains("kN") && display.NodeLine().Text().endsWith("kN") &&
           display.DepthLine().Text().startsWith("depth=") && display.DepthLine().Text() != "depth=1";
  };
  while (!ready() && std::chrono::steady_clock::now() < deadline) {
    // Time passes for the engine first, then Qt handles what has come in; without both the display
    // would not change.
    services.waitScript(5);
    QApplication::processEvents();
  }
  // Stopped before the assertion, which leaves the test when it fails, so that the search is not
  // left running. The display must still hold its texts after the stop.
  manager.StopEngine();
  ASSERT_TRUE(ready()) << display.FixedText().text().toStdString() << " | " << display.NodeLine().Text().toStdString();
  // The first move of the shown line is legal in the initial position.
  const Variation& line = display.Model().BoardLine();
  ASSERT_GT(line.Count(), 0);
  MoveList legal;
  // A default Position is the initial one, the same that the empty game's cursor gave to the
  // engine.
  legal.GenerateLegal(Position());
  EXPECT_TRUE(legal.Contains(line.Moves()[0]));
  // "depth=12/30" is cut at '=' to "12/30" and at '/' to "12".
  const int depth = display.DepthLine().Text().section('=', 1).section('/', 0, 0).toInt();
  EXPECT_GT(depth, 1);
  const QImage grab = display.grab().toImage();
  const std::string path = folder.path() + "/search_display.png";
  ASSERT_TRUE(grab.save(QString::fromStdString(path)));
  // Loaded back from the file, so the pixels checked below are those that were saved.
  const QImage saved(QString::fromStdString(path));
  const QRect main = display.FixedText().geometry();
  // The bottom right corner of the text area is taken as free of text, so its colour stands for
  // the background.
  const QRgb background = saved.pixel(main.right() - 1, main.bottom() - 1);
  int rows = 0;
  for (int y = main.top(); y < main.bottom(); ++y) {
    for (int x = main.left(); x < main.right(); ++x)
      if (saved.pixel(x, y) != background) {
        // Counts lines of pixels, not of text: the first differing pixel marks the line and ends
        // its scan. More than 5 such lines mean that something is drawn there.
        ++rows;
        break;
      }
  }
  EXPECT_GT(rows, 5);
}

}  // namespace
}  // namespace zh::test

namespace zh::test {
namespace {

// The stop and level buttons show their bundle bitmaps; where one is missing, a plain
// filled face.
TEST_F(SearchDisplayWindowTest, ButtonBitmapsAreTheBundlesOrFilled) {
  SrchDisplWindow& d = Make();
  const std::pair<BMPButton*, int> buttons[] = {{&d.StopButton(), SrchDisplWindow::kStopBitmap},
                                                {&d.LevelUpButton(), SrchDisplWindow::kLevelUpBitmap},
                                                {&d.LevelDownButton(), SrchDisplWindow::kLevelDownBitmap}};
  for (auto [button, id] : buttons) {
    const QImage shown = button->Bitmap().convertToFormat(QImage::Format_RGB32);
    // Checked before the pixels are read, because the fill test below compares with the pixel at
    // (0, 0).
    ASSERT_FALSE(shown.isNull()) << id;
    const QPixmap bundled = ResourceBitmap(id);
    // The bundle may lack the bitmap; only then does the filled face below apply.
    if (!bundled.isNull()) {
      EXPECT_EQ(shown, bundled.toImage().convertToFormat(QImage::Format_RGB32)) << id;
      continue;
    }
    // A plain face has one colour, so each pixel must equal the top left one. ASSERT ends the test
    // at the first that differs, not with a message for each pixel.
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x) ASSERT_EQ(shown.pixel(x, y), shown.pixel(0, 0)) << id;
  }
}

// The engine menu, opened from the engine's name, shows its mnemonics without '~'.
TEST_F(SearchDisplayWindowTest, TheEngineMenuShowsNoTilde) {
  services.texts[634] = "~Parameters";
  services.texts[253] = "~Load book";
  SrchDisplWindow& d = Make();
  QStringList texts;
  // Queued before the press, because the menu runs its own event loop and the press does not
  // return until it closes.
  QTimer::singleShot(0, [&texts] {
    QWidget* popup = QApplication::activePopupWidget();
    // Without a popup the list stays empty, and the assertion after the press reports it.
    if (!popup) return;
    for (const QAction* a : popup->actions()) texts << a->text();
    // Ends the menu's loop, which lets the mouse press below return.
    popup->close();
  });
  QTest::mousePress(&d.NameLine(), Qt::LeftButton);
  ASSERT_FALSE(texts.isEmpty());
  for (const QString& t : texts) EXPECT_FALSE(t.contains('~')) << t.toStdString();
  // The '~' of the text has become Qt's mnemonic mark '&', and the menu has added the dots.
  EXPECT_TRUE(texts.contains("&Parameters...")) << texts.join('|').toStdString();
}

}  // namespace
}  // namespace zh::test
