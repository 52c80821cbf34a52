// The dialog where the user decides which engines are loaded: the loaded engines and
// the modules that can still be loaded, names moved between the two lists, and the
// hash size that engines loaded now get.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "widgets/modal_with_palette.h"
#include "engines/engine_load_choice.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QRadioButton;
class QSpinBox;

namespace zh {

class ChessEngine;
class EnginePool;
class EngineTable;
struct SearchParams;

class ModalDialogENG_LOAD : public ModalWithPalette {
  Q_OBJECT

 public:
  static constexpr int kResourceId = 610;

  // `physicalKb` 0: the system's memory.
  ModalDialogENG_LOAD(QWidget* parent, EngineTable& table, std::string enginesFolder, uint64_t physicalKb = 0);

  // Fills both lists and sets the hash field. Without engine object settings the
  // automatic-choice box is disabled.
  void FillLists(const SearchParams* settings);
  // After OK: unloads and loads as the lists say; with `attach`, `engine` gets the
  // engine loaded first (or the first loaded one when it has none).
  EngineLoadChoice::Outcome Apply(ChessEngine* engine, bool attach, int32_t window, EnginePool* pool);

  void MoveToLoaded();
  void MoveToAvailable();
  const EngineLoadChoice& Choice() const { return choice_; }

 private:
  void ShowLists(bool intoLoaded);
  void SetHashMb(int32_t mb);

  EngineLoadChoice choice_;
  std::string folder_;
  bool hashEdited_ = false;
  bool settingHash_ = false;
  QListWidget* loaded_ = nullptr;
  QListWidget* available_ = nullptr;
  QCheckBox* automatic_ = nullptr;
  QCheckBox* toAll_ = nullptr;
  QSpinBox* hash_ = nullptr;
  QLabel* free_ = nullptr;
  std::array<QRadioButton*, 6> presets_{};
};

}  // namespace zh
