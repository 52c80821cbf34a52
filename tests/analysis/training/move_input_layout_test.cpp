// Where the move-input dialog's parts stand for panel widths and screen heights.
#include <gtest/gtest.h>

#include "analysis/training/move_input_layout.h"

namespace zh::test {
namespace {

TEST(MoveInputLayoutTest, PartsStandWhereTheDialogPutsThem) {
  struct Case {
    int panel, screen;
    int width, height;
  };
  const Case cases[] = {{300, 768, 400, 576}, {520, 1024, 520, 768}, {0, 400, 400, 400}, {700, 2000, 700, 1500}};
  for (const Case& c : cases) {
    const MoveInputLayout l = LayOutMoveInput(c.panel, c.screen);
    SCOPED_TRACE(testing::Message() << c.panel << " x " << c.screen);
    EXPECT_EQ(l.dialog, (LayoutBox{0, 0, c.width, c.height}));
    EXPECT_EQ(l.text.x, 15);
    EXPECT_EQ(l.text.y, 15);
    EXPECT_EQ(l.text.width, c.width - 30);
    EXPECT_GT(l.text.height, 0);
    // The buttons 30 pixels under the text, one at each side.
    EXPECT_EQ(l.action, (LayoutBox{15, l.text.Bottom() + 30, 140, 32}));
    EXPECT_EQ(l.retry, (LayoutBox{c.width - 15 - 140, l.text.Bottom() + 30, 140, 32}));
    // The countdown centred at the bottom.
    EXPECT_EQ(l.digits, (LayoutBox{(c.width - 160) / 2, c.height - 15 - 42, 160, 42}));
    // Labels take 0.65 and values 0.35 of the width less 61, from x = 23.
    for (size_t row = 0; row < 3; ++row) {
      EXPECT_EQ(l.labels[row].x, 23);
      EXPECT_EQ(l.labels[row].width, (c.width - 61) * 65 / 100);
      EXPECT_EQ(l.values[row].x, l.labels[row].Right());
      EXPECT_EQ(l.labels[row].width + l.values[row].width, c.width - 61);
      EXPECT_GE(l.labels[row].y, l.frame.y);
      EXPECT_LE(l.labels[row].Bottom(), l.frame.Bottom());
    }
    EXPECT_GT(l.frame.y, l.action.Bottom());
    EXPECT_LT(l.frame.Bottom(), l.digits.y);
  }
}

}  // namespace
}  // namespace zh::test
