/*
 * Checks which picture the status window chooses for the room it is offered, how large it then
 * wants to be and where the picture lands. The fixture starts with an `engine` callback that
 * returns null, which leads to the program's own picture; the second test swaps in a callback with
 * a loaded engine and expects its logo. GetNeededSize comes first in each round, because the
 * picture and its size are read after it. Counting pixels that differ from the ground then shows
 * that something was really drawn.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "widgets/frames.h"
#include "board_ui/board_ui_support.h"
#include "engines/chess_engine.h"
#include "engines/engine_fixture.h"
#include "gamewindow/ui/status_window.h"

namespace zh::test {
namespace {

struct StatusWindowTest : EngineTest {
  QWidget parent;
  StatusWindow* status = nullptr;

  StatusWindowTest() {
    // A program run by an earlier test of this suite leaves its quit request behind,
    // which would end every engine wait at once.
    ApplicationFlags().quitRequested = 0;
    LoadBundle();
    // Owned by `parent`, which deletes it as its child, so the fixture has no delete of its own.
    status = new StatusWindow(&parent);
    status->engine = [] { return nullptr; };
    parent.resize(400, 300);
    parent.show();
    // EXPECT and not ASSERT, since a fatal assertion returns from its function and cannot be used
    // in a constructor.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&parent));
  }

  // Pixels of the picture's place that differ from its first pixel.
  int InkOfPicture(const std::string& name) {
    const QImage grab = Grab(*status, name);
    const PanePoint at = status->PicturePosition();
    const QSize size = status->Picture().size();
    // Sampled one pixel in from the corner: a picture at (17, 12) takes its ground from (18, 13).
    const QRgb ground = grab.pixel(at.x + 1, at.y + 1);
    int ink = 0;
    for (int y = at.y; y < at.y + size.height(); ++y)
      for (int x = at.x; x < at.x + size.width(); ++x) ink += grab.pixel(x, y) != ground;
    return ink;
  }
};

TEST_F(StatusWindowTest, WithoutAnEngineTheProgramPictureFitsTheRoom) {
  EXPECT_EQ(status->TimeControlText(), "Blitz 00:04 vs. 00:04");
  EXPECT_EQ(status->GetNeededSize({200, 100}), (PaneSize{200, 100}));
  EXPECT_EQ(status->ProgramPicture(), 14);
  EXPECT_EQ(status->Picture().size(), QSize(176, 80));
  // Each room misses 200x100 by one pixel in one direction, and either miss is enough to change
  // picture 14 for 13.
  for (PaneSize room : {PaneSize{199, 100}, PaneSize{300, 99}}) {
    status->GetNeededSize(room);
    EXPECT_EQ(status->ProgramPicture(), 13) << room.width << "x" << room.height;
  }
  // The small picture is 100 wide: 150 gives 134, 90 gives 114.
  EXPECT_EQ(status->GetNeededSize({150, 70}).width, 134);
  // The answer may exceed the room: 90 is narrower than the picture itself, and 114 still leaves
  // 14 beside its 100.
  EXPECT_EQ(status->GetNeededSize({90, 70}).width, 114);
  status->resize(134, 70);
  // Centred across: (134 - 100) / 2 = 17.
  EXPECT_EQ(status->PicturePosition(), (PanePoint{17, 12}));
  EXPECT_GT(InkOfPicture("status_program"), 50);
  EXPECT_EQ(status->AddPictureColours(), 0);  // a true-colour picture has no table
  int dialogs = 0;
  status->rightClick = [&] { ++dialogs; };
  // The point (3, 3) lies outside the picture at (17, 12), so the bare ground has to react as
  // well.
  QTest::mouseClick(status, Qt::RightButton, {}, QPoint(3, 3));
  EXPECT_EQ(dialogs, 1);
}

TEST_F(StatusWindowTest, ALoadedEngineShowsItsLogoOrName) {
  EngineInstance* instance = Load(ZH_ZELKOHOME2_MODULE);
  ASSERT_NE(instance, nullptr);
  // The name may arrive only after Load has returned, so it is waited for before the window asks
  // for a picture.
  ASSERT_TRUE(WaitFor([&] { return !instance->GetName().empty(); }));
  instance->SetInUse(true);
  ChessEngine engine;
  engine.SetSlot(1, instance);
  status->engine = [&] { return &engine; };
  for (PaneSize room : {PaneSize{150, 70}, PaneSize{300, 200}}) {
    const PaneSize needed = status->GetNeededSize(room);
    EXPECT_EQ(status->ProgramPicture(), 0);
    // The expected size comes from the engine itself, so the test does not depend on the logo's
    // measures.
    const EngineLogo logo = engine.GetEngineLogo(StatusLogoKind(room), DisplayColourCount());
    EXPECT_EQ(status->Picture().size(), QSize(logo.width, logo.height));
    status->resize(needed.width, needed.height);
    EXPECT_GT(InkOfPicture("status_engine_" + std::to_string(room.width)), 50);
  }
  // The slot is emptied before the instance is marked as free, so `engine` never holds one that is
  // not in use.
  engine.SetSlot(1, nullptr);
  instance->SetInUse(false);
}

}  // namespace
}  // namespace zh::test
