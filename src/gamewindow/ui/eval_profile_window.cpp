/*
 * Draws the evaluation graph and keeps it in step with the game. Changes go into the model, and
 * most of them only start a timer, so that a burst of scores ends in one redraw. RedrawNow has the
 * model compute a picture, renders it into a pixmap that paint events merely copy, and sets the
 * chess clocks if a selected ply asked for that. Mouse clicks go back to the owner through
 * replaceable functions.
 */
#include "gamewindow/ui/eval_profile_window.h"

#include <QFontMetrics>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include "shell/gui_tables.h"
#include "shell/message_ids.h"
#include "widgets/resource_bundle.h"
#include "widgets/frames.h"
#include "engines/chess_engine.h"
#include "engines/engine_manager.h"
#include "engines/time_control.h"
#include "gamewindow/clock_model.h"

namespace zh {
namespace {

constexpr int kEvaluationsText = msg::M_PROFILE_EVALUATIONS;
constexpr int kTimesText = msg::M_PROFILE_TIMES;
constexpr int kHideText = msg::M_PROFILE_HIDE;

EvalProfileWindow* gProfile = nullptr;

const TimeControl* CurrentEngineTimes() {
  EngineManager* manager = EngineManager::Current();
  ChessEngine* engine = manager ? manager->Engine() : nullptr;
  return engine ? &engine->Clock : nullptr;
}

bool CurrentClockCountsDown() {
  const EngineManager* manager = EngineManager::Current();
  // Without a manager or an engine the answer is false, and a selected ply then shows the times
  // used.
  return manager != nullptr && manager->Engine() != nullptr && !manager->IsCountUp();
}

bool CurrentGameBlackFirst() {
  const EngineManager* manager = EngineManager::Current();
  return manager != nullptr && manager->BlackMovesFirst();
}

QFont LabelFont() {
  QFont font(QString::fromUtf8(DisplayFace("Arial")));
  font.setPixelSize(9);
  return font;
}

}  // namespace

EvalProfileWindow::EvalProfileWindow(QWidget* parent)
    : QWidget(parent),
      timeTable(CurrentEngineTimes),
      countdown(CurrentClockCountsDown),
      blackFirst(CurrentGameBlackFirst),
      timer_(Timers().MakeTimer([this] { RedrawNow(); })) {
  // The window created last becomes the current one. The destructor therefore clears these
  // pointers only where they still name this window, so that an older window does not unregister
  // its successor.
  gProfile = this;
  CurrentEngineViews().profile = this;
}

EvalProfileWindow::~EvalProfileWindow() {
  if (gProfile == this) gProfile = nullptr;
  if (CurrentEngineViews().profile == this) CurrentEngineViews().profile = nullptr;
}

EvalProfileWindow* EvalProfileWindow::Current() {
  return gProfile;
}

// A cleared profile belongs to a new game: it is drawn empty at once. Waiting for the
// delay would leave the last game's bars up while a match's engine keeps sending
// scores, each of which starts the delay again.
void EvalProfileWindow::Clear() {
  model_.Clear();
  if (isVisible()) {
    timer_->Stop();
    RedrawNow();
  } else {
    // The timer does nothing if the window is still hidden when it fires, but draws the empty
    // profile if it has been shown by then.
    timer_->Start(kProfileRedrawMs);
  }
}

void EvalProfileWindow::TruncateFrom(int ply) {
  model_.TruncateFrom(ply);
  timer_->Start(kProfileRedrawMs);
}

void EvalProfileWindow::Refresh() {
  if (isVisible()) timer_->Start(kProfileRedrawMs);
}

void EvalProfileWindow::SelectPly(int ply, bool showClockTimes) {
  // The request to set the clocks waits in the model until the next redraw carries it out.
  model_.SelectPly(ply, showClockTimes);
  Refresh();
}

void EvalProfileWindow::LoadFromGame(const MoveLine& line) {
  model_.LoadFromGame(line);
}

void EvalProfileWindow::RunMenuCommand(int command) {
  // Hiding is left to the owner's function; the window does not hide itself.
  if (command == kHide) {
    if (hideProfile) hideProfile();
    return;
  }
  model_.Toggle(command);
  RedrawNow();
}

std::unique_ptr<QMenu> EvalProfileWindow::MakeMenu() {
  auto menu = std::make_unique<QMenu>(this);
  auto add = [&](const std::string& text, int command, bool checked) {
    QAction* action = menu->addAction(QString::fromStdString(text));
    action->setCheckable(true);
    // The check marks are a snapshot of the model's switches, so a new menu is made for each right
    // click.
    action->setChecked(checked);
    connect(action, &QAction::triggered, this, [this, command] { RunMenuCommand(command); });
  };
  add(GetMessageTextPlain(kEvaluationsText), kShowEvaluations, model_.showEvaluations);
  add(GetMessageTextPlain(kTimesText), kShowTimes, model_.showTimes);
  add("Zoom", kZoom, model_.zoom);
  menu->addSeparator();
  QAction* hideAction = menu->addAction(QString::fromStdString(GetMessageTextPlain(kHideText)));
  connect(hideAction, &QAction::triggered, this, [this] { RunMenuCommand(kHide); });
  return menu;
}

int EvalProfileWindow::LabelWidth() const {
  // Room for a four-digit label, measured in the same font that Paint uses.
  return QFontMetrics(LabelFont()).horizontalAdvance(QStringLiteral("1234"));
}

void EvalProfileWindow::RedrawNow() {
  // Returning here leaves a pending clock request in place for the first redraw after the window
  // is shown.
  if (!isVisible()) return;
  ++redraws_;
  const TimeControl* times = timeTable ? timeTable() : nullptr;
  picture_ = model_.Draw({width(), height()}, times, LabelWidth());
  const qreal ratio = devicePixelRatioF();
  // The pixmap is sized in device pixels: a window of 200 by 80 at a ratio of 2 gets 400 by 160,
  // while painting still uses 200 by 80. The minimum of 1 keeps the pixmap valid for the painter
  // when a side is zero.
  device_ = QPixmap(QSize(std::max(width(), 1), std::max(height(), 1)) * ratio);
  device_.setDevicePixelRatio(ratio);
  {
    QPainter painter(&device_);
    const QPixmap wallpaper = ResourceBitmap(kWallpaper);
    if (wallpaper.isNull())
      painter.fillRect(rect(), NamedQColor(15));
    else
      painter.drawTiledPixmap(rect(), wallpaper);
    Paint(painter);
  }
  update();
  if (model_.showClockTimes && times != nullptr) {
    const bool black = blackFirst && blackFirst();
    if (countdown && countdown()) {
      const ProfileClockTimes shown = ProfileTimesLeftAtPly(*times, model_.SelectedPly(), black);
      SetClockWhiteRemaining(shown.white);
      SetClockBlackRemaining(shown.black);
    } else {
      const ProfileClockTimes shown = ProfileTimesAtPly(*times, model_.SelectedPly(), black);
      SetClockWhiteElapsed(shown.white);
      SetClockBlackElapsed(shown.black);
    }
  }
  // The request holds for one redraw; otherwise later redraws would overwrite the running clocks
  // with the times of the selected ply.
  model_.showClockTimes = false;
}

void EvalProfileWindow::Paint(QPainter& painter) {
  // The order sets what covers what: bars at the bottom, then lines and labels, with the marker on
  // top.
  for (const ProfilePicture::Rect& bar : picture_.bars) {
    const PaneRect& r = bar.rect;
    painter.fillRect(QRect(r.x, r.y, r.width, r.height), NamedQColor(bar.colour));
  }
  for (const ProfilePicture::Line& line : picture_.lines) {
    painter.setPen(QPen(NamedQColor(line.colour), line.width));
    painter.drawLine(line.from.x, line.from.y, line.to.x, line.to.y);
  }
  painter.setPen(NamedQColor(0));
  QFont font = LabelFont();
  painter.setFont(font);
  const QFontMetrics metrics(font);
  for (const ProfilePicture::Text& text : picture_.texts) {
    const QString s = QString::fromStdString(text.text);
    // A centred text at x = 100 that is 24 wide starts at 88. drawText expects the baseline, so
    // adding the ascent makes text.y the top of the label.
    const int x = text.centred ? text.x - metrics.horizontalAdvance(s) / 2 : text.x;
    painter.drawText(x, text.y + metrics.ascent(), s);
  }
  const ProfilePicture::Line& marker = picture_.marker;
  painter.setPen(QPen(NamedQColor(marker.colour), marker.width));
  painter.drawLine(marker.from.x, marker.from.y, marker.to.x, marker.to.y);
}

void EvalProfileWindow::paintEvent(QPaintEvent*) {
  if (device_.isNull()) return;
  QPainter painter(this);
  painter.drawPixmap(0, 0, device_);
}

void EvalProfileWindow::resizeEvent(QResizeEvent*) {
  // A resize draws at once, because paintEvent copies the pixmap unscaled and the old one no
  // longer fits; the pending delay would only repeat the work.
  timer_->Stop();
  RedrawNow();
}

void EvalProfileWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    // The temporary menu lives until exec returns, after the chosen command has run.
    MakeMenu()->exec(event->globalPosition().toPoint());
  } else if (event->button() == Qt::LeftButton) {
    const int ply = model_.ClickedPly({width(), height()}, static_cast<int>(event->position().x()));
    // A negative ply means that the click selects nothing.
    if (ply >= 0 && gotoPly) gotoPly(ply);
  }
}

}  // namespace zh
