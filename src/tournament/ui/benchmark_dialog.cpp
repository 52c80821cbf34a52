/*
 * Runs an engine benchmark from a modal dialog and shows its figures as runs are stored.
 * RunBenchmark creates the benchmark, then the session, then the dialog, and the session's
 * callback reaches the dialog through a local pointer. Start and Stop switch running_ and the
 * controls together, so that Stop is enabled exactly while a series runs. The check boxes take
 * their state from the session and write it back at Start.
 */
#include "tournament/ui/benchmark_dialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <filesystem>

#include "shell/message_ids.h"
#include "core/services.h"
#include "engines/engine_benchmark.h"
#include "engines/engine_manager.h"

namespace zh {
namespace {

QString Message(int id) { return MenuText(GetMessageText(id)); }

// The display lines: id, label.
struct LineRow {
  int id;
  int label;
};
// The ids here also place the values: each value label is registered under 100 plus its line's id,
// which ValueAt relies on.
constexpr LineRow kLines[] = {
    {ModalZELKOMARK::kLastRun, msg::M_BENCH_LAST_RUN},
    {ModalZELKOMARK::kMeanMark, msg::M_BENCH_MEAN_MARK},
    {ModalZELKOMARK::kRuns, msg::M_BENCH_RUNS},
    {ModalZELKOMARK::kNodeRate, msg::M_BENCH_NODE_RATE},
};

}  // namespace

ModalZELKOMARK::ModalZELKOMARK(QWidget* parent, EngineBenchmark& benchmark, BenchmarkSession& session)
    : ModalWithPalette(parent, kResourceId), benchmark_(benchmark), session_(session) {
  setWindowTitle(QString("Zelko") + "Mark" + " (hash = " + QString::number(benchmark.HashKb()) + "kB)");
  // Positions are fixed and y runs downwards: the four lines start at 12, 40, 68 and 96, the boxes
  // follow at 128 and 154, and the buttons stand at 190, for a total height of 230.
  int y = 12;
  for (const LineRow& row : kLines) {
    auto* label = new QLabel(Message(row.label), this);
    label->setGeometry(12, y, 180, 24);
    auto* value = new QLabel(this);
    value->setGeometry(196, y, 160, 24);
    Register(ControlKind::FixedText, row.id, label);
    Register(ControlKind::FixedText, 100 + row.id, value);
    y += 28;
  }
  auto* quick = new QCheckBox(Message(msg::M_BENCH_QUICK), this);
  quick->setGeometry(12, y + 4, 340, 24);
  auto* deep = new QCheckBox(Message(msg::M_BENCH_DEEP), this);
  deep->setGeometry(12, y + 30, 340, 24);
  deep->setChecked(session.checkBox);
  quick->setChecked(session.quickMode);
  Register(ControlKind::CheckBox, kQuick, quick);
  Register(ControlKind::CheckBox, kDeep, deep);
  y += 66;
  const int texts[] = {msg::M_BENCH_START, msg::M_BENCH_STOP, msg::M_OK};
  // The button ids must stay consecutive and in the order of `texts`, since id - kStart is both
  // the text's index and the column: x is 12, 128 and 244.
  for (int id = kStart; id <= kClose; ++id) {
    auto* button = new QPushButton(Message(texts[id - kStart]), this);
    button->setGeometry(12 + (id - kStart) * 116, y, 108, 28);
    Register(ControlKind::PushButton, id, button);
  }
  ButtonAt(kStop)->setEnabled(false);
  setFixedSize(370, y + 40);
  connect(ButtonAt(kStart), &QPushButton::clicked, this, &ModalZELKOMARK::Start);
  connect(ButtonAt(kStop), &QPushButton::clicked, this, &ModalZELKOMARK::Stop);
  connect(ButtonAt(kClose), &QPushButton::clicked, this, &ModalZELKOMARK::reject);
}

ModalZELKOMARK::~ModalZELKOMARK() = default;

QPushButton* ModalZELKOMARK::ButtonAt(int id) const { return ControlAs<QPushButton>(ControlKind::PushButton, id); }
QCheckBox* ModalZELKOMARK::BoxAt(int id) const { return ControlAs<QCheckBox>(ControlKind::CheckBox, id); }
QLabel* ModalZELKOMARK::ValueAt(int line) const { return ControlAs<QLabel>(ControlKind::FixedText, 100 + line); }

// `on` means idle: everything but Stop is enabled, and Stop takes the opposite state.
void ModalZELKOMARK::EnableControls(bool on) {
  ButtonAt(kStart)->setEnabled(on);
  ButtonAt(kClose)->setEnabled(on);
  BoxAt(kQuick)->setEnabled(on);
  BoxAt(kDeep)->setEnabled(on);
  ButtonAt(kStop)->setEnabled(!on);
}

void ModalZELKOMARK::Start() {
  if (running_) return;
  // The session must have both settings before it starts, because they decide which series the run
  // belongs to.
  session_.quickMode = BoxAt(kQuick)->isChecked();
  session_.checkBox = BoxAt(kDeep)->isChecked();
  EnableControls(false);
  running_ = true;
  session_.Start();
  // A new series under other settings: the old one's figures go.
  if (session_.Times().empty())
    for (const LineRow& row : kLines) ValueAt(row.id)->clear();
}

void ModalZELKOMARK::Stop() {
  // Harmless when nothing runs, so reject can call it without asking.
  if (!running_) return;
  running_ = false;
  session_.Stop();
  EnableControls(true);
}

void ModalZELKOMARK::ShowRuns() {
  ValueAt(kLastRun)->setText(QString::fromStdString(session_.LastTimeText()));
  ValueAt(kMeanMark)->setText(QString::number(session_.MeanMark()) + " +- " + QString::number(session_.Spread()));
  ValueAt(kRuns)->setText(QString::number(session_.Times().size()));
  ValueAt(kNodeRate)->setText(QString::fromStdString(session_.NodeRateText()));
}

// The Close button is disabled during a series, but Escape and the window's close box still arrive
// here.
void ModalZELKOMARK::reject() {
  Stop();
  ModalWithPalette::reject();
}

std::string BenchmarkModuleFolder(const EngineManager& engines) {
  // The program's own module: beside the program, else in the engines folder that is
  // installed with it, else in the user's engines folder.
  namespace fs = std::filesystem;
  const fs::path program = Settings().programFolder;
  std::error_code ec;
  if (!program.empty())
    for (const fs::path& folder : {program, program / "Engines"})
      if (fs::is_regular_file(folder / EngineBenchmark::kModuleName, ec)) return folder.string();
  return engines.EnginesFolder();
}

bool RunBenchmark(QWidget* parent, EngineManager& engines) {
  EngineBenchmark benchmark(engines, BenchmarkModuleFolder(engines));
  // The callback exists before the dialog does, so it tests this pointer and does nothing while it
  // is null.
  ModalZELKOMARK* shown = nullptr;
  const std::unique_ptr<BenchmarkSession> session = benchmark.Run([&shown] {
    if (shown) shown->ShowRuns();
  });
  if (!session) return false;
  // Declared after the session and the benchmark, the dialog is destroyed before them, as its
  // references require.
  ModalZELKOMARK dialog(parent, benchmark, *session);
  shown = &dialog;
  dialog.exec();
  // Cleared before the dialog is destroyed, so a late callback cannot reach a dead window.
  shown = nullptr;
  return true;
}

}  // namespace zh
