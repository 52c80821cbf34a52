// The dialog before a rated game: the opponent's strength between the least and the
// greatest rating the engine can play at this time control, or full strength; the
// user's statistics, title, score and balance; the doubling switch; a change of user
// and the list of the user's rated games.
#pragma once

#include <QDialog>
#include <functional>

#include "engines/elo_estimator.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;

namespace zh {

class PlayingParams;
class RatedGameManager;

struct RatedGameDialogLinks {
  RatedGameManager* manager = nullptr;  // required
  PlayingParams* playing = nullptr;     // required
  // Lets the user choose another name (the logon dialog); true on OK.
  std::function<bool()> changeUser;
};

class ModalDialogTOURN_GAME final : public QDialog {
 public:
  static constexpr int kResourceId = 580;

  // Works on `estimator` (a copy of the engine's).
  ModalDialogTOURN_GAME(QWidget* parent, EloEstimator& estimator, RatedGameDialogLinks links);
  // On OK the target rating (full strength: 32767) and the doubling switch are set.
  bool Run();

  QSlider& Slider() const { return *slider_; }
  QCheckBox& FullStrength() const { return *full_; }
  QCheckBox& Doubling() const { return *doubling_; }
  QPushButton& ChangeUserButton() const { return *changeUser_; }
  QPushButton& ListButton() const { return *list_; }
  QString NumberText() const;
  QString MinText() const;
  QString MaxText() const;
  // The statistics block: title, performance, won, drawn, lost, score and balance.
  enum StatisticsLine { kTitle, kPerformance, kWon, kDrawn, kLost, kScore, kBalance, kLines };
  QString StatisticsText(StatisticsLine line) const;
  const EloEstimator& Estimator() const { return estimator_; }

  // The buttons' actions.
  void ChangeUser();
  void ListGames();

 private:
  void Fill();
  void Apply();
  void OnSliderMoved(int value);
  void OnFullStrength(bool checked);

  EloEstimator& estimator_;
  RatedGameDialogLinks links_;
  QSlider* slider_;
  QLabel* number_;
  QLabel* min_;
  QLabel* max_;
  QCheckBox* full_;
  QCheckBox* doubling_;
  QPushButton* changeUser_;
  QPushButton* list_;
  QLabel* statistics_[kLines];
  bool filling_ = false;
};

}  // namespace zh
