// The system information dialog: memory, hash sizes, the time value and the facts of
// the current engine and its book.
#pragma once

#include "app/sys_info.h"
#include "widgets/resource_dialog.h"

namespace zh {

class ModalDialogSYS_INFO final : public ResourceDialog {
  Q_OBJECT

 public:
  static constexpr int kResourceId = 3200;

  explicit ModalDialogSYS_INFO(QWidget* parent);
  // The values into the second field of each pair and the eight boxes.
  void Fill(const SysInfo& info);
};

// Makes, fills and runs the dialog; true when it ended with OK.
bool ShowSystemInfo(QWidget* parent, const SysInfo& info);

}  // namespace zh
