// The Qt implementation of the services that Qt-free code calls: boxes over the
// main frame, the event pump, the nestable wait state, texts, settings, clock and
// random source, timers and the poster that hands a worker's call to the GUI thread.
// Progress, status line and log stay with their null versions until
// their windows exist.
#pragma once

#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <random>
#include <vector>

#include "shell/long_jobs.h"
#include "core/careful_question.h"
#include "core/info_box.h"
#include "core/services.h"

namespace zh {

class QtServices final : public QObject,
                         public MessageBoxService,
                         public InfoBoxService,
                         public CarefulQuestionService,
                         public AppService,
                         public TextService,
                         public ClockService,
                         public RandomService,
                         public ListDialogService,
                         public TimerService,
                         public FileDialogService,
                         public PosterService {
 public:
  // Answer codes of the boxes.
  static constexpr int kCancel = 0;
  static constexpr int kOk = 1;
  static constexpr int kYes = 2;
  static constexpr int kNo = 3;

  // Installs itself in the service registry until destroyed. `texts` and
  // `settings` may be null (NOTEXT, default settings) and set later.
  explicit QtServices(TextService* texts = nullptr, AppSettings* settings = nullptr);
  ~QtServices() override;

  // Boxes are shown over this window once it exists.
  void SetMainFrame(QWidget* frame) { frame_ = frame; }
  QWidget* MainFrame() const { return frame_; }
  void SetTexts(TextService* texts);
  void SetSettings(AppSettings* settings);
  void SetPlaySettings(PlaySettings* play);
  // The application's long job; without it only one job is counted.
  void SetJobs(LongJobs* jobs) { jobs_ = jobs; }

  // Boxes with the library's answer codes.
  int OkCancelBox(std::string_view text);  // kOk or kCancel
  int YesNoBox(std::string_view text, bool noByDefault = false);  // kYes or kNo

  // Nestable wait state: wait pointer and blocked user input while depth > 0. Input
  // still reaches a modal box or dialog that came up during the wait, the key that
  // stops a job, and the places that stop a job (widgets/wait_input.h).
  void EnterWait();
  void LeaveWait();
  int WaitDepth() const { return waitDepth_; }
  // The key that stops a running job; none by default.
  void SetStopKey(const QKeySequence& key) { stopKey_ = key; }

  void ErrorBox(std::string_view text) override;
  void WarningBox(std::string_view text) override;
  void InfoBox(std::string_view text) override;
  bool AskOkCancel(std::string_view text) override { return OkCancelBox(text) == kOk; }
  bool AskYesNo(std::string_view text) override { return YesNoBox(text) == kYes; }
  bool AskYesNoDefaultNo(std::string_view text) override { return YesNoBox(text, true) == kYes; }
  // The small number dialog of the shell.
  bool AskNumber(std::string_view text, int32_t& value, int32_t minimum, int32_t maximum) override;
  void Beep() override;

  void SetWaitCursor(bool on) override { on ? EnterWait() : LeaveWait(); }
  // One pass over the events pending at the call.
  void Reschedule() override;
  // One pass that does not wait; true when it dispatched anything. Qt has no test
  // that leaves the pending events queued.
  bool IsInputPending() override;
  bool BeginProcess(std::string_view name) override;
  void EndProcess() override;
  bool ProcessShouldStop() override;
  // One pass over the events, waiting for one at most maxMs.
  void WaitForEvents(int32_t maxMs) override;
  bool IsEventLoopRunning() override;

  std::string GetMessageText(int id) override;
  uint64_t TicksMs() override;
  int64_t WallTime() override;
  uint32_t Next() override { return static_cast<uint32_t>(random_()); }
  int32_t ListDialog(std::string_view title, const std::vector<std::string>& lines) override;
  // Timers over QTimer, on the GUI thread.
  std::unique_ptr<Timer> MakeTimer(std::function<void()> handler) override;
  // The file dialog over the main frame.
  FileDialogAnswer RunFileDialog(const FileDialogRequest& request) override;
  // Queued on this object's (the GUI) thread from any thread, also from the GUI thread
  // itself; calls still queued when this object goes are dropped.
  void Post(std::function<void()> call) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Services Installed();
  // A text that names a message by its symbol ("M_...") shows that message.
  std::string BoxText(std::string_view text);
  void Reinstall();
  // Whether user input `event` to `watched` goes through during a wait.
  bool TakesInputDuringWait(QObject* watched, QEvent* event);
  bool CameUpDuringWait(const QWidget& window) const;

  QPointer<QWidget> frame_;
  TextService* texts_ = nullptr;
  AppSettings* settings_ = nullptr;
  PlaySettings* play_ = nullptr;
  int waitDepth_ = 0;
  QKeySequence stopKey_;
  // The modal windows that were up when the wait began: they wait with the rest.
  std::vector<QPointer<QWidget>> modalsBeforeWait_;
  // The widget that took a mouse press during the wait; its release follows it.
  QPointer<QWidget> pressedDuringWait_;
  bool processRunning_ = false;
  LongJobs* jobs_ = nullptr;
  std::mt19937 random_;
  Services previous_;
};

}  // namespace zh
