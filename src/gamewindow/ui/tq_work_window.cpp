/*
 * Base behaviour of a work window: its frame and palette, the touch box at the bottom, the tool
 * buttons and the closing. Clicks in the titled touch box arrive at OnTitledTouch, which calls a
 * tool's stored link or passes stop and minimise to the shell. Three parallel arrays hold the
 * installed flag, bitmap and link of each tool place and must change together. A close request
 * gathers facts, lets DecideClose pick one action and carries it out, so the window itself closes
 * only through its parent frame.
 */
#include "gamewindow/ui/tq_work_window.h"

#include <QCloseEvent>
#include <QPainter>
#include <algorithm>
#include <utility>
#include <vector>

#include "shell/message_ids.h"
#include "widgets/bitmap_manager.h"
#include "widgets/frames.h"
#include "board/palette.h"
#include "gamewindow/tool_buttons.h"
#include "gamewindow/ui/titled_touch_box.h"
#include "gamewindow/work_window_metrics.h"
#include "gamewindow/work_window_shell.h"

namespace zh {

namespace {
// Counts windows made, not windows open: a destroyed window's number is not given out again until
// the count is reset.
int16_t windowCounter = 0;
}  // namespace

void TQWorkWindow::ResetWindowCount() { windowCounter = 0; }

TQWorkWindow::TQWorkWindow(QWidget* parent, const QString& caption, const WorkWindowSetup& setup)
    : WorkWindowFrame(parent, caption), setup_(setup) {
  workFlag = 1;  // close allowed
  highColour_ = IsHighColour(setup_.colourCount);
  spacing_ = LayoutSpacing(setup_.screenClass);
  // FrameWidth reads highColour_, so that must be set before.
  frameWidth_ = FrameWidth();
  CreatePalette();
  const int border = FrameBorder();
  if (setup_.plainFrames)
    frame_ = std::make_unique<WindowFrame3D>(border, rect(), false, setup_.colourCount);
  else
    frame_ = std::make_unique<WindowFrame3DPal>(border, rect(), false, setup_.colourCount);
  ApplyPalette();
  CreateTitledTouchBox();
  windowNumber_ = windowCounter++;
}

TQWorkWindow::~TQWorkWindow() = default;

int TQWorkWindow::FrameWidth() const {
  return PaneFrameWidth(setup_.screenClass, highColour_, setup_.settingsFrameWidth);
}

int TQWorkWindow::FrameBorder() const { return WorkFrameBorder(setup_.colourCount); }

QRect TQWorkWindow::InnerRect() const { return Inflate(rect(), -FrameBorder()); }

int TQWorkWindow::GetClientRect() {
  const QRect inner = InnerRect();
  if (!touchBox_) return inner.height();
  const int h = touchBox_->TotalSize().height();
  // QRect::bottom is the last row inside, hence the + 1. With an inner area from row 3 to 596 and
  // a box 40 high, the box starts at 557 and 554 rows stay free above it.
  touchBox_->Place(QPoint(inner.left(), inner.bottom() + 1 - h), QSize(inner.width(), h));
  return inner.height() - h;
}

void TQWorkWindow::CreatePalette() {
  AddWorkWindowColours();
  if (setup_.bitmaps) setup_.bitmaps->SamplePalette();
  palette_ = std::make_unique<Palette>();
}

void TQWorkWindow::ApplyPalette() {
  // True colour: the palette keeps its table; selecting it changes nothing on screen.
  if (palette_) palette_->Select();
}

void TQWorkWindow::CreateTitledTouchBox() {
  titledTouchBox_ = new TitledTouchBox(this, setup_.screenClass);
  titledTouchBox_->hide();
  titledTouchBox_->SetTitle(windowTitle());
  if (setup_.bitmaps) {
    // The caching is forced for these two bitmaps only; the previous setting is put back after
    // them.
    const bool was = setup_.bitmaps->alwaysCache;
    setup_.bitmaps->alwaysCache = true;
    setup_.bitmaps->LoadTouchBitmaps(*titledTouchBox_, kStopJobButton, kStopJobBitmap, 0, false);
    setup_.bitmaps->LoadTouchBitmaps(*titledTouchBox_, kMinimiseButton, kMinimiseBitmap, 0, false);
    setup_.bitmaps->alwaysCache = was;
  }
  // Stop reaches the job also while it keeps the wait pointer up.
  titledTouchBox_->SetWaitInputCell(kStopJobButton);
  for (const int id : {kStopJobButton, kMinimiseButton})
    titledTouchBox_->SetCellTip(id, QString::fromStdString(GetMessageText(TouchButtonTip(id))));
  titledTouchBox_->SetClickLink(CallbackLink::Bind<TQWorkWindow, &TQWorkWindow::OnTitledTouch>(this));
}

void TQWorkWindow::AddToolButton(int bitmapId, CallbackLink link) {
  // The same button again (a second match or tournament adds what the first one did)
  // is the one already there: the buttons of jobs one after another do not pile up.
  for (size_t at = 0; at < toolLinks_.size(); ++at)
    if (toolInstalled_[at] && toolBitmaps_[at] == bitmapId && toolLinks_[at] == link) return;
  // The place indexes the three arrays directly, so it must lie between 0 and 19.
  const int place = ToolPlace(toolCount_);
  const size_t slot = static_cast<size_t>(place);
  if (setup_.bitmaps)
    setup_.bitmaps->LoadTouchBitmaps(*titledTouchBox_, kFirstToolButton + place, bitmapId,
                                     toolInstalled_[slot] ? 1 : 0, false);
  toolInstalled_[slot] = true;
  toolBitmaps_[slot] = bitmapId;
  toolLinks_[slot] = link;
  // The count moves on only for a button really added; the early return above leaves it alone.
  toolCount_ = NextToolCount(toolCount_);
}

void TQWorkWindow::RemoveToolButton(int bitmapId, CallbackLink link) {
  // A copy of the buttons that stay, in place order. Only the first match is left out: of the
  // bitmaps 5, 6 and 7, removing 6 keeps 5 and 7.
  std::vector<std::pair<int, CallbackLink>> kept;
  bool found = false;
  for (size_t at = 0; at < toolLinks_.size(); ++at) {
    if (!toolInstalled_[at]) continue;
    if (!found && toolBitmaps_[at] == bitmapId && toolLinks_[at] == link)
      found = true;
    else
      kept.emplace_back(toolBitmaps_[at], toolLinks_[at]);
  }
  // An unknown button changes nothing on the box or in the arrays.
  if (!found) return;
  // The buttons left are added again from the first place on, in their order.
  for (int place = 0; place < kToolPlaces; ++place) titledTouchBox_->RemoveCell(kFirstToolButton + place);
  // The flags must be cleared before the buttons are added again, or AddToolButton would take each
  // for one already there and return.
  toolInstalled_.fill(false);
  toolLinks_.fill(CallbackLink());
  toolBitmaps_.fill(0);
  toolCount_ = 0;
  for (const auto& [bitmap, kept_link] : kept) AddToolButton(bitmap, kept_link);
}

void TQWorkWindow::SetTitle(std::string_view title) {
  WorkWindowFrame::SetTitle(title);
  // A string_view need not end in a zero, so its length is passed along.
  titledTouchBox_->SetTitle(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
}

int32_t TQWorkWindow::OnTitledTouch(std::intptr_t) {
  const int id = titledTouchBox_->GetValue();
  // A negative place means that the button is not a tool, and the id is then compared with the
  // fixed buttons.
  const int place = ToolPlaceOfButton(id);
  if (place >= 0) {
    toolLinks_[static_cast<size_t>(place)].Call(reinterpret_cast<std::intptr_t>(this));
  } else if (id == kStopJobButton) {
    Shell().StopJob();
    // Asked after the job was told to stop, so the engine gets its own request only if it is still
    // busy.
    if (Shell().IsEngineBusy()) Shell().RequestEngineStop();
  } else if (id == kMinimiseButton) {
    Shell().MinimiseFrame();
  }
  // Done after every click, also for an id that matched no button.
  titledTouchBox_->ClearHighlight();
  return 0;
}

WorkWindowShell& TQWorkWindow::Shell() const { return setup_.shell ? *setup_.shell : TheWorkWindowShell(); }

namespace {

// The facts that the base window knows; the game window adds its own.
class BaseCloseFacts : public CloseFacts {
 public:
  // Both references are borrowed, so the facts must not outlive the window. They read the state
  // when asked and keep no copy of it.
  BaseCloseFacts(TQWorkWindow& window, WorkWindowShell& shell) : window_(window), shell_(shell) {}
  bool CloseAllowed() const override { return window_.CloseAllowed(); }
  bool InWaitLoop() const override { return ApplicationFlags().queryRunning != 0; }
  int WindowNumber() const override { return window_.WindowNumber(); }
  bool EngineBusy() const override { return shell_.IsEngineBusy(); }
  bool EngineStopAsked() const override { return window_.EngineStopAskedRecently(); }
  bool JobRunning() const override { return shell_.IsJobRunning(); }

 private:
  TQWorkWindow& window_;
  WorkWindowShell& shell_;
};

}  // namespace

std::unique_ptr<CloseFacts> TQWorkWindow::MakeCloseFacts() {
  return std::make_unique<BaseCloseFacts>(*this, Shell());
}

bool TQWorkWindow::EngineStopAskedRecently() const {
  // A stored 0 means never asked and must not be taken for a time. The limit itself still counts
  // as recent.
  return engineStopAskedAt_ != 0 && Clock().TicksMs() - engineStopAskedAt_ <= kSecondCloseMs;
}

// The action returned is the one decided, except that a shutdown the user cancels comes back as a
// refusal.
CloseAction TQWorkWindow::Close() {
  const std::unique_ptr<CloseFacts> facts = MakeCloseFacts();
  const CloseAction action = DecideClose(*facts);
  switch (action) {
    case CloseAction::kRefuseBookEdit:
      ErrorBox(GetMessageText(msg::M_IN_BOOK_EDIT));
      break;
    case CloseAction::kRefuse:
    case CloseAction::kReportDone:
      break;
    case CloseAction::kSetQuitRequest:
      // Only leaves a request in the application's flags; the window stays open.
      ApplicationFlags().quitRequested = 1;
      break;
    case CloseAction::kStopEngine:
      ErrorBox(GetMessageText(msg::M_ENGINE_BUSY_CANNOT_CLOSE));
      Shell().RequestEngineStop();
      // Taken after the box: the user's second close counts from when it was read.
      engineStopAskedAt_ = std::max<uint64_t>(Clock().TicksMs(), 1);
      break;
    case CloseAction::kStopJob:
      ErrorBox(GetMessageText(msg::M_LONG_JOB_RUNNING));
      Shell().StopJob();
      break;
    case CloseAction::kShutDown:
      // The user who cancels the close's question goes on with the program as it was.
      if (!Shell().ShutdownEngines()) return CloseAction::kRefuse;
      // The hook and the cursor are touched only once the engines are shut down, so a cancelled
      // close leaves both as they were.
      Shell().RemoveMessageHook();
      unsetCursor();
      if (QWidget* frame = parentWidget()) frame->close();
      break;
  }
  return action;
}

void TQWorkWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Taken at every paint, so the frame follows a resize without a handler of its own.
  frame_->SetRect(rect());
  frame_->Draw(painter);
}

void TQWorkWindow::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) PaletteChanged();
  WorkWindowFrame::changeEvent(event);
}

void TQWorkWindow::PaletteChanged() {
  ApplyPalette();
  update();
}

void TQWorkWindow::closeEvent(QCloseEvent* event) {
  // Qt must not close the widget by itself: the event is refused in every case, and Close decides
  // whether the parent frame closes.
  event->ignore();
  Close();
}

}  // namespace zh
