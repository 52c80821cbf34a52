// The options of an engine's book: for a book file its style, the range-book
// switches and "CheckBook"; for a tree the book flag, "CheckBook", strictness and the
// tree settings that weigh its moves, with a defaults button.
#pragma once

#include <array>

#include "shell/help_ids.h"
#include "widgets/modal_with_palette.h"
#include "books/book_options_model.h"

class QCheckBox;
class QRadioButton;
class QSpinBox;

namespace zh {

class BookManager;

class ModalDialogBOOK_OPT final : public ModalWithPalette {
  Q_OBJECT

 public:
  static constexpr int kResourceId = 530, kHelpId = help::kBookOptions;
  // Control ids: the radio buttons no book and the three styles, the check boxes.
  static constexpr int kNoBook = 3, kFirstStyle = 4, kUseEcoBooks = 7, kAlwaysByEco = 8, kCheckBook = 9;
  static constexpr int kStyleGroup = 10, kEcoGroup = 11;

  explicit ModalDialogBOOK_OPT(QWidget* parent);
  void Fill(const BookOptionsModel& model);
  BookOptionsModel Values() const;

 private:
  std::array<QRadioButton*, 4> radios_{};
  QCheckBox* useEco_;
  QCheckBox* alwaysByEco_;
  QCheckBox* checkBook_;
};

class ModalTREEBOOK_OPT final : public ResourceDialog {
  Q_OBJECT

 public:
  static constexpr int kResourceId = 3000, kHelpId = help::kTreeBookOptions;
  // Control ids: check boxes, numeric fields and their labels, the defaults button.
  static constexpr int kBookOn = 3, kCheckBook = 4, kStrict = 5;
  static constexpr int kWidth = 6, kFactStat = 7, kFactLearn = 8, kMinGames = 9, kDefaults = 10;
  static constexpr int kLabelOffset = 10;  // a field's label: its id + 10

  explicit ModalTREEBOOK_OPT(QWidget* parent);
  void Fill(const TreeBookOptionsModel& model);
  TreeBookOptionsModel Values() const;
  void SetDefaults();

 private:
  QCheckBox* bookOn_;
  QCheckBox* checkBook_;
  QCheckBox* strict_;
  QSpinBox* width_;
  QSpinBox* factStat_;
  QSpinBox* factLearn_;
  QSpinBox* minGames_;
};

// Runs the dialog that fits the book (a tree's, else the book file's; with no book the
// book file's on the default options). After OK the search settings, "CheckBook",
// the options and, for a tree, the tree settings hold the choice; true.
bool RunBookOptionsDialog(QWidget* parent, const BookManager* book, SearchParams& search, bool& checkBook,
                          BookOptions& options, TreeSettings& tree);

}  // namespace zh
