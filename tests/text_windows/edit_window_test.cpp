// The edit window driven by keys and the mouse as a user would, checked against an
// editor driven by the same operations, and its selection, clipboard and typing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <random>

#include "support/fake_timers.h"
#include "text_windows/window_events.h"
#include "support/recording_services.h"
#include "text/links/plain_links.h"
#include "text/ui/document_painter.h"
#include "text/ui/edit_window.h"

namespace zh {
namespace {

// The window and the reference editor share this width, so that their lines wrap at the same
// places.
constexpr int kWidth = 222;
constexpr int kHeight = 300;

using test::SendMouse;
using test::TypeText;

// There is a single move between press and release, so the selection depends on the two end points
// alone.
void Drag(QWidget& w, QPoint from, QPoint to) {
  SendMouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton);
  SendMouse(w, QEvent::MouseMove, to, Qt::LeftButton);
  SendMouse(w, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

// A shown window and an editor of the same size and measurer.
struct WindowFixture {
  explicit WindowFixture(int height = kHeight)
      : window(nullptr, QSize(kWidth, height), nullptr, &measurer),
        reference(&measurer, nullptr, kWidth, static_cast<int16_t>(height), nullptr) {
    window.show();
    // The editor gets the window's size again after the window is shown; different sizes would
    // wrap and scroll differently.
    reference.Resize(kWidth, static_cast<int16_t>(height));
  }
  void Load(std::string_view text) { Load(CTextDocument(text)); }
  void Load(const CTextDocument& source) {
    // Both sides load the same stored bytes, so a difference found later comes from the operations
    // and not from loading. A failed ASSERT leaves only this helper; the test that called it goes
    // on.
    std::string stored, info;
    ASSERT_TRUE(source.GetFormattedText(stored, info));
    ASSERT_TRUE(window.SetFormattedText(stored, info));
    ASSERT_TRUE(reference.SetFormattedText(stored, info));
  }
  void ExpectSame(const std::string& step) {
    // Start and length do not tell which end of a selection moves with the next Shift key, so the
    // anchor is compared too. The format bytes are compared because bold changes them and not the
    // text.
    TextEditor& e = window.Editor();
    std::string text, info, refText, refInfo;
    ASSERT_TRUE(e.GetFormattedText(text, info));
    ASSERT_TRUE(reference.GetFormattedText(refText, refInfo));
    EXPECT_EQ(text, refText) << step;
    EXPECT_EQ(info, refInfo) << step;
    EXPECT_EQ(e.SelectionStart(), reference.SelectionStart()) << step;
    EXPECT_EQ(e.SelectionLength(), reference.SelectionLength()) << step;
    EXPECT_EQ(e.Anchor(), reference.Anchor()) << step;
  }
  // The position a drag to a document point leads to, in the reference.
  uint32_t ColumnOf(QPoint p, bool nearest = true) {
    // The point is in document coordinates, so callers subtract the window's origin from a mouse
    // position first.
    CTextDocument& d = reference.Document();
    // A negative line, for a point that meets none, is taken as the first line.
    const int line = std::max(0, d.LineAtPoint(p.x(), p.y()));
    return d.LineStart(static_cast<size_t>(line)) + reference.ColumnAt(static_cast<size_t>(line), p.x(), nearest);
  }
  // The caret a single click at a document point sets: the end below the last line of
  // a text that ends with a paragraph break.
  uint32_t PressedAt(QPoint p) {
    CTextDocument& d = reference.Document();
    if (d.EndsWithParagraphBreak() && p.y() >= d.Lines().back().Bottom()) return d.Length();
    // A press and the end of a drag resolve a column differently: the press passes false for the
    // nearest position, the drag true. The same x can therefore give two positions.
    return ColumnOf(p, false);
  }

  // Members are built in this order. The measurer must stay ahead of the window and the editor,
  // which both take its address in the constructor.
  test::RecordingServices services;
  FixedWidthMeasurer measurer{10};
  EditWindow window;
  TextEditor reference;
};

// A key as the window gets it and the editor operation it stands for. Control is already part of
// editorKey, as in Ctrl+Left and WordLeft; Shift is not, and goes to PressKey as the flag that
// extends the selection.
struct KeyStep {
  int key;
  Qt::KeyboardModifiers mods;
  TextEditor::Key editorKey;
};
constexpr KeyStep kKeySteps[] = {
    {Qt::Key_Left, Qt::NoModifier, TextEditor::Key::Left},
    {Qt::Key_Right, Qt::NoModifier, TextEditor::Key::Right},
    {Qt::Key_Left, Qt::ShiftModifier, TextEditor::Key::Left},
    {Qt::Key_Right, Qt::ShiftModifier, TextEditor::Key::Right},
    {Qt::Key_Up, Qt::NoModifier, TextEditor::Key::Up},
    {Qt::Key_Down, Qt::ShiftModifier, TextEditor::Key::Down},
    {Qt::Key_Home, Qt::NoModifier, TextEditor::Key::Home},
    {Qt::Key_End, Qt::NoModifier, TextEditor::Key::End},
    {Qt::Key_Left, Qt::ControlModifier, TextEditor::Key::WordLeft},
    {Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier, TextEditor::Key::WordRight},
    {Qt::Key_End, Qt::ControlModifier, TextEditor::Key::TextEnd},
    {Qt::Key_Home, Qt::ControlModifier, TextEditor::Key::TextStart},
};

TEST(EditWindow, SeededScriptOfKeysAndDragsMatchesTheEditor) {
  WindowFixture f;
  f.Load("The quick brown fox jumps over the lazy dog.\rA second paragraph\x05with a break.\r");
  // The fixed seed gives the same script on every run, so the step number in a failure message is
  // enough to find the step again.
  std::mt19937 rng(106);
  int selections = 0;
  for (int step = 0; step < 400; ++step) {
    const std::string name = "step " + std::to_string(step);
    // Of ten draws two are movement keys, three are letters, and Return, deleting, undo, bold and
    // a drag have one each.
    switch (rng() % 10) {
      case 0: case 1: {
        const KeyStep& k = kKeySteps[rng() % std::size(kKeySteps)];
        QTest::keyClick(&f.window, static_cast<Qt::Key>(k.key), k.mods);
        f.reference.PressKey(k.editorKey, k.mods & Qt::ShiftModifier);
        break;
      }
      case 2: case 3: case 4: {
        const char c = static_cast<char>('a' + rng() % 26);
        QTest::keyClicks(&f.window, QString(QChar(c)));
        f.reference.Type(static_cast<uint8_t>(c));
        break;
      }
      case 5:
        // Return reaches the editor as character 13.
        QTest::keyClick(&f.window, Qt::Key_Return);
        f.reference.Type(13);
        break;
      case 6:
        if (rng() % 2) {
          QTest::keyClick(&f.window, Qt::Key_Backspace);
          f.reference.Backspace();
        } else {
          QTest::keyClick(&f.window, Qt::Key_Delete);
          f.reference.Delete();
        }
        break;
      case 7:
        // Undo is also drawn when there may be nothing to undo; both sides must then agree on that
        // too.
        QTest::keyClick(&f.window, Qt::Key_Z, Qt::ControlModifier);
        f.reference.Undo();
        break;
      case 8:
        QTest::keyClick(&f.window, Qt::Key_B, Qt::ControlModifier);
        f.reference.ToggleBold();
        break;
      default: {
        // Both points lie inside the 222 x 300 window, so the pointer never leaves it during a
        // drag.
        const QPoint from(static_cast<int>(rng() % 200), static_cast<int>(rng() % 120));
        const QPoint to(static_cast<int>(rng() % 200), static_cast<int>(rng() % 120));
        // The origin is read before the drag, because the drag may scroll the window and both
        // points are converted with the origin the press saw.
        const QPoint origin = f.window.Origin();
        Drag(f.window, from, to);
        // The window still gets the drag on an empty text, but the reference has no position to go
        // to. This break leaves only the switch, so the comparison below still runs.
        if (f.reference.Document().Length() == 0) break;
        f.reference.MoveTo(f.PressedAt(from - origin));
        f.reference.ExtendTo(f.ColumnOf(to - origin));
        break;
      }
    }
    f.ExpectSame(name);
    // The checks in ExpectSame do not end the test by themselves. Once the two sides differ, each
    // later step would only report the same difference again.
    if (::testing::Test::HasFailure()) return;
    selections += f.window.Editor().SelectionLength() > 0;
  }
  // The script did type, delete and select.
  EXPECT_NE(f.window.Document().GetText().substr(0, 10), "The quick ");
  // This counts steps that end with a selection, not drags; one selection can last over several
  // steps.
  EXPECT_GT(selections, 40);
}

// Each channel is compared with its complement, so white must turn into black and a red of 200
// into 55.
bool Inverted(QRgb shown, QRgb plain) {
  return qRed(shown) == 255 - qRed(plain) && qGreen(shown) == 255 - qGreen(plain) &&
         qBlue(shown) == 255 - qBlue(plain);
}

TEST(EditWindow, SelectionInvertsItsRectanglesAndNothingElse) {
  test::RecordingServices services;
  EditWindow window(nullptr, QSize(kWidth, 200), nullptr);
  window.SetEditable(false);
  window.show();
  CTextDocument source(std::string_view("Selected text runs over\rtwo paragraphs and wraps around the window's edge."));
  std::string stored, info;
  ASSERT_TRUE(source.GetFormattedText(stored, info));
  ASSERT_TRUE(window.SetFormattedText(stored, info));
  // Both pictures are brought to one format so that their pixels can be compared directly. This
  // one has to be taken before anything is selected.
  const QImage plain = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
  // The second number is a length: 40 characters from position 3, across the paragraph break.
  window.Select(3, 40, true);
  const std::vector<QRect> rects = window.SelectionRects();
  ASSERT_GE(rects.size(), 3u);  // the rest of line 1, line 2 and part of line 3
  const QImage shown = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shown.size(), plain.size());
  int inverted = 0;
  for (int y = 0; y < plain.height(); ++y)
    for (int x = 0; x < plain.width(); ++x) {
      // A pixel counts as inside when at least one rectangle contains it. Where two rectangles
      // overlapped, a double inversion would show the plain pixel and fail here.
      const bool inside = std::any_of(rects.begin(), rects.end(), [&](const QRect& r) { return r.contains(x, y); });
      if (inside) {
        ASSERT_TRUE(Inverted(shown.pixel(x, y), plain.pixel(x, y))) << x << "," << y;
        ++inverted;
      } else {
        ASSERT_EQ(shown.pixel(x, y), plain.pixel(x, y)) << x << "," << y;
      }
    }
  // Without this count the loop would also pass if the rectangles were empty or lay outside the
  // picture.
  EXPECT_GT(inverted, 1000);
  // A second inversion restores the text.
  window.Select(3, 0, true);
  EXPECT_EQ(window.grab().toImage().convertToFormat(QImage::Format_RGB32), plain);
}

TEST(EditWindow, DragBelowTheWindowAutoscrollsUntilReleased) {
  test::RecordingServices services;
  // Time stands still except in Advance, so the number of autoscroll ticks does not depend on the
  // speed of the machine.
  test::FakeTimers timers{services.ticks};
  FixedWidthMeasurer measurer{10};
  EditWindow window(nullptr, QSize(kWidth, 100), nullptr, &measurer);
  window.show();
  std::string text;
  // Forty paragraphs do not fit a window 100 high, so there is text to scroll to.
  for (int i = 0; i < 40; ++i) text += "line " + std::to_string(i) + "\r";
  CTextDocument source{std::string_view(text)};
  std::string stored, info;
  ASSERT_TRUE(source.GetFormattedText(stored, info));
  ASSERT_TRUE(window.SetFormattedText(stored, info));
  SendMouse(window, QEvent::MouseButtonPress, QPoint(0, 5), Qt::LeftButton);
  // The pointer goes 30 below the lower edge. The move scrolls at once, before the first tick, and
  // also starts the timer.
  SendMouse(window, QEvent::MouseMove, QPoint(2, 130), Qt::LeftButton);
  const int afterMove = window.Origin().y();
  EXPECT_LT(afterMove, 0);
  EXPECT_TRUE(window.AutoscrollRunning());
  timers.Advance(EditWindow::kAutoscrollMs);
  const int afterTick = window.Origin().y();
  EXPECT_LT(afterTick, afterMove);
  timers.Advance(5 * EditWindow::kAutoscrollMs);
  EXPECT_LT(window.Origin().y(), afterTick);
  // The selection follows down to the line under the pointer.
  const int bottom = 130 - window.Origin().y();
  const int line = window.Document().LineAtPoint(2, bottom);
  EXPECT_EQ(window.Editor().SelectionStart(), 0u);
  // The pointer's x of 2 is nearest to the start of a line whose characters are 10 wide, so the
  // selection ends at the line's start. As it begins at 0, that position is also its length.
  EXPECT_EQ(window.Editor().SelectionLength(), window.Document().LineStart(static_cast<size_t>(line)));
  SendMouse(window, QEvent::MouseButtonRelease, QPoint(2, 130), Qt::NoButton);
  EXPECT_FALSE(window.AutoscrollRunning());
  const int released = window.Origin().y();
  // Ten intervals without the button must not move the text, so the timer has really stopped.
  timers.Advance(10 * EditWindow::kAutoscrollMs);
  EXPECT_EQ(window.Origin().y(), released);
  // Back inside the window, a drag stops the timer.
  SendMouse(window, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton);
  SendMouse(window, QEvent::MouseMove, QPoint(5, 150), Qt::LeftButton);
  // The button is still held here: coming back inside is enough to stop the timer, without a
  // release.
  SendMouse(window, QEvent::MouseMove, QPoint(5, 50), Qt::LeftButton);
  EXPECT_FALSE(window.AutoscrollRunning());
  SendMouse(window, QEvent::MouseButtonRelease, QPoint(5, 50), Qt::NoButton);
}

TEST(EditWindow, CopyPutsUnicodeOnTheClipboard) {
  WindowFixture f;
  CTextDocument source(std::string_view("caf\xE9\tone\x05two   end\rnext"));
  // The link at 14 goes in before the one at 13, so the first insertion does not shift the second
  // position. Each then stands between two of the three blanks.
  CTextCursor second(source, 14);
  ASSERT_TRUE(source.InsertLink(second, std::make_unique<CInternalTextLink>(nullptr, "Na#me")));
  CTextCursor first(source, 13);
  ASSERT_TRUE(source.InsertLink(first, std::make_unique<CInternalTextLink>(nullptr, "a/b")));
  f.Load(source);
  // A known content shows that copying without a selection leaves the clipboard alone instead of
  // emptying it.
  QApplication::clipboard()->setText("before");
  QTest::keyClick(&f.window, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "before");  // nothing selected
  QTest::keyClick(&f.window, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(&f.window, Qt::Key_C, Qt::ControlModifier);
  // The stored byte E9 arrives as é, the line break and the paragraph break both become a newline,
  // and the links arrive as their text.
  EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8("café\tone\ntwo a/b Na#me end\nnext"));
  // Cut copies and deletes; Ctrl+V changes nothing.
  f.window.Select(0, 4, true);
  QTest::keyClick(&f.window, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8("café"));
  const std::string left = f.window.Document().GetText();
  EXPECT_EQ(left.substr(0, 4), "\tone");
  // The clipboard still holds the word just cut, so an insertion would show in the text.
  QTest::keyClick(&f.window, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(f.window.Document().GetText(), left);
}

TEST(EditWindow, TypedCharactersAreStoredInWindows1252) {
  WindowFixture f;
  f.Load("ab");
  QTest::keyClick(&f.window, Qt::Key_End, Qt::ControlModifier);
  // This letter has no place in Windows-1252. It is dropped with a beep, and the text does not
  // count as modified.
  TypeText(f.window, QString::fromUtf8("Ł"));
  EXPECT_EQ(f.window.Document().GetText(), "ab");
  EXPECT_EQ(f.services.CallsStartingWith("Beep").size(), 1u);
  EXPECT_FALSE(f.window.Editor().IsModified());
  TypeText(f.window, QString::fromUtf8("€"));
  TypeText(f.window, QString::fromUtf8("é"));
  // Each accepted character is stored as one byte, 80 for the euro sign and E9 for é, and neither
  // adds a beep.
  EXPECT_EQ(f.window.Document().GetText(), "ab\x80\xE9");
  EXPECT_EQ(f.services.CallsStartingWith("Beep").size(), 1u);
  // Alt with a letter belongs to the owner.
  QTest::keyClick(&f.window, Qt::Key_D, Qt::AltModifier);
  EXPECT_EQ(f.window.Document().GetText(), "ab\x80\xE9");
}

// A followed link keeps its underline, drawn dotted: it shows more than the text alone
// and less than the solid underline of a link not yet followed.
TEST(DocumentPainter, AFollowedLinksUnderlineIsDotted) {
  // Draws one run on white and counts the pixels that are no longer white. Words, font and colour
  // number stay the same, so the three counts can be compared.
  auto inked = [](PaintRun::Kind kind, int underline) {
    QImage image(200, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    PaintRun run;
    run.kind = kind;
    run.x = 5;
    run.baseline = 25;
    run.bytes = "Game link";
    run.font.height = 18;
    run.underline = underline;
    run.colour = 1;
    {
      // The inner block ends the painter before the image is read.
      QPainter painter(&image);
      DrawRun(painter, run, {});
    }
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) count += image.pixel(x, y) != QColor(Qt::white).rgb();
    return count;
  };
  const int text = inked(PaintRun::kText, 0);
  const int followed = inked(PaintRun::kLinkText, 4);
  const int plain = inked(PaintRun::kLinkText, 2);
  EXPECT_LT(text, followed);
  EXPECT_LT(followed, plain);
}

}  // namespace
}  // namespace zh
