// The dialog that picks one installed engine module, with its hash size, colour and
// parameter values, for a participant.
#pragma once

#include <QColor>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "widgets/modal_with_palette.h"
#include "engines/engine_entry.h"
#include "engines/installed_engines.h"
#include "engines/participant_params.h"

class QListWidget;
class QSpinBox;

namespace zh {

class EngineTable;

class ModalENGINE : public ModalWithPalette {
  Q_OBJECT

 public:
  static constexpr int kResourceId = 272;

  // Lists the modules of `enginesFolder` but the mate searcher. `window` is the report
  // inbox's token for an engine loaded to edit its parameters; `physicalKb` (0: the
  // system's) bounds the hash field.
  ModalENGINE(QWidget* parent, EngineTable& table, std::string enginesFolder, int32_t window = 0,
              uint64_t physicalKb = 0);

  void SetSpec(const EngineSpec& participant);
  // With an entry selected: the dialog's record with the entry's name as Name and
  // Title, its module as Path and the hash field as Hash. Without one: nothing.
  void GetSelection(EngineSpec& participant) const;

  void ChooseColour();
  void EditParams();

  // The colour question; the system's colour dialog unless replaced.
  using ColourPicker = std::function<std::optional<QColor>(QWidget* parent, QColor initial)>;
  void SetColourPicker(ColourPicker picker) { pickColour_ = std::move(picker); }
  void SetParameterEditor(ParameterListEditor editor) { editParams_ = std::move(editor); }

  const EngineSpec& Participant() const { return participant_; }

 private:
  int Selected() const;

  EngineTable& table_;
  std::string folder_;
  int32_t window_;
  EngineSpec participant_{4096};
  InstalledEngineList modules_;
  ColourPicker pickColour_;
  ParameterListEditor editParams_;
  QListWidget* list_ = nullptr;
  QSpinBox* hash_ = nullptr;
};

}  // namespace zh
