// "Video playback" off screen: playing the test video made by ffmpeg, the buttons, one
// dialog at a time and files that are no videos.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "app_ui/qt_app.h"
#include "support/recording_services.h"
#include "text/ui/qt_video_player.h"
#include "text/ui/text_startup.h"
#include "text/ui/video_dialog.h"

namespace zh {
namespace {

// Builds the path of a clip in the test_videos folder under ZH_OUTPUT_DIR. It does not check that
// the file is there.
std::string Video(const std::string& name) { return std::string(ZH_OUTPUT_DIR) + "/test_videos/" + name; }

// The video backend is chosen before TestApp() is called. A test that stops at a failed ASSERT can
// leave its dialog open, and Play answers null while one is open, so the destructor deletes it for
// the next test. That happens before the members go, so the dialog is deleted while the player and
// the services still exist.
struct VideoFixture {
  VideoFixture() {
    ChooseVideoBackend();
    test::TestApp();
  }
  ~VideoFixture() {
    if (VideoDialog* open = VideoDialog::Current()) delete open;
  }
  test::RecordingServices services;
  QtVideoPlayer player;
};

TEST(VideoDialog, PlaysEveryFrameOfTheVideo) {
  VideoFixture f;
  // A QPointer turns null when its object is deleted, which is how the tests see that closing a
  // dialog also destroys it.
  QPointer<VideoDialog> dialog = f.player.Play(nullptr, {}, 0, Video("testsrc.avi"), "Eight frames of a test card.");
  ASSERT_FALSE(dialog.isNull());
  EXPECT_EQ(dialog->windowTitle(), "testsrc.avi");
  EXPECT_EQ(dialog->Geometry().Natural(), (PixelSize{160, 120}));
  // The 160 pixel picture does not set the width here: the dialog is 360 wide. Only the height
  // follows the picture, as its 120 plus what stands below it.
  EXPECT_EQ(dialog->size(), QSize(360, 120 + VideoDialogGeometry::kBelowWithDescription));
  // Grabbed before the event loop is run below, to have a picture to compare the played frames
  // with.
  const QImage background = dialog->Area().grab().toImage();
  QTRY_VERIFY_WITH_TIMEOUT(dialog->Area().FramesShown() >= 8, 10000);
  ASSERT_GE(dialog->Area().FramesShown(), 8);
  EXPECT_NE(dialog->Area().grab().toImage(), background);
  dialog->close();
  QTRY_VERIFY(dialog.isNull());
  EXPECT_TRUE(dialog.isNull());
  EXPECT_EQ(VideoDialog::Current(), nullptr);
}

// The first frame of a video is decoded with the wait state on, and off after it.
TEST(VideoDialog, TheFirstFrameIsReadWithTheWaitStateOn) {
  VideoFixture f;
  // Drops the calls recorded so far, so that the list below holds only those of FirstFrame.
  f.services.calls.clear();
  EXPECT_EQ(f.player.FirstFrame(Video("testsrc.avi")).width, 160);
  EXPECT_EQ(f.services.CallsStartingWith("Wait"), (std::vector<std::string>{"WaitOn", "WaitOff"}));
}

TEST(VideoDialog, ButtonsSizeThePictureAndOneDialogPlaysAtATime) {
  VideoFixture f;
  QPointer<VideoDialog> dialog = f.player.Play(nullptr, {}, 0, Video("testsrc.avi"), "");
  ASSERT_FALSE(dialog.isNull());
  EXPECT_EQ(dialog->size(), QSize(360, 120 + VideoDialogGeometry::kBelowWithout));
  QTest::mouseClick(&dialog->PlusButton(), Qt::LeftButton);
  // One step up keeps the 4:3 shape: 212 x 3 / 4 = 159. The dialog stays 360 wide and grows by the
  // same 39 pixels in height.
  EXPECT_EQ(dialog->Geometry().Picture(), (PixelSize{212, 159}));
  EXPECT_EQ(dialog->Area().size(), QSize(212, 159));
  EXPECT_EQ(dialog->size(), QSize(360, 159 + VideoDialogGeometry::kBelowWithout));
  QTest::mouseClick(&dialog->MinusButton(), Qt::LeftButton);
  EXPECT_EQ(dialog->Area().size(), QSize(160, 120));
  // A second video while one plays shows nothing.
  EXPECT_EQ(f.player.Play(nullptr, {}, 0, Video("testsrc.avi"), ""), nullptr);
  // The picture gets 200 less than the dialog's width, as with 160 in 360 at the start: 500 leaves
  // 300, and 4:3 makes that 225 high.
  dialog->GrowToWidth(500);
  EXPECT_EQ(dialog->Area().size(), QSize(300, 225));
  QTest::keyClick(dialog.data(), Qt::Key_Escape);
  QTRY_VERIFY(dialog.isNull());
  EXPECT_TRUE(dialog.isNull());
}

TEST(VideoDialog, AFileThatIsNoVideoGivesAnEmptyFrameAndAUsableDialog) {
  VideoFixture f;
  const std::filesystem::path text = std::filesystem::temp_directory_path() / "zh_not_a_video.avi";
  // The unnamed stream is closed at the end of this statement, so the text is on disk before the
  // player opens the file.
  std::ofstream(text) << "no video here";
  EXPECT_TRUE(f.player.FirstFrame(text.string()).Empty());
  QPointer<VideoDialog> dialog = f.player.Play(nullptr, {}, 0, text.string(), "");
  ASSERT_FALSE(dialog.isNull());
  EXPECT_EQ(dialog->Geometry().Natural(), (PixelSize{QtVideoPlayer::kFallbackWidth, QtVideoPlayer::kFallbackHeight}));
  QTest::mouseClick(&dialog->PlusButton(), Qt::LeftButton);
  EXPECT_EQ(dialog->Area().size(), QSize(212, 159));
  dialog->close();
  QTRY_VERIFY(dialog.isNull());
  EXPECT_TRUE(dialog.isNull());
  std::filesystem::remove(text);
}

}  // namespace
}  // namespace zh
