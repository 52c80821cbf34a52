// Helpers of the editor tests: an editor over a fixed-width measurer (20 characters of
// 10 pixels to a line) and texts loaded into it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "text/document/text_document.h"
#include "text/editor/text_editor.h"

namespace zh::text_test {

struct EditorFixture {
  explicit EditorFixture(LinkContext* context = nullptr, int16_t height = 100)
      : editor(&measurer, &view, 222, height, context) {}

  // Loads a plain text or a document as the stored text of the editor.
  void Load(const CTextDocument& document) {
    std::string text, info;
    ASSERT_TRUE(document.GetFormattedText(text, info));
    ASSERT_TRUE(editor.SetFormattedText(text, info));
  }
  void Load(std::string_view text) { Load(CTextDocument(text)); }

  std::string Text() const { return editor.Document().GetText(); }
  const CCharFormat& FormatAt(uint32_t i) const { return editor.Document().Attributes().FormatAt(i, true); }

  FixedWidthMeasurer measurer{10};
  NullLayoutView view{222};
  TextEditor editor;
};

}  // namespace zh::text_test
