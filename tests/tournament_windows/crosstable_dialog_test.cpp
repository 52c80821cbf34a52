// The crosstable dialog off screen over the generated events of the reference script:
// the copied text against the script's count, picks by double click against the PGN,
// the drawn cells, the dialog's buttons, printing, and the two mended limits.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QFrame>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <set>

#include "app_ui/qt_app.h"
#include "core/toolbox/int_array.h"
#include "database/game/game_item.h"
#include "support/recording_services.h"
#include "tournament/crosstable_events.h"
#include "tournament/crosstable_kinds.h"
#include "tournament/ui/table_dialog.h"
#include "tournament_windows/window_support.h"

namespace zh::test {
namespace {

// QApplication::clipboard() needs the application object, so a test calls TestApp() before it gets
// here.
std::string ClipboardText() {
  return QApplication::clipboard()->text().toStdString();
}

// Copies the table of the tournament of game 1 with tab filling through the dialog.
std::string CopiedTable(Database& db, int kind) {
  // The handler is set before the dialog is asked for, because ShowTournamentCrosstable returns
  // only once the dialog has ended. The handler therefore does all the work inside it and ends it
  // with accept().
  OnNextModal<TableDialog>([kind](TableDialog& d) {
    EXPECT_TRUE(d.Table() && d.Table()->Kind() && d.Table()->Kind()->GetKind() == kind);
    // This answers the choice between two that Copy puts up, so it has to be armed before the
    // click. Answer 2 is the text with tab filling; answer 1 is the one ALongTableIsCopiedWhole
    // compares with WriteText(false).
    ChooseNextOfTwo(2);
    d.Copy().click();
    d.accept();
  });
  int32_t picked = 0;
  EXPECT_EQ(ShowTournamentCrosstable(db, 1, &picked, true), 1);
  // Copying and accepting is no pick, so the out parameter stays at 0.
  EXPECT_EQ(picked, 0);
  return ClipboardText();
}

// The parameter names the event's file, the kind of table the dialog must recognise for it, and
// the script's check, which may be null.
class CrosstableEvents : public ::testing::TestWithParam<ReferenceEvent> {};

// Checks each event in two ways: the script recounts the standings from the PGN and compares them
// with the copied text, and each player's name is looked for in that text. Events without a check
// get the second part only.
TEST_P(CrosstableEvents, TheCopiedTableGivesTheScriptsStandings) {
  TestApp();
  RecordingServices services;
  LoadEnglishMessages(services);
  const ReferenceEvent& e = GetParam();
  auto db = GeneratedEvents::Get().Import({e.file}, std::string(e.file) + "-copy");
  ASSERT_TRUE(db);
  const std::string text = CopiedTable(*db, e.kind);
  ASSERT_FALSE(text.empty());
  const std::string pgn = GeneratedEvents::Get().Pgn(e.file);
  if (e.check) {
    const std::string table = GeneratedEvents::Get().Folder() + "/" + e.file + "-clip.txt";
    // The stream is a temporary, so it is flushed and closed at the end of this statement. The
    // script started on the next line can then read the whole file.
    std::ofstream(table) << text;
    EXPECT_EQ(RunReferenceScript(std::string("check ") + e.check + " " + pgn + " " + table),
              "ok\n");
  }
  // Every player of the PGN stands in the table.
  for (const PgnGame& g : ReadPgnGames(pgn))
    for (const std::string& name : {g.white, g.black})
      EXPECT_NE(text.find(name), std::string::npos) << name;
}

// The file name becomes the test's name, so it must be unique in the list and consist of letters,
// digits and underscores, as googletest demands.
INSTANTIATE_TEST_SUITE_P(Generated, CrosstableEvents, ::testing::ValuesIn(kReferenceEvents),
                         [](const auto& info) { return std::string(info.param.file); });

// A table of the whole event on a widget large enough to show it.
std::unique_ptr<TournamentTable> ShownTable(Database& db, int fontHeight = 16) {
  // Callers declare the database before the table, so that it is destroyed after the table built
  // on it.
  TableDisplay display;
  display.fontHeight = fontHeight;
  auto table = std::make_unique<TournamentTable>(
      nullptr, db, GameNumberRange::FromRange(1, db.GetCount()), display);
  table->resize(1200, 900);
  table->show();
  return table;
}

// Double-clicks the centre of a text of the layout, scrolled into view first.
void DoubleClickAt(TournamentTable& table, const TableText& t) {
  // The origin is where the layout's zero point lies in the widget, so scrolling down or right
  // makes it negative. A text at x = 500 with width 60 asks for origin -480 and so appears at 20.
  // Its centre 530 is then clicked at 530 - 480 = 50. The click adds Origin() as read back from
  // the table, so it also hits if the table has settled on another origin than the one asked for.
  table.ScrollTo(QPoint(static_cast<int>(-(t.x - 20)), static_cast<int>(-(t.y - 20))));
  const QPoint centre(static_cast<int>(t.x + t.width / 2), static_cast<int>(t.y + t.height / 2));
  QTest::mouseDClick(&table, Qt::LeftButton, {}, centre + table.Origin());
}

// The game that a double click on the text picks.
int32_t PickAt(TournamentTable& table, const TableText& t) {
  // The start value -5 is none of the answers the tests expect (-1, 0 or a game number), so a
  // double click that never reaches the link shows up as a failure.
  int32_t picked = -5;
  table.pickLink = [&] { picked = table.GameAtClick(); };
  DoubleClickAt(table, t);
  return picked;
}

// The expected game is worked out without the number stored in the cell: the cell's place gives
// the players and the meeting or round, and these are looked up in the PGN. A layout that carried
// a wrong game number would therefore not confirm itself.
TEST(CrosstablePick, ADoubleClickOnAResultGivesItsGameAsThePgnHasIt) {
  TestApp();
  RecordingServices services;
  LoadEnglishMessages(services);
  for (const char* event : {"roundrobin", "swiss", "simul", "team", "multi"}) {
    SCOPED_TRACE(event);
    auto db = GeneratedEvents::Get().Import({event}, std::string(event) + "-pick");
    ASSERT_TRUE(db);
    const std::vector<PgnGame> pgn = ReadPgnGames(GeneratedEvents::Get().Pgn(event));
    auto table = ShownTable(*db);
    ASSERT_TRUE(table->Kind());
    const CTourManager& m = table->Kind()->Manager();
    const Tournament& kind = *table->Kind();
    const TableLayout& layout = table->Layout();
    auto rowName = [&](int32_t r) { return m.Player(m.Row(r).player).name; };
    auto slotName = [&](int32_t slot) { return m.Player(slot).name; };
    int cells = 0;
    for (const TableText& t : layout.texts) {
      // Cells without a game, such as the diagonal with its -1, have nothing to look up in the
      // PGN.
      if (!t.IsCell() || t.game < 1) continue;
      ++cells;
      const int32_t picked = PickAt(*table, t);
      // The players and the meeting (or round) of the cell as the table shows them;
      // the game is then looked up in the PGN alone.
      const int32_t row = layout.RowAt(t.y), column = layout.ColumnAt(t.x);
      ASSERT_GE(row, 0);
      ASSERT_GE(column, 0);
      // Several meetings of one pair stand side by side in a cell as texts of equal width, and the
      // slot counts them from 1. With a column beginning at 200 and texts 30 wide, a text at x =
      // 232 gives 32 / 30 = 1, so slot 2. The max keeps a text of width 0 from dividing by zero.
      const int slot = static_cast<int>((t.x - layout.columns[static_cast<size_t>(column)].begin) /
                                        std::max(1, t.width)) +
                       1;
      std::string a, b;
      int meeting = 1, round = 0;
      // The kind tells which class the table really has, so each static_cast below holds only
      // inside its own case. The knock-out is not among the events above and has no case here.
      switch (kind.GetKind()) {
        case kRoundRobinKind:
          a = rowName(row), b = rowName(column), meeting = slot;
          break;
        case kOpenKind:
          // The columns of the open table are rounds, so the player and the round are enough to
          // find the game. The opponent stays empty, and a round above 0 selects the other search
          // rule below.
          a = rowName(row), round = column + 1;
          break;
        case kMultiKind: {
          const auto& multi = static_cast<const MultiTournament&>(kind);
          // TeamA and TeamB hold player slots, not rows of the standings, hence slotName instead
          // of rowName.
          a = slotName(multi.TeamA()[static_cast<size_t>(row)]),
          b = slotName(multi.TeamB()[static_cast<size_t>(column)]);
          meeting = slot;
          break;
        }
        case kSimulKind: {
          const auto& simul = static_cast<const SimultanTournament&>(kind);
          // Each row is one opponent of the giver. The meeting keeps its start value 1, so the
          // first game of the two is expected.
          a = slotName(simul.Giver()), b = slotName(simul.Opponents()[static_cast<size_t>(row)]);
          break;
        }
        case kTeamKind: {
          const auto line =
              static_cast<const TeamTournament&>(kind).Lines()[static_cast<size_t>(row)];
          // A row is a pair of players here, and the columns are their successive meetings.
          a = slotName(line.first), b = slotName(line.second), meeting = column + 1;
          break;
        }
      }
      int32_t expected = -1;
      // Game numbers start at 1 while the list starts at 0, hence i + 1. The search ends at the
      // first hit.
      for (size_t i = 0; i < pgn.size() && expected < 0; ++i) {
        const PgnGame& g = pgn[i];
        const bool plays = g.white == a || g.black == a;
        // The order of the conditions matters: the meeting is counted down only for a game between
        // the two players, whichever had White. For meeting 2 the first such game brings it to 1
        // and is passed over, the second brings it to 0 and is the one expected.
        if (round > 0 ? plays && g.round == std::to_string(round)
                      : plays && (g.white == b || g.black == b) && --meeting == 0)
          expected = static_cast<int32_t>(i + 1);
      }
      EXPECT_EQ(picked, expected) << t.text << " " << a << " " << b;
    }
    // Without this a layout that yielded no cells would pass, since the loop would have compared
    // nothing.
    EXPECT_GT(cells, 3);
  }
}

TEST(CrosstablePick, EmptyCellsAndTheOpenTableWithoutGridGiveMinusOneTheKnockOutZero) {
  TestApp();
  RecordingServices services;
  LoadEnglishMessages(services);
  auto rr = GeneratedEvents::Get().Import({"roundrobin"}, "rr-empty");
  auto table = ShownTable(*rr);
  const auto& texts = table->Layout().texts;
  const auto diagonal = std::find_if(texts.begin(), texts.end(),
                                     [](const TableText& t) { return t.IsCell() && t.game == -1; });
  // This must stop the test, as the end iterator may not be dereferenced on the next line.
  ASSERT_NE(diagonal, texts.end());
  EXPECT_EQ(PickAt(*table, *diagonal), -1);

  // Two players who met twice: no round grid.
  EventDatabase open;
  // The last number is the round: A and B meet in round 1 and again in round 2.
  open.Add({"A, a", "B, b", 2, 1}), open.Add({"C, c", "D, d", 1, 1}),
      open.Add({"A, a", "B, b", 0, 2});
  open.Add({"C, c", "E, e", 2, 2}), open.Add({"D, d", "E, e", 2, 3});
  auto noGrid = ShownTable(open.db);
  ASSERT_EQ(noGrid->Kind()->GetKind(), kOpenKind);
  // The cast is valid only because the kind was asserted just before.
  ASSERT_FALSE(static_cast<const OpenTournament*>(noGrid->Kind())->HasGrid());
  // Names and headings are clicked here as well as results, and none of them may give a game.
  for (const TableText& t : noGrid->Layout().texts) EXPECT_EQ(PickAt(*noGrid, t), -1) << t.text;

  auto ko = GeneratedEvents::Get().Import({"knockout"}, "ko-pick");
  auto koTable = ShownTable(*ko);
  ASSERT_EQ(koTable->Kind()->GetKind(), kKnockOutKind);
  // The 0 shows that the link was called: PickAt would return -5 otherwise, and a text without a
  // game in the other tables gives -1.
  EXPECT_EQ(PickAt(*koTable, koTable->Layout().texts.back()), 0);
}

TEST(CrosstablePick, ThePickEndsTheDialogWithThatGame) {
  TestApp();
  RecordingServices services;
  LoadEnglishMessages(services);
  auto db = GeneratedEvents::Get().Import({"roundrobin"}, "rr-dialog");
  int32_t expected = 0;
  OnNextModal<TableDialog>([&expected](TableDialog& d) {
    for (const TableText& t : d.Table()->Layout().texts)
      if (t.IsCell() && t.game > 0) {
        expected = t.game;
        // No accept() follows: if the link did not end the dialog, nothing in this handler would.
        DoubleClickAt(*d.Table(), t);  // the table's own link ends the dialog
        return;
      }
  });
  int32_t picked = 0;
  // The call starts from game 7 rather than 1 to show that the return value is the game it was
  // opened for, while the picked game comes back through the pointer.
  EXPECT_EQ(ShowTournamentCrosstable(*db, 7, &picked, false), 7);
  EXPECT_GT(expected, 0);
  EXPECT_EQ(picked, expected);
}

// Looks for one pixel darker than grey 160, on a scale from 0 for black to 255 for white, so faint
// edge smoothing or a light background does not count. A rectangle wholly outside the image leaves
// nothing to loop over and gives false.
bool HasInk(const QImage& image, QRect r) {
  r = r.intersected(image.rect());
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (qGray(image.pixel(x, y)) < 160) return true;
  return false;
}

TEST(CrosstableGrab, NamesAndResultsAreDrawnWhereTheLayoutPutsThem) {
  TestApp();
  RecordingServices services;
  LoadEnglishMessages(services);
  for (const char* event : {"roundrobin", "swiss", "knockout", "multi", "simul", "team"}) {
    SCOPED_TRACE(event);
    auto db = GeneratedEvents::Get().Import({event}, std::string(event) + "-grab");
    auto table = ShownTable(*db);
    const TableLayout& layout = table->Layout();
    // The widget grows to the whole layout plus a margin but stops at 3000 pixels each way, which
    // bounds the grabbed image. Texts that do not fit into it are skipped below.
    table->resize(static_cast<int>(std::min<int64_t>(layout.width + 40, 3000)),
                  static_cast<int>(std::min<int64_t>(layout.height + 40, 3000)));
    const QImage image = table->grab().toImage();
    int checked = 0;
    for (const TableText& t : layout.texts) {
      const bool name = t.font == TableFont::kName;
      // A result cell holding only spaces draws nothing, so it cannot be asked for ink.
      const bool result = t.IsCell() && t.text.find_first_not_of(' ') != std::string::npos;
      if (!name && !result) continue;
      if (t.y + t.height > image.height() || t.x + t.width > image.width()) continue;
      ++checked;
      EXPECT_TRUE(HasInk(image, QRect(static_cast<int>(t.x), static_cast<int>(t.y),
                                      std::max(t.width, 1), t.height)))
          << t.text << " at " << t.x << "," << t.y;
    }
    EXPECT_GT(checked, 5);
  }
}

TEST(CrosstableGrab, TheTitleIsDrawnOnlyWhileTheTopIsVisible) {
  TestApp();
  RecordingServices services;
  LoadEnglishMessages(services);
  auto db = GeneratedEvents::Get().Import({"swiss"}, "swiss-title");
  auto table = ShownTable(*db);
  const TableLayout& layout = table->Layout();
  const TableText* title = layout.Title();
  ASSERT_TRUE(title);
  const QRect titleRect(static_cast<int>(title->x), static_cast<int>(title->y), title->width,
                        title->height);
  // The painter is not shifted, so both passes measure in layout coordinates. In the second pass
  // the requested part begins at the title's lower edge, and the title's place must then stay
  // white.
  for (const bool top : {true, false}) {
    QImage image(static_cast<int>(layout.width), 400, QImage::Format_RGB32);
    // A new QImage has undefined contents; without the fill HasInk could find dark pixels that
    // nobody drew.
    image.fill(Qt::white);
    QPainter painter(&image);
    const int from = top ? 0 : static_cast<int>(layout.titleBottom);
    PaintTableLayout(painter, layout, TableFonts(16),
                     QRect(0, from, static_cast<int>(layout.width), 400));
    painter.end();
    EXPECT_EQ(HasInk(image, titleRect), top);
  }
}

TEST(CrosstableDialog, TheFontHeightIsLimitedAndRebuildsTheTable) {
  TestApp();
  RecordingServices services;
  LoadEnglishMessages(services);
  auto db = GeneratedEvents::Get().Import({"roundrobin"}, "rr-font");
  TableDialog dialog(nullptr, *db, 1, true);
  dialog.resize(1000, 700);
  dialog.LoadTournament(1);
  dialog.show();
  // Pairs of the typed and the used height: 2 is raised to 4, 200 is cut to 128, and 20 lies
  // within the limits and stays.
  for (const auto& [typed, used] : {std::pair{2, 4}, {200, 128}, {20, 20}}) {
    dialog.FontField().setValue(typed);
    // QSpinBox does not emit editingFinished for setValue, so the test sends the signal that ends
    // a user's input.
    emit dialog.FontField().editingFinished();
    EXPECT_EQ(dialog.FontHeight(), used);
    EXPECT_EQ(dialog.FontField().value(), used);
    ASSERT_TRUE(dialog.Table());
    const TableSpan row = dialog.Table()->Layout().rows.front();
    // A row is the font height plus 4, that is 8, 132 and 24 in the three passes. This shows that
    // the table was built again and not only the number changed.
    EXPECT_EQ(row.end - row.begin, used + 4);
  }
}

TEST(CrosstableDialog, WithoutAPickTheCallerGetsZeroAndTheStartGame) {
  TestApp();
  RecordingServices services;
  LoadEnglishMessages(services);
  auto db = GeneratedEvents::Get().Import({"team"}, "team-close");
  OnNextModal<TableDialog>([](TableDialog& d) { d.CloseButton().click(); });
  // The -7 must be overwritten: closing without a pick reports 0 and does not leave the caller's
  // value alone.
  int32_t picked = -7;
  EXPECT_EQ(ShowTournamentCrosstable(*db, 4, &picked, true), 4);
  EXPECT_EQ(picked, 0);
}

TEST(CrosstableDialog, StepsAcrossTournamentsAndResetsTheTolerance) {
  TestApp();
  RecordingServices services;
  LoadEnglishMessages(services);
  auto db = GeneratedEvents::Get().Import({"roundrobin", "swiss", "knockout"}, "three");
  // The three events lie one after another in the database, so the Swiss begins at game rr + 1 and
  // the knock-out at rr + swiss + 1.
  const int rr = static_cast<int>(ReadPgnGames(GeneratedEvents::Get().Pgn("roundrobin")).size());
  const int swiss = static_cast<int>(ReadPgnGames(GeneratedEvents::Get().Pgn("swiss")).size());
  TableDialog dialog(nullptr, *db, 1, true);
  dialog.resize(1000, 700);
  dialog.LoadTournament(1);
  EXPECT_EQ(dialog.Table()->Kind()->GetKind(), kRoundRobinKind);
  dialog.RoundRobin().click();
  EXPECT_EQ(dialog.Tolerance(), kLooseRoundRobin);
  dialog.RoundRobin().click();
  EXPECT_EQ(dialog.Tolerance(), kStrictRoundRobin);
  // The button toggles. This third click leaves the tolerance loose again, so that the strict
  // value found after Next can only come from the step to another tournament.
  dialog.RoundRobin().click();
  dialog.Next().click();
  EXPECT_EQ(dialog.Tolerance(), kStrictRoundRobin);
  EXPECT_EQ(dialog.CurrentGame(), rr + 1);
  EXPECT_EQ(dialog.Table()->Kind()->GetKind(), kOpenKind);
  dialog.Next().click();
  EXPECT_EQ(dialog.CurrentGame(), rr + swiss + 1);
  EXPECT_EQ(dialog.Table()->Kind()->GetKind(), kKnockOutKind);
  // Made loose once more, to show that Previous resets it as Next does.
  dialog.RoundRobin().click();
  dialog.Previous().click();
  EXPECT_EQ(dialog.Tolerance(), kStrictRoundRobin);
  EXPECT_EQ(dialog.CurrentGame(), rr + 1);
  dialog.Previous().click();
  EXPECT_EQ(dialog.CurrentGame(), 1);
  EXPECT_EQ(dialog.Table()->Kind()->GetKind(), kRoundRobinKind);
}

TEST(CrosstableDialog, TheButtonRowStandsCentredOnTheCloseButton) {
  TestApp();
  RecordingServices services;
  auto db = GeneratedEvents::Get().Import({"team"}, "team-layout");
  TableDialog dialog(nullptr, *db, 1, false);
  dialog.resize(1000, 700);
  dialog.LoadTournament(1);
  // For a dialog of 1000 by 700 the close button, 100 wide, starts at (1000 - 100) / 2 = 450, and
  // the row stands 40 above the lower edge. The other buttons keep fixed distances from it:
  // Previous ends at 435, 15 to its left, and Next begins at 565, 15 to its right.
  EXPECT_EQ(dialog.CloseButton().geometry(), QRect(450, 660, 100, 30));
  EXPECT_EQ(dialog.Previous().geometry(), QRect(395, 660, 40, 30));
  EXPECT_EQ(dialog.FontField().geometry(), QRect(320, 660, 60, 25));
  EXPECT_EQ(dialog.RoundRobin().geometry(), QRect(265, 660, 40, 30));
  EXPECT_EQ(dialog.Next().geometry(), QRect(565, 660, 40, 30));
  EXPECT_EQ(dialog.Copy().geometry(), QRect(630, 660, 100, 30));
  EXPECT_EQ(dialog.Print().geometry(), QRect(765, 660, 100, 30));
  // A QRect made of two points includes both corners, so the frame covers 10 to 980 and 10 to 630.
  // The table lies 2 pixels inside it on each side.
  EXPECT_EQ(dialog.Frame().geometry(), QRect(QPoint(10, 10), QPoint(980, 630)));
  EXPECT_EQ(dialog.Table()->geometry(), QRect(QPoint(12, 12), QPoint(978, 628)));
  // The dialog was built with false as its last argument, which hides the two step buttons; their
  // geometry is set all the same.
  EXPECT_TRUE(dialog.Previous().isHidden());
  EXPECT_TRUE(dialog.Next().isHidden());
}

TEST(CrosstableDialog, ATableOfTwoTournamentsShowsItsMessageAndCannotBeCut) {
  TestApp();
  RecordingServices services;
  LoadEnglishMessages(services);
  auto db = GeneratedEvents::Get().Import({"simul", "team"}, "mixed");
  auto list = std::make_unique<SortedLONGArr>();
  // The first game belongs to the simultaneous display and the last to the team match, so the list
  // mixes two tournaments.
  list->Append(1), list->Append(db->GetCount());
  OnNextModal<TableDialog>([&services](TableDialog& d) {
    d.show();
    EXPECT_EQ(d.Table()->Message(), "Games from different tournaments");
    const QImage image = d.Table()->grab().toImage();
    EXPECT_TRUE(HasInk(image, QRect(20, 20, 200, 20)));
    // The message starts at (20, 20); the corner before it must stay blank, or the ink found above
    // might be something other than the text.
    EXPECT_FALSE(HasInk(image, QRect(0, 0, 19, 19)));
    d.Copy().click();
    EXPECT_EQ(services.calls.back(), "ErrorBox: Cant cut table");
    d.accept();
  });
  int32_t picked = 0;
  EXPECT_EQ(ShowGamesCrosstable(*db, std::move(list), &picked, false), 1);
  EXPECT_EQ(picked, 0);
}

// A tournament of texts alone: the error box, then the dialog without a table.
TEST(CrosstableDialog, AnEmptyTournamentOpensTheDialogWithoutATable) {
  TestApp();
  RecordingServices services;
  LoadEnglishMessages(services);
  TqgDatabase db(GeneratedEvents::Get().Folder() + "/texts", true);
  TQTextItem text;
  text.header.record = HeaderRecord::Text();
  text.header.tournament.SetTitle("Only Texts");
  text.SetTitle(0, "Report");
  ASSERT_EQ(db.AppendText(text), kDbDone);
  ASSERT_EQ(db.GetCount(), 1);
  bool shown = false;
  OnNextModal<TableDialog>([&shown](TableDialog& d) {
    shown = true;
    EXPECT_EQ(d.Table(), nullptr);
    d.Copy().click();  // nothing to copy: no box
    d.accept();
  });
  int32_t picked = 5;
  EXPECT_EQ(ShowTournamentCrosstable(db, 1, &picked, true), 1);
  EXPECT_TRUE(shown);
  EXPECT_EQ(picked, 0);
  // Exactly one box: it comes from opening the tournament, and the Copy click has added none.
  EXPECT_EQ(std::count(services.calls.begin(), services.calls.end(),
                       "ErrorBox: No games / only texts in tournament"),
            1);
}

TEST(CrosstablePrint, TheSwissOnPdfPagesHoldsEveryNameOnceInStandingsOrder) {
  TestApp();
  RecordingServices services;
  LoadEnglishMessages(services);
  auto db = GeneratedEvents::Get().Import({"swiss"}, "swiss-print");
  const std::string pdf = GeneratedEvents::Get().Folder() + "/swiss.pdf";
  // No printer: the PDF file is picked in the save dialog.
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  // The crosstable code asks this function for its printer. The function refers to the local
  // printer object, so the entry is set back to nullptr below, after the last print.
  InstalledCrosstableEnvironment().printer = [&printer] { return &printer; };
  TableDialog dialog(nullptr, *db, 1, false);
  dialog.resize(1000, 700);
  dialog.LoadTournament(1);
  const auto picked = [](const std::string& path) {
    FileDialogAnswer answer;
    answer.ok = true;
    answer.path = path;
    return answer;
  };
  // Each print takes one answer for its save dialog, so the answers are set anew before each call.
  services.fileDialogAnswers = {picked(pdf)};
  ASSERT_TRUE(dialog.PrintTable());
  // A folder where the file should be: the printer refuses, and the user is told why,
  // with the file.
  services.fileDialogAnswers = {picked(GeneratedEvents::Get().Folder())};
  EXPECT_FALSE(dialog.PrintTable());
  EXPECT_EQ(services.calls.back(), "ErrorBox: The printer did not accept the job.\nThe file could not be written (" +
                                       std::string(std::strerror(EISDIR)) + "): " + GeneratedEvents::Get().Folder());
  // A full disk: said with its cause and the file; the next print, into a file with
  // room, is whole and said as printed.
  services.fileDialogAnswers = {picked("/dev/full")};
  // On Linux each write to /dev/full fails with "no space left", which gives a full disk without
  // filling one.
  EXPECT_FALSE(dialog.PrintTable());
  EXPECT_EQ(services.calls.back(), "ErrorBox: The print could not be written\nNo space left on the disk: /dev/full");
  const std::string again = GeneratedEvents::Get().Folder() + "/swiss-again.pdf";
  services.fileDialogAnswers = {picked(again)};
  ASSERT_TRUE(dialog.PrintTable());
  EXPECT_EQ(services.calls.back(), "InfoBox: Printed into the file\n" + again);
  // The extracted texts are compared and not the files, because two PDF files of the same print
  // can differ in details such as their creation time.
  EXPECT_EQ(CommandOutput(std::string(ZH_PDFTOTEXT) + " -layout " + again + " -"),
            CommandOutput(std::string(ZH_PDFTOTEXT) + " -layout " + pdf + " -"));
  InstalledCrosstableEnvironment().printer = nullptr;
  const std::string words = CommandOutput(std::string(ZH_PDFTOTEXT) + " -layout " + pdf + " -");
  const CTourManager& m = dialog.Table()->Kind()->Manager();
  // Holds the place of the previous name. Each name must be found at or after it, which proves the
  // order of the standings, and a second find must fail, which proves that no row is printed twice
  // where a page ends.
  size_t at = 0;
  for (int32_t r = 0; r < m.RowCount(); ++r) {
    const std::string& name = m.Player(m.Row(r).player).name;
    const size_t found = words.find(name);
    ASSERT_NE(found, std::string::npos) << name;
    EXPECT_EQ(words.find(name, found + 1), std::string::npos) << name;
    EXPECT_GE(found, at) << name;
    at = found;
  }
  // Several pages, each under the title line.
  const auto pages = std::count(words.begin(), words.end(), '\f');
  // pdftotext ends each page with a form feed, so their number is the number of pages.
  EXPECT_GE(pages, 2);
  size_t titles = 0;
  for (size_t at = words.find("Swiss Open"); at != std::string::npos;
       at = words.find("Swiss Open", at + 1))
    ++titles;
  // One title for each page; the order check above could not notice a page without it.
  EXPECT_EQ(static_cast<std::ptrdiff_t>(titles), pages);
}

// A table text of more than 70,000 characters reaches the clipboard whole.
TEST(CrosstableFaults, ALongTableIsCopiedWhole) {
  TestApp();
  RecordingServices services;
  LoadEnglishMessages(services);
  EventDatabase open("Open of Many Players");
  // 1000 games between 2000 different players. A name has 33 characters besides its number, and
  // the numbers add 6,890 digits, so the names alone come to 72,890 characters if each stands in
  // the table once.
  for (int i = 0; i < 2000; i += 2) {
    const std::string a = "Longnamedparticipant" + std::to_string(i) + ", Bartholomew";
    const std::string b = "Longnamedparticipant" + std::to_string(i + 1) + ", Bartholomew";
    open.Add({a, b, i % 3, 1});
  }
  auto list = std::make_unique<SortedLONGArr>();
  for (int i = 1; i <= open.Count(); ++i) list->Append(i);
  std::string expected;
  OnNextModal<TableDialog>([&expected](TableDialog& d) {
    // Taken from the same table before the copy. WriteText(false) is the form that answer 1 of the
    // choice puts on the clipboard.
    expected = d.Table()->WriteText(false);
    ChooseNextOfTwo(1);
    d.Copy().click();
    d.accept();
  });
  int32_t picked = 0;
  ShowGamesCrosstable(open.db, std::move(list), &picked, false);
  // Guards the test itself: a shorter table would be copied whole without showing anything about
  // long ones.
  EXPECT_GE(expected.size(), 70000u);
  EXPECT_EQ(ClipboardText(), expected);
}

// A knock-out whose final is round 120 with a game in round 1 as well: the bracket
// would be 2^119 rows high; the table keeps to what a window holds.
TEST(CrosstableFaults, AKnockOutOfRound120OpensScrollsAndDraws) {
  TestApp();
  RecordingServices services;
  LoadEnglishMessages(services);
  EventDatabase ko("Long Cup");
  std::vector<std::string> alive;
  for (int i = 0; i < 16; ++i) alive.push_back("Knight" + std::to_string(i) + ", K");
  ko.Add({alive[0], alive[1], 2, 1});
  // Sixteen players give four rounds, 117 to 120, with 8, 4, 2 and 1 games. The extra game above
  // puts the first pair into round 1 too, which stretches the span of rounds to 120.
  for (int round = 117; alive.size() > 1; ++round) {
    std::vector<std::string> next;
    for (size_t i = 0; i < alive.size(); i += 2) {
      ko.Add({alive[i], alive[i + 1], 2, round});
      // The first player of each pair goes on, so Knight0 plays in each round up to the final.
      next.push_back(alive[i]);
    }
    alive = next;
  }
  auto table = ShownTable(ko.db);
  ASSERT_TRUE(table->Kind());
  ASSERT_EQ(table->Kind()->GetKind(), kKnockOutKind);
  const TableLayout& layout = table->Layout();
  // The layout must stay within its largest extent although the span of rounds asks for far more
  // rows. The document size used for scrolling has to agree with that limited height.
  EXPECT_LE(layout.height, TableLayout::kLargestExtent);
  EXPECT_GT(layout.height, 0);
  EXPECT_EQ(table->DocumentSize().height(), layout.height);
  // The four last rounds are drawn: every player's name.
  std::set<std::string> names;
  for (const TableText& t : layout.texts)
    if (t.font == TableFont::kName) names.insert(t.text);
  // The set counts a player once however many rounds show the name, so 16 means that nobody of the
  // first of the four rounds is left out.
  EXPECT_EQ(names.size(), 16u);
  // The far origins lie well beyond what a window shows; scrolling there and drawing must still
  // give an image.
  for (const QPoint origin : {QPoint(0, 0), QPoint(0, -1'000'000), QPoint(-5000, -20'000'000)}) {
    table->ScrollTo(origin);
    EXPECT_FALSE(table->grab().isNull());
  }
  EXPECT_EQ(PickAt(*table, layout.texts.back()), 0);
}

}  // namespace
}  // namespace zh::test
