#include "text/ui/qt_video_player.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <filesystem>

#include "app/ui/zelko_app.h"
#include "text/ui/video_dialog.h"

namespace zh {

namespace {

PixelSize ScreenOf() {
  if (ZelkoApp* app = ZelkoApp::Instance()) return {app->Screen().width(), app->Screen().height()};
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? PixelSize{screen->size().width(), screen->size().height()} : PixelSize{1024, 768};
}

}  // namespace

VideoDialog* QtVideoPlayer::Play(QWidget* parent, QPoint position, int minimumWidth, const std::string& path,
                                 const std::string& description) {
  if (VideoDialog::Current()) return nullptr;
  StartLibrary();
  // The picture's natural size is the stream's.
  const VideoFrame first = frames_.FirstFrame(path);
  const PixelSize natural = first.Empty() ? PixelSize{kFallbackWidth, kFallbackHeight}
                                          : PixelSize{first.width, first.height};
  auto* dialog = new VideoDialog(parent, description, path, natural, ScreenOf());
  if (!position.isNull()) dialog->PlaceAt(position);
  dialog->GrowToWidth(minimumWidth);
  dialog->show();
  dialog->setWindowTitle(QString::fromStdString(std::filesystem::path(path).filename().string()));
  dialog->Play();
  return dialog;
}

void QtVideoPlayer::PlayVideo(const std::string& path) { Play(QApplication::activeWindow(), {}, 0, path, {}); }

QtVideoPlayer* ProgramVideoPlayer() {
  ZelkoApp* app = ZelkoApp::Instance();
  return app ? dynamic_cast<QtVideoPlayer*>(app->Videos()) : nullptr;
}

}  // namespace zh
