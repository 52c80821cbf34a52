/*
 * Drives a TextEditor through its public calls and checks the caret, selection, text, formats,
 * links and media marks that result. The tests load a text into an EditorFixture, place the caret
 * or a selection, edit, and read the state back. Caret, selection, typing format and undo list
 * live on in the editor between calls, so the order of the calls is part of what is tested.
 * Positions count from 0, and an inserted character shifts those after it, which the later
 * positions in a test take into account.
 */
#include "text/editor/text_editor.h"

#include <gtest/gtest.h>

#include "text/editor/editor_test_support.h"
#include "text/links/link_test_support.h"
#include "text/links/media_links.h"
#include "text/links/plain_links.h"

namespace zh::text_test {
namespace {

using Key = TextEditor::Key;

// 20 characters to a line: "alpha beta\r" | "gamma delta epsilon " | "zeta eta\r" | "end".
constexpr std::string_view kLines = "alpha beta\rgamma delta epsilon zeta eta\rend";

// One row of the key test: the selection to begin with, the keys pressed in turn, and the
// selection and anchor expected after the last of them.
struct KeyCase {
  const char* name;
  std::string_view text;
  uint32_t start, length;
  // False puts the anchor at the selection's end: start 2 and length 4 give anchor 6, so
  // Shift+Right moves the caret from 2 to 3 and leaves 3 characters selected.
  bool anchorAtStart;
  std::vector<std::pair<Key, bool>> keys;  // key, with Shift
  uint32_t wantStart, wantLength, wantAnchor;
};

TEST(TextEditor, CursorKeysMoveAndExtendTheSelection) {
  // The lines of kLines start at 0, 11, 31 and 40, and its length is 43. Right and Left do not
  // stop at the edge of a selection but go one character beyond it: 5 to 8 selected gives 9 or 4.
  // Index 31 is both the end of the wrapped second line and the start of the third, which is why
  // Home after End must give 11, while the index alone would give 31.
  const std::vector<KeyCase> cases = {
      {"Right past a selection", kLines, 5, 3, true, {{Key::Right, false}}, 9, 0, 9},
      {"Left before a selection", kLines, 5, 3, true, {{Key::Left, false}}, 4, 0, 4},
      {"Left at 0 stays", kLines, 0, 0, true, {{Key::Left, false}}, 0, 0, 0},
      {"Right at the end stays", kLines, 43, 0, true, {{Key::Right, false}}, 43, 0, 43},
      {"Shift+Right twice, Shift+Left", kLines, 3, 0, true,
       {{Key::Right, true}, {Key::Right, true}, {Key::Left, true}}, 3, 1, 3},
      {"Shift+Left from an empty selection", kLines, 3, 0, true, {{Key::Left, true}}, 2, 1, 3},
      {"Shift+Right shrinks a selection anchored at its end", kLines, 2, 4, false, {{Key::Right, true}}, 3, 3, 6},
      {"End before a paragraph break", kLines, 2, 0, true, {{Key::End, false}}, 10, 0, 10},
      {"End of a wrapped line", kLines, 12, 0, true, {{Key::End, false}}, 31, 0, 31},
      {"End, then Home stays on the wrapped line", kLines, 12, 0, true, {{Key::End, false}, {Key::Home, false}}, 11, 0, 11},
      {"Home", kLines, 35, 0, true, {{Key::Home, false}}, 31, 0, 31},
      {"Shift+End", kLines, 13, 0, true, {{Key::End, true}}, 13, 18, 13},
      {"Down keeps the column", kLines, 2, 0, true, {{Key::Down, false}}, 13, 0, 13},
      {"Up keeps the column", kLines, 13, 0, true, {{Key::Up, false}}, 2, 0, 2},
      {"Down on a short line goes to its end", kLines, 29, 0, true, {{Key::Down, false}}, 39, 0, 39},
      {"Down on the last line stays", kLines, 41, 0, true, {{Key::Down, false}}, 41, 0, 41},
      {"Down on the last line before a final break ends the text", "ab\rcd\r", 4, 0, true, {{Key::Down, false}}, 6, 0, 6},
      {"Up from below a final break", "ab\rcd\r", 6, 0, true, {{Key::Up, false}}, 3, 0, 3},
      {"Up on the first line stays", kLines, 4, 0, true, {{Key::Up, false}}, 4, 0, 4},
      {"Ctrl+Left to the word's start", kLines, 8, 0, true, {{Key::WordLeft, false}}, 6, 0, 6},
      {"Ctrl+Right to the word's end", kLines, 0, 0, true, {{Key::WordRight, false}}, 5, 0, 5},
      {"Shift+Ctrl+Right", kLines, 5, 0, true, {{Key::WordRight, true}}, 5, 5, 5},
      {"Ctrl+Home", kLines, 20, 2, true, {{Key::TextStart, false}}, 0, 0, 0},
      {"Shift+Ctrl+End", kLines, 40, 0, true, {{Key::TextEnd, true}}, 40, 3, 40},
      {"Shift+Ctrl+Home", kLines, 40, 0, true, {{Key::TextStart, true}}, 0, 40, 40},
      {"Page Down", kLines, 1, 0, true, {{Key::PageDown, false}}, 31, 0, 31},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    EditorFixture f(nullptr, 50);
    f.Load(c.text);
    ASSERT_TRUE(f.editor.Select(c.start, c.length, c.anchorAtStart));
    // All keys of a row go to the same editor, since what one key leaves behind, such as the side
    // of a line wrap, decides what the next one does.
    for (const auto& [key, shift] : c.keys) f.editor.PressKey(key, shift);
    EXPECT_EQ(f.editor.SelectionStart(), c.wantStart);
    EXPECT_EQ(f.editor.SelectionLength(), c.wantLength);
    // Start and length do not tell which end moves; the anchor is the end that stays, so it is
    // checked as well.
    EXPECT_EQ(f.editor.Anchor(), c.wantAnchor);
  }
}

TEST(TextEditor, ColumnAtFindsBoundariesAndLineEnds) {
  EditorFixture f;
  f.Load(kLines);
  // The calls below use line indexes up to 3, so a different wrapping has to stop the test here.
  ASSERT_EQ(f.editor.Document().Lines().size(), 4u);
  EXPECT_EQ(f.editor.ColumnAt(0, 0, false), 0u);
  // Characters are 10 pixels wide, so 21 lies between the boundaries at 20 and 30. False gives the
  // right one, 3; true gives the nearer one, 2 here and 3 for 29.
  EXPECT_EQ(f.editor.ColumnAt(0, 21, false), 3u);
  EXPECT_EQ(f.editor.ColumnAt(0, 21, true), 2u);
  EXPECT_EQ(f.editor.ColumnAt(0, 29, true), 3u);
  // ColumnAt also sets this flag, so each check must directly follow the call it belongs to.
  EXPECT_FALSE(f.editor.CaretAtLineEnd());
  // Right of a line ending in a paragraph break: before the break.
  EXPECT_EQ(f.editor.ColumnAt(0, 500, false), 10u);
  EXPECT_TRUE(f.editor.CaretAtLineEnd());
  // This line wraps without a break, so all 20 characters count, the closing space among them.
  EXPECT_EQ(f.editor.ColumnAt(1, 500, false), 20u);
  EXPECT_EQ(f.editor.ColumnAt(3, 500, true), 3u);
}

TEST(TextEditor, TypingTakesTheFormatBeforeTheCaretOrAtAParagraphStartTheNextOne) {
  EditorFixture f;
  f.Load("ab\rcd");
  f.editor.Select(0, 1, true);
  f.editor.ToggleItalic();
  f.editor.Select(3, 1, true);
  f.editor.ToggleBold();
  // The caret places below allow for the characters typed before: after 'x' the "cd" starts at 4,
  // and after 'y' the text ends at 7.
  f.editor.MoveTo(1);
  f.editor.Type('x');  // after the italic 'a'
  f.editor.MoveTo(4);
  f.editor.Type('y');  // at the start of "cd"
  f.editor.MoveTo(7);
  f.editor.Type('z');  // after the plain 'd'
  f.editor.MoveTo(0);
  f.editor.Type('w');  // at the text's start
  // In the final text 'w' is 0, 'x' 2, 'y' 5 and 'z' 8. 'w' has no character before it and takes
  // the italic of 'a'; 'y' follows a break and takes the bold of 'c', not the plain format of 'b'.
  ASSERT_EQ(f.Text(), "waxb\rycdz");
  EXPECT_TRUE(f.FormatAt(0).italic);
  EXPECT_TRUE(f.FormatAt(2).italic);
  EXPECT_FALSE(f.FormatAt(3).italic);
  EXPECT_TRUE(f.FormatAt(5).bold);
  EXPECT_FALSE(f.FormatAt(8).bold);
  EXPECT_TRUE(f.editor.IsModified());
}

TEST(TextEditor, BackspaceAtTheStartChangesAndRecordsNothing) {
  EditorFixture f;
  f.Load("abc");
  f.editor.MoveTo(0);
  EXPECT_FALSE(f.editor.Backspace());
  f.editor.MoveTo(3);
  // Delete at the end is the mirror case: nothing to remove, so no empty action that a later undo
  // would spend itself on.
  EXPECT_FALSE(f.editor.Delete());
  EXPECT_EQ(f.Text(), "abc");
  EXPECT_EQ(f.editor.UndoList().Count(), 0);
  EXPECT_FALSE(f.editor.IsModified());
}

TEST(TextEditor, TogglesTakeTheFirstCharacterOfAMixedSelection) {
  EditorFixture f;
  f.Load("abcd");
  f.editor.Select(0, 1, true);
  f.editor.ToggleBold();
  f.editor.Select(0, 4, true);
  f.editor.ToggleBold();  // 'a' is bold: all become plain
  for (uint32_t i = 0; i < 4; ++i) EXPECT_FALSE(f.FormatAt(i).bold) << i;
  f.editor.Select(1, 1, true);
  f.editor.ToggleUnderline();
  f.editor.Select(0, 4, true);
  f.editor.ToggleUnderline();  // 'a' is not underlined: all become underlined
  for (uint32_t i = 0; i < 4; ++i) EXPECT_TRUE(f.FormatAt(i).underline) << i;
  // Each of the four toggles had a selection, so each one is an action of its own.
  EXPECT_EQ(f.editor.UndoList().Count(), 4);
  // Without a selection the toggle changes the typing format only.
  f.editor.MoveTo(4);
  f.editor.ToggleItalic();
  EXPECT_EQ(f.editor.UndoList().Count(), 4);
  // The toggled typing format holds until the next character, which would otherwise take the plain
  // format of 'd'.
  f.editor.Type('e');
  EXPECT_TRUE(f.FormatAt(4).italic);
  EXPECT_FALSE(f.FormatAt(3).italic);
}

TEST(TextEditor, StylesGoToTheSelectionOrTheTypedText) {
  EditorFixture f;
  f.Load("abcdef");
  for (uint16_t style = 0; style <= 3; ++style) {
    f.editor.Select(1, 3, true);
    f.editor.SetStyle(style);
    for (uint32_t i = 1; i < 4; ++i) EXPECT_EQ(f.editor.Document().Attributes().Style(i), style);
    // The character before the selection is checked in each round, so a range starting one too
    // early would show.
    EXPECT_EQ(f.editor.Document().Attributes().Style(0), 0);
  }
  f.editor.MoveTo(6);
  f.editor.SetStyle(2);
  f.editor.Type('g');
  EXPECT_EQ(f.editor.Document().Attributes().Style(6), 2);
  EXPECT_EQ(f.editor.Document().Attributes().Style(5), 0);
  // A style change of a selection is undone like a format change.
  f.editor.Select(0, 2, true);
  // The selection is mixed here, since the loop left style 3 on characters 1 to 3; undo must give
  // character 0 its own old style back.
  f.editor.SetStyle(3);
  ASSERT_TRUE(f.editor.Undo());
  EXPECT_EQ(f.editor.Document().Attributes().Style(0), 0);
}

TEST(TextEditor, CopyWritesLinkTextsForObjectCharacters) {
  EditorFixture f;
  CTextDocument source{std::string_view("a  b\rc")};
  // The later place is filled first, so that position 1 still means the same place for the second
  // link.
  CTextCursor second(source, 2);
  ASSERT_TRUE(source.InsertLink(second, std::make_unique<CInternalTextLink>(nullptr, "x#y")));
  CTextCursor first(source, 1);
  ASSERT_TRUE(source.InsertLink(first, std::make_unique<CInternalTextLink>(nullptr, "p/q")));
  f.Load(source);
  ASSERT_EQ(f.Text(), "a\x04 \x04 b\rc");
  EXPECT_EQ(f.editor.Copy(), "");
  f.editor.SelectAll();
  // A paragraph break is copied as a newline, and each object character gives way to its link's
  // text.
  EXPECT_EQ(f.editor.Copy(), "ap/q x#y b\nc");
  f.editor.Select(3, 3, true);
  EXPECT_EQ(f.editor.Copy(), "x#y b");
  // Cut is one recorded deletion.
  EXPECT_EQ(f.editor.Cut(), "x#y b");
  EXPECT_EQ(f.Text(), "a\x04 \rc");
  EXPECT_EQ(f.editor.Document().Links().Count(), 1u);
  ASSERT_TRUE(f.editor.Undo());
  EXPECT_EQ(f.editor.Document().Links().Count(), 2u);
  // A link is found by the position after its object character: the character is at 3, the link at
  // 4.
  ASSERT_NE(f.editor.Document().Links().Find(4), nullptr);
  EXPECT_EQ(f.editor.Document().Links().Find(4)->GetText(), "x#y");
}

TEST(TextEditor, FindLooksAfterTheCaretThenBeforeIt) {
  EditorFixture f;
  f.Load("one two one Two \xC9t\xE9");
  f.editor.MoveTo(7);
  // The second argument moves the caret to the match, the third ignores case. Without a move, the
  // result is a position in the text.
  EXPECT_EQ(f.editor.Find("one", false, false), 8u);
  EXPECT_EQ(f.editor.Caret(), 7u);
  // With a move, a match after the caret is returned as a distance: from 7 to 8 is 1. A match
  // before the caret comes back as a position, so only Caret() tells the place in both cases.
  EXPECT_EQ(f.editor.Find("one", true, false), 1u);  // relative to the caret
  EXPECT_EQ(f.editor.Caret(), 8u);
  EXPECT_EQ(f.editor.Find("two", true, false), 4u);  // only before the caret: absolute
  EXPECT_EQ(f.editor.Caret(), 4u);
  f.editor.MoveTo(7);
  EXPECT_EQ(f.editor.Find("TWO", false, true), 12u);
  EXPECT_EQ(f.editor.Find("two", false, false), 4u);
  // Ignoring case also covers the accented letters, which are single bytes above the ASCII range.
  EXPECT_EQ(f.editor.Find("\xE9T\xC9", false, true), 16u);
  EXPECT_EQ(f.editor.Find("\xE9T\xC9", false, false), TextEditor::kNotFound);
  EXPECT_EQ(f.editor.Find("three", true, true), TextEditor::kNotFound);
  // A failed search leaves the caret alone, even when asked to move it.
  EXPECT_EQ(f.editor.Caret(), 7u);
}

TEST(TextEditor, LoadingAStoredTextClearsTheUndoListAndKeepsItsMediaFiles) {
  LinkFixture media;
  media.AddMedia("pic", TqgDatabase::kPicture);
  media.context.Register("pic");
  EditorFixture f(&media.context);
  CTextDocument source{std::string_view("ab")};
  CTextCursor at(source, 1);
  ASSERT_TRUE(source.InsertLink(at, media.Load(kPictureLinkType, StringData("pic") + StringData(""))));
  ASSERT_EQ(source.Links().Find(2)->Type(), kPictureLinkType);

  for (bool modified : {false, true}) {
    f.Load(source);
    f.editor.MoveTo(1);
    f.editor.Type('x');
    // Set after typing, which itself marks the text modified; the loop shows that neither saving
    // nor loading changes the flag.
    f.editor.SetModified(modified);
    // Saving marks the text's files used.
    std::string text, info;
    ASSERT_TRUE(f.editor.GetFormattedText(text, info));
    ASSERT_TRUE(media.context.IsUsed(media.context.Find("pic")));
    f.Load("new");
    EXPECT_EQ(f.Text(), "new");
    EXPECT_EQ(f.editor.UndoList().Count(), 0);
    EXPECT_FALSE(f.editor.Undo());
    EXPECT_EQ(f.editor.IsModified(), modified);
    // Loading discards the old text with its link, but that is no deletion by the user and must
    // not mark the file removed.
    EXPECT_FALSE(media.context.IsRemoved(media.context.Find("pic")));
  }
  // Deleted while editing, the same link's file is marked removed.
  f.Load(source);
  f.editor.Select(1, 1, true);
  ASSERT_TRUE(f.editor.DeleteSelection(true));
  EXPECT_TRUE(media.context.IsRemoved(media.context.Find("pic")));
}

TEST(TextEditor, LoadingKeepsUnregisteredNamesOutOfTheRemovedList) {
  LinkFixture media;
  // Unlike in the test before, the name is never registered with the context, and replacing the
  // text must not enter it there as a side effect.
  media.AddMedia("pic", TqgDatabase::kPicture);
  EditorFixture f(&media.context);
  CTextDocument source{std::string_view("ab")};
  CTextCursor at(source, 1);
  ASSERT_TRUE(source.InsertLink(at, media.Load(kPictureLinkType, StringData("pic") + StringData(""))));
  f.Load(source);
  f.Load("new");
  EXPECT_TRUE(media.context.Unregistered().empty());
}

}  // namespace
}  // namespace zh::text_test
