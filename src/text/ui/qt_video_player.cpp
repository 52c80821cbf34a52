/*
 * Opens videos in a modeless dialog and shows still pictures in the game window. Play is the
 * common path: it refuses when a video dialog or an automatic replay is open, reads the first
 * frame to learn the video's size, then builds, places, shows and starts the dialog. PlayVideo
 * only chooses the parent and the place before calling it. The function at the end finds the
 * player registered with the running shell.
 */
#include "text/ui/qt_video_player.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <filesystem>

#include "widgets/bitmap_manager.h"
#include "shell/ui/app_shell.h"
#include "core/services.h"
#include "core/toolbox/code_pages.h"
#include "shell/message_ids.h"
#include "gamewindow/ui/game_window.h"
#include "gamewindow/ui/panes.h"
#include "gamewindow/ui/replay_dialog.h"
#include "text/ui/video_dialog.h"

namespace zh {

namespace {

PixelSize ScreenOf() {
  if (AppShell* app = AppShell::Instance()) return {app->Screen().width(), app->Screen().height()};
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? PixelSize{screen->size().width(), screen->size().height()} : PixelSize{1024, 768};
}

}  // namespace

VideoDialog* QtVideoPlayer::Play(QWidget* parent, QPoint position, int minimumWidth, const std::string& path,
                                 const std::string& description) {
  if (VideoDialog::Current() || ModelessDialogAUTOREPLAY::Current()) return nullptr;
  StartLibrary();
  // The picture's natural size is the stream's.
  const VideoFrame first = FirstFrame(path);
  // An unreadable first frame does not stop playback; the dialog then gets the fallback size of
  // 160 by 120.
  const PixelSize natural = first.Empty() ? PixelSize{kFallbackWidth, kFallbackHeight}
                                          : PixelSize{first.width, first.height};
  auto* dialog = new VideoDialog(parent, description, path, natural, ScreenOf());
  // Qt counts (0, 0) as a null point, so that position also means no placement.
  if (!position.isNull()) dialog->PlaceAt(position);
  dialog->GrowToWidth(minimumWidth);
  dialog->show();
  dialog->setWindowTitle(QString::fromStdString(std::filesystem::path(path).filename().string()));
  dialog->Play();
  return dialog;
}

VideoFrame QtVideoPlayer::FirstFrame(const std::string& path) {
  bool waiting = false;
  // The wait cursor is set only if the reader calls this hook, and the flag records that, so the
  // cursor is reset only when it was set here.
  frames_.SetWhileReading([&waiting] {
    App().SetWaitCursor(true);
    waiting = true;
  });
  VideoFrame frame = frames_.FirstFrame(path);
  // The hook refers to a local variable, so it must be removed before this function returns.
  frames_.SetWhileReading({});
  if (waiting) App().SetWaitCursor(false);
  return frame;
}

// At the top left of the area under the board of the game window, at the video's own
// size; an automatic replay holds the one place for a modeless dialog, and then no
// video opens.
void QtVideoPlayer::PlayVideo(const std::string& path, const std::string& description) {
  if (ModelessDialogAUTOREPLAY::Current()) return;
  const std::string shown = DisplayToUtf8(description);
  GameWindow* window = GameWindow::Current();
  if (!window || !window->isVisible()) {
    // Without a visible game window the dialog belongs to the active window and gets no position.
    Play(QApplication::activeWindow(), {}, 0, path, shown);
    return;
  }
  AppShell* app = AppShell::Instance();
  if (app && app->ColourCount() == 256) window->ShowMessageLine(GetMessageText(msg::M_VIDEO_COLOUR_CHANGES));
  const QWidget& below = window->BelowBoard();
  Play(window, below.mapToGlobal(QPoint(0, 0)), 0, path, shown);
}

void QtVideoPlayer::ShowPicture(const std::string& path) {
  GameWindow* window = GameWindow::Current();
  QImage picture;
  // LoadBitmapFile answers 0 on success; on failure the game window keeps what it shows.
  if (!window || LoadBitmapFile(picture, path) != 0 || picture.isNull()) return;
  window->ShowPicture(picture);
}

QtVideoPlayer* ProgramVideoPlayer() {
  AppShell* app = AppShell::Instance();
  return app ? dynamic_cast<QtVideoPlayer*>(app->Videos()) : nullptr;
}

}  // namespace zh
