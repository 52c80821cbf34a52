// The rating list's dialogs: the list of players with its sorting, year, offset,
// purge, deletion and clipboard commands, and the list of the tournaments it was
// made from, where tournaments are skipped or deleted.
#pragma once

#include <QDialog>
#include <vector>

class QCheckBox;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace zh {

class EloRatingList;

class ModalTournList final : public QDialog {
  Q_OBJECT

 public:
  // The tournaments of the whole list, or (with `player` at 0 or more) those of that
  // ranking's results.
  ModalTournList(QWidget* parent, EloRatingList& list, int player = -1);

  QListWidget& Rows() const { return *rows_; }
  QPushButton& Clip() const { return *clip_; }
  QPushButton& Toggle() const { return *toggle_; }
  QPushButton& Delete() const { return *delete_; }
  // The tournament index of each row.
  const std::vector<int>& Shown() const { return shown_; }

  void Fill();
  void ToggleSelected();
  void DeleteSelected();

 private:
  std::vector<int> ChosenTournaments() const;

  EloRatingList& list_;
  int player_;
  std::vector<int> shown_;
  QListWidget* rows_;
  QPushButton* clip_;
  QPushButton* toggle_;
  QPushButton* delete_;
};

class ModalEloList final : public QDialog {
  Q_OBJECT

 public:
  ModalEloList(QWidget* parent, EloRatingList& list);

  QListWidget& Rows() const { return *rows_; }
  QSpinBox& Year() const { return *year_; }
  QCheckBox& YearBox() const { return *yearBox_; }
  QCheckBox& AllRows() const { return *allRows_; }
  QPushButton& ByName() const { return *byName_; }
  QPushButton& ByRating() const { return *byRating_; }
  QPushButton& ByGames() const { return *byGames_; }
  QPushButton& Clip() const { return *clip_; }
  QPushButton& Offset() const { return *offset_; }
  QPushButton& Purge() const { return *purge_; }
  QPushButton& Delete() const { return *delete_; }
  QPushButton& Tournaments() const { return *tournaments_; }
  QPushButton& PlayerTournaments() const { return *playerTournaments_; }
  // The ranking index of each row.
  const std::vector<size_t>& Shown() const { return shown_; }

  void Fill();
  void SortByName();
  void SortByRating();
  void SortByGames();
  void ApplyYear();
  void CopyToClipboard();
  void AskOffset();
  void PurgeInactive();
  void DeleteSelected();
  void ShowTournaments(bool ofPlayer);

 private:
  // The year the ratings stand at: the field's with its box checked, else this one.
  int RatingYear() const;

  EloRatingList& list_;
  std::vector<size_t> shown_;
  QListWidget* rows_;
  QSpinBox* year_;
  QCheckBox* yearBox_;
  QCheckBox* allRows_;
  QPushButton* byName_;
  QPushButton* byRating_;
  QPushButton* byGames_;
  QPushButton* clip_;
  QPushButton* offset_;
  QPushButton* purge_;
  QPushButton* delete_;
  QPushButton* tournaments_;
  QPushButton* playerTournaments_;
};

// The current year of the program's clock.
int CurrentYear();

}  // namespace zh
