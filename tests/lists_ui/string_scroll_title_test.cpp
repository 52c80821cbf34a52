/*
 * Checks a list of strings, a scrolling document window and a title bar with columns by showing
 * them and comparing painted pixels, geometry and reported changes. CountInk and CountColour turn
 * a grabbed picture into numbers, so text weight, colours and column places can be compared
 * without stored images. Document and TitleFixture record the calls the windows make, and the
 * tests use those counts to see that one user action is reported once.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <functional>
#include <memory>
#include <vector>

#include "app/ui/scrollable_window.h"
#include "app/ui/string_list_window.h"
#include "app/ui/title_bars.h"
#include "widgets/frames.h"
#include "app_ui/qt_app.h"
#include "support/fake_timers.h"
#include "support/recording_services.h"

namespace zh {
namespace {

// Drops the alpha bits so that the value can be compared with masked image pixels.
QRgb Rgb(const QColor& c) { return c.rgb() & 0xFFFFFF; }

// Pixels of the image inside rect darker than middle grey: text ink.
int CountInk(const QImage& image, const QRect& rect) {
  // QRect's right() and bottom() are the last pixels inside, so the loops include them. The
  // rectangle has to lie within the image. It counts in image pixels while the callers pass widget
  // coordinates, so the two agree at a device pixel ratio of 1.
  int n = 0;
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x) n += qGray(image.pixel(x, y)) < 128;
  return n;
}

// Pixels of the image inside rect that have exactly the colour.
int CountColour(const QImage& image, const QRect& rect, QRgb colour) {
  // Needs an exact match, so the blended pixels at the edges of smoothed letters do not count and
  // just the solid strokes do.
  int n = 0;
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x) n += (image.pixel(x, y) & 0xFFFFFF) == colour;
  return n;
}

// A failed ASSERT leaves this function but not its caller. Because it returns void it can also be
// called from TitleFixture's constructor.
void Show(QWidget& w, QSize size) {
  w.resize(size);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  QApplication::processEvents();
}

TEST(StringListWindow, WeightsColoursEntriesAndRightClicks) {
  test::RecordingServices services;
  test::FakeTimers timers(services.ticks);
  QFont font("DejaVu Sans");
  // A size in pixels keeps the strokes, and so the pixel counts below, independent of the screen's
  // resolution.
  font.setPixelSize(20);
  StringListWindow list(nullptr, font, false);
  EXPECT_EQ(list.AddEntry("MMMMMM", kEntryNormal, kEntryBlack), 1);
  list.AddEntry("MMMMMM", kEntryBold, kEntryBlack);
  list.AddEntry("MMMMMM", kEntryDim, 12);  // weight 1 wins over the colour
  list.AddEntry("MMMMMM", kEntryNormal, 12);
  Show(list, QSize(400, 300));
  const QImage image = list.Rows()->grab().toImage();
  auto row = [&](int i) { return QRect(0, i * list.RowHeight(), 200, list.RowHeight()); };
  const QRgb black = 0, dim = Rgb(NamedQColor(7)), twelve = Rgb(NamedQColor(12));
  const int normal = CountColour(image, row(0), black), bold = CountColour(image, row(1), black);
  EXPECT_GT(normal, 50);
  // Bold has to show more than a quarter more solid pixels: with 100 for normal, at least 126.
  EXPECT_GT(bold, normal * 5 / 4);
  EXPECT_GT(CountColour(image, row(2), dim), 50);
  EXPECT_EQ(CountColour(image, row(2), twelve), 0);
  EXPECT_GT(CountColour(image, row(3), twelve), 50);
  EXPECT_EQ(CountColour(image, row(3), black), 0);

  EXPECT_EQ(list.GetEntry(3), "MMMMMM");
  EXPECT_EQ(list.GetEntry(4), "?");
  EXPECT_EQ(list.GetEntry(-1), "?");
  list.SetEntryText(9, "x");  // out of range: nothing
  // Here the text comes first and the index second, the reverse of SetEntryText.
  list.ReplaceEntry("abc", 1, kEntryNormal, 12);
  EXPECT_EQ(list.GetEntry(1), "abc");
  // Still four entries: the call with index 9 added nothing and the replacement kept its place.
  EXPECT_EQ(list.GetRowCount(), 4);
  EXPECT_EQ(list.GetColumnCount(), 255);

  int clicks = 0;
  // The function gets the object as a void pointer and casts it back, so the pointer passed here
  // must be to an int that outlives the clicks.
  list.rightClickLink = CallbackLink(&clicks, [](void* o, std::intptr_t) { return ++*static_cast<int*>(o); });
  QTest::mouseClick(list.Rows(), Qt::RightButton, Qt::NoModifier, QPoint(31, 12));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(list.LastRightClick(), QPoint(31, 12));
  list.Clear();
  EXPECT_EQ(list.GetRowCount(), 0);
  EXPECT_EQ(list.GetEntry(0), "?");
}

// Records the start of each scroll and the origin reported at its end. The tests compare these
// with Origin(), which gives the present place even in mid-drag.
class Document final : public ScrollableWindow {
 public:
  using ScrollableWindow::ScrollableWindow;
  int begins = 0;
  std::vector<QPoint> scrolled;
  void BeginScroll() override { ++begins; }
  void Scrolled(QPoint origin) override { scrolled.push_back(origin); }
};

TEST(ScrollableWindow, BarsShowOnlyWhenNeeded) {
  struct Case {
    const char* name;
    int flags;
    QSize doc;
    bool hbar, vbar, corner;
    QPoint origin;
  };
  // In a window of 200 by 100 the centred document starts at (200 - 150) / 2 = 25 and (100 - 80) /
  // 2 = 10. The one of 195 by 300 fits in width until the vertical bar takes its share, and then
  // both bars and the corner appear.
  const Case cases[] = {
      {"fits: no bars", 0, {150, 80}, false, false, false, {0, 0}},
      {"fits, centred both ways", 6, {150, 80}, false, false, false, {25, 10}},
      {"taller: the vertical bar makes the horizontal one necessary", 0, {195, 300}, true, true, true, {0, 0}},
      {"only wider", 0, {400, 50}, true, false, false, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Document w(nullptr, c.flags);
    Show(w, QSize(200, 100));
    w.SetDocumentSize(c.doc);
    EXPECT_EQ(!w.HorizontalBar()->isHidden(), c.hbar);
    EXPECT_EQ(!w.VerticalBar()->isHidden(), c.vbar);
    EXPECT_EQ(!w.Corner()->isHidden(), c.corner);
    EXPECT_EQ(w.Origin(), c.origin);
    // The vertical bar takes its width from the view, so the view shrinks just when that bar
    // shows.
    EXPECT_EQ(w.ViewSize().width(), 200 - (c.vbar ? w.VerticalBar()->width() : 0));
  }
}

TEST(ScrollableWindow, ScrollByClampsAndDragsEndWithOneScrolled) {
  for (bool follow : {false, true}) {
    SCOPED_TRACE(follow);
    Document w(nullptr, follow ? 1 : 0);
    Show(w, QSize(200, 100));
    w.SetDocumentSize(QSize(150, 1000));
    w.ScrollBy(-500, -5000);
    // The origin is the document's corner as seen from the view, so it goes negative when
    // scrolling down. The lowest value is 100 - 1000 = -900; asking for -5000 stops there.
    EXPECT_EQ(w.Origin(), QPoint(0, 100 - 1000));  // narrower side unchanged
    w.ScrollBy(0, 20000);
    EXPECT_EQ(w.Origin(), QPoint(0, 0));
    // The ScrollBy calls may have counted begins already, so the drag is measured from here.
    const int beginsBefore = w.begins;

    QScrollBar& bar = *w.VerticalBar();
    bar.setSliderDown(true);
    bar.setSliderPosition(50);
    bar.setSliderPosition(80);
    // With flag 1 the document follows the thumb while it is held; without it the document stays
    // put until release.
    EXPECT_EQ(w.Origin().y(), follow ? -80 : 0);
    // Empty although the window was moved by ScrollBy before, so neither those calls nor the moves
    // of a held thumb report an end.
    EXPECT_TRUE(w.scrolled.empty());
    bar.setSliderDown(false);
    EXPECT_EQ(w.begins, beginsBefore + 1);
    // Two thumb positions still give one report, with the place where the thumb was let go.
    ASSERT_EQ(w.scrolled.size(), 1u);
    EXPECT_EQ(w.scrolled[0], QPoint(0, -80));
    EXPECT_EQ(w.Origin(), QPoint(0, -80));
    bar.triggerAction(QAbstractSlider::SliderSingleStepAdd);  // a step is a whole scroll
    EXPECT_EQ(w.scrolled.size(), 2u);
    EXPECT_EQ(w.Origin().y(), -80 - ScrollableWindow::kLineStep);
  }
}

TEST(ScrollableWindow, A100000PixelDocumentScrollsToItsEnd) {
  Document w(nullptr, 0);
  Show(w, QSize(300, 200));
  w.SetDocumentSize(QSize(250, 100000));
  w.VerticalBar()->triggerAction(QAbstractSlider::SliderToMaximum);
  const DocumentView v = w.GetViewRect();
  EXPECT_FALSE(v.noWidth || v.noHeight);
  // The view rectangle is in document coordinates, positive downwards, and its bottom is
  // exclusive: 99,800 to 100,000 is the view's 200 pixels.
  EXPECT_EQ(v.top, 100000 - 200);
  EXPECT_EQ(v.bottom, 100000);
  EXPECT_EQ(v.left, 0);
  // The right edge ends with the document at 250, not with the window at 300.
  EXPECT_EQ(v.right, 250);
  // ScrollTo takes an origin, so -40000 here becomes a top of 40000 in the view rectangle.
  w.ScrollTo(QPoint(0, -40000));
  EXPECT_EQ(w.GetViewRect().top, 40000);
  w.resize(300, 0);
  EXPECT_TRUE(w.GetViewRect().noHeight);
}

// services is declared first so that it exists before the title window and outlives it.
struct TitleFixture {
  test::RecordingServices services;
  GameTitleWindow bar;
  int changes = 0;
  TitleFixture(int width) {
    // An H begins with an upright stroke, so its ink is found right at the column's x.
    for (int i = 0; i < kGameColumns; ++i) bar.SetTitle(i, "H");
    bar.changeLink = CallbackLink(&changes, [](void* o, std::intptr_t) { return ++*static_cast<int*>(o); });
    Show(bar, QSize(width, 24));
    // Showing and resizing may report changes of their own, so counting starts after them.
    changes = 0;
  }
};

TEST(GameTitleWindow, ColumnsAppearAtTheirPlacesWithTheGrooveAtTheFoot) {
  // One pixel of width decides: at 560 columns 0, 7 and 8 are visible, at 559 they are not.
  for (int width : {559, 560}) {
    SCOPED_TRACE(width);
    TitleFixture f(width);
    ASSERT_EQ(f.bar.Gap(), 3);
    const GameTitleLayout& l = f.bar.Columns();
    EXPECT_EQ(l.visible[0], width == 560);
    EXPECT_EQ(l.visible[7], width == 560);
    EXPECT_EQ(l.visible[8], width == 560);
    const QImage image = f.bar.grab().toImage();
    const QRect text(0, 2, 1, 16);
    // Every visible title has ink at its x and none just before it.
    int lastEnd = 0;
    for (int i = 0; i < kGameColumns; ++i) {
      if (!l.visible[i]) continue;
      SCOPED_TRACE(i);
      // Looks at the four pixel columns from x on; the next check takes the two just before x.
      EXPECT_GT(CountInk(image, text.translated(l.x[i], 0).adjusted(0, 0, 3, 0)), 0);
      EXPECT_EQ(CountInk(image, text.translated(l.x[i] - 2, 0).adjusted(0, 0, 1, 0)), 0);
      // Allows 12 pixels for the letter, so the check after the loop starts clear of the last
      // title.
      lastEnd = std::max(lastEnd, l.x[i] + 12);
    }
    // Nothing is drawn after the last visible column.
    EXPECT_EQ(CountInk(image, QRect(lastEnd, 0, width - lastEnd, 20)), 0);
    // The groove: colour 27 over colour 26 in the bottom rows.
    int y27 = -1, y26 = -1;
    // Searches the four lowest rows and keeps the first hit of each colour, which must be rows 21
    // and 22 of 24.
    for (int y = 24 - 4; y < 24; ++y) {
      const QRgb c = image.pixel(100, y) & 0xFFFFFF;
      if (c == Rgb(NamedQColor(27)) && y27 < 0) y27 = y;
      if (c == Rgb(NamedQColor(26)) && y26 < 0) y26 = y;
    }
    EXPECT_EQ(y27, 24 - 3);
    EXPECT_EQ(y26, 24 - 2);
  }
}

TEST(GameTitleWindow, NumberColumnFollowsTheHighestGame) {
  TitleFixture f(800);
  const std::pair<int64_t, int> cases[] = {{5, 1}, {999999, 6}, {10'000'000, 8}};
  for (auto [highest, chars] : cases) {
    SCOPED_TRACE(highest);
    f.changes = 0;
    f.bar.SetHighestGame(highest);
    EXPECT_EQ(f.changes, 1);
    EXPECT_EQ(f.bar.Columns().numberChars, chars);
    // A digit is 5 pixels wide here and the gap 3, and a gap stands on both sides of the number.
    // Eight digits put the next column at 40 + 6 = 46.
    EXPECT_EQ(f.bar.Columns().x[1], 5 * chars + 2 * 3);
  }
}

TEST(GameTitleWindow, SplitterDragsAndBorderShiftsKeepTheShares) {
  TitleFixture f(800);
  ColSplitter& splitter = *f.bar.Splitter();
  EXPECT_EQ(splitter.x(), f.bar.Columns().splitterX);
  EXPECT_EQ(splitter.width(), ColSplitter::kWidth);
  EXPECT_EQ(splitter.cursor().shape(), Qt::SizeHorCursor);
  // Grabs the splitter 3 pixels from its left edge and moves that point so that the edge lands on
  // toX. The release point is worked out again from splitter.x(), because the splitter may have
  // moved by then: going from 100 to 120, the move is sent at 23 and the release at 3.
  auto drag = [&](int toX) {
    auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
      QMouseEvent e(type, at, splitter.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
      QApplication::sendEvent(&splitter, &e);
    };
    send(QEvent::MouseButtonPress, QPoint(3, 5), Qt::LeftButton);
    send(QEvent::MouseMove, QPoint(toX - splitter.x() + 3, 5), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, QPoint(toX - splitter.x() + 3, 5), Qt::NoButton);
  };
  const int start = splitter.x();
  drag(start + 5 * 4);  // four characters
  EXPECT_EQ(f.bar.Share1(), 26);
  EXPECT_EQ(f.bar.Share2(), 14);
  // Press, move and release together report one change.
  EXPECT_EQ(f.changes, 1);
  drag(5000);
  // However far the splitter is dragged, neither share falls below 12: the second stops there at
  // the right end, the first at the left end.
  EXPECT_EQ(f.bar.Share1(), 42);
  EXPECT_EQ(f.bar.Share2(), 12);
  drag(-5000);
  EXPECT_EQ(f.bar.Share1(), 12);
  EXPECT_EQ(f.bar.Share2(), 35);
  f.changes = 0;
  // Moves three characters from the second share to the first: 12 and 35 become 15 and 32, and the
  // sum stays 47.
  f.bar.ShiftBorder(3);
  EXPECT_EQ(f.bar.Share1(), 15);
  EXPECT_EQ(f.bar.Share2(), 32);
  EXPECT_EQ(f.changes, 1);
  EXPECT_EQ(splitter.x(), f.bar.Columns().splitterX);
  // A single title hides the splitter.
  f.bar.SetSingleTitle("Games");
  EXPECT_TRUE(splitter.isHidden());
}

TEST(GameTitleWindow, TakesTheListFontAndSitsAboveTheRows) {
  test::RecordingServices services;
  test::FakeTimers timers(services.ticks);
  QFont font("DejaVu Sans");
  font.setPixelSize(20);
  StringListWindow list(nullptr, font, true);
  auto* bar = new GameTitleWindow;
  list.SetTitleWindow(bar);
  // Thirty rows of a 20 pixel font do not fit into 400 pixels, so the list is longer than its
  // window when the widths are compared below.
  for (int i = 0; i < 30; ++i) list.AddEntry("row", kEntryNormal, kEntryBlack);
  Show(list, QSize(700, 400));
  // Four fifths of the list font's height, cut to whole pixels: a height of 24 would give 19.
  EXPECT_EQ(bar->TextFont().pixelSize(), int(QFontMetrics(font).height() * 0.8));
  // The columns hold the rows' texts: their character is the list font's widest
  // digit, the gap between them that font's average character.
  int digit = 0;
  for (const QChar c : QStringLiteral("0123456789")) digit = std::max(digit, QFontMetrics(font).horizontalAdvance(c));
  EXPECT_EQ(bar->CharWidth(), digit);
  EXPECT_EQ(bar->Gap(), QFontMetrics(font).averageCharWidth());
  EXPECT_EQ(bar->height(), list.RowHeight());
  // The rows begin directly below the title, with no separator lines between them.
  EXPECT_EQ(list.Rows()->y(), bar->geometry().bottom() + 1);
  EXPECT_EQ(bar->width(), list.Rows()->width());
  // This test sets no titles, so the text checked comes from the title window itself.
  EXPECT_FALSE(bar->Title(1).contains('~'));
}

}  // namespace
}  // namespace zh
