/*
 * Shows a rating list in two modal dialogs, one of players and one of tournaments, and edits it in
 * place through a shared reference. Each Fill rebuilds the rows together with shown_, which maps a
 * visible row to its index in the list. Whatever reorders, removes or hides entries must therefore
 * be followed by Fill, or a selection would address the wrong entry. The player dialog opens the
 * tournament dialog and recalculates the ratings after it closes. Neither dialog calls Save; that
 * is left to the caller.
 */
#include "tournament/ui/elo_list_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <ctime>
#include <set>

#include "shell/gui_tables.h"
#include "shell/message_ids.h"
#include "core/services.h"
#include "tournament/elo_rating_list.h"

namespace zh {

namespace {

constexpr int kYearsOfActivity = 10;
constexpr int kOffsetLimit = 1000;

QString Text(int id) {
  return QString::fromStdString(GetMessageTextPlain(id));
}

// Rows are columns made of text, so they line up only in a fixed pitch; the style hint asks Qt for
// a monospaced substitute if the face is missing. Several rows can be selected at once.
QListWidget* FixedPitchList(QWidget* parent) {
  auto* list = new QListWidget(parent);
  QFont font(QString::fromUtf8(std::string(DisplayFace("Courier New")).c_str()));
  font.setStyleHint(QFont::Monospace);
  list->setFont(font);
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  return list;
}

void PutOnClipboard(const std::string& text) {
  QClipboard* clipboard = QApplication::clipboard();
  clipboard->clear();
  clipboard->setText(QString::fromStdString(text));
}

// Row numbers come back ascending, whatever order they were clicked in. They are positions in the
// widget, which callers turn into list indexes through shown_.
std::vector<int> SelectedRows(const QListWidget& rows) {
  std::vector<int> chosen;
  for (int r = 0; r < rows.count(); ++r)
    if (rows.item(r)->isSelected()) chosen.push_back(r);
  return chosen;
}

}  // namespace

int CurrentYear() {
  const std::time_t now = static_cast<std::time_t>(Clock().WallTime());
  // The year is that of UTC, so around New Year it can differ from the local one. tm_year counts
  // from 1900: 124 is 2024.
  std::tm parts{};
  gmtime_r(&now, &parts);
  return parts.tm_year + 1900;
}

// ---- the tournaments ----

ModalTournList::ModalTournList(QWidget* parent, EloRatingList& list, int player)
    : QDialog(parent), list_(list), player_(player) {
  setWindowTitle(Text(msg::M_TOURNAMENT_LIST_TITLE));
  rows_ = FixedPitchList(this);
  clip_ = new QPushButton("Clip", this);
  toggle_ = new QPushButton(Text(msg::M_TOURNAMENT_TOGGLE), this);
  delete_ = new QPushButton(Text(msg::M_TOURNAMENT_DELETE), this);
  auto* close = new QPushButton(Text(msg::M_LOG_CLOSE), this);
  auto* buttons = new QHBoxLayout;
  // Without this, Enter could press one of these buttons by default, deletion included.
  for (QPushButton* b : {clip_, toggle_, delete_, close})
    buttons->addWidget(b), b->setAutoDefault(false);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(rows_);
  layout->addWidget(new QLabel(Text(msg::M_TOURNAMENT_SKIPPED_NOTE), this));
  layout->addLayout(buttons);
  connect(clip_, &QPushButton::clicked, this,
          [this] { PutOnClipboard(list_.TournamentsClipboardText()); });
  connect(toggle_, &QPushButton::clicked, this, [this] { ToggleSelected(); });
  connect(delete_, &QPushButton::clicked, this, [this] { DeleteSelected(); });
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  resize(640, 480);
  Fill();
}

void ModalTournList::Fill() {
  shown_.clear();
  rows_->clear();
  std::set<int> ofPlayer;
  // A player of -1, or one beyond the rankings, means no filter: all tournaments are shown.
  const bool one = player_ >= 0 && static_cast<size_t>(player_) < list_.rankings.size();
  // A set, because the player's results only serve to answer whether a tournament belongs to them.
  // player_ is a position in the rankings, so their order must not change while this dialog is
  // open.
  if (one)
    for (const EloTournamentItem& r : list_.rankings[static_cast<size_t>(player_)].results)
      ofPlayer.insert(r.tournament);
  for (size_t i = 0; i < list_.tournaments.size(); ++i) {
    if (one && !ofPlayer.count(static_cast<int>(i))) continue;
    shown_.push_back(static_cast<int>(i));
    // A leading dash marks a tournament that is not selected; two spaces keep the columns aligned
    // for the others.
    const std::string mark = list_.tournaments[i].selected ? "  " : "- ";
    rows_->addItem(QString::fromStdString(mark + list_.TournamentRowText(i)));
  }
}

std::vector<int> ModalTournList::ChosenTournaments() const {
  std::vector<int> chosen;
  // With tournaments 2 and 5 shown, shown_ is {2, 5}, and selecting the second row yields 5.
  for (int r : SelectedRows(*rows_)) chosen.push_back(shown_[static_cast<size_t>(r)]);
  return chosen;
}

void ModalTournList::ToggleSelected() {
  // The flag in the list is flipped, not the widget's selection. Fill then redraws the marks and
  // drops the highlighted rows.
  for (int t : ChosenTournaments()) {
    uint8_t& selected = list_.tournaments[static_cast<size_t>(t)].selected;
    selected = selected ? 0 : 1;
  }
  // Marks the list as changed, so that it does not count as saved.
  list_.saved = false;
  Fill();
}

void ModalTournList::DeleteSelected() {
  const std::vector<int> chosen = ChosenTournaments();
  if (chosen.empty()) return;
  // The indexes go over in one call: removing one by one would shift those still to come.
  list_.RemoveTournaments(std::vector<int32_t>(chosen.begin(), chosen.end()));
  Fill();
}

// ---- the players ----

ModalEloList::ModalEloList(QWidget* parent, EloRatingList& list) : QDialog(parent), list_(list) {
  setWindowTitle(Text(msg::M_ELO_LIST_TITLE));
  rows_ = FixedPitchList(this);
  year_ = new QSpinBox(this);
  year_->setRange(1, 9999);
  // Set before the signals are connected below, so filling in the current year starts no
  // recalculation.
  year_->setValue(CurrentYear());
  yearBox_ = new QCheckBox(Text(msg::M_ELO_LIST_YEAR), this);
  allRows_ = new QCheckBox(Text(msg::M_ELO_LIST_ALL_ROWS), this);
  byName_ = new QPushButton("Name", this);
  byRating_ = new QPushButton("Elo", this);
  byGames_ = new QPushButton("Games", this);
  clip_ = new QPushButton("Clip", this);
  offset_ = new QPushButton("Offset", this);
  purge_ = new QPushButton(Text(msg::M_ELO_LIST_PURGE), this);
  delete_ = new QPushButton("Delete", this);
  tournaments_ = new QPushButton(Text(msg::M_TOURNAMENT_LIST_TITLE), this);
  playerTournaments_ = new QPushButton("Player's tournaments", this);
  auto* close = new QPushButton(Text(msg::M_LOG_CLOSE), this);

  auto* side = new QVBoxLayout;
  auto* yearRow = new QHBoxLayout;
  yearRow->addWidget(yearBox_), yearRow->addWidget(year_);
  side->addLayout(yearRow);
  side->addWidget(allRows_);
  for (QPushButton* b : {byName_, byRating_, byGames_, clip_, offset_, purge_, delete_,
                         tournaments_, playerTournaments_, close}) {
    side->addWidget(b);
    b->setAutoDefault(false);
  }
  side->addStretch();
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(rows_, 1);
  layout->addLayout(side);

  connect(byName_, &QPushButton::clicked, this, [this] { SortByName(); });
  connect(byRating_, &QPushButton::clicked, this, [this] { SortByRating(); });
  connect(byGames_, &QPushButton::clicked, this, [this] { SortByGames(); });
  connect(clip_, &QPushButton::clicked, this, [this] { CopyToClipboard(); });
  connect(offset_, &QPushButton::clicked, this, [this] { AskOffset(); });
  connect(purge_, &QPushButton::clicked, this, [this] { PurgeInactive(); });
  connect(delete_, &QPushButton::clicked, this, [this] { DeleteSelected(); });
  connect(tournaments_, &QPushButton::clicked, this, [this] { ShowTournaments(false); });
  connect(playerTournaments_, &QPushButton::clicked, this, [this] { ShowTournaments(true); });
  connect(yearBox_, &QCheckBox::toggled, this, [this] { ApplyYear(); });
  // The year counts only while its box is ticked. editingFinished waits for Enter or loss of
  // focus, so typing 2015 does not recalculate at each digit.
  connect(year_, &QSpinBox::editingFinished, this, [this] {
    if (yearBox_->isChecked()) ApplyYear();
  });
  connect(allRows_, &QCheckBox::toggled, this, [this] { Fill(); });
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  resize(820, 600);
  Fill();
}

// The year ratings are calculated for: the spin box's when ticked, else today's.
int ModalEloList::RatingYear() const {
  return yearBox_->isChecked() ? year_->value() : CurrentYear();
}

void ModalEloList::Fill() {
  shown_.clear();
  rows_->clear();
  for (size_t i = 0; i < list_.rankings.size(); ++i) {
    bool grey = false;
    // Decides both whether a row appears and, through `grey`, how it is drawn. The index is
    // recorded only for rows that appear: if entry 1 of 0 to 3 is hidden, shown_ is {0, 2, 3} and
    // row 1 stands for entry 2.
    if (!list_.RankingRowShown(i, allRows_->isChecked(), &grey)) continue;
    shown_.push_back(i);
    auto* item = new QListWidgetItem(QString::fromStdString(list_.RankingRowText(i)), rows_);
    if (grey) item->setForeground(Qt::gray);
  }
}

void ModalEloList::SortByName() {
  // Orders by last name, then first name. Being stable, it leaves players with equal names in
  // their previous order.
  std::stable_sort(list_.rankings.begin(), list_.rankings.end(),
                   [](const RankingItem& a, const RankingItem& b) {
                     return std::tie(a.lastName, a.firstName) < std::tie(b.lastName, b.firstName);
                   });
  // The sort moved the entries, so an index built on their old positions no longer fits.
  list_.RebuildIndex();
  Fill();
}

void ModalEloList::SortByRating() {
  list_.SortRankings();
  Fill();
}

void ModalEloList::SortByGames() {
  list_.SortByGames();
  list_.RebuildIndex();
  Fill();
}

// Reached when the year box is toggled either way, so clearing it brings back the current year's
// ratings. SortByRating then redraws the rows.
void ModalEloList::ApplyYear() {
  list_.Recalculate(RatingYear());
  SortByRating();
}

void ModalEloList::CopyToClipboard() {
  PutOnClipboard(list_.RankingsClipboardText(allRows_->isChecked()));
}

void ModalEloList::AskOffset() {
  int32_t offset = 0;
  // Accepts -1000 to 1000; cancelling returns before anything in the list has changed.
  if (!AskNumber("Offset", offset, -kOffsetLimit, kOffsetLimit)) return;
  list_.ShiftRatings(offset);
  // The shift comes first, so that the recalculation and the sort after it work from the moved
  // ratings.
  list_.Recalculate(RatingYear());
  list_.SortRankings();
  Fill();
}

void ModalEloList::PurgeInactive() {
  // The ten years count back from the latest year in the list, not from today: with 2024 as the
  // latest, the limit passed is 2014. An old list is thus not emptied merely by its age.
  list_.PurgeInactive(list_.LatestYear() - kYearsOfActivity);
  Fill();
}

void ModalEloList::DeleteSelected() {
  // The indexes are collected before the removal, which changes the positions that shown_ refers
  // to.
  std::vector<int32_t> chosen;
  for (int r : SelectedRows(*rows_))
    chosen.push_back(static_cast<int32_t>(shown_[static_cast<size_t>(r)]));
  if (chosen.empty()) return;
  list_.RemoveRankings(chosen);
  Fill();
}

void ModalEloList::ShowTournaments(bool ofPlayer) {
  int player = -1;
  if (ofPlayer) {
    const int row = rows_->currentRow();
    // No current row means no player to show, so nothing opens. The current row is the one with
    // the focus, which need not be the only selected one.
    if (row < 0) return;
    player = static_cast<int>(shown_[static_cast<size_t>(row)]);
  }
  ModalTournList dialog(this, list_, player);
  dialog.exec();
  // Tournaments may have been toggled or deleted in the dialog, so the ratings are calculated
  // again before the players are sorted and redrawn.
  list_.Recalculate(CurrentYear());
  list_.SortRankings();
  Fill();
}

}  // namespace zh
