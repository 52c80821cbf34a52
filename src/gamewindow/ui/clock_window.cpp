/*
 * Shows the two players' times either as digits or as a drawn two-dial clock. A shared base class
 * handles the mouse: a left click shifts the time table, a right click calls a handler supplied
 * from outside. In both clocks a new time is stored in the base before it is shown, so that a
 * change of the running side or a resize can rebuild the look from the stored values. The digital
 * clock hands the work to child widgets, while the bitmap clock composes an off-screen picture and
 * adds the hands at paint time.
 */
#include "gamewindow/ui/clock_window.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <cmath>
#include <numbers>

#include "widgets/bitmap_manager.h"
#include "widgets/frames.h"
#include "engines/chess_engine.h"
#include "engines/engine_manager.h"
#include "engines/time_control.h"
#include "gamewindow/ui/centered_text.h"

namespace zh {
namespace {

constexpr int32_t kShiftHundredths = 3000;
constexpr int kSquareFrame = 2;

// Looked up anew on each call, so a click reaches the engine that is current at that moment. The
// pointer refers to a member of the engine and must not be kept or deleted.
TimeControl* CurrentEngineTimeTable() {
  EngineManager* manager = EngineManager::Current();
  ChessEngine* engine = manager ? manager->Engine() : nullptr;
  return engine ? &engine->Clock : nullptr;
}

QRect ToQRect(const PaneRect& r) {
  return QRect(r.x, r.y, r.width, r.height);
}

}  // namespace

// --- Both kinds ---

ChessClockWindow::ChessClockWindow(QWidget* parent)
    : QWidget(parent), timeTable(CurrentEngineTimeTable) {}

ChessClockWindow::~ChessClockWindow() = default;

void ChessClockWindow::ShiftTimeTable(bool more) {
  // An unset function and a null table both skip the shift, yet the message line still shows the
  // sign.
  if (TimeControl* table = timeTable ? timeTable() : nullptr)
    table->AddToAllBudgets(more ? kShiftHundredths : -kShiftHundredths);
  GameWindowDisplay().ShowMessageLine(more ? "+" : "-");
}

void ChessClockWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    if (rightClick) rightClick();
  } else if (event->button() == Qt::LeftButton) {
    // The division is in floating point: at a height of 101 the border lies at 50.5, so y = 50
    // adds time and y = 51 takes it away.
    ShiftTimeTable(event->position().y() < height() / 2.0);
  }
}

// --- The digital clock ---

DigitalChessClockWindow::DigitalChessClockWindow(QWidget* parent) : ChessClockWindow(parent) {
  for (int side : {kWhite, kBlack}) {
    // The side constants double as array indexes. The digits and squares are child widgets that Qt
    // deletes with this window, so the arrays hold plain pointers; the frames are held by
    // unique_ptr.
    auto& digits = digits_[static_cast<size_t>(side)];
    digits = new Digits(this);
    digits->SetClickLink(
        CallbackLink::Bind<DigitalChessClockWindow, &DigitalChessClockWindow::OnDigitsClick>(this));
    // Clicks on the digits are theirs alone: the clock's own clicks shift the time.
    digits->setAttribute(Qt::WA_NoMousePropagation);
    auto& square = squares_[static_cast<size_t>(side)];
    square = new QWidget(this);
    FillBackground(*square, side == kWhite ? 15 : 0);
    frames_[static_cast<size_t>(side)] = std::make_unique<WindowFrame3DPal>(kSquareFrame, QRect());
  }
  // Both times must be stored before SetRunningSide, which reads them to pick the colours, and the
  // digit fields must exist by now because Show writes to them.
  Show(kWhite, ClockView::kTimeOver, false);
  Show(kBlack, ClockView::kTimeOver, false);
  SetRunningSide(kNoSide);
}

DigitalChessClockWindow::~DigitalChessClockWindow() = default;

int32_t DigitalChessClockWindow::OnDigitsClick(std::intptr_t) {
  if (rightClick) rightClick();
  return 0;
}

void DigitalChessClockWindow::Show(int side, int32_t time, bool remaining) {
  // Stored first, because SetRunningSide and resizeEvent judge later from the stored time whether
  // it is over.
  StoreTime(side, time, remaining);
  digits_[static_cast<size_t>(side)]->SetTime(QString::fromStdString(DigitalClockText(time, remaining)),
                                              ClockTimeIsOver(time, remaining));
}

void DigitalChessClockWindow::SetRunningSide(int32_t side) {
  StoreSide(side);
  colours_ = DigitalClockColours(side);
  for (int s : {kWhite, kBlack}) {
    Digits& digits = *digits_[static_cast<size_t>(s)];
    // This sets the colour for a time still running; the SetTime call below must come after it to
    // put an expired time back into the over colour.
    digits.SetColor(NamedQColor(colours_[static_cast<size_t>(s)]));
    // A time that is over keeps its own colour.
    const int32_t time = s == kWhite ? WhiteTime() : BlackTime();
    if (ClockTimeIsOver(time, IsRemainingMode())) digits.SetTime(digits.TextWindow().Text(), true);
    digits.Redraw();
  }
}

void DigitalChessClockWindow::resizeEvent(QResizeEvent*) {
  const DigitalClockLayout layout = LayOutDigitalClock({width(), height()});
  digits_[0]->setGeometry(ToQRect(layout.whiteDigits));
  digits_[1]->setGeometry(ToQRect(layout.blackDigits));
  const PaneRect squares[2] = {layout.whiteSquare, layout.blackSquare};
  for (size_t i = 0; i < 2; ++i) {
    squares_[i]->setGeometry(ToQRect(squares[i]));
    squares_[i]->setVisible(layout.squaresShown);
    // The frame is painted on this window, beneath its child widgets, so it has to be larger than
    // the square or the square would cover it.
    frames_[i]->SetRect(Inflate(ToQRect(squares[i]), kSquareFrame));
    // The time colour of an expired clock survives the digits' own resize.
    const int32_t time = i == 0 ? WhiteTime() : BlackTime();
    if (ClockTimeIsOver(time, IsRemainingMode()))
      digits_[i]->SetTime(digits_[i]->TextWindow().Text(), true);
  }
}

void DigitalChessClockWindow::paintEvent(QPaintEvent*) {
  // Both squares are shown or hidden together by the layout, so testing one decides for both
  // frames.
  if (!squares_[0]->isVisible()) return;
  QPainter painter(this);
  for (const auto& frame : frames_) frame->Draw(painter);
}

// --- The bitmap clock ---

namespace {

QImage PlainPicture(int width, int height, int colour) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(NamedQColor(colour));
  return image;
}

}  // namespace

BMPChessClockWindow::BMPChessClockWindow(QWidget* parent) : ChessClockWindow(parent) {
  if (BitmapManager* bitmaps = TheBitmapManager()) {
    // copy() makes images of the clock's own, independent of the pictures the bitmap manager
    // holds.
    face_ = bitmaps->GetClockFace(kClockSize).copy();
    levers_[0] = bitmaps->GetClockPart(kClockSize, 1).copy();
    levers_[1] = bitmaps->GetClockPart(kClockSize, 2).copy();
  }
  // The substitutes must be in place before the layout below, which takes its sizes from the face
  // and the first lever.
  if (face_.isNull()) face_ = PlainPicture(kClockSize, 200, 7);
  for (QImage& lever : levers_)
    if (lever.isNull()) lever = PlainPicture(60, 24, 0);
  geometry_ = BitmapClockLayout({face_.width(), face_.height()}, levers_[0].height());
  device_ = PlainPicture(geometry_.device.width, geometry_.device.height, 8);
  // StoreTime is used here instead of Show, so drawn_ keeps its initial state, the hands keep the
  // angles of the layout and no dial draw is counted. SetRunningSide then paints the first
  // picture, for which device_ must already exist.
  StoreTime(kWhite, ClockView::kTimeOver, false);
  StoreTime(kBlack, ClockView::kTimeOver, false);
  SetRunningSide(kNoSide);
}

BMPChessClockWindow::~BMPChessClockWindow() = default;

PaneSize BMPChessClockWindow::GetFittingSize(PaneSize wanted) const {
  return BitmapClockFittingSize({face_.width(), face_.height()}, levers_[0].height(), wanted);
}

void BMPChessClockWindow::Show(int side, int32_t time, bool remaining) {
  StoreTime(side, time, remaining);
  DrawnClockTime& drawn = drawn_[static_cast<size_t>(side)];
  // The time is stored even when the dial need not change; in that case the hands and indicators
  // stay as they are.
  if (!ClockTimeNeedsRedraw(drawn, time, remaining)) return;
  drawn = {true, time, remaining};
  ++dialDraws_;
  const HandAngles angles = ClockHandAngles(time, remaining);
  // Each side has two neighbouring hands, hour before minute: White uses 0 and 1, Black 2 and 3.
  geometry_.hands[static_cast<size_t>(2 * side)].SetAngle(angles.hour);
  geometry_.hands[static_cast<size_t>(2 * side + 1)].SetAngle(angles.minute);
  indicators_[static_cast<size_t>(side)] =
      ClockTimeIsOver(time, remaining) ? kIndicatorOver : kIndicatorRunning;
  // The side whose time was just shown counts as the active one here; RunningSide() is not
  // consulted.
  indicators_[static_cast<size_t>(1 - side)] = kIndicatorIdle;
  DrawFace();
  update();
}

void BMPChessClockWindow::SetRunningSide(int32_t side) {
  StoreSide(side);
  const int c = geometry_.leverBand;
  const int left = geometry_.leftLeverX, right = geometry_.rightLeverX;
  // Gives the place where a lever's foot meets the top of the face. With a band of 40 and a lever
  // 24 high the top is at 16; a drop of 8 moves it to 24, so the lever overlaps the face by 8
  // pixels.
  auto at = [&](int lever, int x, int drop) {
    return PanePoint{x, c - levers_[static_cast<size_t>(lever)].height() + drop};
  };
  if (side == kWhite) {
    // leverAt_ is indexed by lever, not by place: when Black runs, the same two pictures swap
    // sides.
    leverAt_ = {at(0, left, 0), at(1, right, 0)};
    indicators_ = {kIndicatorRunning, kIndicatorIdle};
  } else if (side == kBlack) {
    leverAt_ = {at(0, right, 0), at(1, left, 0)};
    indicators_ = {kIndicatorIdle, kIndicatorRunning};
  } else {
    // Both levers level: lever 1 drawn at both places, a little lower.
    leverAt_ = {at(0, left, 8), at(0, right, 8)};
    indicators_ = {kIndicatorIdle, kIndicatorIdle};
  }
  DrawFace();
  update();
}

void BMPChessClockWindow::DrawFace() {
  // Filling the whole picture first removes the levers from their former places.
  device_.fill(NamedQColor(8));
  QPainter painter(&device_);
  painter.drawImage(0, geometry_.leverBand, face_);
  // This test must match the last branch of SetRunningSide, which computed both places from the
  // height of the first lever.
  const bool level = RunningSide() != kWhite && RunningSide() != kBlack;
  painter.drawImage(leverAt_[0].x, leverAt_[0].y, levers_[0]);
  painter.drawImage(leverAt_[1].x, leverAt_[1].y, levers_[level ? 0 : 1]);
  // DrawIndicator opens its own painter on device_, and Qt allows one active painter per image, so
  // this one has to end first.
  painter.end();
  DrawIndicator(kWhite, indicators_[0]);
  DrawIndicator(kBlack, indicators_[1]);
}

void BMPChessClockWindow::DrawIndicator(int side, int state) {
  const PanePoint at = side == kWhite ? geometry_.whiteIndicator : geometry_.blackIndicator;
  const IndicatorColours colours = ClockIndicatorColours(state);
  QPainter painter(&device_);
  painter.fillRect(at.x, at.y, 7, 7, NamedQColor(colours.fill));
  painter.setPen(NamedQColor(colours.border));
  DrawOutline(painter, QRect(at.x, at.y, 7, 7));
}

void BMPChessClockWindow::DrawHand(QPainter& painter, const ClockHand& hand) const {
  // Angles are in degrees clockwise from twelve o'clock: with y growing downwards, 0 gives (0,
  // -length) and 90 gives (length, 0).
  const double a = hand.angle * std::numbers::pi / 180.0;
  const QPointF centre(hand.centreX, hand.centreY);
  auto along = [&](double length, double angle) {
    return centre + QPointF(length * std::sin(angle), -length * std::cos(angle));
  };
  // The hand is two triangles sharing the edge from base to tip. For a width of 8 the base lies 8
  // pixels behind the centre and p1 and p2 lie 4 pixels to either side.
  const QPointF base = along(hand.width, a + std::numbers::pi);
  const QPointF p1 = along(hand.width / 2.0, a - std::numbers::pi / 2);
  const QPointF p2 = along(hand.width / 2.0, a + std::numbers::pi / 2);
  const QPointF tip(hand.tipX, hand.tipY);
  // Swaps the two greys with the direction of the hand: a tip offset of (0, 50) gives the first
  // half colour 7, an offset of (0, -50) gives it colour 8.
  const bool firstGrey = (hand.tipX - hand.centreX) < (hand.tipY - hand.centreY);
  painter.setPen(QPen(Qt::black, 1));
  painter.setBrush(NamedQColor(firstGrey ? 7 : 8));
  painter.drawPolygon(QPolygonF({base, p1, tip}));
  painter.setBrush(NamedQColor(firstGrey ? 8 : 7));
  painter.drawPolygon(QPolygonF({base, p2, tip}));
  painter.setPen(QPen(Qt::black, 4));
  painter.drawPoint(centre);
}

void BMPChessClockWindow::paintEvent(QPaintEvent*) {
  // The hands go onto a copy, since device_ is not refilled for every paint and would otherwise
  // collect old hand positions.
  QImage frame = device_;
  {
    QPainter painter(&frame);
    for (const ClockHand& hand : geometry_.hands) DrawHand(painter, hand);
  }
  QPainter painter(this);
  // A difference of up to 7 pixels in both directions is drawn unscaled, which keeps the picture
  // sharp; from 8 on it is stretched to the window.
  const bool close =
      std::abs(width() - frame.width()) < 8 && std::abs(height() - frame.height()) < 8;
  if (close)
    painter.drawImage(0, 0, frame);
  else
    painter.drawImage(rect(), frame);
}

}  // namespace zh
