/*
 * Checks how edits become actions of an undo list, when they merge, and how undo and redo exchange
 * text with what the actions saved. One test fills a small list of its own; the others edit
 * through an EditorFixture and look at the editor's list. Count() includes actions already undone
 * but still open to redo, while Current() is the one the next undo takes. Edits can also be made
 * beside the list, which is how the limit test brings a text and its actions out of step.
 */
#include "text/editor/undo_list.h"

#include <gtest/gtest.h>

#include "support/recording_services.h"
#include "text/editor/editor_test_support.h"

namespace zh::text_test {
namespace {

// The cast is unchecked: call this only when the current action exists and is an insertion or
// deletion, not a format change.
const CInsertTextAction& Current(const TextEditor& editor) {
  return static_cast<const CInsertTextAction&>(*editor.UndoList().Current());
}

TEST(UndoList, KeepsItsMaximumByDroppingTheOldest) {
  EditorFixture f;
  CUndoList list(3, f.editor);
  // The list owns the actions; these pointers serve for comparison only, and the first may dangle
  // once the fourth push has dropped its action.
  std::vector<const CTextAction*> pushed;
  for (uint32_t i = 0; i < 4; ++i) {
    auto action = std::make_unique<CInsertTextAction>(i, 0, nullptr);
    pushed.push_back(action.get());
    list.Push(std::move(action));
  }
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Oldest(), pushed[1]);
  EXPECT_EQ(list.Newest(), pushed[3]);
  EXPECT_EQ(list.Current(), pushed[3]);
}

TEST(UndoList, TypingAtTheEndOfARunExtendsItAndElsewhereStartsANewOne) {
  EditorFixture f;
  f.Load("0123456789");
  f.editor.MoveTo(4);
  for (char c : std::string("abc")) f.editor.Type(static_cast<uint8_t>(c));
  ASSERT_EQ(f.editor.UndoList().Count(), 1);
  // The run covers 4 to 7, so only typing at 7 would extend it; the 'x' at 1 starts a second
  // action.
  EXPECT_EQ(Current(f.editor).Position(), 4u);
  EXPECT_EQ(Current(f.editor).Length(), 3u);
  f.editor.MoveTo(1);
  f.editor.Type('x');
  EXPECT_EQ(f.editor.UndoList().Count(), 2);
  EXPECT_EQ(f.Text(), "0x123abc456789");
  ASSERT_TRUE(f.editor.Undo());
  ASSERT_TRUE(f.editor.Undo());
  EXPECT_EQ(f.Text(), "0123456789");
}

TEST(UndoList, RepeatedBackspacesMergeIntoOneDeletionInTextOrder) {
  EditorFixture f;
  f.Load("hello world");
  f.editor.MoveTo(5);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(f.editor.Backspace());
  ASSERT_EQ(f.editor.UndoList().Count(), 1);
  const CInsertTextAction& deletion = Current(f.editor);
  EXPECT_EQ(deletion.Position(), 2u);
  // A deletion is an insertion of length 0 with the removed text saved, so undo exchanges nothing
  // for "llo".
  EXPECT_EQ(deletion.Length(), 0u);
  ASSERT_NE(deletion.Saved(), nullptr);
  // The characters go in the order 'o', 'l', 'l', and each is put before those already saved: "o",
  // "lo", "llo".
  EXPECT_EQ(deletion.Saved()->GetText(), "llo");
  // Delete at the same place does not lie before the recorded deletion.
  ASSERT_TRUE(f.editor.Delete());
  EXPECT_EQ(f.editor.UndoList().Count(), 2);
  ASSERT_TRUE(f.editor.Undo());
  ASSERT_TRUE(f.editor.Undo());
  EXPECT_EQ(f.Text(), "hello world");
}

TEST(UndoList, ANewEditAfterUndoDropsTheRedoPart) {
  EditorFixture f;
  f.Load("abc");
  f.editor.MoveTo(3);
  f.editor.Type('d');
  f.editor.MoveTo(0);
  f.editor.Type('x');
  ASSERT_TRUE(f.editor.Undo());
  EXPECT_EQ(f.Text(), "abcd");
  f.editor.Select(1, 1, true);
  ASSERT_TRUE(f.editor.DeleteSelection(true));
  // The typed 'd' and this deletion remain; the undone 'x' has been dropped, otherwise there would
  // be 3.
  EXPECT_EQ(f.editor.UndoList().Count(), 2);
  EXPECT_FALSE(f.editor.Redo());
  EXPECT_EQ(f.Text(), "acd");
}

TEST(UndoList, RedoAfterEverythingWasUndoneAppliesTheOldestFirst) {
  EditorFixture f;
  f.Load("abc");
  f.editor.MoveTo(3);
  f.editor.Type('d');
  f.editor.MoveTo(0);
  f.editor.Type('x');
  ASSERT_TRUE(f.editor.Undo());
  ASSERT_TRUE(f.editor.Undo());
  EXPECT_FALSE(f.editor.Undo());
  EXPECT_EQ(f.Text(), "abc");
  // With everything undone no action is current, so redo has to begin at the oldest one.
  ASSERT_TRUE(f.editor.Redo());
  EXPECT_EQ(f.Text(), "abcd");
  ASSERT_TRUE(f.editor.Redo());
  EXPECT_EQ(f.Text(), "xabcd");
  EXPECT_FALSE(f.editor.Redo());
}

TEST(UndoList, UndoOfAReplacementBringsBackTheSelectionWithItsFormatsAndSelectsIt) {
  EditorFixture f;
  f.Load("abcdef");
  f.editor.Select(1, 3, true);
  f.editor.ToggleBold();
  // The toggle leaves the selection in place, so this replaces "bcd", already bold, and makes a
  // second action.
  f.editor.InsertTyped("XY");
  EXPECT_EQ(f.Text(), "aXYef");
  ASSERT_TRUE(f.editor.Undo());
  EXPECT_EQ(f.Text(), "abcdef");
  EXPECT_EQ(f.editor.SelectionStart(), 1u);
  EXPECT_EQ(f.editor.SelectionLength(), 3u);
  // Bold comes back because the text was saved after the toggle; only the next undo takes the
  // format away.
  EXPECT_TRUE(f.FormatAt(2).bold);
  ASSERT_TRUE(f.editor.Undo());
  EXPECT_FALSE(f.FormatAt(2).bold);
  ASSERT_TRUE(f.editor.Redo());
  ASSERT_TRUE(f.editor.Redo());
  EXPECT_EQ(f.Text(), "aXYef");
}

TEST(UndoList, AttributeChangeWithoutSnapshotReportsAndChangesNothing) {
  test::RecordingServices services;
  EditorFixture f;
  f.Load("abc");
  f.editor.UndoList().Push(std::make_unique<CChangeAttributeAction>(0, nullptr));
  // The undo still counts as done, so a damaged action does not block the older ones behind it.
  EXPECT_TRUE(f.editor.Undo());
  EXPECT_EQ(f.Text(), "abc");
  ASSERT_EQ(services.calls.size(), 1u);
  // rfind from position 0 tests the beginning only, so whatever follows the file name may vary.
  EXPECT_EQ(services.calls[0].rfind("ErrorBox: UNDO auf Attributewechsel mit Laenge 0\ntext/editor/undo_list.cpp\n", 0), 0u)
      << services.calls[0];
}

// A full text refuses typing without recording it; an exchange that the limit refuses
// keeps the action for a later undo.
TEST(UndoList, TheTextLimitRefusesWholeEditsAndExchanges) {
  EditorFixture f;
  const uint32_t max = CTextDocument::kMaxLength;
  f.Load(std::string(max, 'a'));
  f.editor.MoveTo(5);
  EXPECT_FALSE(f.editor.InsertTyped("x"));
  EXPECT_EQ(f.editor.Document().Length(), max);
  EXPECT_EQ(f.editor.UndoList().Count(), 0);
  EXPECT_FALSE(f.editor.IsModified());

  f.editor.Select(5, 3, true);
  // Four characters for three would pass the limit by one. The edit is refused before anything is
  // removed, so the selection is still there for the next try.
  EXPECT_FALSE(f.editor.InsertTyped("wxyz"));
  EXPECT_EQ(f.editor.SelectionLength(), 3u);
  ASSERT_TRUE(f.editor.InsertTyped("xyz"));
  EXPECT_EQ(f.editor.Document().Length(), max);
  EXPECT_EQ(f.Text().substr(4, 5), "axyza");
  ASSERT_TRUE(f.editor.Undo());
  EXPECT_EQ(f.Text(), std::string(max, 'a'));

  // A deletion, then text added beside the undo list fills the text again.
  f.Load(std::string(max - 10, 'b'));
  f.editor.Select(0, 10, true);
  ASSERT_TRUE(f.editor.DeleteSelection(true));
  f.editor.MoveTo(f.editor.Document().Length());
  // This insertion is not recorded, so the deletion stays current while the text grows from max -
  // 20 to max.
  ASSERT_TRUE(f.editor.InsertDocument(CTextDocument(std::string(20, 'c'))));
  ASSERT_EQ(f.editor.Document().Length(), max);
  const CTextAction* deletion = f.editor.UndoList().Current();
  const std::string full = f.Text();
  // Bringing back the 10 characters would give max + 10. The refusal must leave the text, the
  // current action and its saved characters untouched, or the deletion could never be undone.
  EXPECT_FALSE(f.editor.Undo());
  EXPECT_EQ(f.Text(), full);
  EXPECT_EQ(f.editor.UndoList().Current(), deletion);
  ASSERT_NE(deletion->Saved(), nullptr);
  EXPECT_EQ(deletion->Saved()->GetText(), std::string(10, 'b'));
  // Room made beside the list: the same undo now goes through.
  f.editor.Select(max - 10, 10, true);
  // False keeps this deletion off the list; recorded, it would become the current action and be
  // undone in place of the first one.
  ASSERT_TRUE(f.editor.DeleteSelection(false));
  ASSERT_TRUE(f.editor.Undo());
  EXPECT_EQ(f.Text(), std::string(max - 10, 'b') + std::string(10, 'c'));
}

}  // namespace
}  // namespace zh::text_test
