// The status window beside the chess clock: the current engine's logo, small or large
// by the room it has, or one of the program's two pictures without one.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "gamewindow/status_layout.h"

namespace zh {

class ChessEngine;
class WindowFrame3DPal;

class StatusWindow : public QWidget {
 public:
  explicit StatusWindow(QWidget* parent);
  ~StatusWindow() override;

  // The size the window wants in the available room; the picture is renewed first
  // for the current engine.
  PaneSize GetNeededSize(PaneSize available);
  // The engine's logo of the kind the room calls for, or program picture 13 or 14.
  void UpdatePicture(const ChessEngine* engine, PaneSize available);
  void SetTimeControlText(const QString& text);
  // Every tenth colour of the picture's table below 255 joins the program's palette;
  // the number added. A true-colour picture has no table and adds none.
  int AddPictureColours() const;
  const QString& TimeControlText() const { return timeText_; }
  const QImage& Picture() const { return picture_; }
  // The program picture shown (13, 14), or 0 for an engine's logo.
  int ProgramPicture() const { return programPicture_; }
  PanePoint PicturePosition() const { return position_; }

  // The right button: the start-up dialog.
  std::function<void()> rightClick;
  // The engine the window shows; the current engine manager's by default.
  std::function<const ChessEngine*()> engine;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QString timeText_ = QString::fromLatin1(kStatusInitialTimeText);
  PanePoint position_;
  std::unique_ptr<WindowFrame3DPal> frame_;
  QImage picture_;
  int programPicture_ = kStatusSmallPicture;
};

}  // namespace zh
