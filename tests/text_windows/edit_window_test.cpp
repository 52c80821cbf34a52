// The edit window driven by keys and the mouse as a user would, checked against an
// editor driven by the same operations, and its selection, clipboard and typing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <random>

#include "support/fake_timers.h"
#include "support/recording_services.h"
#include "text/links/plain_links.h"
#include "text/ui/edit_window.h"

namespace zh {
namespace {

constexpr int kWidth = 222;
constexpr int kHeight = 300;

void SendMouse(QWidget& w, QEvent::Type type, QPoint at, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers mods = Qt::NoModifier) {
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, QPointF(at), w.mapToGlobal(QPointF(at)), button, buttons, mods);
  QApplication::sendEvent(&w, &event);
}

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
    reference.Resize(kWidth, static_cast<int16_t>(height));
  }
  void Load(std::string_view text) {
    CTextDocument source(text);
    std::string stored, info;
    ASSERT_TRUE(source.GetFormattedText(stored, info));
    ASSERT_TRUE(window.SetFormattedText(stored, info));
    ASSERT_TRUE(reference.SetFormattedText(stored, info));
  }
  void ExpectSame(const std::string& step) {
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
    CTextDocument& d = reference.Document();
    const int line = std::max(0, d.LineAtPoint(p.x(), p.y()));
    return d.LineStart(static_cast<size_t>(line)) + reference.ColumnAt(static_cast<size_t>(line), p.x(), nearest);
  }
  // The caret a single click at a document point sets: the end below the last line of
  // a text that ends with a paragraph break.
  uint32_t PressedAt(QPoint p) {
    CTextDocument& d = reference.Document();
    if (d.EndsWithParagraphBreak() && p.y() >= d.Lines().back().Bottom()) return d.Length();
    return ColumnOf(p, false);
  }

  test::RecordingServices services;
  FixedWidthMeasurer measurer{10};
  EditWindow window;
  TextEditor reference;
};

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
  std::mt19937 rng(106);
  int selections = 0;
  for (int step = 0; step < 400; ++step) {
    const std::string name = "step " + std::to_string(step);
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
        QTest::keyClick(&f.window, Qt::Key_Z, Qt::ControlModifier);
        f.reference.Undo();
        break;
      case 8:
        QTest::keyClick(&f.window, Qt::Key_B, Qt::ControlModifier);
        f.reference.ToggleBold();
        break;
      default: {
        const QPoint from(static_cast<int>(rng() % 200), static_cast<int>(rng() % 120));
        const QPoint to(static_cast<int>(rng() % 200), static_cast<int>(rng() % 120));
        const QPoint origin = f.window.Origin();
        Drag(f.window, from, to);
        if (f.reference.Document().Length() == 0) break;
        f.reference.MoveTo(f.PressedAt(from - origin));
        f.reference.ExtendTo(f.ColumnOf(to - origin));
        break;
      }
    }
    f.ExpectSame(name);
    if (::testing::Test::HasFailure()) return;
    selections += f.window.Editor().SelectionLength() > 0;
  }
  // The script did type, delete and select.
  EXPECT_NE(f.window.Document().GetText().substr(0, 10), "The quick ");
  EXPECT_GT(selections, 40);
}

}  // namespace
}  // namespace zh
