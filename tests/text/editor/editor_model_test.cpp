// The editor against a naive model that keeps a whole copy of the document for every
// state the undo list can reach: random runs of typing, selections, deletions, cuts,
// format and style changes, undo and redo on texts with links.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "text/document/document_test_support.h"
#include "text/editor/editor_test_support.h"

namespace zh::text_test {
namespace {

// A full copy of a document, its links built as objects.
std::unique_ptr<CTextDocument> FullCopy(const CTextDocument& document) {
  // The copy is rebuilt from strings, so later edits in the editor cannot reach a state the model
  // holds. EXPECT stands here because ASSERT only works in functions returning void.
  std::string text, info;
  EXPECT_TRUE(document.GetFormattedText(text, info));
  auto copy = std::make_unique<CTextDocument>();
  CTextCursor at(*copy);
  EXPECT_TRUE(copy->SetFormattedText(text, info, at, nullptr));
  return copy;
}

// Answers without failing the test, so Step can ask whether an edit changed anything. Equal texts
// and link counts are settled first, which keeps the indexes into b valid in both loops.
bool Same(const CTextDocument& a, const CTextDocument& b) {
  std::string ta, ia, tb, ib;
  if (a.GetText() != b.GetText() || a.Links().Count() != b.Links().Count()) return false;
  for (uint32_t i = 0; i < a.Length(); ++i)
    if (!a.Attributes().FormatAt(i, true).Equals(b.Attributes().FormatAt(i, true)) ||
        a.Attributes().Style(i) != b.Attributes().Style(i))
      return false;
  for (size_t k = 0; k < a.Links().Count(); ++k) {
    const auto& la = a.Links().Nodes()[k];
    const auto& lb = b.Links().Nodes()[k];
    if (la.position != lb.position || la.link->Type() != lb.link->Type() ||
        StoredLink(*la.link) != StoredLink(*lb.link))
      return false;
  }
  return true;
}

CTextDocument RandomDocument(std::mt19937& rng) {
  CTextDocument document{std::string_view(RandomText(rng, 5 + rng() % 30))};
  const uint32_t links = rng() % 4;
  for (uint32_t k = 0; k < links; ++k) {
    // The + 1 also allows a place after the last character. Length() is read anew each round
    // because every link adds a character.
    CTextCursor at(document, static_cast<uint32_t>(rng() % (document.Length() + 1)));
    document.InsertLink(at, RandomLink(rng));
  }
  for (int k = 0; k < 3; ++k) {
    const uint32_t start = static_cast<uint32_t>(rng() % document.Length());
    // Start plus length never passes the end: with 12 characters and start 9 the length is 0 to 3,
    // so empty ranges occur too.
    CTextCursor range(document, start, static_cast<uint32_t>(rng() % (document.Length() - start + 1)));
    document.ApplyFormat(range, RandomFormat(rng));
  }
  return document;
}

// The states the undo list can reach: the oldest kept first, `current` the one shown.
struct Model {
  std::vector<std::unique_ptr<CTextDocument>> states;
  size_t current = 0;

  void Push(const CTextDocument& document) {
    // States after the current one could only be reached by redo, and a new edit drops them: with
    // five states and current 2, three stay and the new one becomes index 3.
    states.resize(current + 1);
    states.push_back(FullCopy(document));
    // N actions lie between N + 1 states, hence the + 1; beyond that the oldest state goes, as the
    // oldest action does.
    if (states.size() > TextEditor::kUndoMaximum + 1u) states.erase(states.begin());
    current = states.size() - 1;
  }
  // An edit that merged into the current action: it replaces the current state.
  void Replace(const CTextDocument& document) {
    // The state before the current one is kept, so one undo steps back over the whole merged run.
    states.resize(current + 1);
    states[current] = FullCopy(document);
  }
};

void Step(std::mt19937& rng, TextEditor& editor, Model& model) {
  const uint32_t length = editor.Document().Length();
  auto place = [&] { return static_cast<uint32_t>(rng() % (length + 1)); };
  // The count of pushes is compared, not the list's length, which stays the same when a push at
  // the maximum drops the oldest action.
  const uint64_t pushed = editor.UndoList().Pushed();
  switch (rng() % 16) {
    case 0:
    case 1:
    case 2:
      // The index runs from 0 to 6, so the string's closing zero is never typed.
      editor.Type(static_cast<uint8_t>("abc xy\r"[rng() % 7]));
      break;
    case 3:
      editor.InsertTyped(RandomText(rng, 1 + rng() % 3));
      break;
    case 4: {
      const uint32_t start = place();
      editor.Select(start, static_cast<uint32_t>(rng() % (length - start + 1)), rng() % 2);
      break;
    }
    case 5:
      editor.MoveTo(place());
      break;
    case 6:
      editor.Delete();
      break;
    case 7:
    case 8:
      editor.Backspace();
      break;
    case 9:
      editor.Cut();
      break;
    case 10:
      switch (rng() % 4) {
        case 0: editor.ToggleBold(); break;
        case 1: editor.ToggleItalic(); break;
        case 2: editor.ToggleUnderline(); break;
        default: editor.ApplyFormat(RandomFormat(rng)); break;
      }
      break;
    case 11:
      editor.SetStyle(static_cast<uint16_t>(rng() % 4));
      break;
    case 12:
    case 13: {
      // The model knows beforehand whether an undo is possible, so a wrong refusal fails as surely
      // as a wrong success.
      const bool can = model.current > 0;
      ASSERT_EQ(editor.Undo(), can);
      if (can) --model.current;
      // Undo and redo only move the index; going on to the code below would take the changed text
      // for a merged edit.
      return;
    }
    default: {
      const bool can = model.current + 1 < model.states.size();
      ASSERT_EQ(editor.Redo(), can);
      if (can) ++model.current;
      return;
    }
  }
  // An edit either pushed one action, merged into the current one, or changed nothing; in the last
  // case the model stays as it is.
  if (editor.UndoList().Pushed() != pushed) {
    ASSERT_EQ(editor.UndoList().Pushed(), pushed + 1);
    model.Push(editor.Document());
  } else if (!Same(editor.Document(), *model.states[model.current])) {
    // Only an edit merged into the current action changes the text unrecorded.
    ASSERT_NE(editor.UndoList().Current(), nullptr);
    model.Replace(editor.Document());
  }
}

class EditorModel : public ::testing::TestWithParam<int> {};

TEST_P(EditorModel, UndoAndRedoMoveAlongWholeCopies) {
  constexpr int kShards = 10;
  // Shard and run together give each seed once: shard 3, run 7 is seed 1507. kShards has to match
  // the Range at the end.
  constexpr int kRuns = 5000 / kShards;
  for (int run = 0; run < kRuns; ++run) {
    const uint32_t seed = static_cast<uint32_t>(GetParam() * kRuns + run);
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    EditorFixture f;
    f.Load(RandomDocument(rng));
    Model model;
    model.states.push_back(FullCopy(f.editor.Document()));
    // Kept apart from the model, whose first state may be dropped when the list is full.
    const std::unique_ptr<CTextDocument> original = FullCopy(f.editor.Document());
    const int steps = 1 + static_cast<int>(rng() % 200);
    for (int step = 0; step < steps; ++step) {
      Step(rng, f.editor, model);
      // A failed ASSERT inside Step leaves only Step, so the run has to be stopped here.
      if (::testing::Test::HasFatalFailure()) return;
      ASSERT_EQ(f.editor.UndoList().Count() + 1u, model.states.size()) << "step " << step;
      ASSERT_NO_FATAL_FAILURE(ExpectSameDocument(f.editor.Document(), *model.states[model.current]))
          << "step " << step;
      ASSERT_EQ(f.editor.Document().Attributes().Count(), f.editor.Document().Length());
    }
    // With more pushes than the maximum, the oldest actions are gone and undo no longer leads back
    // to the loaded text.
    if (f.editor.UndoList().Pushed() <= TextEditor::kUndoMaximum) {
      while (f.editor.Undo()) {
      }
      ASSERT_NO_FATAL_FAILURE(ExpectSameDocument(f.editor.Document(), *original));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shards, EditorModel, ::testing::Range(0, 10));

}  // namespace
}  // namespace zh::text_test
