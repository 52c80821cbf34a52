// The medal dialog: sixteen boxes, one a medal bit, a window that shows the medals
// checked, a button that clears them all; OK hands back the boxes' value.
#pragma once

#include <array>
#include <cstdint>

#include "widgets/resource_dialog.h"
#include "gamewindow/medal_model.h"

class QCheckBox;

namespace zh {

class AttrWindow;

class ModalDialogGAMEATTR final : public ResourceDialog {
  Q_OBJECT

 public:
  static constexpr int kResourceId = 2000;
  static constexpr int kHelpId = 0;
  static constexpr int kClearButton = 1;
  static constexpr int kAttrWindow = 1;

  ModalDialogGAMEATTR(QWidget* parent, uint16_t value);

  // The value of the boxes.
  uint16_t Value() const { return model_.Value(); }
  AttrWindow* Window() const { return window_; }
  QCheckBox* Box(int id) const { return boxes_[static_cast<size_t>(id - 1)]; }

 private:
  void OnBox(int id, bool checked);
  void ClearAll();

  MedalModel model_;
  AttrWindow* window_ = nullptr;
  std::array<QCheckBox*, MedalModel::kBoxes> boxes_{};
};

// Runs the dialog on `medals`; on OK stores the checked bits and answers true.
bool RunGameAttrDialog(uint16_t& medals, QWidget* parent = nullptr);

}  // namespace zh
