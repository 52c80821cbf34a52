// The benchmark dialog: it starts and stops the runs of the engine benchmark and
// shows each stored run's time and mark, the mean mark with its spread, the number
// of runs and the node rate.
#pragma once

#include <memory>
#include <string>

#include "widgets/modal_with_palette.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace zh {

class BenchmarkSession;
class EngineBenchmark;
class EngineManager;

class ModalZELKOMARK : public ModalWithPalette {
  Q_OBJECT

 public:
  static constexpr int kResourceId = 274;
  enum Button : int { kStart = 1, kStop, kClose };
  enum Box : int { kQuick = 1, kDeep };
  enum Line : int { kLastRun = 1, kMeanMark, kRuns, kNodeRate };

  ModalZELKOMARK(QWidget* parent, EngineBenchmark& benchmark, BenchmarkSession& session);
  ~ModalZELKOMARK() override;

  void Start();
  // No further run; the engine loaded afresh and the controls enabled again.
  void Stop();
  // The display after a stored run.
  void ShowRuns();
  bool Running() const { return running_; }

  QPushButton* ButtonAt(int id) const;
  QCheckBox* BoxAt(int id) const;
  // The value shown in a line.
  QLabel* ValueAt(int line) const;

  // Closing while the runs go on stops them first.
  void reject() override;

 private:
  void EnableControls(bool on);

  EngineBenchmark& benchmark_;
  BenchmarkSession& session_;
  bool running_ = false;
};

// Where the program's engine module is loaded from: the program folder or its engines
// folder when one holds the module, else the user's engines folder.
std::string BenchmarkModuleFolder(const EngineManager& engines);
// Loads the program's engine module and runs the dialog over `parent`; false (and no
// dialog) when the module could not be loaded.
bool RunBenchmark(QWidget* parent, EngineManager& engines);

}  // namespace zh
