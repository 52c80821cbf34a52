// The program's video player: plays videos in the "Video playback" dialog, one at a
// time, and reads their first frames for the links that show them.
#pragma once

#include <QPoint>
#include <string>

#include "app/neighbour_services.h"
#include "text/video/first_frame.h"

class QWidget;

namespace zh {

class VideoDialog;

class QtVideoPlayer final : public VideoPlayer {
 public:
  // A video whose size cannot be read plays in a picture this large.
  static constexpr int kFallbackWidth = 160;
  static constexpr int kFallbackHeight = 120;

  // Null while another video dialog is open; then nothing is shown.
  VideoDialog* Play(QWidget* parent, QPoint position, int minimumWidth, const std::string& path,
                    const std::string& description);
  // The game manager's video annotations.
  void PlayVideo(const std::string& path, const std::string& description) override;
  // The game manager's picture annotations: shown below the board of the game window.
  void ShowPicture(const std::string& path) override;
  // Frame 0 of the file, with the wait state on while it is decoded.
  VideoFrame FirstFrame(const std::string& path);

 private:
  FirstFrameReader frames_;
};

// The running program's player; null outside a run.
QtVideoPlayer* ProgramVideoPlayer();

}  // namespace zh
