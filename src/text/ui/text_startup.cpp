/*
 * Registers factories with the shell, so that its text format slots, its video player and its
 * notation icons come from here. The slots depend on one another: slot 2 holds an icon set built
 * on the bitmap cache in slot 1, and icon lookups go through slot 2.
 */
#include "text/ui/text_startup.h"

#include "app/ui/notation_icons.h"
#include "shell/ui/app_shell.h"
#include "shell/ui/window_factories.h"
#include "text/ui/link_bitmap_cache.h"
#include "text/ui/qt_video_player.h"

namespace zh {

void InstallTextWindows() {
  SetTextFormatsFactory([](AppShell& app, int slot) -> std::unique_ptr<TextFormats> {
    if (slot == 1) return std::make_unique<LinkBitmapCache>();
    // The icon set takes its pictures from the cache made before it.
    auto* cache = dynamic_cast<LinkBitmapCache*>(app.Formats(1));
    // Without the cache the slot gets plain formats, and the icon lookup below then answers a null
    // image.
    if (!cache) return std::make_unique<TextFormats>(slot);
    return std::make_unique<NotationIconSet>(*cache);
  });
  SetVideoPlayerFactory([] { return std::make_unique<QtVideoPlayer>(); });
  SetNotationIcons([](int icon) {
    AppShell* app = AppShell::Instance();
    auto* icons = app ? dynamic_cast<NotationIconSet*>(app->Formats(2)) : nullptr;
    return icons ? icons->Icon(icon) : QImage();
  });
}

void ChooseVideoBackend() {
  // A variable that is set but empty counts as no choice.
  if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "ffmpeg");
}

}  // namespace zh
