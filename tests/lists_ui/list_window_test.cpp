/*
 * Drives a ListWindow through real Qt key, mouse, wheel and scroll bar events and checks the
 * outcome in two ways: through its getters and through the pixels it painted. ColourList paints
 * each row in a colour that encodes the row's number, and Probe grabs the rows area and decodes
 * those colours again, so a test can tell which row stands where and whether it is inverted.
 * Fixture shows such a list on services and timers that the test controls, so delayed painting and
 * continuous scrolling advance with the fake clock. Most tests carry state from one event to the
 * next, so the order of their steps matters.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "shell/gui_tables.h"
#include "app/ui/list_window.h"
#include "widgets/frames.h"
#include "app_ui/qt_app.h"
#include "core/toolbox/int_array.h"
#include "support/fake_timers.h"
#include "support/recording_services.h"

namespace zh {
namespace {

// Every row is filled with a colour that codes its number in even channel values,
// so that an inverted row (255 - value) has odd ones and decodes as well.
QRgb RowColour(int64_t row) {
  // Seven bits go to each channel, so numbers up to 2,097,151 stay distinct. Row 300 gives red 0,
  // green 2 << 1 = 4 and blue 44 << 1 = 88; inverted it reads 255, 251, 167.
  return qRgb(int((row >> 14) & 0x7F) << 1, int((row >> 7) & 0x7F) << 1, int(row & 0x7F) << 1);
}

// A list without text whose overrides count what the window asks of it. rows_ is public so that a
// test can change the row count and call Reset.
class ColourList final : public ListWindow {
 public:
  ColourList(int64_t rows, int mode) : ListWindow(nullptr, mode, QFont("DejaVu Sans", 10)), rows_(rows) {}
  int64_t rows_;
  int draws = 0, activations = 0, contextClicks = 0;
  QPoint contextAt;
  // Returned for both column directions, in characters; 0 stands for no column to move to.
  int32_t next = 3;

  int64_t GetRowCount() override { return rows_; }
  int32_t GetColumnCount() override { return 200; }
  int DrawRow(QPainter& painter, int64_t row, QPoint at, int32_t, RowBounds&) override {
    // Counts painted rows, which lets a test tell a full repaint from one that draws a single row.
    ++draws;
    // The colour fills the whole width, so Probe may read a row at any x inside the rows area.
    painter.fillRect(QRect(at, QSize(Rows()->width(), RowHeight())), QColor(RowColour(row)));
    return 0;
  }
  void ActivateRow() override { ++activations; }
  void ContextClick(int x, int y) override { ++contextClicks, contextAt = QPoint(x, y); }
  int32_t NextColumn() override { return next; }
  int32_t PreviousColumn() override { return next; }
};

// What the rows area shows: per visible row its number (-1 for an empty row) and
// whether it is inverted, read from the pixels at x.
struct Shown {
  std::vector<int64_t> rows;
  std::vector<int64_t> inverted;  // absolute rows
};

// x is in widget coordinates and defaults to a point well inside the row. An empty row is
// recognised by background colour 8, which works as long as that colour has an even red value and
// differs from the colours of the rows in use.
Shown Probe(ListWindow& list, int x = 40) {
  const QImage image = list.Rows()->grab().toImage();
  const QRgb background = NamedQColor(8).rgb() & 0xFFFFFF;
  Shown s;
  for (int i = 0; i < list.VisibleRows(); ++i) {
    // The grabbed image can be larger than the widget on a scaled display, so both coordinates are
    // converted by the ratio of the sizes. The middle of the row is sampled to keep clear of
    // rounding at its edges.
    QRgb c = image.pixel(x * image.width() / list.Rows()->width(),
                         (i * list.RowHeight() + list.RowHeight() / 2) * image.height() / list.Rows()->height()) &
             0xFFFFFF;
    // An odd red value marks an inverted row, since RowColour produces even ones. Inverting the
    // pixel once more restores the colour to decode.
    const bool inverted = qRed(c) & 1;
    if (inverted) c = ~c & 0xFFFFFF;
    if (c == background && !inverted) {
      s.rows.push_back(-1);
      continue;
    }
    // Undoes RowColour: green 4 and blue 88 give (2 << 7) | 44 = 300.
    const int64_t row = (int64_t(qRed(c) >> 1) << 14) | (int64_t(qGreen(c) >> 1) << 7) | (qBlue(c) >> 1);
    s.rows.push_back(row);
    if (inverted) s.inverted.push_back(row);
  }
  return s;
}

// Saves the window's picture beside the tests when a step fails.
void SaveOnFailure(QWidget& w, const std::string& name) {
  // HasFailure covers the whole running test, so a failure from an earlier step also causes a
  // picture here.
  if (!::testing::Test::HasFailure()) return;
  std::string file = std::string(ZH_OUTPUT_DIR) + "/list_failure_" + name + ".png";
  for (char& ch : file)
    if (ch == ' ') ch = '_';
  w.grab().save(QString::fromStdString(file));
  // Reported as a further failure so that the path appears in the test's output next to the check
  // that failed.
  ADD_FAILURE() << "picture saved to " << file;
}

// The member order matters: timers is built on services.ticks, and list, declared last, is
// destroyed while both still exist.
struct Fixture {
  test::RecordingServices services;
  test::FakeTimers timers{services.ticks};
  std::unique_ptr<ColourList> list;
  Fixture(int64_t rows, int mode, QSize size = QSize(800, 600)) {
    list = std::make_unique<ColourList>(rows, mode);
    list->resize(size);
    list->show();
    // An ASSERT cannot be used in a constructor, so a window that does not appear is recorded and
    // the test goes on. The events are processed afterwards so that the first painting is over
    // before a test counts draws.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    QApplication::processEvents();
  }
  void Key(int qtKey, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(list->Rows(), static_cast<Qt::Key>(qtKey), mods);
  }
  QPoint RowPoint(int visibleRow) const { return QPoint(40, visibleRow * list->RowHeight() + list->RowHeight() / 2); }
  // Delivers one mouse event synchronously, with the held buttons stated by the caller. A drag
  // needs this: its moves carry no button of their own but report the left one as held.
  void Send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
            Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QMouseEvent event(type, at, list->Rows()->mapToGlobal(at), button, buttons, mods);
    QApplication::sendEvent(list->Rows(), &event);
  }
};

constexpr int kMulti = list_mode::kMultiSelect | list_mode::kRowHighlight | list_mode::kHorizontalBar;

// Both ends are included; the result is empty when last is below first.
std::vector<int64_t> Range(int64_t first, int64_t last) {
  std::vector<int64_t> v;
  for (int64_t r = first; r <= last; ++r) v.push_back(r);
  return v;
}

// The 3D lines under the title window and above the bottom window: shadow over
// highlight, between the parts and not under them.
TEST(ListWindow, SeparatorsLieUnderTheTitleAndAboveTheBottomWindow) {
  Fixture f(50, list_mode::kMultiSelect);
  auto* title = new ListTitleWindow;
  f.list->SetTitleWindow(title);
  auto* bottom = new QWidget;
  f.list->SetBottomWindow(bottom, 30);
  QApplication::processEvents();
  const QColor shadow = NamedQColor(27), highlight = NamedQColor(26);
  ASSERT_NE(shadow, highlight);
  // Takes a fresh picture on each call, so it shows the layout of the moment. y is in window
  // coordinates and is scaled to the picture's pixels.
  const auto pixel = [&](int y) {
    const QImage image = f.list->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    return QColor(image.pixel(int(40 * ratio), int(y * ratio)));
  };
  // QRect::bottom() is y + height - 1, so the + 1 gives the first pixel below the title.
  const int titleEnd = title->geometry().bottom() + 1;
  EXPECT_EQ(f.list->Rows()->y(), titleEnd + 2);
  EXPECT_EQ(pixel(titleEnd), shadow);
  EXPECT_EQ(pixel(titleEnd + 1), highlight);
  EXPECT_EQ(f.list->Rows()->geometry().bottom() + 1, bottom->y() - 2);
  EXPECT_EQ(pixel(bottom->y() - 2), shadow);
  EXPECT_EQ(pixel(bottom->y() - 1), highlight);
  SaveOnFailure(*f.list, "separators");

  // Without the title's line the title takes its whole rows again.
  f.list->SetTitleSeparator(false);
  QApplication::processEvents();
  EXPECT_EQ(title->geometry().bottom() + 1, f.list->Rows()->y());
  EXPECT_NE(pixel(titleEnd), shadow);
  EXPECT_EQ(pixel(bottom->y() - 2), shadow);
}

TEST(ListWindow, KeysMoveTopCursorAndSelectionAsShown) {
  Fixture f(1'000'000, kMulti);
  ColourList& list = *f.list;
  const int64_t V = list.VisibleRows();
  ASSERT_GE(V, 10);
  ASSERT_LE(V * list.RowHeight(), 600);
  // One key press and the state expected after it. A step starts from what the step before left
  // behind, so inserting or moving one changes the expectations of those that follow.
  struct Step {
    const char* name;
    int key;
    Qt::KeyboardModifiers mods;
    int64_t top, cursor;
    std::vector<int64_t> inverted;
  };
  const int64_t n = 1'000'000;
  // Where Shift+PageDown puts the cursor from row 0. With V = 25 it is 25 + 12 = 37, with top row
  // 24 and rows 24 to 37 inverted; Shift+PageUp then leads to 37 - 25 + 1 = 13.
  const int64_t half = V + V / 2;
  const Step steps[] = {
      {"down", Qt::Key_Down, Qt::NoModifier, 0, 1, {1}},
      {"shift down keeps", Qt::Key_Down, Qt::ShiftModifier, 0, 2, {1, 2}},
      {"shift up takes the left row out", Qt::Key_Up, Qt::ShiftModifier, 0, 1, {1}},
      {"up", Qt::Key_Up, Qt::NoModifier, 0, 0, {0}},
      {"up at the first row", Qt::Key_Up, Qt::NoModifier, 0, 0, {0}},
      {"page down to the last visible row", Qt::Key_PageDown, Qt::NoModifier, 0, V - 1, {0, V - 1}},
      {"page down a page", Qt::Key_PageDown, Qt::NoModifier, V - 1, 2 * V - 2, {2 * V - 2}},
      {"page up", Qt::Key_PageUp, Qt::NoModifier, 0, 0, {0}},
      {"home", Qt::Key_Home, Qt::NoModifier, 0, 0, {0}},
      {"shift page down from the first row", Qt::Key_PageDown, Qt::ShiftModifier, V - 1, half, Range(V - 1, half)},
      {"shift page up", Qt::Key_PageUp, Qt::ShiftModifier, 0, half - V + 1, Range(1, half - V + 1)},
      {"home clears", Qt::Key_Home, Qt::NoModifier, 0, 0, {0}},
      {"end", Qt::Key_End, Qt::NoModifier, n - V + 1, n - V + 1, {n - V + 1}},
      {"home again", Qt::Key_Home, Qt::NoModifier, 0, 0, {0}},
      {"shift end", Qt::Key_End, Qt::ShiftModifier, 0, 0, Range(0, V - 1)},
      {"down clears", Qt::Key_Down, Qt::NoModifier, 0, 1, {1}},
      {"space", Qt::Key_Space, Qt::NoModifier, 0, 2, {1, 2}},
      {"page down", Qt::Key_PageDown, Qt::NoModifier, 0, V - 1, {1, V - 1}},
      {"space wraps to the first visible row", Qt::Key_Space, Qt::NoModifier, 0, 0, {0, 1}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    f.Key(s.key, s.mods);
    QApplication::processEvents();
    EXPECT_EQ(list.TopRow(), s.top);
    EXPECT_EQ(list.CursorRow(), s.cursor);
    const Shown shown = Probe(list);
    EXPECT_EQ(shown.rows.front(), s.top);
    // After End the page reaches one row past the list. With V = 25 the top row is 999,976, the
    // last place would be row 1,000,000, which does not exist, and Probe reports -1.
    EXPECT_EQ(shown.rows.back(), s.top + V - 1 < n ? s.top + V - 1 : -1);
    EXPECT_EQ(shown.inverted, s.inverted);
    SaveOnFailure(list, s.name);
    // Stops at the first failing step, because later ones would fail merely from the wrong
    // starting state.
    if (::testing::Test::HasFailure()) return;
  }
  // Two rows are inverted after the last step, yet the selection counts one, so the inverted rows
  // are not simply the selected ones.
  EXPECT_EQ(list.Selection().Count(), 1);
  f.Key(Qt::Key_Return);
  f.Key(Qt::Key_Return, Qt::ControlModifier);
  // Of the two presses, with and without Ctrl, just one may activate the row.
  EXPECT_EQ(list.activations, 1);
}

TEST(ListWindow, LeftAndRightScrollColumnsOrMoveTheCell) {
  {
    Fixture f(100, kMulti);
    // The expected step is half the visible columns, and at least one so that a very narrow window
    // would still move.
    const int half = std::max(f.list->Rules().VisibleColumns() / 2, 1);
    f.Key(Qt::Key_Right);
    EXPECT_EQ(f.list->Rules().FirstColumn(), half);
    EXPECT_EQ(f.list->HorizontalBar()->value(), half);
    f.Key(Qt::Key_Left);
    // The second press finds the list at its left end already and must leave column 0 in place.
    f.Key(Qt::Key_Left);
    EXPECT_EQ(f.list->Rules().FirstColumn(), 0);
    EXPECT_EQ(f.list->TopRow(), 0);
  }
  {
    Fixture f(100, list_mode::kCell | list_mode::kMultiSelect);
    ColourList& list = *f.list;
    const int cw = list.CharWidth();
    f.Key(Qt::Key_Right);  // NextColumn says 3 characters
    // CursorX is in pixels, so the three characters are multiplied by the character width.
    EXPECT_EQ(list.Rules().CursorX(), 3 * cw);
    QApplication::processEvents();
    // The cursor cell is inverted, the rest of its row is not.
    Shown inside = Probe(list, 3 * cw + cw / 2), outside = Probe(list, 3 * cw + cw * 2);
    EXPECT_EQ(inside.inverted, std::vector<int64_t>{0});
    EXPECT_TRUE(outside.inverted.empty());
    list.next = 0;  // no move: the cursor stays
    f.Key(Qt::Key_Left);
    EXPECT_EQ(list.Rules().CursorX(), 3 * cw);
    SaveOnFailure(list, "cell");
  }
}

TEST(ListWindow, ListShorterThanAPage) {
  Fixture f(5, kMulti);
  f.Key(Qt::Key_PageDown);
  // With five rows the cursor stops at row 4, the last one, and not at the last visible place.
  EXPECT_EQ(f.list->CursorRow(), 4);
  f.Key(Qt::Key_PageDown);
  EXPECT_EQ(f.list->TopRow(), 0);
  f.Key(Qt::Key_End);
  EXPECT_EQ(f.list->TopRow(), 0);
  f.Key(Qt::Key_Down);
  const Shown shown = Probe(*f.list);
  // Takes the first six places, so the window must have room for at least six rows.
  EXPECT_EQ(std::vector<int64_t>(shown.rows.begin(), shown.rows.begin() + 6),
            (std::vector<int64_t>{0, 1, 2, 3, 4, -1}));
  EXPECT_EQ(shown.inverted, std::vector<int64_t>{1});
  EXPECT_EQ(f.list->VerticalBar()->value(), 0);
  f.list->rows_ = 0;
  f.list->Reset();
  // An empty list puts the thumb at 1000, the value the bar also has when a long list is at its
  // end.
  EXPECT_EQ(f.list->VerticalBar()->value(), 1000);
  SaveOnFailure(*f.list, "short");
}

TEST(ListWindow, MouseSelectsTogglesDragsAndActivates) {
  Fixture f(1000, kMulti);
  ColourList& list = *f.list;
  QTest::mouseClick(list.Rows(), Qt::LeftButton, Qt::NoModifier, f.RowPoint(3));
  EXPECT_EQ(list.CursorRow(), 3);
  EXPECT_TRUE(list.Rows()->hasFocus());
  QTest::mouseClick(list.Rows(), Qt::LeftButton, Qt::ControlModifier, f.RowPoint(6));
  EXPECT_EQ(Probe(list).inverted, (std::vector<int64_t>{3, 6}));
  QTest::mouseClick(list.Rows(), Qt::LeftButton, Qt::ControlModifier, f.RowPoint(6));
  EXPECT_EQ(Probe(list).inverted, (std::vector<int64_t>{3}));
  QTest::mouseClick(list.Rows(), Qt::LeftButton, Qt::ShiftModifier, f.RowPoint(7));
  // The range starts at row 3, which is still selected, and not at row 6, which was clicked last
  // but toggled off.
  EXPECT_EQ(Probe(list).inverted, Range(3, 7));

  // A drag from row 2 to row 9, then back to row 5.
  f.Send(QEvent::MouseButtonPress, f.RowPoint(2), Qt::LeftButton, Qt::LeftButton);
  f.Send(QEvent::MouseMove, f.RowPoint(9), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(Probe(list).inverted, Range(2, 9));
  f.Send(QEvent::MouseMove, f.RowPoint(5), Qt::NoButton, Qt::LeftButton);
  f.Send(QEvent::MouseButtonRelease, f.RowPoint(5), Qt::LeftButton, Qt::NoButton);
  // Coming back with the button held gives up rows 6 to 9 again: the selection is what lies
  // between the pressed row and the present one.
  EXPECT_EQ(Probe(list).inverted, Range(2, 5));
  EXPECT_EQ(list.Selection().Count(), 4);

  // A plain click leaves exactly its row selected, also on a row of the selection.
  QTest::mouseClick(list.Rows(), Qt::LeftButton, Qt::NoModifier, f.RowPoint(4));
  EXPECT_EQ(Probe(list).inverted, std::vector<int64_t>{4});
  EXPECT_EQ(list.Selection().Count(), 1);

  // Dragging below the last visible row scrolls a row at a time.
  const int V = list.VisibleRows();
  f.Send(QEvent::MouseButtonPress, f.RowPoint(V - 2), Qt::LeftButton, Qt::LeftButton);
  // The point is the lowest pixel line of the last visible place. One move there scrolls by one
  // row, so with V = 25 the drag begun on row 23 ends on row 25 and selects three rows.
  f.Send(QEvent::MouseMove, QPoint(40, (V - 1) * list.RowHeight() + list.RowHeight() - 1), Qt::NoButton,
         Qt::LeftButton);
  f.Send(QEvent::MouseButtonRelease, f.RowPoint(V - 1), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(list.TopRow(), 1);
  EXPECT_EQ(Probe(list).inverted, Range(V - 2, V));

  QTest::mouseDClick(list.Rows(), Qt::LeftButton, Qt::NoModifier, f.RowPoint(2));
  EXPECT_EQ(list.activations, 1);
  QTest::mouseClick(list.Rows(), Qt::RightButton, Qt::NoModifier, QPoint(17, 23));
  EXPECT_EQ(list.contextClicks, 1);
  EXPECT_EQ(list.contextAt, QPoint(17, 23));
  SaveOnFailure(list, "mouse");
}

TEST(ListWindow, EdgeCasesOfPageAndThumb) {
  {
    Fixture f(1000, kMulti, QSize(400, 400 * 40));
    // Filling 16,000 pixels with 300 rows would take rows of 53 pixels, so the figure is a limit
    // on the visible rows and not the room there is.
    EXPECT_EQ(f.list->VisibleRows(), 300);
  }
  Fixture f(100'000, kMulti);
  ColourList& list = *f.list;
  const int64_t V = list.VisibleRows();
  QScrollBar& bar = *list.VerticalBar();
  // A jump of more than 15 rows draws the first row now and the page 200 ms later.
  list.draws = 0;
  // Marks the thumb as held, so the next position counts as a drag. Position 500 of 1000 is half
  // of the 100,000 rows, hence top row 50,000.
  bar.setSliderDown(true);
  bar.setSliderPosition(500);
  QApplication::processEvents();
  EXPECT_EQ(list.TopRow(), 50'000);
  EXPECT_EQ(list.draws, 1);
  f.timers.Advance(199);
  QApplication::processEvents();
  EXPECT_EQ(list.draws, 1);
  f.timers.Advance(1);
  QApplication::processEvents();
  // The delayed painting covers the whole page, including the first row that was drawn at once.
  EXPECT_EQ(list.draws, 1 + V);
  // Dragged to the end: at most two empty rows and never past the last row.
  bar.setSliderPosition(1000);
  bar.setSliderDown(false);
  QApplication::processEvents();
  // With V = 25 the top row is 99,977. Place V - 3 = 22 then holds row 99,999, the last one, and
  // places 23 and 24 are empty.
  EXPECT_EQ(list.TopRow(), 100'000 - V + 2);
  EXPECT_EQ(bar.value(), 1000);
  const Shown shown = Probe(list);
  EXPECT_EQ(shown.rows[V - 3], 99'999);
  EXPECT_EQ(shown.rows[V - 1], -1);
  // One line scrolls the pixels and draws one row.
  list.draws = 0;
  bar.triggerAction(QAbstractSlider::SliderSingleStepSub);
  QApplication::processEvents();
  EXPECT_EQ(list.TopRow(), 100'000 - V + 1);
  EXPECT_EQ(list.draws, 1);
  EXPECT_EQ(Probe(list).rows.front(), 100'000 - V + 1);
  // Ctrl+Right scrolls on the timer until a key stops it.
  f.Key(Qt::Key_Home);
  f.Key(Qt::Key_Right, Qt::ControlModifier);
  // The fake clock passes seven steps and each moves the list by one row.
  f.timers.Advance(kContinuousStepMs * 7);
  QApplication::processEvents();
  EXPECT_EQ(list.TopRow(), 7);
  EXPECT_EQ(Probe(list).rows.front(), 7);
  f.Key(Qt::Key_A);
  f.timers.Advance(1000);
  EXPECT_EQ(list.TopRow(), 7);
  // The cursor ends on the last visible row, 7 + V - 1.
  EXPECT_EQ(list.CursorRow(), 7 + V - 1);
  // The wheel moves three rows a notch.
  QWheelEvent wheel(f.RowPoint(1), list.Rows()->mapToGlobal(f.RowPoint(1)), QPoint(), QPoint(0, -120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(list.Rows(), &wheel);
  // An angle of -120 is one notch towards the user, which takes the top row from 7 to 10.
  EXPECT_EQ(list.TopRow(), 10);
  SaveOnFailure(list, "thumb");
}

TEST(ListWindow, CtrlASelectsAMillionRowsThatStaySelected) {
  Fixture f(1'000'000, kMulti);
  ColourList& list = *f.list;
  const int64_t V = list.VisibleRows();
  f.Key(Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(list.Selection().Count(), 1'000'000);
  // The new count is reported exactly once, however many rows were added.
  EXPECT_EQ(f.services.CallsStartingWith("Status: "), std::vector<std::string>{"Status: 1000000"});
  SortedLONGArr rows;
  ASSERT_TRUE(list.SelectedRows(rows));
  ASSERT_EQ(rows.Count(), 1'000'000u);
  bool ascending = true;
  // The comparisons are gathered in one flag, so a wrong order gives a single failure and not up
  // to a million.
  for (uint32_t i = 0; i < rows.Count(); ++i) ascending = ascending && rows.Get(i) == int32_t(i);
  EXPECT_TRUE(ascending);
  // The first of these presses just takes the cursor to the last visible row; the other two turn
  // pages. Neither they nor the bar may drop the selection, although a plain key does clear a
  // range made with Shift in the key test above.
  for (int i = 0; i < 3; ++i) f.Key(Qt::Key_PageDown);
  for (int i = 0; i < 3; ++i) list.VerticalBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_GT(list.TopRow(), 3 * V);
  EXPECT_EQ(Probe(list).inverted.size(), size_t(V));
  for (int i = 0; i < 3; ++i) list.VerticalBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
  for (int i = 0; i < 4; ++i) f.Key(Qt::Key_PageUp);
  EXPECT_EQ(list.TopRow(), 0);
  EXPECT_EQ(Probe(list).inverted, Range(0, V - 1));
  EXPECT_EQ(list.Selection().Count(), 1'000'000);
  SaveOnFailure(list, "ctrl a");
}

TEST(ListWindow, InversionCoversTheRowAtAnyPixelRatio) {
  Fixture f(50, kMulti);
  ColourList& list = *f.list;
  f.Key(Qt::Key_Down);
  for (qreal ratio : {1.0, 1.5, 2.0}) {
    SCOPED_TRACE(ratio);
    QImage image(list.Rows()->size() * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    // Green is not among the accepted colours below, so a pixel left unpainted fails the test.
    image.fill(Qt::green);
    list.Rows()->render(&image);
    const int rh = list.RowHeight();
    // RowColour sets the alpha bits, so both sides are masked. Row 1 in its normal colour is not
    // accepted either, which catches pixels inverted twice.
    const QRgb inverted = ~RowColour(1) & 0xFFFFFF;
    // Every device pixel of row 1 is inverted; the rows around it are not.
    // Row 1's device pixels are inverted, the rows around it are untouched, and no
    // pixel at the edges is left over or inverted twice.
    int invertedPixels = 0;
    for (int y = 0; y < int(3 * rh * ratio); ++y) {
      const QRgb c = image.pixel(int(5 * ratio), y) & 0xFFFFFF;
      ASSERT_TRUE(c == inverted || c == (RowColour(0) & 0xFFFFFF) || c == (RowColour(2) & 0xFFFFFF)) << y;
      if (c == inverted) {
        ++invertedPixels;
        // At ratio 1.5 a row of 17 pixels covers device pixels 25.5 to 51, so the edges may fall
        // one pixel off and the total must be 25.5 within 1.
        EXPECT_GE(y, int(rh * ratio) - 1);
        EXPECT_LE(y, int(2 * rh * ratio));
      }
    }
    EXPECT_NEAR(invertedPixels, rh * ratio, 1.0);
  }
}

}  // namespace
}  // namespace zh
