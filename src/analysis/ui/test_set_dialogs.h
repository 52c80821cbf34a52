// The engine test set's two dialogs: the run's settings (time per position, extra
// plies after a late find, result name, first position, and the way to the stored
// results), and the list of stored results by name with delete and copy.
#pragma once

#include "analysis/testsets/test_set_view.h"
#include "analysis/ui/job_dialog.h"

class QLineEdit;
class QListWidget;
class QSpinBox;

namespace zh {

class ModalTESTSET final : public JobDialog {
  Q_OBJECT

 public:
  static constexpr int kResourceId = 256;
  static constexpr int kHelpId = 2150;
  enum Field { kTime = 1, kExtraPly = 2, kFirstPosition = 3 };

  ModalTESTSET(QWidget* parent, TestSetDialogModel& model);
  // The dialog run: OK writes the controls into the model; the results button closes it.
  TestSetChoice Choose();

 private:
  TestSetDialogModel& model_;
  QSpinBox* time_;
  QSpinBox* extraPly_;
  QLineEdit* name_;
  QSpinBox* first_;
  bool results_ = false;
};

class ModalTESTRESULTS final : public JobDialog {
  Q_OBJECT

 public:
  static constexpr int kResourceId = 271;
  static constexpr int kHelpId = 2150;
  enum Button { kDelete = 1, kDeleteAll, kCopy };

  ModalTESTRESULTS(QWidget* parent, const TestResultsModel& model);
  // What the user chose, with the selected line.
  TestResultsChoice Choose();
  // The selected line, -1 for none.
  int SelectedLine() const;

 private:
  QListWidget* list_;
  TestResultsChoice::Action action_ = TestResultsChoice::kClose;
};

}  // namespace zh
