// The comparative analysis dialog: the blunder check's sides and time or depth, the
// list of engines that each check the game in turn (added and changed through the
// engine selection dialog), and the node counts and erasing of old annotations.
#pragma once

#include <functional>

#include "shell/help_ids.h"
#include "analysis/jobs/comparative_list.h"
#include "analysis/ui/job_dialog.h"

class QButtonGroup;
class QCheckBox;
class QListWidget;
class QPushButton;

namespace zh {

class BlunderCheckParams;
class EngineSpec;

class ModalCOMPARATIVE final : public JobDialog {
  Q_OBJECT

 public:
  static constexpr int kResourceId = 705;
  static constexpr int kHelpId = help::kBlunderCheck;
  enum Button { kAdd = 1, kRemove, kChange };

  // Edits a participant in the engine selection dialog; true on OK.
  using EngineChooser = std::function<bool(QWidget* parent, EngineSpec& participant)>;

  ModalCOMPARATIVE(QWidget* parent, const BlunderCheckParams& params, bool fromDatabase, EngineChooser choose);

  void AddEngine();
  void RemoveEngine();
  void ChangeEngine();
  // OK: the controls and the list, and the fixed values of a comparative run.
  void WriteBack(BlunderCheckParams& params) const;
  const ComparativeEngineList& Engines() const { return list_; }

 private:
  void ShowList();

  ComparativeEngineList list_;
  EngineChooser choose_;
  bool fromDatabase_;
  QButtonGroup* side_;
  TimeOrDepth timeOrDepth_;
  QButtonGroup* replace_;
  QListWidget* engines_;
  QCheckBox* writeNodes_;
  QCheckBox* erase_;
};

// The engine selection dialog over the program's engine table and engines folder.
bool ChooseEngineInDialog(QWidget* parent, EngineSpec& participant);

// Shows the dialog filled from `params`; on OK the controls go back into them.
bool RunComparativeAnalysisDialog(QWidget* parent, BlunderCheckParams& params, bool fromDatabase,
                                  ModalCOMPARATIVE::EngineChooser choose = ChooseEngineInDialog);

}  // namespace zh
