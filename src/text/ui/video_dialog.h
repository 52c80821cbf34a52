// "Video playback": a modeless dialog that plays a video file in its picture area,
// with an optional description below and buttons to enlarge the picture or return it
// to its natural size.
#pragma once

#include <QDialog>
#include <QImage>
#include <memory>
#include <string>

#include "text/video_dialog_geometry.h"

class QLabel;
class QMediaPlayer;
class QPushButton;
class QVideoFrame;
class QVideoSink;

namespace zh {

// Paints the player's frames scaled to its size.
class VideoArea final : public QWidget {
 public:
  explicit VideoArea(QWidget* parent);
  void ShowFrame(const QVideoFrame& frame);
  // Frames that reached the area.
  int FramesShown() const { return framesShown_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage frame_;
  int framesShown_ = 0;
};

class VideoDialog final : public QDialog {
  Q_OBJECT

 public:
  // The frame around the picture and its distance from the dialog's top.
  static constexpr int kFrameBorder = 2;
  static constexpr int kPictureTop = 15;
  static constexpr int kDescriptionGap = 45;
  static constexpr int kDescriptionHeight = 70;
  static constexpr int kButtonWidth = 100;
  static constexpr int kSmallButtonWidth = 70;
  static constexpr int kButtonHeight = 32;
  static constexpr int kMargin = 15;
  // An unplaced dialog stands this far below its parent's centre.
  static constexpr int kBelowCentre = 20;

  VideoDialog(QWidget* parent, const std::string& description, const std::string& path, PixelSize natural,
              PixelSize screen);
  ~VideoDialog() override;
  // The video dialog that is open, else null.
  static VideoDialog* Current();

  void PlaceAt(QPoint point);
  void GrowToWidth(int width);
  void Play();

  const VideoDialogGeometry& Geometry() const { return geometry_; }
  VideoArea& Area() { return *area_; }
  QMediaPlayer& Player() { return *player_; }
  QPushButton& PlusButton() { return *plus_; }
  QPushButton& MinusButton() { return *minus_; }
  // The description text below the picture; hidden when there is none.
  const QLabel& Description() const { return *description_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void Apply(bool changed);
  void LayOut();

  VideoDialogGeometry geometry_;
  VideoArea* area_;
  QLabel* description_;
  QPushButton* ok_;
  QPushButton* plus_;
  QPushButton* minus_;
  QMediaPlayer* player_;
  QVideoSink* sink_;
  bool placed_ = false;
  bool layingOut_ = false;
};

}  // namespace zh
