/*
 * Shows one picture in a frame, either an engine's logo or a picture from the program's resources.
 * GetNeededSize asks the engine callback for the engine, lets UpdatePicture choose the picture for
 * the room, and measures the result. Painting only draws the stored picture at the stored
 * position, so whatever changes the picture or the window's size must renew that position.
 */
#include "gamewindow/ui/status_window.h"

#include <QMouseEvent>
#include <QPainter>

#include "shell/gui_tables.h"
#include "widgets/resource_bundle.h"
#include "widgets/frames.h"
#include "shell/palette_table.h"
#include "engines/chess_engine.h"
#include "engines/engine_manager.h"
#include "engines/ui/engine_logo_image.h"

namespace zh {
namespace {

const ChessEngine* CurrentEngine() {
  EngineManager* manager = EngineManager::Current();
  return manager ? manager->Engine() : nullptr;
}

QImage ProgramImage(int id) {
  return ResourceBitmap(id).toImage();
}

}  // namespace

StatusWindow::StatusWindow(QWidget* parent)
    : QWidget(parent),
      engine(CurrentEngine),
      frame_(std::make_unique<WindowFrame3DPal>(3, QRect())) {
  FillBackground(*this, 15);
  QFont font(QString::fromUtf8(DisplayFace("Times New Roman")));
  font.setPixelSize(12);
  setFont(font);
  // Matches the initial value of programPicture_, so ProgramPicture is right before the first
  // update.
  picture_ = ProgramImage(kStatusSmallPicture);
}

StatusWindow::~StatusWindow() = default;

PaneSize StatusWindow::GetNeededSize(PaneSize available) {
  // The picture comes first, as the size is computed from it.
  UpdatePicture(engine ? engine() : nullptr, available);
  return StatusNeededSize({picture_.width(), picture_.height()}, available);
}

void StatusWindow::UpdatePicture(const ChessEngine* shown, PaneSize available) {
  picture_ = QImage();
  if (shown != nullptr) {
    const EngineLogo logo = shown->GetEngineLogo(StatusLogoKind(available), DisplayColourCount());
    // An engine object without an engine gives a logo with no name on it.
    const bool none = logo.source == EngineLogo::Source::kDrawnName && logo.text.empty();
    if (!none) {
      LogoPainting painting{QString::fromUtf8(DisplayFace(EngineLogo::kFace)), ProgramImage};
      picture_ = RenderEngineLogo(logo, painting);
      // 0 marks an engine's logo.
      programPicture_ = 0;
    }
  }
  // Reached without an engine, with a nameless logo, and also when the logo could not be rendered
  // to an image.
  if (picture_.isNull()) {
    programPicture_ = StatusProgramPicture(available);
    picture_ = ProgramImage(programPicture_);
  }
  position_ = StatusPicturePosition({width(), height()}, {picture_.width(), picture_.height()});
  update();
}

void StatusWindow::SetTimeControlText(const QString& text) {
  timeText_ = text;
  update();
}

int StatusWindow::AddPictureColours() const {
  const QList<QRgb> table = picture_.colorTable();
  int added = 0;
  // A table of 256 colours gives the indexes 0, 10, up to 250, so 26 are added.
  for (qsizetype i = 0; i < table.size() && i < 255; i += 10, ++added) {
    const QRgb c = table[i];
    // The factor 257 spreads 8 bits over 16: 255 becomes 65535 and 0 stays 0.
    AddPaletteColor(ColorRecord::Rgb(static_cast<uint16_t>(qRed(c) * 257),
                                     static_cast<uint16_t>(qGreen(c) * 257),
                                     static_cast<uint16_t>(qBlue(c) * 257)));
  }
  return added;
}

void StatusWindow::resizeEvent(QResizeEvent*) {
  frame_->SetRect(rect());
  // A resize only places the present picture anew; choosing another one takes UpdatePicture.
  position_ = StatusPicturePosition({width(), height()}, {picture_.width(), picture_.height()});
}

void StatusWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  frame_->Draw(painter);
  if (!picture_.isNull()) painter.drawImage(position_.x, position_.y, picture_);
}

void StatusWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton && rightClick) rightClick();
}

}  // namespace zh
