// The dialog in which the user edits an engine tournament: its participants, title,
// type, cycles, time control, books and hash sizes; it ends with OK, or with one of
// the two start buttons (play, next game against the human participant).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "widgets/modal_with_palette.h"
#include "tournament/engine_tournament.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace zh {

class EngineTable;
class EloRatingList;

// What the dialog works with beside the tournament.
struct TournamentDialogLinks {
  EngineTable* table = nullptr;  // the participants' engines; none: the add and edit buttons do nothing
  std::string enginesFolder;
  int32_t window = 0;       // the report inbox's token for engines loaded to edit parameters
  uint64_t physicalKb = 0;  // bounds the hash sizes; 0: the machine's
  int32_t defaultHashKb = 4096;
  std::string userName;  // the human participant's title
  // The rating list that participants take their ratings from (may be null) and
  // the file the settings name for it.
  EloRatingList* ratings = nullptr;
  std::filesystem::path ratingFile;
  // The book file dialog; unset: the installed one.
  std::function<bool(std::string& path)> pickBook;
};

class ModalENGTOURN : public ModalWithPalette {
  Q_OBJECT

 public:
  static constexpr int kResourceId = 273;
  // Push buttons by id.
  enum Button : int {
    kAddEngine = 1,
    kAddHuman,
    kEdit,
    kRemove,
    kBlitzClock,
    kTournamentClock,
    kEloList,
    kBook,
    kHash,
    kCrosstable,
    kPlay,
    kNextGame,
  };

  ModalENGTOURN(QWidget* parent, TournamentDialogLinks links);
  ~ModalENGTOURN() override;

  // The working copy of `tournament` with the fields showing it; called before the
  // dialog runs.
  void SetTournament(const EngineTournament& tournament);
  // The working copy with the cycles, title and type of the fields.
  void GetTournament(EngineTournament& tournament);
  // Participants were added or removed: the tournament starts afresh.
  bool Modified() const { return modified_; }
  // The working copy (what the dialog's buttons change).
  EngineTournament& Working() { return *copy_; }

  void UpdateGameCount();
  void AddEngine();
  void AddHuman();
  void EditParticipant();
  void RemoveParticipant();
  void RunClock(bool tournamentClock);
  void TakeElosFromList();
  void ChooseBook();
  void AskHash();
  void ShowCrosstable();

  QListWidget* Participants() const { return list_; }
  QPushButton* ButtonAt(int id) const;
  QLabel* GameCountLine() const { return gameCount_; }
  QSpinBox* Cycles() const { return cycles_; }
  QRadioButton* Gauntlet() const { return gauntlet_; }

 private:
  void FillList();
  void EndWith(int code);
  void EnableButtons();

  TournamentDialogLinks links_;
  std::unique_ptr<EngineTournament> copy_;
  bool modified_ = false;
  QListWidget* list_ = nullptr;
  QSpinBox* cycles_ = nullptr;
  QLineEdit* title_ = nullptr;
  QRadioButton* roundRobin_ = nullptr;
  QRadioButton* gauntlet_ = nullptr;
  QLabel* gameCount_ = nullptr;
};

// The program's tournament dialog: ModalENGTOURN over the current work window, with
// the engine table, the settings' rating list and the user's name.
class ProgramTournamentDialog final : public TournamentDialog {
 public:
  int Run(EngineTournament& copy, bool& modified) override;
};

}  // namespace zh
