/*
 * Arranges and frames the windows to the right of the board and those below it. Both areas work
 * alike: Relayout gathers the size, settings and wishes, lets a layout function compute the
 * rectangles, keeps the result in layout_ and moves the child windows; paintEvent then draws the
 * frames from that same result. Resizing, dragging a splitter and exchanging a pane lead back to
 * Relayout, so positions are decided in one place. On the right, empty widgets hold the place of
 * panes not yet supplied, and the tree and tutor panes come from factories that other parts
 * register.
 */
#include "gamewindow/ui/panes.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <map>

#include "shell/app_params.h"
#include "app/ui/list_window.h"
#include "widgets/resource_bundle.h"
#include "app/ui/small_widgets.h"
#include "widgets/frames.h"
#include "gamewindow/game_window_layout.h"
#include "gamewindow/ui/message_window.h"
#include "gamewindow/ui/notation_window.h"
#include "gamewindow/ui/replay_bar.h"
#include "gamewindow/ui/search_display_window.h"
#include "gamewindow/ui/splitter.h"

namespace zh {

namespace {

// A static inside a function is created at its first use, so factories can be registered even from
// static initialisers, whatever their order.
std::map<PanelPaneKind, PanelPaneFactory>& Factories() {
  static std::map<PanelPaneKind, PanelPaneFactory> factories;
  return factories;
}

// A registered pane, or an empty one until its subsystem registers a factory.
QWidget* MakePane(PanelPaneKind kind, QWidget* parent) {
  const auto it = Factories().find(kind);
  // A missing entry, an empty function and a factory that returns null all lead to a plain widget,
  // so callers always get a pane.
  QWidget* pane = it != Factories().end() && it->second ? it->second(parent) : nullptr;
  return pane ? pane : new QWidget(parent);
}

QRect ToQt(const PaneRect& r) { return {r.x, r.y, r.width, r.height}; }

// A ClosingPane is told to stop and close and is not deleted here; other panes are deleted at
// once. A null pane passes through harmlessly. The caller's pointer is cleared, so a later
// Relayout can create the pane anew.
void RemovePane(QWidget*& pane) {
  if (auto* closing = dynamic_cast<ClosingPane*>(pane))
    closing->StopAndClose();
  else
    delete pane;
  pane = nullptr;
}

void DrawFrame(QPainter& painter, const QRect& rect, int border) {
  WindowFrame3DPalRound frame(border, rect);
  frame.Draw(painter);
}

// The animation's frames and its still size (bitmap resource ids).
constexpr int kAnimationFrames[] = {1000, 1001, 1002, 1002};

}  // namespace

// A second registration for a kind replaces the first, but a pane already made stays until it is
// removed and made again.
void RegisterPanelPaneFactory(PanelPaneKind kind, PanelPaneFactory factory) { Factories()[kind] = std::move(factory); }

// ---- FramedPane ----

FramedPane::FramedPane(QWidget* parent)
    : QWidget(parent), frame_(std::make_unique<WindowFrame3DPal>(frameWidth_, QRect())) {}

FramedPane::~FramedPane() = default;

void FramedPane::SetFrameWidth(int width) {
  if (width == frameWidth_) return;
  frameWidth_ = width;
  // The frame takes its width at construction, so a new width needs a new frame. Its empty
  // rectangle is filled in by paintEvent.
  frame_ = std::make_unique<WindowFrame3DPal>(width, QRect());
  update();
}

void FramedPane::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Set at every paint, so the frame follows the window's size without a resize handler.
  frame_->SetRect(rect());
  frame_->Draw(painter);
}

// The right click is used up only when a handler is set. Other clicks go to QWidget, which by
// default lets them pass on to the parent.
void FramedPane::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton && rightClick_) {
    rightClick_();
    return;
  }
  QWidget::mousePressEvent(event);
}

// ---- RightAreaWindow ----

RightAreaWindow::RightAreaWindow(QWidget* parent, AppParams* app)
    : FramedPane(parent), app_(app), serious_(new SeriousModeDisplay(this)) {
  // The settings are optional: without them the splits and the clock kind keep their member
  // defaults.
  if (app_) {
    clockSplit_ = app_->clockSplit;
    notaSplit_ = app_->notaSplit;
    clockDigital_ = app_->forceDigital;
  }
  // Each pane starts as a placeholder, with empty_ telling it from a real window.
  for (int p = 0; p < kPaneCount; ++p) {
    parts_[p] = new QWidget(this);
    empty_[p] = true;
  }
}

RightAreaWindow::~RightAreaWindow() = default;

bool RightAreaWindow::IsUsableSize(QSize size) { return RightAreaSizeUsable({size.width(), size.height()}); }

// Takes the window over as a child; null brings back a placeholder. Setting the window already in
// place changes nothing, which also keeps it from being deleted below.
void RightAreaWindow::SetPaneWindow(Pane pane, QWidget* window) {
  QWidget* old = parts_[pane];
  if (window == old) return;
  if (!window) {
    window = new QWidget(this);
    empty_[pane] = true;
  } else {
    window->setParent(this);
    empty_[pane] = false;
  }
  parts_[pane] = window;
  // The old window may be in the middle of handling an event, so it is deleted only back in the
  // event loop. Until then it has to be hidden.
  if (old) old->deleteLater(), old->hide();
  Relayout();
}

// Hands the window out without hiding or deleting it. It remains a child of this area until the
// caller gives it another parent, and the slot is null until SetPaneWindow fills it.
QWidget* RightAreaWindow::TakePaneWindow(Pane pane) {
  QWidget* old = parts_[pane];
  parts_[pane] = nullptr;
  empty_[pane] = true;
  return old;
}

void RightAreaWindow::SetClockFactory(ClockFactory factory) {
  clockFactory_ = std::move(factory);
  if (!clockFactory_) return;
  // The empty pane gives way to a clock of the wanted kind.
  QWidget* clock = clockFactory_(this, clockDigital_, nullptr);
  if (clock) SetPaneWindow(kClockPane, clock);
}

// Only a change of kind with a real clock in place builds a new one; otherwise the wish is just
// noted for later. SetClockFactory passes the noted kind to its first call.
void RightAreaWindow::PlaceClock(bool digital) {
  if (digital == clockDigital_ || !clockFactory_ || empty_[kClockPane]) {
    clockDigital_ = digital;
    return;
  }
  QWidget* previous = parts_[kClockPane];
  // The old clock is still alive here, so the factory can read from it; it is deleted only once
  // the new one is in place. If the factory returns null, clockDigital_ stays unchanged and the
  // next Relayout tries again.
  QWidget* clock = clockFactory_(this, digital, previous);
  if (!clock) return;
  clockDigital_ = digital;
  clock->setParent(this);
  parts_[kClockPane] = clock;
  delete previous;
}

// If the tutor list is still wanted, the next Relayout makes a fresh one; the same goes for the
// tree pane.
void RightAreaWindow::DeleteTutorList() {
  delete tutor_;
  tutor_ = nullptr;
}

void RightAreaWindow::DeleteTreePane() {
  delete tree_;
  tree_ = nullptr;
}

void RightAreaWindow::SetPaneFont(const QFont& font) {
  // Lists need SetListFont, as a plain setFont would bypass the fonts they derive from it. Panes
  // not created yet are skipped and do not get the font later from here.
  for (QWidget* pane : {tree_, tutor_}) {
    if (!pane) continue;
    if (auto* list = dynamic_cast<ListWindow*>(pane))
      list->SetListFont(font);
    else
      pane->setFont(font);
  }
}

void RightAreaWindow::SetDisplayUpdates(bool on) {
  FramedPane::SetDisplayUpdates(on);
  SetStopEnabled(on);
}

void RightAreaWindow::SetStopEnabled(bool on) {
  // The casts skip placeholders, so the switch reaches only the real notation and search windows.
  if (auto* notation = dynamic_cast<NotationWindow*>(parts_[kNotationPane])) notation->SetClicksEnabled(on);
  if (auto* search = dynamic_cast<SrchDisplWindow*>(parts_[kSearchPane])) search->SetStopEnabled(on);
}

// Sets both splits to -1 here and in the settings. No layout is started, so the change shows at
// the next Relayout.
void RightAreaWindow::ResetSplits() {
  clockSplit_ = notaSplit_ = -1;
  if (app_) app_->clockSplit = app_->notaSplit = -1;
}

// The position is stored before the new layout, which reads it from clockSplit_. The settings get
// the same 16-bit value.
void RightAreaWindow::OnClockSplit(int position) {
  clockSplit_ = static_cast<int16_t>(position);
  if (app_) app_->clockSplit = clockSplit_;
  Relayout();
}

void RightAreaWindow::OnNotationSplit(int position) {
  notaSplit_ = static_cast<int16_t>(position);
  if (app_) app_->notaSplit = notaSplit_;
  Relayout();
}

void RightAreaWindow::Place(QWidget* window, const PanelSlot& part) {
  if (!window) return;
  if (!part.visible) {
    window->hide();
    return;
  }
  const int b = PaneBorder();
  // The slot's rectangle includes the frame, and the window goes inside it. A slot of 100 by 50
  // with a border of 3 leaves 94 by 44.
  window->setGeometry(ToQt(part.rect).adjusted(b, b, -b, -b));
  window->show();
}

void RightAreaWindow::resizeEvent(QResizeEvent* event) {
  FramedPane::resizeEvent(event);
  Relayout();
}

void RightAreaWindow::Relayout() {
  // Creating, moving or showing children below can lead back here, for instance through
  // SetPaneWindow; such nested calls end at once.
  if (layoutRunning_) return;
  layoutRunning_ = true;
  const PanelModes modes = modes_ ? modes_() : PanelModes{};
  PanelLayoutInput in;
  in.size = {width(), height()};
  if (app_) {
    in.showClock = app_->showClock;
    in.forceDigital = app_->forceDigital;
    in.showNotation = app_->showNotation;
    in.showSearchDisplay = app_->showSrchDispl;
  }
  // A negative clockShown leaves the user's setting in force, 0 hides the clock and a positive
  // value shows it.
  if (modes.clockShown >= 0) in.showClock = modes.clockShown != 0;
  in.clockSplit = clockSplit_;
  in.notationSplit = notaSplit_;
  in.ratedMode = modes.rated;
  in.ratedHidden = modes.ratedHidden;
  in.bookEditing = modes.bookEditing;
  in.moveTutor = modes.moveTutor;
  in.measures = measures_;
  layout_ = LayOutPanel(in);

  // Must come before the clock is placed, as it may exchange the window in that slot.
  PlaceClock(layout_.clockDigital);
  Place(parts_[kClockPane], layout_.clock);
  Place(parts_[kStatusPane], layout_.status);
  Place(parts_[kSearchPane], layout_.search);
  Place(serious_, layout_.rated);

  // The notation pane: the notation, the tree pane or the tutor list.
  const NotationPane pane = layout_.notationPane;
  // Each of the two panes is made when first wanted. Switching between tree and tutor keeps the
  // other one hidden, and both are removed as soon as neither is wanted.
  if (pane == NotationPane::kTree && !tree_) tree_ = MakePane(PanelPaneKind::kTree, this);
  if (pane == NotationPane::kTutor && !tutor_) tutor_ = MakePane(PanelPaneKind::kTutor, this);
  if (pane != NotationPane::kTree && pane != NotationPane::kTutor) {
    RemovePane(tree_);
    RemovePane(tutor_);
  }
  // Three windows share one slot, and at most one of them gets its rectangle; the others get this
  // one, which must not be visible.
  const PanelSlot hidden;
  Place(parts_[kNotationPane], pane == NotationPane::kNotation ? layout_.notation : hidden);
  Place(tree_, pane == NotationPane::kTree ? layout_.notation : hidden);
  Place(tutor_, pane == NotationPane::kTutor ? layout_.notation : hidden);

  // The splitters, made once their parts are visible.
  if (layout_.clockSplitter.visible && !clockSplitter_)
    clockSplitter_ = new PanelSplitter(this, [this](int position) { OnClockSplit(position); });
  if (layout_.notationSplitter.visible && !notaSplitter_)
    notaSplitter_ = new PanelSplitter(this, [this](int position) { OnNotationSplit(position); });
  // A splitter no longer needed is hidden, not deleted, because this code may be running inside
  // its own callback through OnClockSplit or OnNotationSplit.
  for (auto [splitter, part] : {std::pair{clockSplitter_, &layout_.clockSplitter},
                                std::pair{notaSplitter_, &layout_.notationSplitter}}) {
    if (!splitter) continue;
    splitter->setGeometry(ToQt(part->rect));
    splitter->setVisible(part->visible);
  }
  // The frames are painted by this window, not by the panes, so they need a repaint whenever
  // layout_ has changed.
  update();
  layoutRunning_ = false;
}

void RightAreaWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int b = PaneBorder();
  if (layout_.clock.visible) DrawFrame(painter, ToQt(layout_.clock.rect), b);
  if (layout_.status.visible) DrawFrame(painter, ToQt(layout_.status.rect), b);
  // Frames the shared slot, whether the notation, the tree or the tutor list stands in it.
  if (layout_.notation.visible) DrawFrame(painter, ToQt(layout_.notation.rect), b);
  if (layout_.search.visible) DrawFrame(painter, ToQt(layout_.search.rect), b);
  if (layout_.rated.visible) DrawFrame(painter, ToQt(layout_.rated.rect), b);
}

// ---- BelowBoardWindow ----

BelowBoardWindow::BelowBoardWindow(QWidget* parent, GameManager* game, int screenClass)
    : FramedPane(parent),
      messages_(new MessageWindow(this, [this] {
        // Looked up at the time of the click, so SetOptionsRequest can supply or exchange the
        // handler after construction.
        if (optionsRequest_) optionsRequest_();
      })),
      replayBar_(new ReplayCtrlWindow(this, game, screenClass)) {
  replayBar_->show();
  messages_->show();
}

BelowBoardWindow::~BelowBoardWindow() = default;

bool BelowBoardWindow::SizeAcceptable(QSize size) {
  return BelowBoardSizeAcceptable({size.width(), size.height()});
}

void BelowBoardWindow::SetReplayBarWanted(bool wanted) {
  if (wanted == replayBarWanted_) return;
  replayBarWanted_ = wanted;
  Relayout();
}

void BelowBoardWindow::SetDisplayUpdates(bool on) {
  FramedPane::SetDisplayUpdates(on);
  SetReplayLinks(on);
}

void BelowBoardWindow::SetReplayLinks(bool on) { replayBar_->SetLinks(on); }
void BelowBoardWindow::SetGame(GameManager* game) { replayBar_->SetGame(game); }
void BelowBoardWindow::SetOptionsRequest(std::function<void()> request) { optionsRequest_ = std::move(request); }

void BelowBoardWindow::OpenAnimation() {
  if (animation_) return;
  animation_ = new AnimationWindow(this);
  // Relayout reads the animation's size to reserve its corner, so the size of the first frame is
  // set before that. Starting comes last, with the frames loaded and the window placed and shown.
  animation_->resize(ResourceBitmap(kAnimationFrames[0]).size());
  for (const int id : kAnimationFrames) animation_->AddFrame(ResourceBitmap(id).toImage());
  Relayout();
  animation_->show();
  animation_->Start();
}

void BelowBoardWindow::CloseAnimation() {
  delete animation_;
  animation_ = nullptr;
}

void BelowBoardWindow::SetDiagram(const QImage& image) {
  // The previous diagram goes in any case, so a null image just removes it.
  delete diagram_;
  diagram_ = nullptr;
  if (!image.isNull()) {
    auto* label = new QLabel(this);
    label->setPixmap(QPixmap::fromImage(image));
    label->resize(image.size());
    diagram_ = label;
    // A new child lies above its older siblings, and the animation shares the diagram's corner, so
    // it is brought back to the top.
    if (animation_) animation_->raise();
  }
  Relayout();
  // Qt leaves a child hidden when it is added to a window already on screen. It is shown after
  // Relayout, so it does not flash up at its first position.
  if (diagram_) diagram_->show();
}

void BelowBoardWindow::resizeEvent(QResizeEvent* event) {
  FramedPane::resizeEvent(event);
  Relayout();
}

void BelowBoardWindow::Relayout() {
  BelowBoardInput in;
  in.size = {width(), height()};
  in.gap = gap_;
  in.frameWidth = FrameWidth();
  in.replayBarWanted = replayBarWanted_;
  const QSize bar = replayBar_->FittingSize();
  in.bar = {bar.width(), bar.height()};
  // One corner serves both, and the animation's size counts when both exist. With neither, the
  // input keeps its default size.
  if (QWidget* corner = animation_ ? static_cast<QWidget*>(animation_) : diagram_)
    in.animation = {corner->width(), corner->height()};
  layout_ = LayOutBelowBoard(in);
  replayBar_->setGeometry(ToQt(layout_.bar));
  replayBar_->setVisible(layout_.barVisible);
  if (animation_) animation_->move(layout_.animation.x, layout_.animation.y);
  if (diagram_) diagram_->move(layout_.animation.x, layout_.animation.y);
  // The message window gets the inner rectangle; the one for its frame is kept in layout_ for
  // paintEvent.
  messages_->setGeometry(ToQt(layout_.message));
  messages_->setVisible(layout_.messageVisible);
  update();
}

void BelowBoardWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Border widths come from the layout here, whereas the right area uses one PaneBorder for all
  // its frames.
  if (layout_.messageVisible) DrawFrame(painter, ToQt(layout_.messageFrame), layout_.messageBorder);
  if (layout_.barVisible) {
    WindowFrame3DPal frame(layout_.barBorder, ToQt(layout_.barFrame));
    frame.Draw(painter);
  }
}

}  // namespace zh
