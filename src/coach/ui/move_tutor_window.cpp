/*
 * Shows the move tutor's output in a pane and takes over the game manager's notation place while
 * it is attached. The tutor object writes its texts and list rows through the display methods
 * here, while selections and double clicks in the list go back to it. Closing runs in two stages:
 * the close button starts a timer that calls the toggle, and StopAndClose hands the manager back
 * before the window is deleted. Geometry comes from one function, used for placing the children
 * and for painting the frames.
 */
#include "coach/ui/move_tutor_window.h"

#include <QEvent>
#include <QFontDatabase>
#include <QListWidget>
#include <QPainter>

#include "widgets/resource_bundle.h"
#include "widgets/frames.h"
#include "widgets/touch_box.h"
#include "coach/program_tutor_host.h"
#include "engines/game/game_manager.h"
#include "gamewindow/ui/centered_text.h"
#include "gamewindow/ui/game_window.h"
#include "gamewindow/ui/notation_window.h"

namespace zh {

namespace {

// The command of the tutor switch.
constexpr int kTutorCommand = 94;
constexpr int kDefaultFontHeight = 16;

// The three frames and the close button of a window of `size`: the move text with
// the button beside it, the line text of two rows, the list below.
struct TutorLayout {
  QRect moveFrame, button, lineFrame, listFrame;
};

// For 200 by 300 pixels and a font height of 16, a row is 16 + 6 + 4 = 26. The button starts at x
// 174, the move frame is 172 wide, the line frame covers y 28 to 79 and the list starts at 82 with
// height 218. A font height of -1, as Qt gives for fonts sized in points, falls back to the
// minimum row of 24.
TutorLayout LayOutTutor(QSize size, int fontHeight) {
  const int row = std::max(fontHeight + 2 * MoveTutorWindow::kFrameWidth + 4, 24);
  const int gap = MoveTutorWindow::kGap;
  TutorLayout l;
  l.button = QRect(size.width() - row, 0, row, row);
  l.moveFrame = QRect(0, 0, std::max(size.width() - row - gap, 0), row);
  l.lineFrame = QRect(0, row + gap, size.width(), 2 * row);
  // QRect::bottom() is the last row inside the rectangle, hence the extra 1 before the gap.
  const int listTop = l.lineFrame.bottom() + 1 + gap;
  l.listFrame = QRect(0, listTop, size.width(), std::max(size.height() - listTop, 0));
  return l;
}

QRect Inside(const QRect& frame) {
  const int b = MoveTutorWindow::kFrameWidth;
  return frame.adjusted(b, b, -b, -b);
}

}  // namespace

MoveTutorWindow::MoveTutorWindow(QWidget* parent, GameManager& game, NotationWindow* notation,
                                 std::function<void()> toggle, std::unique_ptr<MoveTutorHost> host)
    : QWidget(parent),
      game_(game),
      notation_(notation),
      toggle_(std::move(toggle)),
      host_(host ? std::move(host) : std::make_unique<ProgramTutorHost>(game)),
      list_(new QListWidget(this)),
      lineText_(new CenteredText(this, false)),
      moveText_(new CenteredText(this, false)),
      close_(new TouchButton(this)),
      toggleTimer_(Timers().MakeTimer([this] {
        if (toggle_) toggle_();
      })) {
  list_->setFrameShape(QFrame::NoFrame);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  close_->SetBitmap(ResourceBitmap(kCloseBitmap).toImage());
  close_->SetReleaseLink(CallbackLink::Bind<MoveTutorWindow, &MoveTutorWindow::OnClose>(this));
  // The tutor gets this window as its display, so it is made after the list and text widgets its
  // calls write to.
  tutor_ = std::make_unique<MoveTutor>(*host_, *this);
  connect(list_, &QListWidget::itemSelectionChanged, this, [this] { tutor_->OnSelect(); });
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] { tutor_->OnDoubleClick(); });
  const int height = notation ? notation->font().pixelSize() : kDefaultFontHeight;
  QFont start = font();
  start.setPixelSize(height > 0 ? height : kDefaultFontHeight);
  setFont(start);
  // Called directly because setFont need not raise a font change when the font is the same as
  // before.
  ApplyFont();
  tutor_->ClearDisplay();
  game_.SetMoveTutorWindow(this);
  game_.SetNotationWindow(nullptr);
}

MoveTutorWindow::~MoveTutorWindow() {
  // The tutor holds references to the host and to this display, so it goes while both still exist.
  tutor_.reset();
  HandBack();
}

void MoveTutorWindow::HandBack() {
  // Runs its work once: after StopAndClose the destructor comes here again and must not disturb
  // what the manager has been given since.
  if (!attached_) return;
  attached_ = false;
  // Another tutor window may have taken the place by now; it is cleared only if it is still this
  // one.
  if (game_.MoveTutorWindow() == this) game_.SetMoveTutorWindow(nullptr);
  if (notation_) game_.SetNotationWindow(notation_.data());
}

void MoveTutorWindow::StopAndClose() {
  HandBack();
  hide();
  // Without a parent, the window is not deleted along with the panel while an evaluation is still
  // finishing.
  setParent(nullptr);
  // The callback may delete this window before the call returns, so nothing may touch a member
  // after this line.
  tutor_->StopAndClose([this] { delete this; });
}

int32_t MoveTutorWindow::OnClose(std::intptr_t) {
  // The switch removes this window: it runs once the button's click is over.
  toggleTimer_->Start(0);
  return 0;
}

// ---- the display

void MoveTutorWindow::ClearList() { list_->clear(); }

void MoveTutorWindow::AddEntry(const std::string& text) {
  // The selection stays where the user put it: adding rows selects nothing.
  const QSignalBlocker quiet(list_);
  list_->addItem(QString::fromStdString(text));
}

int MoveTutorWindow::SelectedRow() const {
  const QList<QListWidgetItem*> selected = list_->selectedItems();
  return selected.isEmpty() ? -1 : list_->row(selected.front());
}

void MoveTutorWindow::SetLineText(const std::string& text) { lineText_->SetText(QString::fromStdString(text)); }
void MoveTutorWindow::SetMoveText(const std::string& text) { moveText_->SetText(QString::fromStdString(text)); }

// ---- layout and painting

void MoveTutorWindow::ApplyFont() {
  // The move column lines up only in a face of one pitch, at the pane's size.
  QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  fixed.setPixelSize(font().pixelSize() > 0 ? font().pixelSize() : kDefaultFontHeight);
  list_->setFont(fixed);
  LayOut();
}

void MoveTutorWindow::LayOut() {
  const TutorLayout l = LayOutTutor(size(), font().pixelSize());
  moveText_->setGeometry(Inside(l.moveFrame));
  close_->setGeometry(l.button);
  lineText_->setGeometry(Inside(l.lineFrame));
  list_->setGeometry(Inside(l.listFrame));
  // The frames are painted by this widget and not by the children, so moving the children alone
  // would leave old frames on screen.
  update();
}

void MoveTutorWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayOut();
}

void MoveTutorWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange) ApplyFont();
}

void MoveTutorWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Recomputed from the same size and font as in LayOut, so each frame surrounds its child, which
  // sits kFrameWidth further in.
  const TutorLayout l = LayOutTutor(size(), font().pixelSize());
  for (const QRect& frame : {l.moveFrame, l.lineFrame, l.listFrame}) {
    WindowFrame3DPal painted(kFrameWidth, frame);
    painted.Draw(painter);
  }
}

// ---- the panel's tutor pane

void InstallMoveTutorPane() {
  RegisterPanelPaneFactory(PanelPaneKind::kTutor, [](QWidget* parent) -> QWidget* {
    // The pane's parent must itself sit directly in a GameWindow; otherwise, or without a game
    // manager, no pane is made.
    auto* window = dynamic_cast<GameWindow*>(parent ? parent->parentWidget() : nullptr);
    GameManager* game = window ? window->Games() : nullptr;
    if (!game) return nullptr;
    // The toggle runs later from a timer, when the game window may already be gone; the guarded
    // pointer is then null.
    QPointer<GameWindow> owner = window;
    return new MoveTutorWindow(parent, *game, window->Notation(), [owner] {
      if (owner) owner->OnMenuCommand(kTutorCommand);
    });
  });
}

}  // namespace zh
