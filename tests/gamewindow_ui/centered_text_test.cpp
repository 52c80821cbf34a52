/*
 * Checks how CenteredText wraps, shrinks and centres its text, and how Digits and Panel place and
 * colour the text window they hold. The CenteredText tests build their widget through Make, force
 * a paint by grabbing it, and then read back the lines, tops and font of that paint. After a
 * resize they have to paint again before reading, since those values describe what was drawn. The
 * Digits and Panel tests stand outside the fixture and compare exact geometry, so their window
 * sizes and the expected numbers belong together.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QTest>

#include "widgets/frames.h"
#include "board_ui/board_ui_support.h"
#include "gamewindow/ui/centered_text.h"

namespace zh::test {
namespace {

// One fixed font for every measure.
QFont TestFont() {
  QFont font("DejaVu Sans");
  font.setPixelSize(20);
  return font;
}

struct CenteredTextTest : ::testing::Test {
  QWidget parent;
  CenteredText* text = nullptr;

  // Font, margin, size and text are all set before the parent is shown, so the first paint already
  // has its final values. The widget is a child of parent, which deletes it.
  CenteredText& Make(QSize size, const QString& shown, int margin = 0) {
    text = new CenteredText(&parent, false);
    text->setFont(TestFont());
    text->SetMargin(margin);
    text->resize(size);
    text->SetText(shown);
    parent.resize(1000, 1000);
    parent.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&parent));
    return *text;
  }
  // Grabbing renders the widget at once, so the Drawn values are fresh when the test reads them.
  void Paint() { Grab(*text, "centered_text"); }
};

TEST_F(CenteredTextTest, OneLineKeepsItsFontAndIsCentredVertically) {
  CenteredText& t = Make(QSize(400, 60), "Short");
  Paint();
  ASSERT_EQ(t.DrawnLines().size(), 1u);
  EXPECT_EQ(t.DrawnFont().pixelSize(), 20);
  EXPECT_FALSE(t.FontReduced());
  const int lineHeight = QFontMetrics(TestFont()).height();
  EXPECT_EQ(t.DrawnTops(), (std::vector<int>{(60 - lineHeight) / 2}));
  // Ink lies in the middle third, left and right of the centre.
  const QImage grab = Grab(t, "one_line");
  // The box of all pixels that differ from the corner pixel starts inside out; if nothing was
  // drawn, bottom stays -1 and the assertion below stops the test.
  int top = grab.height(), bottom = -1, left = grab.width(), right = -1;
  for (int y = 0; y < grab.height(); ++y)
    for (int x = 0; x < grab.width(); ++x)
      if (grab.pixel(x, y) != grab.pixel(0, 0)) {
        top = std::min(top, y), bottom = std::max(bottom, y);
        left = std::min(left, x), right = std::max(right, x);
      }
  ASSERT_GE(bottom, 0);
  // The sum of both edges is twice the centre, so it is compared with the full height of 60; a
  // difference of 8 allows the ink to sit 4 pixels off.
  EXPECT_LE(std::abs((top + bottom) - 60), 8);
  EXPECT_LE(std::abs((left + right) - 400), 8);
}

TEST_F(CenteredTextTest, ALongTextInALowWindowShrinksAndGetsItsFontBack) {
  CenteredText& t = Make(QSize(300, 40),
                         "A long text of many words that cannot fit into one line of this low window at all");
  Paint();
  EXPECT_TRUE(t.FontReduced());
  EXPECT_LT(t.DrawnFont().pixelSize(), 20);
  // 8 pixels is the smallest font the widget goes down to, even if the text then does not fit.
  EXPECT_GE(t.DrawnFont().pixelSize(), 8);
  EXPECT_GT(t.DrawnLines().size(), 1u);
  // Far too low: never below 8.
  t.resize(300, 12);
  Paint();
  EXPECT_EQ(t.DrawnFont().pixelSize(), 8);
  // Large again: the saved font returns.
  t.resize(600, 400);
  Paint();
  EXPECT_FALSE(t.FontReduced());
  EXPECT_EQ(t.DrawnFont().pixelSize(), 20);
  // The widget's own font must be back at 20 too, not just the one used for drawing.
  EXPECT_EQ(t.font().pixelSize(), 20);
}

TEST_F(CenteredTextTest, ANarrowWindowDrawsNothingAndTheSameTextDoesNotRepaint) {
  CenteredText& t = Make(QSize(30, 40), "Text", 10);  // 2 × 10 + 10 ≥ 30
  t.setAutoFillBackground(true);
  const QImage grab = Grab(t, "narrow");
  EXPECT_TRUE(t.DrawnLines().empty());
  for (int y = 0; y < grab.height(); ++y)
    for (int x = 0; x < grab.width(); ++x) ASSERT_EQ(grab.pixel(x, y), grab.pixel(0, 0));

  // At 400 pixels the text has room again. The pending paints are delivered before the count is
  // taken, so a later rise can come only from SetText.
  t.resize(400, 60);
  QApplication::processEvents();
  const int paints = t.PaintCount();
  t.SetText("Text");
  QApplication::processEvents();
  EXPECT_EQ(t.PaintCount(), paints);
  t.SetText("Other");
  QApplication::processEvents();
  EXPECT_GT(t.PaintCount(), paints);
}

TEST_F(CenteredTextTest, ATextNarrowerThanTheWindowWithAMargin) {
  // The text takes a fraction of one window width: one line, the whole text.
  CenteredText& t = Make(QSize(600, 50), "a b", 12);
  Paint();
  EXPECT_EQ(t.DrawnLines(), (std::vector<QString>{"a b"}));
  // 50 / 1.4 is 35.7; adding 0.5 and cutting off the fraction rounds it to 36.
  EXPECT_EQ(t.GetFittingFontHeight(), static_cast<int>(50 / 1.4 + 0.5));
}

TEST_F(CenteredTextTest, RightClicksReachTheLink) {
  CenteredText& t = Make(QSize(200, 40), "x");
  int clicks = 0;
  // The link gets the counter as an untyped pointer; the comma operator raises it and then returns
  // 0.
  t.SetClickLink(CallbackLink(&clicks, [](void* c, std::intptr_t) { return ++*static_cast<int*>(c), 0; }));
  QTest::mouseClick(&t, Qt::LeftButton);
  QTest::mouseClick(&t, Qt::RightButton);
  EXPECT_EQ(clicks, 1);
}

TEST(Digits, ColoursAndFont) {
  Digits digits(nullptr);
  digits.resize(200, 66);
  digits.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&digits));
  // The frame takes 3 pixels on each side: 200 - 6 = 194 and 66 - 6 = 60.
  EXPECT_EQ(digits.TextWindow().geometry(), QRect(3, 3, 194, 60));
  EXPECT_EQ(digits.TextWindow().font().pixelSize(), 39);  // 0.65 × (66 - 6)
  digits.SetTime("0:05", true);
  EXPECT_EQ(digits.TextWindow().palette().color(QPalette::WindowText), NamedQColor(12));
  digits.SetTime("0:04", false);
  EXPECT_EQ(digits.TextWindow().palette().color(QPalette::WindowText), NamedQColor(11));
  // SetColor replaces colour 11 as the colour for times set with false.
  digits.SetColor(Qt::green);
  digits.SetTime("0:03", false);
  EXPECT_EQ(digits.TextWindow().palette().color(QPalette::WindowText), QColor(Qt::green));
  const QImage grab = Grab(digits, "digits");
  EXPECT_EQ(grab.pixel(100, 6), qRgb(0, 0, 0));  // the black field inside the frame
}

TEST(Panel, ItsTextIsCentredAndItsCloseLinkRunsOnce) {
  QFont font("DejaVu Serif");
  font.setPixelSize(16);
  Panel panel(nullptr, font);
  EXPECT_EQ(panel.size(), QSize(350, 200));
  panel.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
  // The text window keeps 44 pixels free left and right and 50 above and below: 350 - 88 = 262 and
  // 200 - 100 = 100.
  EXPECT_EQ(panel.TextWindow().geometry(), QRect(44, 50, 262, 100));
  int closes = 0;
  panel.SetCloseLink(CallbackLink(&closes, [](void* c, std::intptr_t) { return ++*static_cast<int*>(c), 0; }));
  panel.SetText("12:00");
  EXPECT_EQ(panel.TextWindow().Text(), "12:00");
  panel.close();
  panel.show();
  panel.close();
  // The second close, after showing the panel again, must not run the link again.
  EXPECT_EQ(closes, 1);
}

}  // namespace
}  // namespace zh::test
