/*
 * Runs the games list of the database window, whose rows stand for all games or for those the
 * global mask matched; the model turns rows into game numbers. A search gives the model a source
 * that tests games and a view that redraws the list while the scan runs. Stepping and loading take
 * a row's game and ply from the model and pass them to the host. The loaded game's row is kept
 * twice, in the model and in loadedRow_, so both are set together. Work on several headers reads,
 * changes and writes back one record at a time.
 */
#include "dbwindow/ui/games_list_window.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "shell/app_params.h"
#include "shell/message_ids.h"
#include "app/ui/title_bars.h"
#include "core/services.h"
#include "core/toolbox/int_array.h"
#include "database/database.h"
#include "database/game/game_header.h"
#include "database/game/game_item.h"
#include "database/search_mask.h"
#include "database/masks/search_mask.h"

namespace zh {

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The scan of a database against the global mask.
class DatabaseSource final : public ScanSource {
 public:
  DatabaseSource(Database& database, SearchCriteria& mask) : database_(database), mask_(mask) {}
  int32_t TotalGames() override { return database_.GetCount(); }
  bool MaskActive() override {
    // Which question is asked depends on the run-time type: a SearchMask is asked IsAnyActive,
    // other criteria answer with their own IsActive.
    const auto* full = dynamic_cast<const SearchMask*>(&mask_);
    return full ? full->IsAnyActive() : mask_.IsActive();
  }
  int32_t Begin() override {
    // The trace has to exist before the first Test, which writes into it, and it is dropped in End
    // only after the database has ended the search.
    trace_ = mask_.MakeTrace();
    return database_.SearchBegin(mask_);
  }
  // Without a trace each game counts as no match, so a null one is not dereferenced. The same
  // game_ object is reused from one test to the next.
  int32_t Test(int32_t n) override { return trace_ ? database_.SearchNext(mask_, *trace_, game_, n) : kNoMatchingPly; }
  void End() override {
    database_.SearchEnd();
    trace_.reset();
  }

 private:
  Database& database_;
  SearchCriteria& mask_;
  std::unique_ptr<TraceSink> trace_;
  TQGame game_;
};

// The list as the scan shows it.
class ListView final : public ScanView {
 public:
  explicit ListView(GamesListWindow& list) : list_(list) {}
  void Prepare() override {
    list_.GoTo(0, 0);
    list_.update();
    // update() only schedules a paint; handling the events here lets the list be redrawn before
    // the scan takes over the thread.
    QCoreApplication::processEvents();
  }
  void UpdateList() override { list_.Update(0, true); }
  void ShowEnd() override { list_.ShowEnd(); }
  void Status(const std::string& text) override { ShowStatusMessage(text); }

 private:
  GamesListWindow& list_;
};

}  // namespace

MenuGAMELIST::MenuGAMELIST(QWidget* parent) : LocalMenu(parent) {
  AddItem(kCopyAll, Q(GetMessageText(msg::M_DB_COPY_ALL) + "..."));
  AddItem(kImportEpd, Q(GetMessageText(msg::M_DB_IMPORT_EPD)));
  addSeparator();
  AddItem(kCrosstable, Q(GetMessageText(msg::M_DB_CROSSTABLE)));
  addSeparator();
  AddItem(kRatingList, Q(GetMessageText(msg::M_GW_SHOW_RATING_LIST) + "...\tCtrl-Shift-V"));
  AddItem(kCalculateElo, Q(GetMessageText(msg::M_DB_CALCULATE_ELO)));
  AddItem(kUpdateElo, Q(GetMessageText(msg::M_DB_UPDATE_ELO)));
  AddItem(kWriteElos, Q(GetMessageText(msg::M_DB_WRITE_ELOS)));
  AddItem(kClearElos, Q(GetMessageText(msg::M_DB_CLEAR_ELOS)));
  addSeparator();
  AddItem(kFont, Q(GetMessageText(msg::M_CHOOSE_FONT)));
}

GamesListWindow::GamesListWindow(QWidget* parent, Database* database, const QFont& font, DbListHost* host)
    : DatabaseListWindow(parent, database, font, host) {}

void GamesListWindow::Update(int32_t count, bool keepResults) {
  // Calls with a count of 0 or 1, such as those of the scan, leave the title's highest number
  // alone. An empty database passes 1.
  if (count > 1 && database_) title_->SetHighestGame(std::max(database_->GetCount(), 1));
  // A list of all games follows the database's count.
  if (!keepResults || !model_.Filtered()) ClearResults();
  UpdateScrollBar();
  Refresh(1);
  update();
}

void GamesListWindow::SetListFontSetting(const QFont& font) {
  AppParams* app = host_->Settings();
  if (!app) return;
  app->fontList = ListFontSetting(font);
}

void GamesListWindow::GotFocus() {
  // Rows count from 0 and the setting from 1: a cursor on row 41 is stored as 42. Without a
  // current row the old setting stays.
  if (AppParams* app = host_->Settings(); app && CursorRow() >= 0) app->listTopGame = static_cast<int32_t>(CursorRow() + 1);
}

void GamesListWindow::ShowEnd() {
  // With 100 games found in 100 rows the target is row 95; with 3 found the difference is -2 and
  // is raised to 0. The second limit keeps the target within the rows.
  const int64_t top = std::max<int64_t>(0, std::min<int64_t>(model_.FoundCount() - 5, RowCount() - 1));
  GoTo(top, 0);
  update();
}

int GamesListWindow::StepGame(bool next) {
  if (!database_) return 0;
  const std::optional<StepTarget> step = model_.Step(next);
  if (!step) return 0;
  // The beep comes before the test of the game, so a step that yields no game can still be heard;
  // the loaded row then stays where it was.
  if (step->beep) Beep();
  if (step->game <= 0) return 0;
  model_.SetLoadedRow(step->row);
  loadedRow_ = step->row;
  GoToRow(step->row);
  // A record that cannot be read is said and the game window keeps its game; the next
  // step goes on from this row.
  switch (ItemOf(step->game)) {
    case RowItem::kText: host_->OpenTextWindow(*database_, step->game, true); return 0;
    case RowItem::kUnreadable: host_->GameNotRead(*database_, step->game); return 0;
    case RowItem::kGame: break;
  }
  // LoadGame returns 0 for success, while this method returns 1 for a game loaded and 0 for
  // everything else, a text included.
  return host_->LoadGame(*database_, step->game, step->ply, true) == 0 ? 1 : 0;
}

void GamesListWindow::MarkLoadedGame(int32_t game) {
  // A number below 1, or a game the list does not show, leaves the present mark as it is.
  const int64_t row = game > 0 ? RowOfGame(game) : -1;
  if (row < 0) return;
  model_.SetLoadedRow(row);
  loadedRow_ = row;
}

void GamesListWindow::LoadSelected() {
  if (!database_) return;
  SortedLONGArr rows;
  SelectedRows(rows);
  if (rows.Count() <= 1) {
    // A single selected row wins over the cursor; the cursor row counts only when nothing is
    // selected.
    const int64_t row = rows.Count() == 1 ? rows.Get(0) : CursorRow();
    const int32_t game = RowToGame(row);
    if (game <= 0) return;
    // The game window comes forward only with the row's own game (or beside its text):
    // a game that cannot be read leaves it as it is, and the user is told.
    switch (ItemOf(game)) {
      case RowItem::kText: host_->OpenTextWindow(*database_, game, true); break;
      case RowItem::kUnreadable: host_->GameNotRead(*database_, game); return;
      case RowItem::kGame:
        if (host_->LoadGame(*database_, game, model_.PlyOfRow(row), true) != 0) return;
        // The row is marked only after the load succeeded, unlike StepGame, which moves the mark
        // first so that stepping can get past an unreadable game.
        model_.SetLoadedRow(row);
        loadedRow_ = row;
        break;
    }
  } else {
    const std::vector<int32_t> games = GetSelection();
    // Only the first game is tested, because it is the one loaded and the rest are merged into it.
    if (games.empty() || SaidUnreadable(games.front())) return;
    if (host_->LoadGame(*database_, games.front(), model_.GotoPly(), false) != 0) return;
    // The other games are merged into the first one.
    searching_ = true;
    // The first game is already loaded and is left out: for a selection of 4, 9 and 12, game 4 is
    // loaded and 9 and 12 are merged.
    host_->MergeGames(*database_, std::vector<int32_t>(games.begin() + 1, games.end()));
    searching_ = false;
    host_->GotoPly(model_.GotoPly());
  }
  host_->ShowGameWindow();
}

void GamesListWindow::SetGameAttributes() {
  if (!database_ || RefusedForPgn()) return;
  const std::vector<int32_t> games = GetSelection();
  if (games.empty() || (games.size() == 1 && SaidUnreadable(games[0]))) return;
  uint16_t medals = 0;
  // A single game starts the dialog with its own medals, or with 0 if its header cannot be read.
  // Several games start with one common value. What the dialog leaves in medals then replaces the
  // medals of each selected game.
  if (games.size() == 1) {
    GameHeader header;
    if (database_->ReadHeader(games[0], header) == 0) medals = header.GetMedals();
  } else if (!database_->SupportsMedals()) {
    medals = 0x8000;
  }
  if (!host_->EditMedals(medals)) return;
  for (const int32_t game : games) {
    GameHeader header;
    // The header is read again so that the other fields are written back as they are stored; a
    // game that cannot be read is passed over and the rest go on.
    if (database_->ReadHeader(game, header) != 0) continue;
    header.SetMedals(medals);
    database_->WriteHeader(game, header);
  }
  update();
}

bool GamesListWindow::SearchFromHere(bool showDialog) {
  // A dialog refused with 0 leaves the present list untouched, and the result tells whether that
  // list holds games.
  if (showDialog && host_->RunMaskDialog(database_ && database_->SupportsMedals()) == 0) return FoundCount() > 0;
  // From game 1 unless the cursor stands on a later game of the whole list.
  int32_t start = 1;
  if (CursorRow() > 0 && !Filtered()) {
    // A cursor on row 41 proposes game 42, and the dialog may change start. A filtered list or a
    // cursor on the first row starts at 1 without asking.
    start = static_cast<int32_t>(CursorRow() + 1);
    if (!AskStartGame(start)) return FoundCount() > 0;
  }
  // The filter must be on before Search, whose closing Update keeps the results only of a filtered
  // list. The selection is cleared because its rows belonged to the old list.
  SetFiltered(true);
  Rules().Selection().Clear();
  GoTo(0, 0);
  Search(start);
  update();
  return FoundCount() > 0;
}

void GamesListWindow::Search(int32_t start) {
  SearchCriteria* mask = host_->Mask();
  if (!database_ || !mask) {
    ClearResults();
    return;
  }
  // Source and view live on the stack for this one call, so the model must not hold on to them
  // after Search returns.
  DatabaseSource source(*database_, *mask);
  ListView view(*this);
  model_.Search(start, source, view);
  Update(0, true);
}

int64_t GamesListWindow::RowOfGame(int32_t game) const {
  // In a list of all games, game n stands on row n - 1, so game 1 is on row 0. In a found list the
  // row is the game's index among the results.
  if (!model_.Filtered() || !model_.HasResults()) return game >= 1 && game <= model_.FoundCount() ? game - 1 : -1;
  const auto& results = model_.Results();
  const auto it = std::find(results.begin(), results.end(), game);
  return it == results.end() ? -1 : it - results.begin();
}

void GamesListWindow::GoToGameNumber() {
  if (!model_.Filtered() || !model_.HasResults()) {
    DatabaseListWindow::GoToGameNumber();
    return;
  }
  if (model_.Results().empty()) return;
  int32_t number = std::max(CurrentGameNumber(), 1);
  if (!Boxes().AskNumber(GetMessageText(msg::M_DB_GO_TO_GAME), number, 1, std::max(TotalGames(), 1))) return;
  // The games found stand in the order of their numbers.
  const std::vector<int32_t>& results = model_.Results();
  // Asked a second time, after the dialog, because the results are read afresh here and the
  // iterator arithmetic below needs at least one.
  if (results.empty()) return;
  // For results 3, 8 and 15, asking for 9 goes to game 15 on row 2; asking for 20 finds nothing
  // and goes to the last row. This relies on ascending numbers.
  const auto it = std::find_if(results.begin(), results.end(), [number](int32_t game) { return game >= number; });
  GoToRow(it == results.end() ? static_cast<int64_t>(results.size()) - 1 : it - results.begin());
}

void GamesListWindow::ShowCrosstable() {
  if (!database_) return;
  SortedLONGArr rows;
  SelectedRows(rows);
  // The host fills these in; 0 means that there is no game to move to or to load.
  int32_t standing = 0, picked = 0;
  if (rows.Count() < 2) {
    const int32_t game = CurrentGameNumber();
    if (game <= 0 || SaidUnreadable(game)) return;
    host_->ShowCrosstable(*database_, {game}, true, standing, picked);
  } else {
    host_->ShowCrosstable(*database_, GetSelection(), false, standing, picked);
  }
  if (standing > 0) {
    const int64_t row = RowOfGame(standing);
    // A row close by does not move the list: with the cursor on row 10, row 12 is left alone and
    // row 13 is gone to.
    if (row >= 0 && std::abs(row - CursorRow()) > 2) GoToRow(row);
  }
  if (picked >= 1) {
    host_->LoadGame(*database_, picked, model_.GotoPly(), false);
    host_->ShowGameWindow();
  }
}

bool GamesListWindow::AskEloQuestion(size_t games) {
  if (games == 1) return Boxes().AskOkCancel(GetMessageText(msg::M_DB_ELO_QUESTION_ONE));
  return Boxes().AskOkCancel(GetMessageText(msg::M_DB_ELO_QUESTION) + " " + std::to_string(games) + " " +
                             GetMessageText(msg::M_DB_ELO_QUESTION_MANY));
}

void GamesListWindow::CalculateElo(int mode) {
  if (!database_) return;
  const std::vector<int32_t> games = GetSelection();
  if (!AskEloQuestion(games.size())) return;
  host_->CalculateElo(*database_, mode, games);
}

void GamesListWindow::WriteElos(int mode) {
  if (!database_ || RefusedForPgn()) return;
  const std::vector<int32_t> games = GetSelection();
  if (!AskEloQuestion(games.size())) return;
  // A refused start returns before the feedback opens. Once started, the loop is left only by
  // running out or by break, so Close and EndProcess are both reached.
  if (!App().BeginProcess(GetMessageText(msg::M_DB_WRITE_ELOS))) return;
  Progress().OpenFeedback(static_cast<int64_t>(games.size()), false);
  for (size_t i = 0; i < games.size(); ++i) {
    GameHeader header;
    if (database_->ReadHeader(games[i], header) != 0) continue;
    // Mode 1, the menu's clearing item, writes 0 for both players; any other mode looks the
    // ratings up.
    if (mode == 1) {
      header.SetWhiteElo(0);
      header.SetBlackElo(0);
    } else {
      int elo = 0;
      // A player for whom no rating is found keeps the Elo already in the header.
      if (host_->FindRating(header.white, elo)) header.SetWhiteElo(elo);
      if (host_->FindRating(header.black, elo)) header.SetBlackElo(elo);
    }
    database_->WriteHeader(games[i], header);
    // Progress is shown and a stop is asked for at game 100, 200 and so on. Headers written before
    // a stop stay written.
    if ((i + 1) % 100 == 0) {
      Progress().SetCount(static_cast<int64_t>(i + 1));
      if (App().ProcessShouldStop()) break;
    }
  }
  Progress().Close();
  App().EndProcess();
  update();
}

void GamesListWindow::ContextClick(int x, int y) {
  if (host_->JobRunning()) return;
  MenuGAMELIST menu(this);
  // exec returns once the menu has closed, so the chosen item runs after that. The position comes
  // in the coordinates of the rows' widget and is mapped to the screen.
  menu.exec(Rows()->mapToGlobal(QPoint(x, y)));
  RunMenuItem(menu.SelectedId());
}

void GamesListWindow::RunMenuItem(int item) {
  switch (item) {
    case MenuGAMELIST::kCrosstable: ShowCrosstable(); break;
    case MenuGAMELIST::kCalculateElo: CalculateElo(1); break;
    case MenuGAMELIST::kUpdateElo: CalculateElo(0); break;
    case MenuGAMELIST::kWriteElos: WriteElos(0); break;
    case MenuGAMELIST::kClearElos: WriteElos(1); break;
    case MenuGAMELIST::kFont: ChooseFont(); break;
    case MenuGAMELIST::kCopyAll:
    case MenuGAMELIST::kImportEpd:
    // The host receives the menu's own number, so renumbering these three constants changes what
    // reaches it.
    case MenuGAMELIST::kRatingList: host_->MenuCommand(item); break;
    default: break;
  }
}

SequentialGamesListWindow::SequentialGamesListWindow(QWidget* parent, Database* database, const QFont& font,
                                                     DbListHost* host)
    : GamesListWindow(parent, database, font, host) {
  // Done here and not in the base constructor, because TotalGames is pure virtual there and cannot
  // be called until this class is being constructed.
  model_.ClearResults(TotalGames());
  UpdateScrollBar();
}

int32_t SequentialGamesListWindow::TotalGames() { return database_ ? database_->GetCount() : 0; }

bool SequentialGamesListWindow::AskStartGame(int32_t& number) {
  // number carries the proposal in and the answer out. The upper limit is at least 1, so the range
  // stays valid for an empty database.
  return Boxes().AskNumber(GetMessageTextPlain(msg::M_ASK_START_GAME), number, 1, std::max(TotalGames(), 1));
}

}  // namespace zh
