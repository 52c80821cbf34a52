// From the program's start-up: the link bitmap cache and the notation icon set take
// the text-format slots, with the bundle's icons.
#include <gtest/gtest.h>

#include "app/ui/notation_icons.h"
#include "app_ui/qt_app.h"
#include "gamewindow_ui/start_up_support.h"
#include "board/board_marks.h"
#include "board/ui/board_window_2d.h"
#include "board/ui/piece_sets.h"
#include "core/rules/board.h"
#include "database/storage/start_position_record.h"
#include "text/links/game_links.h"
#include "text/ui/edit_window.h"
#include "text/ui/link_bitmap_cache.h"
#include "text/ui/link_pictures.h"
#include "text/ui/qt_video_player.h"
#include "text/ui/modeless_text_window.h"
#include "text/ui/text_startup.h"

namespace zh::test {
namespace {

TEST(TextStartUp, TheCacheAndTheIconSetTakeTheTextFormatSlots) {
  TestApp();
  ConfigFolder config;
  RecordingServices services;
  InstallTextWindows();
  RunProgramOnce(StartOptions(config, services, QSize(1280, 1024)), [](ZelkoApp& app) {
    // The video player plays the game manager's videos as well.
    EXPECT_NE(dynamic_cast<QtVideoPlayer*>(app.Videos()), nullptr);
    auto* cache = dynamic_cast<LinkBitmapCache*>(app.Formats(1));
    auto* icons = dynamic_cast<NotationIconSet*>(app.Formats(2));
    ASSERT_NE(cache, nullptr);
    ASSERT_NE(icons, nullptr);
    // The nine notation icons are the cache's, distinct from one another.
    for (int k = 0; k < NotationIconSet::kIcons; ++k) {
      const QImage& icon = icons->Icon(k);
      ASSERT_FALSE(icon.isNull()) << k;
      EXPECT_EQ(icon, cache->IconBitmap(NotationIconSet::kIconNumbers[static_cast<size_t>(k)]));
      for (int j = 0; j < k; ++j) EXPECT_NE(icon, icons->Icon(j)) << k << " " << j;
      // The notation draws them.
      EXPECT_EQ(NotationIcon(k), icon) << k;
    }
    EXPECT_TRUE(icons->Icon(9).isNull());
    // A repeated number answers the same cached picture; a missing one the empty image.
    const size_t loaded = cache->Size();
    const QImage* video = &cache->IconBitmap(LinkBitmapCache::kVideoIcon);
    EXPECT_EQ(&cache->IconBitmap(LinkBitmapCache::kVideoIcon), video);
    EXPECT_EQ(&cache->IconBitmap(LinkBitmapCache::kSoundIcon), &cache->IconBitmap(LinkBitmapCache::kSoundIcon));
    EXPECT_EQ(&cache->IconBitmap(LinkBitmapCache::kVideoIcon), video);
    for (int key : {LinkBitmapCache::kKeyIcon, LinkBitmapCache::kKeyEntryIcon, LinkBitmapCache::kTreeIcon})
      EXPECT_FALSE(cache->IconBitmap(key).isNull()) << key;
    EXPECT_EQ(cache->Size(), loaded + 3);
    EXPECT_TRUE(cache->IconBitmap(29).isNull());
    EXPECT_EQ(cache->Size(), loaded + 3);
    // A video is its first frame inside a one-pixel frame, or with few colours its icon.
    const std::string videoFile = std::string(ZH_OUTPUT_DIR) + "/test_videos/testsrc.avi";
    const QImage reference = QImage(QString::fromStdString(std::string(ZH_OUTPUT_DIR) + "/test_videos/testsrc_frame0.png"))
                                 .convertToFormat(QImage::Format_RGB32);
    LinkPictureSource many(cache, 1 << 24);
    const QImage picture = many.VideoPicture(videoFile);
    ASSERT_EQ(picture.size(), QSize(LinkPictureSource::kVideoWidth, LinkPictureSource::kVideoHeight));
    int worst = 0;
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x) {
        const bool frame = x == 0 || y == 0 || x == picture.width() - 1 || y == picture.height() - 1;
        const QRgb want = frame ? qRgb(0, 0, 0) : reference.pixel(x - 1, y - 1);
        const QRgb got = picture.pixel(x, y);
        worst = std::max({worst, std::abs(qRed(got) - qRed(want)), std::abs(qGreen(got) - qGreen(want)),
                          std::abs(qBlue(got) - qBlue(want))});
      }
    EXPECT_LE(worst, 3);
    LinkPictureSource few(cache, LinkPictureSource::kFewColours);
    EXPECT_EQ(few.VideoPicture(videoFile), cache->IconBitmap(LinkBitmapCache::kVideoIcon));
    // A file that is no video shows the icon.
    EXPECT_EQ(many.VideoPicture(std::string(ZH_OUTPUT_DIR) + "/test_videos/missing.avi"),
              cache->IconBitmap(LinkBitmapCache::kVideoIcon));
  });
  ZelkoApp::SetTextFormatsFactory(nullptr);
  ZelkoApp::SetVideoPlayerFactory(nullptr);
  SetNotationIcons(nullptr);
}

// The position link's picture in a text window of the running program is the diagram
// of its board, set and marks.
TEST(TextStartUp, APositionLinkShowsItsDiagram) {
  TestApp();
  ConfigFolder config;
  RecordingServices services;
  InstallTextWindows();
  RunProgramOnce(StartOptions(config, services, QSize(1280, 1024)), [](ZelkoApp&) {
    Board board;
    board.SetStartPosition();
    BoardMarks marks;
    marks.Clear();
    marks.squares.SetValue(28, 2);
    auto link = std::make_unique<CPositionLink>(nullptr, kCurrentLinkForm);
    PackPosition(board, link->board);
    link->pieceSet = 2;
    link->marks.length = marks.Pack(std::span(link->marks.bytes));
    CTextDocument source(std::string_view("Diagram:  after the opening."));
    CTextCursor at(source, 9);
    ASSERT_TRUE(source.InsertLink(at, std::move(link)));
    TQTextItem item;
    std::string stored, info;
    ASSERT_TRUE(source.GetFormattedText(stored, info));
    item.SetFormattedText(0, stored);
    item.SetFormatData(0, info);
    auto* window = new ModelessTextWindow(nullptr, item, nullptr, 1, nullptr, nullptr, nullptr);
    window->resize(600, 500);
    window->ShowFirst(0);
    window->show();
    const QImage expected = DrawBoardDiagram(board, *ThePieceSets()->GetSet(2), marks, true, 0, true, false)
                                .convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(expected.isNull());
    EditWindow& editor = window->Editor();
    const PaintRun* shown = nullptr;
    const std::vector<PaintRun> runs = editor.Document().PaintRuns({0, 0, 2000, 2000});
    for (const PaintRun& run : runs)
      if (run.kind == PaintRun::kBitmap) shown = &run;
    ASSERT_NE(shown, nullptr);
    const QImage grabbed = editor.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint corner = QPoint(shown->x, shown->baseline - expected.height()) + editor.Origin();
    EXPECT_EQ(grabbed.copy(QRect(corner, expected.size())), expected);
    // The line is as tall as the diagram.
    EXPECT_GE(editor.Document().Lines()[0].Height(), expected.height());
    window->close();
  });
  ZelkoApp::SetTextFormatsFactory(nullptr);
  ZelkoApp::SetVideoPlayerFactory(nullptr);
  SetNotationIcons(nullptr);
}

}  // namespace
}  // namespace zh::test
