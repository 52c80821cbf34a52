/*
 * Plays a video file in a modeless dialog whose sizes come from its VideoDialogGeometry. Frames go
 * from the media player through the video sink to the picture area, which keeps the latest and
 * paints it stretched to its own size. The buttons and GrowToWidth change the geometry first and
 * pass its answer to Apply, which sizes the window and lays out the children; a resize by the user
 * runs the other way, from window to geometry. Playback waits for Play.
 */
#include "text/ui/video_dialog.h"

#include <QLabel>
#include <QMediaPlayer>
#include <QPainter>
#include <QPushButton>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

#include "widgets/frames.h"

namespace zh {

namespace {

VideoDialog* g_current = nullptr;

}  // namespace

// paintEvent fills the whole area itself, so Qt need not erase the background first, which could
// flicker between frames.
VideoArea::VideoArea(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void VideoArea::ShowFrame(const QVideoFrame& frame) {
  const QImage image = frame.toImage();
  // A frame that cannot be converted leaves the last picture standing and is not counted.
  if (image.isNull()) return;
  frame_ = image;
  ++framesShown_;
  update();
}

void VideoArea::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (frame_.isNull()) {
    painter.fillRect(rect(), Qt::black);
    return;
  }
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(rect(), frame_);
}

VideoDialog::VideoDialog(QWidget* parent, const std::string& description, const std::string& path,
                         PixelSize natural, PixelSize screen)
    : QDialog(parent), geometry_(natural, !description.empty(), screen) {
  // Closing deletes the dialog, so it must be created with new, and pointers to it end with the
  // close.
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  setWindowTitle("Video playback");
  area_ = new VideoArea(this);
  description_ = new QLabel(QString::fromStdString(description), this);
  description_->setWordWrap(true);
  description_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  ok_ = new QPushButton("&OK (=Esc)", this);
  plus_ = new QPushButton("+", this);
  minus_ = new QPushButton("-", this);
  connect(ok_, &QPushButton::clicked, this, &QDialog::close);
  connect(plus_, &QPushButton::clicked, this, [this] { Apply(geometry_.Enlarge()); });
  connect(minus_, &QPushButton::clicked, this, [this] { Apply(geometry_.Shrink()); });
  player_ = new QMediaPlayer(this);
  sink_ = new QVideoSink(this);
  player_->setVideoSink(sink_);
  connect(sink_, &QVideoSink::videoFrameChanged, area_, &VideoArea::ShowFrame);
  player_->setSource(QUrl::fromLocalFile(QString::fromStdString(path)));
  g_current = this;
  // Forces the first layout although the geometry has not changed; the children that LayOut places
  // must exist by now.
  Apply(true);
  ok_->setFocus();
}

VideoDialog::~VideoDialog() {
  player_->stop();
  // A newer dialog may have taken over g_current, and closing the older one must not clear it.
  if (g_current == this) g_current = nullptr;
}

VideoDialog* VideoDialog::Current() { return g_current; }

void VideoDialog::PlaceAt(QPoint point) {
  move(point);
  placed_ = true;
}

void VideoDialog::GrowToWidth(int width) { Apply(geometry_.GrowToWidth(width)); }

void VideoDialog::Play() { player_->play(); }

void VideoDialog::Apply(bool changed) {
  if (!changed) return;
  const PixelSize dialog = geometry_.Dialog();
  // resize can call resizeEvent at once; the flag keeps our own size from being taken for the
  // user's and written back into the geometry.
  layingOut_ = true;
  resize(dialog.width, dialog.height);
  layingOut_ = false;
  LayOut();
  // Until PlaceAt is called, each accepted size change centres the dialog again. With the parent's
  // centre at y 500 and a height of 400 the top is 500 - (200 - 20) = 320.
  if (!placed_ && parentWidget()) {
    const QRect over = parentWidget()->frameGeometry();
    move(over.center() - QPoint(dialog.width / 2, dialog.height / 2 - kBelowCentre));
  }
}

void VideoDialog::LayOut() {
  const PixelSize picture = geometry_.Picture();
  const int w = width();
  area_->setGeometry((w - picture.width) / 2, kPictureTop, picture.width, picture.height);
  int y = picture.height + kDescriptionGap;
  const bool described = !description_->text().isEmpty();
  description_->setVisible(described);
  if (described) {
    description_->setGeometry(kMargin, y, w - 2 * kMargin, kDescriptionHeight);
    // The buttons move down by 177 - 92 = 85 pixels, the same amount the geometry adds to the
    // dialog's height for a description.
    y += VideoDialogGeometry::kBelowWithDescription - VideoDialogGeometry::kBelowWithout;
  }
  ok_->setGeometry((w - kButtonWidth) / 2, y, kButtonWidth, kButtonHeight);
  plus_->setGeometry(kMargin, y, kSmallButtonWidth, kButtonHeight);
  minus_->setGeometry(w - kSmallButtonWidth - kMargin, y, kSmallButtonWidth, kButtonHeight);
  update();
}

void VideoDialog::resizeEvent(QResizeEvent*) {
  const PixelSize own = geometry_.Dialog();
  // A size of our own arrives late when the dialog is first shown.
  if (layingOut_ || (width() == own.width && height() == own.height)) {
    if (!layingOut_) LayOut();
    return;
  }
  // The user sized the dialog: the picture takes what the rest leaves.
  geometry_.Resized({width(), height()});
  LayOut();
}

void VideoDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The bevel lies just outside the picture area, because the child widget covers whatever the
  // dialog paints beneath it.
  const QRect picture = area_->geometry().adjusted(-kFrameBorder, -kFrameBorder, kFrameBorder, kFrameBorder);
  DrawBevel(painter, picture, kFrameBorder, false, kSideAll, true);
}

}  // namespace zh
