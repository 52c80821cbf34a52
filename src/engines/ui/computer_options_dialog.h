// The computer options of one engine object: the engines of its three playing slots,
// its default slot, its permanent brain switch and its opening book, with the way to
// the engine load, book load and parameter dialogs.
#pragma once

#include <array>
#include <vector>

#include "widgets/modal_with_palette.h"
#include "engines/computer_options.h"

class QCheckBox;
class QComboBox;
class QRadioButton;

namespace zh {

class ChessEngine;
class EngineInstance;
class EnginePool;
class EngineTable;
class LoadedBooks;

class ModalDialogCOMP_OPT final : public ModalWithPalette {
  Q_OBJECT

 public:
  static constexpr int kResourceId = 600;
  static constexpr int kPictureIndex = 4;

  // `pool` and `books` may be null (no other engine object, no loaded book).
  ModalDialogCOMP_OPT(QWidget* parent, EngineTable& table, EnginePool* pool, LoadedBooks* books);

  // The engines that must not be offered (the other side's in a match).
  void SetExcluded(std::vector<EngineInstance*> excluded) { excluded_ = std::move(excluded); }
  void Fill(ChessEngine* engine, bool attach);
  // After OK: the choice into the engine object.
  void Apply();
  // The choice the controls show.
  ComputerOptionsChoice Choice() const;

  QComboBox* SlotList(int slot) const { return slotLists_[static_cast<size_t>(slot - 1)]; }
  QRadioButton* SlotRadio(int slot) const { return radios_[static_cast<size_t>(slot)]; }
  QCheckBox* PermBrainBox() const { return permBrain_; }
  QComboBox* BookList() const { return books_; }

 private:
  EngineInstance* Chosen(int slot) const;
  void EditParameters(int slot);
  void LoadEngines();
  void LoadBook();

  EngineTable& table_;
  EnginePool* pool_;
  LoadedBooks* loadedBooks_;
  ChessEngine* engine_ = nullptr;
  bool attach_ = false;
  bool busy_ = false;
  std::vector<EngineInstance*> excluded_;
  std::vector<int> positions_;  // table index of each list entry after the first
  std::vector<BookManager*> bookEntries_;  // the book of each entry of the book list after the first
  std::array<QComboBox*, 3> slotLists_{};
  std::array<QRadioButton*, 4> radios_{};
  QCheckBox* permBrain_ = nullptr;
  QComboBox* books_ = nullptr;
};

// Runs the dialog for `engine` with `excluded` left out; true on OK (then applied).
bool RunComputerOptions(QWidget* parent, ChessEngine& engine, EngineTable& table, EnginePool* pool,
                        LoadedBooks* books, std::vector<EngineInstance*> excluded, bool attach);

}  // namespace zh
