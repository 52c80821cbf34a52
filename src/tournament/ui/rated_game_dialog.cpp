/*
 * Lets the user choose the opponent's strength for a rated game and shows the user's statistics
 * beside it. Fill loads the controls from the estimator and the game manager; the slider, the full
 * strength box and the number then follow one another through their handlers, with filling_ as the
 * shared guard against answering their own changes. Apply carries the choice back into the
 * estimator and the playing settings. The estimator is held by reference, so it must outlive the
 * dialog, and what is set here is seen by the caller.
 */
#include "tournament/ui/rated_game_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <utility>

#include "shell/message_ids.h"
#include "shell/playing_params.h"
#include "core/services.h"
#include "tournament/rated_game_manager.h"
#include "tournament/rating_texts.h"

namespace zh {

namespace {

// The message texts mark the shortcut letter with '~', while Qt expects '&': "Rated ~game" becomes
// "Rated &game".
QString Message(int id) {
  return QString::fromStdString(GetMessageText(id)).replace(QLatin1Char('~'), QLatin1Char('&'));
}

// The labels of the statistics block, in the order of its lines.
constexpr int kStatisticsLabels[ModalDialogTOURN_GAME::kLines] = {
    msg::M_RG_TITLE, msg::M_RG_PERFORMANCE, msg::M_RG_WON,    msg::M_RG_DRAWN,
    msg::M_RG_LOST,  msg::M_RG_SCORE,       msg::M_RG_BALANCE};

// A fresh estimator for another user: the default base and target ratings, but the
// time control of `current`, which the game is played to.
EloEstimator FreshEstimator(const EloEstimator& current) {
  const EloEstimator blank;
  // Starting from a copy of the current estimator keeps whatever the two calls below do not reset,
  // the time control among it.
  EloEstimator fresh = current;
  fresh.SetBaseRating(blank.BaseRating());
  fresh.SetTargetRating(blank.TargetRating());
  return fresh;
}

}  // namespace

// links_.manager and links_.playing are used here without a null test, so the caller has to set
// both; changeUser may stay empty.
ModalDialogTOURN_GAME::ModalDialogTOURN_GAME(QWidget* parent, EloEstimator& estimator, RatedGameDialogLinks links)
    : QDialog(parent), estimator_(estimator), links_(std::move(links)) {
  // A window title has no shortcut letter, so the mark that Message put in is taken out again.
  setWindowTitle(Message(msg::M_GW_RATED_GAME).remove(QLatin1Char('&')));
  auto* grid = new QGridLayout(this);
  min_ = new QLabel(this);
  slider_ = new QSlider(Qt::Horizontal, this);
  max_ = new QLabel(this);
  number_ = new QLabel(this);
  number_->setFrameShape(QFrame::Panel);
  number_->setFrameShadow(QFrame::Sunken);
  number_->setMinimumWidth(48);
  number_->setAlignment(Qt::AlignCenter);
  // The number is the opponent's rating, on the line of its label: at full strength it
  // is the engine's own, above the slider's range of weaker opponents.
  auto* opponent = new QLabel(Message(msg::M_RG_OPPONENT) + QLatin1Char(':'), this);
  opponent->setBuddy(slider_);
  grid->addWidget(opponent, 0, 0, 1, 3);
  grid->addWidget(number_, 0, 3);
  grid->addWidget(min_, 1, 0);
  grid->addWidget(slider_, 1, 1);
  grid->addWidget(max_, 1, 2, 1, 2);
  full_ = new QCheckBox(Message(msg::M_RG_FULL_STRENGTH), this);
  grid->addWidget(full_, 2, 0, 1, 4);
  // With kLines at 7 the statistics fill grid rows 3 to 9, the doubling box takes row 10, the two
  // buttons row 11 and OK with Cancel row 12. A new line in the enumeration moves the rest down.
  for (int i = 0; i < kLines; ++i) {
    grid->addWidget(new QLabel(Message(kStatisticsLabels[i]) + QLatin1Char(':'), this), 3 + i, 0);
    statistics_[i] = new QLabel(this);
    grid->addWidget(statistics_[i], 3 + i, 1, 1, 3);
  }
  doubling_ = new QCheckBox(Message(msg::M_RG_DOUBLING), this);
  grid->addWidget(doubling_, 3 + kLines, 0, 1, 4);
  changeUser_ = new QPushButton(Message(msg::M_RG_CHANGE_USER), this);
  list_ = new QPushButton(Message(msg::M_RG_LIST), this);
  // Otherwise Enter could press one of these buttons when it has the focus, instead of OK.
  for (QPushButton* b : {changeUser_, list_}) b->setAutoDefault(false);
  grid->addWidget(changeUser_, 4 + kLines, 0, 1, 2);
  grid->addWidget(list_, 4 + kLines, 2, 1, 2);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  grid->addWidget(buttons, 5 + kLines, 0, 1, 4);

  connect(slider_, &QSlider::valueChanged, this, &ModalDialogTOURN_GAME::OnSliderMoved);
  connect(full_, &QCheckBox::toggled, this, &ModalDialogTOURN_GAME::OnFullStrength);
  connect(changeUser_, &QPushButton::clicked, this, &ModalDialogTOURN_GAME::ChangeUser);
  connect(list_, &QPushButton::clicked, this, &ModalDialogTOURN_GAME::ListGames);
  doubling_->setChecked(links_.playing->doubling);
  Fill();
}

void ModalDialogTOURN_GAME::Fill() {
  // setRange and setValue can emit valueChanged, and OnSliderMoved would then clear the full
  // strength box that is being set here.
  filling_ = true;
  const int32_t low = estimator_.MinRating(), high = estimator_.MaxRating();
  slider_->setRange(low, high);
  min_->setText(QString::number(low));
  max_->setText(QString::number(high));
  const int32_t opponent = estimator_.OpponentRating();
  // From the top of the range on, the opponent counts as full strength. With a range of 1200 to
  // 2000, a rating of 2100 checks the box, puts the slider at 2000 and shows Estimate() as the
  // number; a rating of 1500 leaves the box clear and shows 1500.
  const bool full = opponent >= high;
  full_->setChecked(full);
  slider_->setValue(full ? high : opponent);
  number_->setText(QString::number(full ? estimator_.Estimate() : opponent));
  const RatingStatisticsTexts t = StatisticsTexts(links_.manager->StatisticsWithLevel());
  const std::string* lines[kLines] = {&t.title, &t.performance, &t.won, &t.drawn, &t.lost, &t.score, &t.balance};
  for (int i = 0; i < kLines; ++i) statistics_[i]->setText(QString::fromStdString(*lines[i]));
  filling_ = false;
}

// Moving the slider means choosing a weaker opponent, so it leaves full strength. The guard keeps
// OnFullStrength from answering the change of the box.
void ModalDialogTOURN_GAME::OnSliderMoved(int value) {
  if (filling_) return;
  filling_ = true;
  full_->setChecked(false);
  number_->setText(QString::number(value));
  filling_ = false;
}

void ModalDialogTOURN_GAME::OnFullStrength(bool checked) {
  if (filling_) return;
  filling_ = true;
  if (checked) {
    // Without the guard this move would reach OnSliderMoved, which would uncheck the box at once.
    // The slider's former position is not kept.
    slider_->setValue(slider_->maximum());
    number_->setText(QString::number(estimator_.Estimate()));
  } else {
    // After unchecking, the slider still stands at its maximum, so the number falls from the
    // engine's own rating to the top of the range.
    number_->setText(QString::number(slider_->value()));
  }
  filling_ = false;
}

void ModalDialogTOURN_GAME::Apply() {
  // At full strength the slider's position is ignored and the special value is stored instead of a
  // rating.
  estimator_.SetTargetRating(full_->isChecked() ? EloEstimator::kFullStrength : slider_->value());
  links_.playing->doubling = doubling_->isChecked();
}

void ModalDialogTOURN_GAME::ChangeUser() {
  Apply();
  if (!links_.changeUser || !links_.changeUser()) return;
  // Assigns through the reference, so the caller's estimator itself is reset. Fill must follow,
  // because range, target and statistics may all differ for the new user.
  estimator_ = FreshEstimator(estimator_);
  Fill();
}

void ModalDialogTOURN_GAME::ListGames() {
  std::vector<std::string> lines;
  // A user without a record gets an empty list. Entries are stored from 0 but numbered from 1, so
  // entry 0 is shown as game 1.
  if (const RatingRecord* record = links_.manager->File().Find(links_.manager->UserName()))
    for (int32_t i = 0; i < record->games; ++i)
      lines.push_back(RatedGameLine(i + 1, record->entries[static_cast<size_t>(i)]));
  zh::ListDialog(GetMessageText(msg::M_RG_GAMES), lines);
}

bool ModalDialogTOURN_GAME::Run() {
  if (exec() != QDialog::Accepted) return false;
  Apply();
  return true;
}

QString ModalDialogTOURN_GAME::NumberText() const { return number_->text(); }
QString ModalDialogTOURN_GAME::MinText() const { return min_->text(); }
QString ModalDialogTOURN_GAME::MaxText() const { return max_->text(); }
QString ModalDialogTOURN_GAME::StatisticsText(StatisticsLine line) const { return statistics_[line]->text(); }

}  // namespace zh
