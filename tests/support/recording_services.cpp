/*
 * Stands in for the UI services during a test. Nearly every method turns its call into one line in
 * `calls`, and methods that must answer take the front of a scripted queue, falling back to a
 * cancel-like answer when it is empty. A test therefore fills the queues before it runs the code
 * and reads `calls` afterwards. Polls, clock reads and random draws leave no line, so how often
 * they happen does not disturb a comparison.
 */
#include "support/recording_services.h"

namespace zh::test {

namespace {
// The one object serves as each interface through its base classes; the settings go in as
// pointers, so a test may change them after installation. `poster` is not set here.
Services AllOf(RecordingServices* r, AppSettings* settings, PlaySettings* play) {
  Services s;
  s.boxes = r;
  s.progress = r;
  s.status = r;
  s.app = r;
  s.texts = r;
  s.clock = r;
  s.random = r;
  s.settings = settings;
  s.play = play;
  s.lists = r;
  s.fileDialogs = r;
  return s;
}
}  // namespace

// `guard_` is the last member, so the queues and settings exist before the services are installed,
// and it is destroyed first, before they go.
RecordingServices::RecordingServices() : guard_(AllOf(this, &settings, &play)) {}

// Matches only at the start of a line. The entries of a list dialog begin with two spaces, so
// "ListDialog" finds the titles alone.
std::vector<std::string> RecordingServices::CallsStartingWith(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const auto& c : calls)
    if (c.rfind(prefix, 0) == 0) out.push_back(c);
  return out;
}

// Takes the queue by reference because callers share them: OK/Cancel and Yes/No questions draw
// from `answers` in the order they are asked, whatever their kind.
bool RecordingServices::NextAnswer(std::deque<bool>& queue) {
  if (queue.empty()) return false;
  bool a = queue.front();
  queue.pop_front();
  return a;
}

void RecordingServices::ErrorBox(std::string_view text) { Record("ErrorBox: " + std::string(text)); }
void RecordingServices::InfoBox(std::string_view text) { Record("InfoBox: " + std::string(text)); }
void RecordingServices::WarningBox(std::string_view text) {
  Record("WarningBox: " + std::string(text));
}
bool RecordingServices::AskOkCancel(std::string_view text) {
  Record("AskOkCancel: " + std::string(text));
  return NextAnswer(answers);
}
bool RecordingServices::AskYesNo(std::string_view text) {
  Record("AskYesNo: " + std::string(text));
  return NextAnswer(answers);
}

bool RecordingServices::AskNumber(std::string_view text, int32_t& value, int32_t minimum, int32_t maximum) {
  // Recorded before `value` changes, so the line shows the proposed number: 5 within 1 to 10 ends
  // in "[5, 1..10]".
  Record("AskNumber: " + std::string(text) + " [" + std::to_string(value) + ", " + std::to_string(minimum) + ".." +
         std::to_string(maximum) + "]");
  if (numberAnswers.empty()) return false;
  const std::optional<int32_t> answer = numberAnswers.front();
  numberAnswers.pop_front();
  // A scripted Cancel is used up like any answer but leaves `value` as it was.
  if (!answer) return false;
  value = *answer;
  return true;
}

void RecordingServices::Open() { Record("ProgressOpen"); }
void RecordingServices::OpenFeedback(int64_t total, bool centred) {
  Record("ProgressOpenFeedback: " + std::to_string(total) + (centred ? " centred" : ""));
}
void RecordingServices::SetTitle(std::string_view title) {
  Record("ProgressTitle: " + std::string(title));
}
void RecordingServices::AddLine(std::string_view text, int64_t count) {
  Record("ProgressLine: " + std::string(text) + " / " + std::to_string(count));
}
void RecordingServices::SetCount(int64_t count) {
  Record("ProgressCount: " + std::to_string(count));
}
void RecordingServices::Step(int64_t n) { Record("ProgressStep: " + std::to_string(n)); }
bool RecordingServices::PollFeedback() { return NextAnswer(stopAnswers); }
void RecordingServices::Close() { Record("ProgressClose"); }

void RecordingServices::ShowStatus(std::string_view text) { Record("Status: " + std::string(text)); }
void RecordingServices::LogLine(std::string_view text) { Record("Log: " + std::string(text)); }
void RecordingServices::DumpText(std::string_view text) { Record("Dump: " + std::string(text)); }

void RecordingServices::SetWaitCursor(bool on) { Record(on ? "WaitOn" : "WaitOff"); }
void RecordingServices::Reschedule() {}
bool RecordingServices::IsInputPending() { return false; }
// A script replaces the clock step, so it must advance `ticks` itself if time is to pass. Without
// one, 50 ms takes `ticks` from 100 to 150, and zero or negative waits leave it alone.
void RecordingServices::WaitForEvents(int32_t maxMs) {
  if (waitScript) {
    waitScript(maxMs);
  } else if (maxMs > 0) {
    ticks += static_cast<uint64_t>(maxMs);
  }
}
bool RecordingServices::BeginProcess(std::string_view name) {
  // Recorded before the check, so a refused nested process shows up in `calls` too.
  Record("BeginProcess: " + std::string(name));
  if (processRunning) return false;
  processRunning = true;
  return true;
}
void RecordingServices::EndProcess() {
  Record("EndProcess");
  processRunning = false;
}
bool RecordingServices::ProcessShouldStop() { return NextAnswer(stopAnswers); }

std::string RecordingServices::GetMessageText(int id) {
  auto it = texts.find(id);
  return it == texts.end() ? std::string(kNoText) : it->second;
}

int32_t RecordingServices::ListDialog(std::string_view title,
                                      const std::vector<std::string>& lines) {
  Record("ListDialog: " + std::string(title));
  for (const auto& line : lines) Record("  " + line);
  if (listChoices.empty()) return -1;
  const int32_t choice = listChoices.front();
  listChoices.pop_front();
  return choice;
}

// From state 1 the first answers are 16807 and 282475249. The product needs 64 bits, and a state
// of 0 would stay 0 for good.
uint32_t RecordingServices::Next() {
  // Park-Miller minimal standard generator: reproducible in tests.
  randomState = static_cast<uint32_t>((uint64_t{randomState} * 16807u) % 2147483647u);
  return randomState;
}

FileDialogAnswer RecordingServices::RunFileDialog(const FileDialogRequest& request) {
  Record("FileDialog: " + request.title);
  // The whole request is kept before an answer is looked up, so a cancelled dialog can be
  // inspected as well.
  fileDialogRequests.push_back(request);
  if (fileDialogAnswers.empty()) return {};
  FileDialogAnswer a = fileDialogAnswers.front();
  fileDialogAnswers.pop_front();
  return a;
}

}  // namespace zh::test
