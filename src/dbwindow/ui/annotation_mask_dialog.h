// The annotation criteria of a search: two texts, the symbols and a box for each
// criterion; typing a text or a symbol unchecks the box that stands for "any".
#pragma once

#include <array>

#include "widgets/resource_dialog.h"
#include "database/masks/search_mask_fields.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace zh {

class ModalDialogANNOMASK final : public ResourceDialog {
  Q_OBJECT

 public:
  static constexpr int kResourceId = 274;
  static constexpr int kHelpId = 0;
  // Edits 1 and 2 hold the texts, 3 the symbols; the box of criterion c is CheckBox c + 1.
  enum : int { kText1 = 1, kText2 = 2, kSymbols = 3 };

  ModalDialogANNOMASK(QWidget* parent, bool annotationsAllowed);

  void LoadMask(const AnnotationMask& mask);
  void StoreMask(AnnotationMask& mask) const;
  QCheckBox* Box(int criterion) const { return boxes_[static_cast<size_t>(criterion)]; }
  QLineEdit* Field(int id) const { return fields_[static_cast<size_t>(id - 1)]; }

 private:
  std::array<QLineEdit*, 3> fields_{};
  std::array<QLabel*, 3> labels_{};
  std::array<QCheckBox*, AnnotationMask::kCriteria> boxes_{};
};

// Runs the dialog on the criteria; true on OK (the criteria then stored).
bool RunAnnoMaskDialog(QWidget* parent, AnnotationMask& mask, bool annotationsAllowed);

}  // namespace zh
