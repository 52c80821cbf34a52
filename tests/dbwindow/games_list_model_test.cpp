// The games list without a window: row texts, row layouts, the rows' games, stepping,
// the search scan with its running count, and the command and key tables.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "shell/gui_tables.h"
#include "database/game/game_header.h"
#include "dbwindow/db_commands.h"
#include "dbwindow/games_list_model.h"
#include "dbwindow/list_rows.h"
#include "support/recording_services.h"

namespace zh {
namespace {

// The record kind has to be set for the row functions to treat the header as a game; the title and
// both players stay the same, so cases differ just in their rounds and in what a test adds.
GameHeader Game(int round, int subRound) {
  GameHeader h;
  h.record = HeaderRecord::Game();
  h.white = TQPlayer("Karlsson", "Anders");
  h.black = TQPlayer("Berg", "Nils");
  h.tournament.SetTitle("Open");
  h.SetRoundPair(round, subRound);
  return h;
}

// Round and subround 0 count as absent: 3 and 1 give "(3.1)", 3 and 0 give "(3)", while a subround
// alone goes into square brackets, "[2]". The source follows after a semicolon and the annotator
// comes last in brackets of its own.
TEST(RowTexts, TournamentColumnRoundsSourceAndAnnotator) {
  struct Case {
    int round, sub;
    bool source, annotator;
    const char* expected;
  };
  const Case cases[] = {
      {3, 1, false, false, "Open (3.1)"}, {3, 0, false, false, "Open (3)"},
      {0, 2, false, false, "Open [2]"},   {0, 0, false, false, "Open"},
      {0, 0, true, false, "Open;Weekly"}, {0, 0, false, true, "Open [Holm]"},
      {4, 0, true, true, "Open (4);Weekly [Holm]"},
  };
  for (const Case& c : cases) {
    GameHeader h = Game(c.round, c.sub);
    // Both names are filled in for every case, so where the expected text lacks them it is the
    // option that keeps them out, not an empty field.
    h.source.SetTitle("Weekly");
    h.annotator.SetName("Holm");
    RowOptions options;
    options.showSource = c.source;
    options.showAnnotator = c.annotator;
    EXPECT_EQ(TournamentColumn(h, options), c.expected) << c.round << "." << c.sub;
  }
  // A text item: its round only, and its title in the name column.
  GameHeader text;
  text.record = HeaderRecord::Text();
  text.text = "Report";
  text.tournament.SetTitle("Open");
  text.SetRound(5);
  const RowTexts row = HeaderRowTexts(text, {});
  EXPECT_EQ(row.tournament, "Open (5)");
  EXPECT_EQ(row.white, "Report");
  EXPECT_EQ(row.result, "Text");
  EXPECT_FALSE(row.isGame);
}

TEST(RowTexts, FlagLettersForEachBitOfFlagsAndLevels) {
  struct Case {
    uint32_t f, l;
    const char* letters;
  };
  const Case cases[] = {
      {0, 0, ""},           {1, 0, "P"},           {2, 0, "v"},          {2, 1, "V"},
      {2, 2, "r"},          {2, 3, "R"},           {4, 0, "c"},          {4, 4, "C"},
      {8, 0, "s"},          {8, 8, "S"},           {12, 8, "c"},         {0x10, 0, "a"},
      {0x20, 0x20, "A"},    {0x100000, 0, "a"},    {0x200000, 0x100000, "A"},
      {0x200, 0, "t"},      {0x200, 0x200, "T"},   {0x10000, 0, "M"},    {0x40000, 0, "M"},
      {0x1000000, 0, "I"},  {0x80000, 0, "G"},     {0x2000000, 0, "F"},
      {0x3FF023F, 0x3FF, "PRCATMIGF"},
  };
  for (const Case& c : cases) EXPECT_EQ(FlagLetters(c.f, c.l), c.letters) << std::hex << c.f << " " << c.l;
}

TEST(RowTexts, HeaderLayoutOfAGame) {
  GameHeader h = Game(1, 0);
  h.SetWhiteElo(2400);
  // The year lies above the low nine bits of the date, which stay zero here, and the row shows the
  // year alone.
  h.SetDate(1999u << 9);
  h.SetEco(0);
  // The deleted mark is one more bit in the record type, so it is added with OR; the row must
  // still count as a game afterwards.
  h.record.type |= kDeletedBit;
  RowOptions options;
  // One letter of the first name is kept: "Karlsson" and "Anders" become "Karlsson,A".
  options.firstNameLength = 1;
  const RowTexts row = HeaderRowTexts(h, options);
  EXPECT_TRUE(row.deleted);
  EXPECT_TRUE(row.isGame);
  EXPECT_EQ(row.white, "Karlsson,A");
  EXPECT_EQ(row.black, "Berg,N");
  EXPECT_EQ(row.whiteElo, 2400);
  EXPECT_EQ(row.blackElo, 0);
  EXPECT_EQ(row.year, "1999");
  EXPECT_EQ(ReadErrorText(17), "Read error17");
  // The opening code is added after two spaces only if it has a text, so the expected line is
  // built from the header's own answer and holds in either case.
  EXPECT_EQ(NamesLine(h, 1), "Karlsson,A-Berg,N  1999" + (h.GetEcoText().empty() ? "" : "  " + h.GetEcoText()));
}

TEST(RowLayouts, CyclingAllRowsAndOneRow) {
  RowLayouts layouts;
  // Q: 0 -> 2 -> 1 -> 0, all rows following the first.
  const int expected[] = {2, 1, 0, 2};
  // Rows 0 and 299 are the first and last that have a layout, so checking both shows that the step
  // reached the whole range. The fourth step shows the cycle starting over.
  for (int step : expected) {
    EXPECT_EQ(layouts.CycleAll(), step);
    EXPECT_EQ(layouts.Of(0), step);
    EXPECT_EQ(layouts.Of(299), step);
  }
  // Row 300 is one past the end: reading it gives -1, and CycleRow below refuses it with false.
  EXPECT_EQ(layouts.Of(300), -1);
  // One row of the games list the same way, of a key list the other way.
  layouts.SetAll(0);
  EXPECT_TRUE(layouts.CycleRow(5));
  EXPECT_EQ(layouts.Of(5), 2);
  EXPECT_TRUE(layouts.CycleRowBack(6));
  EXPECT_EQ(layouts.Of(6), 1);
  EXPECT_FALSE(layouts.CycleRow(300));
  // A reset clears everything while some row still has layout 0 ...
  layouts.Reset();
  EXPECT_EQ(layouts.Of(5), 0);
  // ... and nothing once every row has a layout of its own.
  layouts.SetAll(1);
  // SetAll(1) left no row at layout 0, so this call changes nothing and row 0 keeps its 1.
  layouts.Reset();
  EXPECT_EQ(layouts.Of(0), 1);
}

// A database of `total` games; the games in `matches` match at their ply.
struct TableSource final : ScanSource {
  int32_t total = 0;
  std::map<int32_t, int32_t> matches;
  bool active = true;
  // Begin hands this to the search as the game to start with; it can lie above the number passed
  // to Search.
  int32_t first = 1;
  // Game numbers in the order they were tested; the last one shows where a stopped scan ended.
  std::vector<int32_t> tested;
  bool ended = false;
  int32_t TotalGames() override { return total; }
  bool MaskActive() override { return active; }
  int32_t Begin() override { return first; }
  // Ply 0 is a valid match, so a miss needs the separate value kNoMatch.
  int32_t Test(int32_t n) override {
    tested.push_back(n);
    const auto it = matches.find(n);
    return it == matches.end() ? GamesListModel::kNoMatch : it->second;
  }
  void End() override { ended = true; }
};

// Counts what the search asks of its view. onUpdate runs inside UpdateList, while the scan is
// still going on, which lets a test step in at a known match.
struct CountingView final : ScanView {
  int updates = 0, ends = 0;
  std::vector<std::string> status;
  GamesListModel* model = nullptr;
  std::function<void()> onUpdate;
  void UpdateList() override {
    ++updates;
    if (onUpdate) onUpdate();
  }
  void ShowEnd() override { ++ends; }
  void Status(const std::string& text) override { status.push_back(text); }
};

TEST(GamesListModel, RowsPastTheFoundCountHaveNoGame) {
  test::RecordingServices services;
  GamesListModel list(1000);
  // Rows count from 0 and games from 1, so in the unfiltered list row 999 is game 1000 and row
  // 1000 is past the end.
  EXPECT_EQ(list.RowToGame(0), 1);
  EXPECT_EQ(list.RowToGame(999), 1000);
  EXPECT_EQ(list.RowToGame(1000), 0);
  // A search result of three games: rows beyond them (the list was scrolled far down
  // before) stand for nothing, not for whatever lies behind the results.
  TableSource source;
  source.total = 1000;
  source.matches = {{10, 4}, {500, 0}, {990, 31}};
  CountingView view;
  // Search looks for matches only in a filtered list; otherwise it returns the number of all
  // games.
  list.SetFiltered(true);
  ASSERT_EQ(list.Search(1, source, view), 3);
  EXPECT_EQ(list.RowToGame(2), 990);
  EXPECT_EQ(list.MatchPlyOfRow(2), 31);
  for (int64_t row : {3, 4, 700, 999, 5000}) {
    EXPECT_EQ(list.RowToGame(row), 0) << row;
    EXPECT_EQ(list.MatchPlyOfRow(row), 0) << row;
  }
  bool reset = false;
  // A negative row gives game 1, not the first result, 10, and reports this through the optional
  // flag.
  EXPECT_EQ(list.RowToGame(-1, &reset), 1);
  EXPECT_TRUE(reset);
}

TEST(GamesListModel, StepWrapsWithABeepAndTakesTheLargerPly) {
  test::RecordingServices services;
  GamesListModel list(3);
  list.SetGotoPly(6);
  // No row is loaded in a new list, so a step forward lands on row 0 without a beep.
  auto step = list.Step(true);
  ASSERT_TRUE(step);
  EXPECT_EQ(step->row, 0);
  EXPECT_EQ(step->game, 1);
  EXPECT_EQ(step->ply, 6);
  EXPECT_FALSE(step->beep);
  list.SetLoadedRow(2);
  step = list.Step(true);
  EXPECT_TRUE(step->beep);
  EXPECT_EQ(step->row, 0);
  list.SetLoadedRow(0);
  step = list.Step(false);
  EXPECT_TRUE(step->beep);
  EXPECT_EQ(step->row, 2);
  EXPECT_EQ(step->game, 3);
  // In a search result: the match ply when it is larger than the list's ply.
  TableSource source;
  source.total = 3;
  source.matches = {{2, 3}, {3, 20}};
  CountingView view;
  list.SetFiltered(true);
  list.Search(1, source, view);
  // -1 stands for no loaded row, so the next step takes the first result, game 2. Its match ply 3
  // is below the list's 6, so 6 is used; game 3 then matches at 20, which is larger and wins.
  list.SetLoadedRow(-1);
  step = list.Step(true);
  EXPECT_EQ(step->game, 2);
  EXPECT_EQ(step->ply, 6);
  list.SetLoadedRow(0);
  step = list.Step(true);
  EXPECT_EQ(step->game, 3);
  EXPECT_EQ(step->ply, 20);
  // An empty list has no row to wrap to, so the step comes back empty.
  EXPECT_FALSE(GamesListModel(0).Step(true));
}

TEST(GamesListModel, SearchRepaintsTheFirstHundredAndGrowsItsArrays) {
  test::RecordingServices services;
  TableSource source;
  source.total = 20000;
  // Every even game matches. Game 14 gets ply 14 % 7 = 0 and must still be counted, or the total
  // would fall short of 10000.
  for (int32_t g = 2; g <= 20000; g += 2) source.matches[g] = g % 7;
  GamesListModel list(20000);
  list.SetFiltered(true);
  CountingView view;
  EXPECT_EQ(list.Search(1, source, view), 10000);
  // 99 repaints for the first matches, two at 5000 and 10000, one at the end.
  EXPECT_EQ(view.updates, 99 + 2 + 1);
  EXPECT_EQ(view.ends, 1);
  EXPECT_GE(list.Capacity(), 10000u);
  EXPECT_EQ(list.Results().front(), 2);
  // The fourth result is game 8, so the plies must stay in step with the games as the arrays grow.
  EXPECT_EQ(list.MatchPlies()[3], 8 % 7);
  // The status shows the game reached, then the number found.
  EXPECT_EQ(view.status.back(), "20000 10000");
  EXPECT_TRUE(source.ended);
  EXPECT_EQ(services.CallsStartingWith("WarningBox").size(), 0u);
  // Both the list's own state and the program's running job must be released, since a job still
  // marked as running makes the next search refuse.
  EXPECT_FALSE(list.Searching());
  EXPECT_FALSE(services.processRunning);
}

TEST(GamesListModel, SearchEndsOnEmptyMasksRefusalsStopsAndNothingFound) {
  test::RecordingServices services;
  TableSource source;
  source.total = 50;
  source.first = 5;
  GamesListModel list(50);
  CountingView view;
  // Not filtered, or no criterion: all games, no message.
  EXPECT_EQ(list.Search(1, source, view), 50);
  list.SetFiltered(true);
  source.active = false;
  EXPECT_EQ(list.Search(1, source, view), 50);
  // Search itself switches the filter off when there is no criterion, which is why it is set again
  // before the next case.
  EXPECT_FALSE(list.Filtered());
  EXPECT_TRUE(services.calls.empty());
  // Nothing found: the warning, from the database's first candidate on.
  source.active = true;
  list.SetFiltered(true);
  EXPECT_EQ(list.Search(1, source, view), 0);
  // The scan starts at the source's 5 although Search was given 1.
  EXPECT_EQ(source.tested.front(), 5);
  EXPECT_EQ(services.CallsStartingWith("WarningBox: No games found").size(), 1u);
  // A refused job finds nothing and says nothing.
  services.calls.clear();
  services.processRunning = true;
  source.tested.clear();
  EXPECT_EQ(list.Search(1, source, view), 0);
  EXPECT_TRUE(source.tested.empty());
  EXPECT_TRUE(services.CallsStartingWith("WarningBox").empty());
  services.processRunning = false;
  // The stop request of the program is read on every tenth game; between those the
  // list's own flag decides (Escape clears it).
  source.matches = {{7, 0}};
  // One answer is used at game 10 and the next at game 20, so the scan ends with 20 tested. The
  // match at game 7 came earlier and stays in the count.
  services.stopAnswers = {false, true};
  source.tested.clear();
  EXPECT_EQ(list.Search(1, source, view), 1);
  EXPECT_EQ(source.tested.back(), 20);
  source.tested.clear();
  // The repaint for game 7 clears the flag in the middle of the scan, so game 8 is not tested any
  // more. No tenth game is reached, and the program's stop request plays no part.
  view.onUpdate = [&list] { list.StopSearching(); };
  EXPECT_EQ(list.Search(1, source, view), 1);
  EXPECT_EQ(source.tested.back(), 7);
  // The flag is set again after a stopped search, so the stop does not carry over.
  EXPECT_TRUE(list.KeepSearching());
}

TEST(DbCommands, ButtonsCarryTheirCodesAndCodesReachTheirCommands) {
  const std::vector<std::pair<int, DbCommand>> expected = {
      {19, DbCommand::kOpenDatabase},  {20, DbCommand::kPickList},         {21, DbCommand::kNewDatabase},
      {34, DbCommand::kChooseOpeningsKey}, {37, DbCommand::kCopySelected},  {35, DbCommand::kReorganise},
      {36, DbCommand::kArchive},       {29, DbCommand::kShowGamesList},     {22, DbCommand::kSearch},
      {30, DbCommand::kShowKey},       {23, DbCommand::kLoadSelected},      {24, DbCommand::kSaveGame},
      {25, DbCommand::kReplaceGame},   {26, DbCommand::kToggleDeleted},     {33, DbCommand::kOpeningsKeyAtGame},
      {27, DbCommand::kPrintSelected}, {28, DbCommand::kChooseAnalysisKind}, {17, DbCommand::kShowGameWindow},
  };
  // The loop below indexes the buttons by position, so a different size has to end the test here.
  // Position matters too: the table fixes the order of the buttons as well as their codes.
  ASSERT_EQ(DbButtons().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(DbButtons()[i].code, expected[i].first);
    EXPECT_EQ(DbCommandOfCode(expected[i].first).command, expected[i].second);
  }
  EXPECT_EQ(DbButtonLabel(DbButtons()[1]), "Pick");
  EXPECT_EQ(DbCommandOfCode(30), (DbAction{DbCommand::kShowKey, 4}));
  // Codes 30 and 32 share a command and differ in the key they pass along. 32 works without having
  // a button, and 31 stands for nothing.
  EXPECT_EQ(DbCommandOfCode(32), (DbAction{DbCommand::kShowKey, 0x200000}));
  EXPECT_EQ(DbCommandOfCode(31).command, DbCommand::kNone);
}

TEST(DbCommands, KeysOfTheWindowAndOfTheList) {
  using namespace key;
  // Modifiers must match exactly: F5 copies, Shift+F5 does nothing. An empty action differs from
  // kSwallow: plain Q gets the empty one and has a meaning in the list table below, while plain B
  // and V get kSwallow. Alt+2 passes 0x200000 and Alt+5 passes 0x1000000, the same value shifted
  // left by three.
  const std::vector<std::pair<int, DbAction>> window = {
      {kAlt | Digit(2), {DbCommand::kShowKey, 0x200000}},  {kAlt | Digit(5), {DbCommand::kShowKey, 0x1000000}},
      {kCtrl | Digit(2), {}},                               {kCtrl | kShift | Letter('B'), {DbCommand::kBlunderCheck}},
      {Letter('B'), {DbCommand::kSwallow}},                 {kCtrl | Letter('C'), {DbCommand::kOpeningsKeyAtGame}},
      {kCtrl | Letter('K'), {DbCommand::kShowKey, 4}},      {kCtrl | Letter('L'), {DbCommand::kShowGamesList}},
      {kAlt | Letter('M'), {DbCommand::kSearch}},           {kCtrl | Letter('O'), {DbCommand::kOpenDatabase}},
      {kAlt | Letter('O'), {DbCommand::kChooseOpeningsKey}}, {kCtrl | Letter('P'), {DbCommand::kPickList}},
      {kCtrl | Letter('R'), {DbCommand::kReplaceGame}},     {kCtrl | Letter('S'), {DbCommand::kSaveGame}},
      {kShift | kAlt | Letter('T'), {DbCommand::kMateTraining}}, {Letter('T'), {DbCommand::kCrosstable}},
      {kCtrl | kShift | Letter('V'), {DbCommand::kRatingList}}, {Letter('V'), {DbCommand::kSwallow}},
      {kCtrl | Letter('X'), {DbCommand::kNewDatabase}},     {kCtrl | Letter('Y'), {DbCommand::kAnalyseSelected}},
      {kCtrl | Letter('Z'), {DbCommand::kArchive}},         {Letter('Z'), {DbCommand::kSwallow}},
      {kAlt | Function(4), {DbCommand::kCloseRequest}},     {Function(5), {DbCommand::kCopySelected}},
      {kShift | Function(5), {}},                           {Function(6), {DbCommand::kShowGameWindow}},
      {Function(12), {DbCommand::kShowGameWindow}},         {kEscape, {DbCommand::kEscape}},
      {kCtrl | kAlt | kDown, {DbCommand::kMinimiseFrame}},  {Letter('Q'), {}},
  };
  for (const auto& [code, action] : window) EXPECT_EQ(DbKeyAction(code), action) << std::hex << code;

  // Some keys appear in both tables. Alt+M means search in each, but Alt+F4 must be kNone here,
  // because the window takes it as a close request while plain F4 reloads the selected game.
  const std::vector<std::pair<int, ListKey>> list = {
      {kCtrl | Letter('F'), ListKey::kSearch},   {kAlt | Letter('M'), ListKey::kSearch},
      {kCtrl | Letter('G'), ListKey::kGoToGame}, {Letter('J'), ListKey::kMovePlies},
      {Letter('O'), ListKey::kOverview},         {Letter('Q'), ListKey::kCycleLayout},
      {Letter('W'), ListKey::kEditHeader},       {Function(2), ListKey::kAttributes},
      {Function(4), ListKey::kReloadSelected},   {kAlt | Function(4), ListKey::kNone},
      {kAlt | kLeft, ListKey::kColumnsLeft},     {kAlt | kRight, ListKey::kColumnsRight},
      {kTab, ListKey::kToggleFilter},            {kShift | kTab, ListKey::kNone},
      {kDelete, ListKey::kToggleDeleted},        {kCtrl | Digit(2), ListKey::kNone},
  };
  for (const auto& [code, which] : list) EXPECT_EQ(ListKeyOf(code), which) << std::hex << code;
}

}  // namespace
}  // namespace zh
