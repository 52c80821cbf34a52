/*
 * Puts the program's service interfaces on Qt: message boxes, timers, posted calls, clocks and the
 * hold on input during a wait. The constructor keeps the services in force and installs this
 * object over them, and the destructor puts the old ones back, so objects of this kind must go in
 * the reverse order of their making. Between EnterWait and LeaveWait an event filter on the
 * application swallows user input, except the stop key and what is meant for a modal window that
 * came up meanwhile or is let through by the gate.
 */
#include "app/ui/qt_services.h"

#include "app/ui/file_dialog.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QSinglePointEvent>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <chrono>

#include "shell/message_ids.h"
#include "app/ui/small_dialogs.h"
#include "widgets/dialogs.h"
#include "widgets/wait_input.h"

namespace zh {
namespace {

QString ToQt(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Mouse moves, paints and timers are not in the list, so they go on during a wait. Shortcuts are,
// since they could start a command without a key press reaching a widget.
bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
      return true;
    default:
      return false;
  }
}

// TargetInWindow casts the events named here to QSinglePointEvent, so a type may join only if its
// class derives from that.
bool IsPointerInput(QEvent::Type type) {
  return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
         type == QEvent::MouseButtonDblClick || type == QEvent::Wheel;
}

// The widget that an input event of a window goes on to: the one under the pointer,
// else the window's focus widget; null for a window of no widget.
QWidget* TargetInWindow(const QWindow& window, const QEvent& event) {
  QWidget* top = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->windowHandle() == &window) top = w;
  if (!top) return nullptr;
  if (IsPointerInput(event.type())) {
    const QPoint at = static_cast<const QSinglePointEvent&>(event).globalPosition().toPoint();
    QWidget* child = top->childAt(top->mapFromGlobal(at));
    return child ? child : top;
  }
  QWidget* focus = QApplication::focusWidget();
  return focus && focus->window() == top ? focus : top;
}

// The widget that an input event to `watched` is for: the widget itself, the one a
// window hands it to, or the widget that owns a shortcut.
QWidget* TargetOf(QObject* watched, const QEvent& event) {
  if (auto* window = qobject_cast<QWindow*>(watched)) return TargetInWindow(*window, event);
  // A shortcut event may go to an object that is no widget, so its parents are climbed until one
  // is.
  for (QObject* o = watched; o; o = o->parent())
    if (auto* widget = qobject_cast<QWidget*>(o)) return widget;
  return nullptr;
}

// The window that answers for `widget`: a popup answers through the window it opened from.
QWidget* OwningWindow(QWidget& widget) {
  // A menu whose parent lies in a dialog leads to that dialog, if need be through further popups;
  // a popup without a parent answers for itself.
  QWidget* window = widget.window();
  while (window->windowType() == Qt::Popup && window->parentWidget()) window = window->parentWidget()->window();
  return window;
}

// A QTimer behind the timer interface. The handler runs from a copy, so that it may
// delete its own timer.
class QtTimer final : public Timer {
 public:
  explicit QtTimer(std::function<void()> handler) : handler_(std::move(handler)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      std::function<void()> handler = handler_;
      if (handler) handler();
    });
  }
  void Start(int32_t ms) override { Arm(ms, true); }
  void StartPeriodic(int32_t ms) override { Arm(ms, false); }
  void Stop() override { timer_.stop(); }
  bool IsActive() const override { return timer_.isActive(); }

 private:
  void Arm(int32_t ms, bool once) {
    // One QTimer serves both kinds, so the mode is set at each start. A start while it runs begins
    // the interval anew, and a negative time counts as 0.
    timer_.setSingleShot(once);
    timer_.start(std::max<int32_t>(ms, 0));
  }

  std::function<void()> handler_;
  QTimer timer_;
};

}  // namespace

QtServices::QtServices(TextService* texts, AppSettings* settings)
    : texts_(texts),
      settings_(settings),
      random_(static_cast<uint32_t>(std::chrono::system_clock::now().time_since_epoch().count())),
      previous_(CurrentServices()) {
  Reinstall();
}

// Open waits are closed first, or the wait cursor would stay on the application.
QtServices::~QtServices() {
  while (waitDepth_ > 0) LeaveWait();
  CurrentServices() = previous_;
}

Services QtServices::Installed() {
  // Starting from the former services keeps those that this class does not replace.
  Services s = previous_;
  s.boxes = this;
  s.app = this;
  s.texts = this;
  s.clock = this;
  s.random = this;
  s.lists = this;
  s.timers = this;
  s.fileDialogs = this;
  s.poster = this;
  if (settings_) s.settings = settings_;
  if (play_) s.play = play_;
  return s;
}

void QtServices::Reinstall() { CurrentServices() = Installed(); }

void QtServices::SetTexts(TextService* texts) { texts_ = texts; }

void QtServices::SetSettings(AppSettings* settings) {
  settings_ = settings;
  // Null gives the field back to the former settings.
  CurrentServices().settings = settings ? settings : previous_.settings;
}

void QtServices::SetPlaySettings(PlaySettings* play) {
  play_ = play;
  CurrentServices().play = play ? play : previous_.play;
}

std::string QtServices::BoxText(std::string_view text) {
  // A text that names a message symbol is shown as that message; others are shown as they are.
  int id = msg::IdOfSymbol(text);
  return id >= 0 ? GetMessageText(id) : std::string(text);
}

int32_t QtServices::ListDialog(std::string_view title, const std::vector<std::string>& lines) {
  return RunListChoice(frame_, title, lines);
}

std::unique_ptr<Timer> QtServices::MakeTimer(std::function<void()> handler) {
  return std::make_unique<QtTimer>(std::move(handler));
}

FileDialogAnswer QtServices::RunFileDialog(const FileDialogRequest& request) {
  return FileDialog::Run(frame_, request);
}

void QtServices::Post(std::function<void()> call) {
  if (!call) return;
  // Queued, so the call runs from a later turn of the event loop, never inside Post, and is
  // dropped if this object goes first.
  QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

int QtServices::OkCancelBox(std::string_view text) {
  auto answer = QMessageBox::question(frame_, QApplication::applicationDisplayName(), ToQt(BoxText(text)),
                                      QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
  return answer == QMessageBox::Ok ? kOk : kCancel;
}

int QtServices::YesNoBox(std::string_view text, bool noByDefault) {
  auto answer = QMessageBox::question(frame_, QApplication::applicationDisplayName(), ToQt(BoxText(text)),
                                      QMessageBox::Yes | QMessageBox::No,
                                      noByDefault ? QMessageBox::No : QMessageBox::Yes);
  return answer == QMessageBox::Yes ? kYes : kNo;
}

bool QtServices::AskNumber(std::string_view text, int32_t& value, int32_t minimum, int32_t maximum) {
  return zh::AskNumber(text, value, minimum, maximum, 0);
}

void QtServices::Beep() { QApplication::beep(); }

void QtServices::ErrorBox(std::string_view text) {
  QMessageBox::critical(frame_, QApplication::applicationDisplayName(), ToQt(BoxText(text)));
}

void QtServices::WarningBox(std::string_view text) {
  QMessageBox::warning(frame_, QApplication::applicationDisplayName(), ToQt(BoxText(text)));
}

void QtServices::InfoBox(std::string_view text) {
  QMessageBox::information(frame_, QApplication::applicationDisplayName(), ToQt(BoxText(text)));
}

void QtServices::EnterWait() {
  // Waits nest: only the outermost one sets the cursor and the filter, and only its LeaveWait
  // takes them off.
  if (waitDepth_++ > 0) return;
  modalsBeforeWait_.clear();
  // The modal windows already up are noted, so that CameUpDuringWait can tell later ones from
  // them.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isModal() && w->isVisible()) modalsBeforeWait_.emplace_back(w);
  pressedDuringWait_ = nullptr;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  qApp->installEventFilter(this);
}

void QtServices::LeaveWait() {
  // From depth 2 this goes to 1 and stops; without an open wait nothing happens.
  if (waitDepth_ == 0 || --waitDepth_ > 0) return;
  qApp->removeEventFilter(this);
  QApplication::restoreOverrideCursor();
  modalsBeforeWait_.clear();
  pressedDuringWait_ = nullptr;
}

bool QtServices::CameUpDuringWait(const QWidget& window) const {
  if (!window.isModal()) return false;
  // A noted window that was deleted since reads as null and matches nothing.
  for (const QPointer<QWidget>& before : modalsBeforeWait_)
    if (before == &window) return false;
  return true;
}

bool QtServices::TakesInputDuringWait(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && !stopKey_.isEmpty() &&
      QKeySequence(static_cast<QKeyEvent*>(event)->keyCombination()) == stopKey_)
    return true;
  QWidget* target = TargetOf(watched, *event);
  if (!target) return false;
  // The filter sees a mouse event twice, first at the QWindow and then at the widget. Only the
  // second pass notes or clears the press; cleared at the first, the release would no longer be
  // known at the widget.
  const bool ownWidget = target == watched;
  // A release goes where the press that went through went, wherever the pointer is.
  if (event->type() == QEvent::MouseButtonRelease && pressedDuringWait_ &&
      (ownWidget ? target == pressedDuringWait_ : target->window() == pressedDuringWait_->window())) {
    if (ownWidget) pressedDuringWait_ = nullptr;
    return true;
  }
  const bool through = CameUpDuringWait(*OwningWindow(*target)) || GateTakesInputDuringWait(*target, *event);
  if (through && ownWidget && event->type() == QEvent::MouseButtonPress) pressedDuringWait_ = target;
  return through;
}

bool QtServices::eventFilter(QObject* watched, QEvent* event) {
  if (waitDepth_ > 0 && IsUserInput(event->type()) && !TakesInputDuringWait(watched, event)) return true;
  return QObject::eventFilter(watched, event);
}

void QtServices::Reschedule() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

bool QtServices::IsInputPending() {
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  // This handles the waiting events rather than just looking for them, so handlers may have run by
  // the time it returns true.
  return dispatcher && dispatcher->processEvents(QEventLoop::AllEvents);
}

void QtServices::WaitForEvents(int32_t maxMs) {
  // The timer wakes the wait when no other event comes.
  QTimer wake;
  wake.setSingleShot(true);
  wake.start(std::max(maxMs, 0));
  // Returns after the first events handled, so the wait may be far shorter than maxMs.
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

bool QtServices::IsEventLoopRunning() {
  QThread* thread = QThread::currentThread();
  // The level counts running event loops and is 0 before the application's own has started.
  return thread != nullptr && thread->loopLevel() > 0;
}

bool QtServices::BeginProcess(std::string_view name) {
  // Without jobs_ the flag lets one process run at a time: a second BeginProcess is refused until
  // EndProcess.
  if (jobs_) return jobs_->BeginProcess(name);
  if (processRunning_) return false;
  processRunning_ = true;
  return true;
}

void QtServices::EndProcess() {
  if (jobs_) jobs_->EndProcess();
  processRunning_ = false;
}

bool QtServices::ProcessShouldStop() {
  if (jobs_) return jobs_->ProcessShouldStop();
  // No stop is ever asked for without jobs_, but the windows still get their events.
  Reschedule();
  return false;
}

std::string QtServices::GetMessageText(int id) {
  return texts_ ? texts_->GetMessageText(id) : std::string(kNoText);
}

uint64_t QtServices::TicksMs() {
  using namespace std::chrono;
  // The steady clock never steps back, so differences hold when the system time is changed;
  // WallTime can jump.
  return static_cast<uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

int64_t QtServices::WallTime() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace zh
