// The dialog in which the user edits one participant of a match, tournament or
// multi-engine analysis: its engine, title, hash, book, rating and parameter values.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "widgets/modal_with_palette.h"
#include "engines/engine_entry.h"
#include "engines/participant_params.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace zh {

class EngineTable;

class ModalENGSPEC : public ModalWithPalette {
  Q_OBJECT

 public:
  static constexpr int kResourceId = 270;

  // `enginesFolder` holds the modules that the engine button offers; `window` is the
  // report inbox's token for an engine loaded to edit its parameters; `physicalKb`
  // (0: the system's) bounds the hash field.
  ModalENGSPEC(QWidget* parent, EngineTable& table, std::string enginesFolder, int32_t window = 0,
               uint64_t physicalKb = 0);

  void SetSpec(const EngineSpec& participant);
  // The dialog's record with what the fields show.
  void GetSpec(EngineSpec& participant) const;
  // Ratings for the chosen engine; null for none. The dialog does not own the list.
  void SetRatingList(const RatingList* ratings) { ratings_ = ratings; }

  void SelectEngine();
  void SelectBook();
  void EditParams();
  void OnParamsCheck(bool ticked);

  // Where a book is chosen: true with the chosen file in `book`. None: the button does
  // nothing.
  using BookPicker = std::function<bool(std::string& book)>;
  void SetBookPicker(BookPicker picker) { pickBook_ = std::move(picker); }
  // Shows an engine's parameter list; the parameter dialog unless replaced.
  void SetParameterEditor(ParameterListEditor editor) { editParams_ = std::move(editor); }

 private:
  void ShowName(const std::string& name);

  EngineTable& table_;
  std::string folder_;
  int32_t window_;
  EngineSpec participant_{4096};
  std::string shownName_;
  const RatingList* ratings_ = nullptr;
  BookPicker pickBook_;
  ParameterListEditor editParams_;
  QLabel* name_ = nullptr;
  QLabel* book_ = nullptr;
  QCheckBox* params_ = nullptr;
  QLineEdit* title_ = nullptr;
  QSpinBox* hash_ = nullptr;
  QSpinBox* elo_ = nullptr;
};

}  // namespace zh
