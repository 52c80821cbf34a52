// The mate search options: makes sure a mate search engine is loaded, offers the
// loaded engines that search for mates, the kind of search the chosen one supports
// and the depth in moves, and hands back the level of the mate engine slot.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "widgets/modal_with_palette.h"
#include "engines/search_params.h"

class QLabel;
class QListWidget;
class QRadioButton;
class QSpinBox;

namespace zh {

class ChessEngine;
class EngineInstance;
class EngineTable;

class ModalDialogMATE_OPT final : public ModalWithPalette {
  Q_OBJECT

 public:
  static constexpr int kResourceId = 640;
  static constexpr int kPictureIndex = 7;
  static constexpr int kDefaultMoves = 30;

  // Loads the mate module of `enginesFolder` when no mate engine is loaded (`window`:
  // the report inbox's token).
  ModalDialogMATE_OPT(QWidget* parent, EngineTable& table, int32_t window, const std::string& enginesFolder);

  void SetLevel(const SearchParams& level, EngineInstance* mateEngine);
  // Depth and level type into `level`; `engine` becomes the selected engine when one
  // is. True when the chosen kind is enabled.
  bool GetLevel(SearchParams& level, EngineInstance*& engine) const;
  // Refills the list once after the refresh mark was set.
  void RefreshEngines();
  void MarkForRefresh() { refresh_ = true; }

  QRadioButton* KindRadio(int kind) const { return radios_[static_cast<size_t>(kind)]; }
  QSpinBox* DepthField() const { return depth_; }
  QListWidget* EngineList() const { return list_; }

 private:
  void ShowKinds(uint32_t options);
  void SelectionChanged();
  void LoadEngines();
  void EditParameters();

  EngineTable& table_;
  bool refresh_ = true;
  std::array<QRadioButton*, 3> radios_{};
  QSpinBox* depth_ = nullptr;
  QListWidget* list_ = nullptr;
};

// The game window's mate search command: the dialog on `level` and the engine
// object's mate engine; after OK, when the chosen kind is supported and an engine was
// named, that engine becomes the engine object's mate engine and `level` takes the
// chosen kind and depth. The engine object keeps its own playing level. True when the
// mate search may start.
bool RunMateOptions(QWidget* parent, ChessEngine& engine, EngineTable& table, int32_t window,
                    const std::string& enginesFolder, SearchParams& level);

}  // namespace zh
