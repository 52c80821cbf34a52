// From the program's start-up: the link bitmap cache and the notation icon set take
// the text-format slots, with the bundle's icons.
#include <gtest/gtest.h>

#include "app/ui/notation_icons.h"
#include "app_ui/qt_app.h"
#include "gamewindow_ui/start_up_support.h"
#include "text/ui/link_bitmap_cache.h"
#include "text/ui/text_startup.h"

namespace zh::test {
namespace {

TEST(TextStartUp, TheCacheAndTheIconSetTakeTheTextFormatSlots) {
  TestApp();
  ConfigFolder config;
  RecordingServices services;
  InstallTextWindows();
  RunProgramOnce(StartOptions(config, services, QSize(1280, 1024)), [](ZelkoApp& app) {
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
  });
  ZelkoApp::SetTextFormatsFactory(nullptr);
  SetNotationIcons(nullptr);
}

}  // namespace
}  // namespace zh::test
