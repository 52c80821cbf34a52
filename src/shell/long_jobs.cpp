/*
 * Tracks a single running job through three flags and the window it started on. A job calls
 * BeginProcess, polls ProcessShouldStop as it works and finishes with EndProcess. Stopping is
 * cooperative: the stop key and StopProcess only set flags, which the next poll turns into an
 * answer.
 */
#include "shell/long_jobs.h"

#include "shell/message_ids.h"
#include "shell/shell_hooks.h"

namespace zh {

LongJobs::LongJobs(std::function<void()> pumpOnce, std::function<void()> cancelWait)
    : pumpOnce_(std::move(pumpOnce)), cancelWait_(std::move(cancelWait)) {}

bool LongJobs::BeginProcess(std::string_view name) {
  if (running_) {
    ErrorBox("Cannot start a second process\n" + name_);
    return false;
  }
  running_ = true;
  name_ = std::string(name);
  stopRequested_ = closeRequested_ = false;
  window_ = &CurrentWindowHook();
  window_->OnProcessStart();
  window_->SetTitle(name_);
  return true;
}

void LongJobs::StopProcess() {
  stopRequested_ = true;
  if (cancelWait_) cancelWait_();
  // The link is copied and cleared before the call, so a callback that stops the job again cannot
  // run it twice, and a link it sets is kept.
  CallbackLink link = stopLink_;
  stopLink_.Clear();
  link.Call(0);
}

void LongJobs::EndProcess() {
  running_ = stopRequested_ = closeRequested_ = false;
  // JobWindow reads window_, so the pointer may be cleared only after this call.
  JobWindow().OnProcessEnd();
  window_ = nullptr;
  stopLink_.Clear();
}

WorkWindow& LongJobs::JobWindow() const {
  // The job ends on the window that shows its job bar, whichever window the user
  // brought to the front meanwhile, as long as that window is still installed.
  if (window_ != nullptr && (window_ == &GameWindowHook() || window_ == &DbWindowHook())) return *window_;
  return CurrentWindowHook();
}

bool LongJobs::ProcessShouldStop() {
  bool yes = false;
  if (closeRequested_) {
    // Cleared before asking, so a key press during the question counts as a new request.
    closeRequested_ = false;
    yes = AskYesNo("'" + name_ + "'\n" + GetMessageText(msg::M_JOB_STOP_QUESTION));
  }
  // Events are handled before the flag is tested, so a StopProcess they trigger takes effect in
  // this same poll.
  if (pumpOnce_) pumpOnce_();
  if (stopRequested_ || yes) {
    stopRequested_ = false;
    return true;
  }
  return false;
}

void LongJobs::OnStopKey() {
  if (running_) closeRequested_ = true;
  if (cancelWait_) cancelWait_();
}

void LongJobs::Reset() {
  running_ = stopRequested_ = closeRequested_ = false;
  window_ = nullptr;
}

}  // namespace zh
