// The dialog that shows an engine's parameter list, laid out at run time: one row per
// check box, number or list parameter in up to two columns, optionally a row for the
// hash size, and buttons that save the rows to the engine's group of "Engines.ini",
// load them from it and reset them to the engine's defaults.
#pragma once

#include <QDialog>
#include <cstdint>
#include <string>
#include <vector>

#include "enginemodule/interface/records.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace zh {

class EngineInstance;
class EngineTable;

class ModalEngParams : public QDialog {
  Q_OBJECT

 public:
  // `list` may be null (only the hash row); a negative `hashKb` leaves the hash row out.
  ModalEngParams(QWidget* parent, const eng::ParameterList* list, std::string engineName, int32_t hashKb);

  // After OK: every row into its entry's current value; the hash field into `hashKb`
  // when the dialog has a hash above 0 (then true).
  bool ReadValues(eng::ParameterList* list, int32_t& hashKb) const;
  void SetDefaults();
  void SaveToFile();
  void LoadFromFile();

  // The group of "Engines.ini"; empty when the engine's name gives none (then the
  // file buttons are disabled).
  const std::string& Group() const { return group_; }
  // The row values as shown, one per entry of the list (0 for entries without a row).
  std::vector<int32_t> ShownValues() const;
  // The control of an entry's row (check box, number field or list box), or null.
  QWidget* RowControl(size_t entry) const;
  QLabel* RowLabel(size_t entry) const;
  QSpinBox* HashField() const { return hashField_; }
  QPushButton* SaveButton() const { return save_; }
  QPushButton* LoadButton() const { return load_; }
  QPushButton* DefaultsButton() const { return defaults_; }
  QPushButton* OkButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }

 private:
  struct Row {
    int32_t type = 0;
    QLabel* label = nullptr;
    QCheckBox* check = nullptr;
    QSpinBox* number = nullptr;
    QComboBox* choice = nullptr;
  };
  void Layout();
  void ShowValues(const std::vector<int32_t>& values);

  const eng::ParameterList* list_;
  std::string name_;
  std::string group_;
  int32_t hashKb_;
  int32_t openingHashKb_;
  std::vector<Row> rows_;  // one per entry of the list
  QLabel* hashLabel_ = nullptr;
  QSpinBox* hashField_ = nullptr;
  QPushButton* save_ = nullptr;
  QPushButton* load_ = nullptr;
  QPushButton* defaults_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

// Edits the parameters and hash of a loaded engine; on OK sends both to it and makes
// the hash the default for engines loaded later. True on OK.
bool EditEngineParameters(QWidget* parent, EngineInstance& instance, EngineTable& table);
// Edits a bare list in place (no hash row); true on OK. The caller keeps the list.
bool EditParameterList(QWidget* parent, eng::ParameterList& list, const std::string& engineName);

}  // namespace zh
