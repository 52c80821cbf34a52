// The book move list: its lines over a scripted book (class suffixes and colours, the
// 32-line limit, illegal entries, move numbers), its clicks and right clicks, the
// selected move, the places of its lines and their colours in a grab.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <vector>

#include "books/book_move_rows.h"
#include "books/opening_book.h"
#include "books/ui/book_list_window.h"
#include "database/game/game_item.h"
#include "database/game_test_util.h"
#include "support/recording_services.h"
#include "support/test_fen.h"
#include "shell/app_params.h"
#include "widgets/frames.h"

namespace zh::test {
namespace {

// Answers its entries, in order, for every position.
class ScriptedBook final : public OpeningBook {
 public:
  std::vector<MoveCode> entries;
  // `Init` empties the list first, so a reused list holds just these entries. Nothing is checked
  // against the position, which leaves illegal entries for the row code to deal with.
  int16_t FindMoves(int, const Position&, MoveList& list) override {
    list.Init();
    for (const MoveCode& e : entries) list.Append(e);
    return static_cast<int16_t>(entries.size());
  }
  Move ChooseMove(const Position&) override { return {}; }
  Move ChooseMoveForGame(const GameCursor&) override { return {}; }
  Move ChooseMoveForPlay(const Position&) override { return {}; }
  int16_t GetKind() const override { return kBookFileKind; }
  // Keeps the whole count, so that no entry is lost here and the row counts come from the code
  // under test.
  int16_t FilterMoves(MoveList&, int16_t count) override { return count; }
};

// Does not check legality, so "e2e5" makes an entry as readily as "e2e4".
MoveCode Entry(const char* uci, uint8_t moveClass = 0) {
  int from = 0, to = 0, promotion = 0;
  ParseCoordinates(uci, from, to, promotion);
  return MoveCode(static_cast<uint8_t>(from), static_cast<uint8_t>(to), moveClass, static_cast<uint8_t>(promotion));
}

// The cursor points at the `game` beside it, so `game` must be declared first, and a copied Game
// would have a cursor on the original's game.
struct Game {
  TQGame game;
  GameCursor cursor{&game};
  explicit Game(std::string_view moves = {}) {
    if (!moves.empty()) Enter(cursor, moves);
  }
};

// Skips the empty rows, so the expected lists need not spell out all 32.
std::vector<std::string> Texts(const BookMoveRows& rows) {
  std::vector<std::string> texts;
  for (const BookMoveRow& r : rows.rows)
    if (!r.text.empty()) texts.push_back(r.text);
  return texts;
}

TEST(BookMoveRows, ClassesNumbersLimitsAndIllegalEntries) {
  RecordingServices services;
  struct ClassCase {
    uint8_t moveClass;
    const char* suffix;
    int colour;
  };
  // Only classes 2, 3 and 4 have a suffix and a colour of their own; 0, 1 and 5 stay plain. Class
  // 3, for example, gives "1.e4 gam" for a game and "e2-e4 gam" for a bare position, both in
  // colour 3.
  for (const ClassCase& c : std::vector<ClassCase>{{0, "", 0}, {1, "", 0}, {2, " gen", 1}, {3, " gam", 3}, {4, " no", 4}, {5, "", 0}}) {
    ScriptedBook book;
    book.entries = {Entry("e2e4", c.moveClass)};
    Game g;
    const BookMoveRows rows = FillBookRows(g.cursor, &book);
    ASSERT_EQ(rows.used, 1) << int(c.moveClass);
    EXPECT_EQ(rows.rows[0].text, std::string("1.e4") + c.suffix) << int(c.moveClass);
    EXPECT_EQ(rows.rows[0].colour, c.colour) << int(c.moveClass);
    // A bare position has no game to number the move from, so the text has both squares and no
    // move number.
    const BookMoveRows bare = FillBookRowsForPosition(Position(), &book);
    EXPECT_EQ(bare.rows[0].text, std::string("e2-e4") + c.suffix);
    EXPECT_EQ(bare.rows[0].colour, c.colour);
  }

  // No move: "--" twice, nothing in use.
  ScriptedBook none;
  Game start;
  for (const BookMoveRows& rows : {FillBookRows(start.cursor, &none), FillBookRowsForPosition(Position(), &none)}) {
    // The "--" rows are text only. Code that wants to know whether there are moves has to look at
    // `used`.
    EXPECT_EQ(rows.used, 0);
    EXPECT_EQ(Texts(rows), (std::vector<std::string>{"--", "--"}));
  }

  // 33 entries: the first 32 in book order.
  ScriptedBook many;
  MoveList legal;
  legal.GenerateLegal(Position());
  // The start position has 20 legal moves, so `i % 20` wraps and entries 20 to 32 repeat moves 0
  // to 12. The full list therefore also shows that repeated entries are kept and not merged.
  for (int i = 0; i < 33; ++i) many.entries.push_back(MoveCode(legal.At(i % 20).from, legal.At(i % 20).to, 0, 0));
  const BookMoveRows full = FillBookRows(start.cursor, &many);
  ASSERT_EQ(full.used, 32);
  for (int i = 0; i < 32; ++i) {
    EXPECT_EQ(full.rows[static_cast<size_t>(i)].entry.from, many.entries[static_cast<size_t>(i)].from) << i;
    EXPECT_EQ(full.rows[static_cast<size_t>(i)].entry.to, many.entries[static_cast<size_t>(i)].to) << i;
  }

  // An entry that no piece can play (e2-e5) shows for a game, not for a bare position;
  // a pinned piece's move neither.
  ScriptedBook odd;
  odd.entries = {Entry("e2e5"), Entry("d2d4", 2)};
  // For a game both entries count; the bare position below drops e2-e5 and keeps one.
  EXPECT_EQ(FillBookRows(start.cursor, &odd).used, 2);
  const BookMoveRows bare = FillBookRowsForPosition(Position(), &odd);
  ASSERT_EQ(bare.used, 1);
  // The entry that is left moves up to row 0, so a dropped entry leaves no gap.
  EXPECT_EQ(bare.rows[0].text, "d2-d4 gen");
  EXPECT_EQ(UciMove(bare.rows[0].entry), "d2d4");
  // The rook on e7 holds the knight on e2 against the king on e1. e2-c3 is a proper knight's move
  // but would expose the king, so only the king's move is left.
  const Position pinned = ParseFenForTest("4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1");
  odd.entries = {Entry("e2c3"), Entry("e1d1")};
  EXPECT_EQ(Texts(FillBookRowsForPosition(pinned, &odd)), (std::vector<std::string>{"Ke1-d1"}));

  // Black's twelfth move.
  Game twelve("e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7 f1e1 b7b5 a4b3 d7d6 c2c3 e8g8 h2h3 c6b8 d2d4 b8d7 b1d2 c8b7 b3c2");
  ScriptedBook black;
  // 23 half-moves have been played, 11 full moves and White's twelfth, so Black's answer is
  // numbered 12 with three dots.
  black.entries = {Entry("c7c5")};
  EXPECT_EQ(FillBookRows(twelve.cursor, &black).rows[0].text, "12...c5");
}

TEST(BookMoveRows, LinesFillRowsFromTheCorner) {
  // Three lines of 50 fit in 160 (2 + 150 <= 156); the fourth starts the next row.
  const std::vector<LinePlace> places = BookLinePlaces(50, 14, 160);
  // There is a place for each of the 32 lines, whatever the width.
  ASSERT_EQ(places.size(), 32u);
  EXPECT_EQ(places[0], (LinePlace{2, 2, 50, 14}));
  EXPECT_EQ(places[2], (LinePlace{102, 2, 50, 14}));
  EXPECT_EQ(places[3], (LinePlace{2, 16, 50, 14}));
  EXPECT_EQ(places[31], (LinePlace{52, 2 + 10 * 14, 50, 14}));
  // 154 + 2 = 156 is still inside; 157 is not.
  EXPECT_EQ(BookLinePlaces(51, 10, 159)[2].y, 2);
  // Three lines of 51 end at 2 + 153 = 155, and the limit is the width less 4. Width 159 allows
  // 155, so the third line stays; width 158 allows 154, so it starts the next row at y = 2 + 10.
  EXPECT_EQ(BookLinePlaces(51, 10, 158)[2].y, 12);
  // A window narrower than one line still gives each line a row of its own.
  EXPECT_EQ(BookLinePlaces(50, 10, 20)[1], (LinePlace{2, 12, 50, 10}));
}

// The members are public because the callback in a test reaches them through a BookListWindowTest
// pointer, which C++ refuses for protected members in the class that TEST_F derives.
class BookListWindowTest : public ::testing::Test {
 public:
  BookListWindowTest() : list(nullptr, nullptr, nullptr) {
    list.resize(400, 200);
    // The link hands its object back as `self`, so the lambda captures nothing. `LastPress` is
    // read during the call, which gives one point for each context press.
    list.contextLink = CallbackLink(this, [](void* self, std::intptr_t) -> int32_t {
      auto* t = static_cast<BookListWindowTest*>(self);
      t->contexts.push_back(t->list.LastPress());
      return 0;
    });
  }
  // Services and book are declared before the window, so they exist when it is built and are still
  // there when it goes.
  RecordingServices services;
  ScriptedBook book;
  BookListWindow list;
  std::vector<QPoint> contexts;
  std::vector<Move> chosen;
};

TEST_F(BookListWindowTest, ClicksSelectionAndContextPresses) {
  book.entries = {Entry("e2e4", 2), Entry("d2d4")};
  Move none;
  // Before any rows are shown nothing is selected, and the call says so by its result.
  EXPECT_FALSE(list.GetSelectedMove(none));
  list.selection = CallbackLink(this, [](void* self, std::intptr_t) -> int32_t {
    auto* t = static_cast<BookListWindowTest*>(self);
    Move m;
    EXPECT_TRUE(t->list.GetSelectedMove(m));
    t->chosen.push_back(m);
    // A second click while the first is handled does nothing.
    QTest::mouseClick(&t->list.Line(0), Qt::LeftButton);
    return 0;
  });
  list.ShowRows(FillBookRowsForPosition(Position(), &book));
  ASSERT_EQ(list.UsedLines(), 2);
  QTest::mouseClick(&list.Line(1), Qt::LeftButton);
  // Two here would mean that the nested click came through, and the selected move would then be
  // e2-e4.
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(UciMove(MoveCode(chosen[0].from, chosen[0].to, 0, 0)), "d2d4");
  EXPECT_EQ(chosen[0].text, "d2-d4");
  // Clicks must be back on after the callback, or the window would ignore the ones that follow.
  EXPECT_TRUE(BookMove::ClicksEnabled());
  Move selected;
  ASSERT_TRUE(list.GetSelectedMove(selected));
  EXPECT_EQ(selected.text, "d2-d4");
  // An empty line: selected, but no move and no call.
  QTest::mouseClick(&list.Line(5), Qt::LeftButton);
  EXPECT_EQ(chosen.size(), 1u);
  EXPECT_FALSE(list.GetSelectedMove(selected));

  // Right presses on a line and on the window give their place in the window.
  QTest::mouseClick(&list.Line(1), Qt::RightButton, {}, QPoint(3, 4));
  QTest::mouseClick(&list, Qt::RightButton, {}, QPoint(390, 190));
  ASSERT_EQ(contexts.size(), 2u);
  // The press on a line is counted from that line, so the line's corner is added. The press on the
  // window itself is taken as it is.
  EXPECT_EQ(contexts[0], list.Line(1).geometry().topLeft() + QPoint(3, 4));
  EXPECT_EQ(contexts[1], QPoint(390, 190));
  // Still one: right presses choose no move.
  EXPECT_EQ(chosen.size(), 1u);
}

TEST_F(BookListWindowTest, LinesSitInRowsAndShowTheClassColours) {
  QFont font("DejaVu Sans");
  font.setPixelSize(12);
  list.ApplyFont(font);
  // One sample text sets the size of each line, so the lines form an even grid and the test can
  // work out the same places from this size.
  const QSize sample = QFontMetrics(font).size(Qt::TextSingleLine, "33...Kaxa3!?  ");
  const std::vector<LinePlace> places = BookLinePlaces(sample.width(), sample.height(), list.width());
  for (int i = 0; i < 32; ++i)
    EXPECT_EQ(list.Line(i).geometry(), QRect(places[static_cast<size_t>(i)].x, places[static_cast<size_t>(i)].y,
                                             sample.width(), sample.height()))
        << i;
  EXPECT_EQ(list.Line(0).geometry().topLeft(), QPoint(2, 2));
  for (int i = 1; i < 32; ++i) {
    const QRect g = list.Line(i).geometry();
    // `QRect::right()` is the last pixel inside, hence the + 1. A line at x = 2 starts a row and
    // may be wider than the window; the others must end 4 short of its edge.
    EXPECT_TRUE(g.x() == 2 || g.right() + 1 <= list.width() - 4) << i;
  }

  book.entries = {Entry("e2e4", 2), Entry("d2d4", 3), Entry("g1f3", 4), Entry("c2c4", 0)};
  list.ShowRows(FillBookRowsForPosition(Position(), &book));
  list.show();
  const QImage grab = list.grab().toImage();
  // The colours for the classes 2, 3, 4 and 0 set above, in line order.
  const int expected[] = {1, 3, 4, 0};
  for (int i = 0; i < 4; ++i) {
    const QRect place = list.Line(i).geometry();
    bool found = false;
    // One pixel of the exact colour is enough, because smoothed letter edges have mixed colours.
    // Both loops stop at the first hit.
    for (int x = place.left(); x <= place.right() && !found; ++x)
      for (int y = place.top(); y <= place.bottom() && !found; ++y)
        found = grab.pixelColor(x, y) == NamedQColor(expected[i]);
    EXPECT_TRUE(found) << "line " << i << " colour " << expected[i];
  }
}

TEST(BookListWindowSettings, BackgroundFollowsWinColorsAndTheFontComesFromTheSettings) {
  RecordingServices services;
  ShellEnvironment environment;
  AppParams app(environment);
  // Set before the window is built, so the first checks are about what its constructor takes from
  // the settings.
  app.winColors = false;
  app.fontSrchInfo.face = "DejaVu Sans";
  app.fontSrchInfo.height = 17;
  BookListWindow list(nullptr, &app, nullptr);
  EXPECT_EQ(list.font().pixelSize(), 17);
  // The last line is looked at to show that the font reaches the whole list.
  EXPECT_EQ(list.Line(31).font().pixelSize(), 17);
  EXPECT_EQ(list.palette().color(QPalette::Window), NamedQColor(8));
  EXPECT_EQ(list.Line(0).palette().color(QPalette::Window), NamedQColor(8));
  app.winColors = true;
  // The window exists already, so the changed flag has to reach it and its lines through `Notify`.
  app.Notify();
  EXPECT_EQ(list.palette().color(QPalette::Window), NamedQColor(21));
  EXPECT_EQ(list.Line(5).palette().color(QPalette::Window), NamedQColor(21));
  // A font handed to the list alone (as the search display does) reaches its lines.
  QFont font("DejaVu Sans");
  font.setPixelSize(9);
  list.setFont(font);
  EXPECT_EQ(list.Line(3).font().pixelSize(), 9);
}

}  // namespace
}  // namespace zh::test
