/*
 * Shows one entry of a database key as a screen of rows: a way up to the parent, further entries,
 * and games, or entries alone. ShowEntry and ShowSubEntries fill rows_ from the key file and
 * finish in Shown, which resets the cursor, title and status text. Opening, going up, searching
 * and updating lead back to those two, so the rows are rebuilt each time and a row number means
 * nothing on the next screen. A filter is a pass over rows just listed and runs as a long job that
 * can be stopped.
 */
#include "dbwindow/ui/key_list_window.h"

#include <QPainter>
#include <algorithm>

#include "shell/app_params.h"
#include "shell/gui_tables.h"
#include "shell/message_ids.h"
#include "app/ui/title_bars.h"
#include "core/services.h"
#include "core/toolbox/int_array.h"
#include "database/database.h"
#include "database/file_database.h"
#include "database/game/game_header.h"
#include "database/keys/key_file.h"
#include "database/search_mask.h"
#include "database/storage/header_record.h"
#include "database/masks/search_mask.h"

namespace zh {

namespace {

// The title window counts at least this many records.
constexpr int kTitleRecords = 99999;

QString Q(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Cuts from the end, one character at a time, until the text fits; a width too small for even one
// character gives an empty text.
QString Fitted(const QFontMetrics& metrics, QString text, int width) {
  while (!text.isEmpty() && metrics.horizontalAdvance(text) > width) text.chop(1);
  return text;
}

// Compares for equality, so a value combining several of these bits does not count. GoUp uses the
// answer to decide whether the filter is dropped.
bool IsFurtherKey(int32_t kind) {
  return kind == 0x200000 || kind == 0x400000 || kind == 0x800000 || kind == 0x1000000;
}

bool MaskActive(const SearchCriteria& mask) {
  const auto* full = dynamic_cast<const SearchMask*>(&mask);
  return full ? full->IsAnyActive() : mask.IsActive();
}

}  // namespace

KeyListWindow::KeyListWindow(QWidget* parent, Database* database, int32_t kind, int32_t entry, bool entriesOnly,
                             const QFont& font, DbListHost* host, AppParams* app)
    : DatabaseListWindow(parent, database, font, host),
      kind_(kind),
      app_(app),
      entriesOnly_(entriesOnly),
      defaultEntriesOnly_(entriesOnly) {
  title_->SetHighestGame(std::max(database ? database->GetCount() : 0, kTitleRecords));
  // The mode given is both the present one and the default, so going up returns to it. Without a
  // key, or with a negative entry, nothing is listed.
  if (entriesOnly_)
    ShowSubEntries(entry);
  else
    ShowEntry(entry);
}

KeyListWindow::~KeyListWindow() = default;

TQFileDatabase* KeyListWindow::FileDatabase() const { return database_ ? database_->AsFileDatabase() : nullptr; }

// The key is asked for each time: the database may close and reopen it (a rebuilt
// openings key) while this list lives.
KeyFile* KeyListWindow::Key() const {
  TQFileDatabase* file = FileDatabase();
  return file ? file->Key(kind_) : nullptr;
}

// ---- listing ----

void KeyListWindow::ShowEntry(int32_t entry) {
  KeyFile* key = Key();
  if (!key || entry < 0) return;
  {
    // The wait cursor holds back the user's input, so it ends before the filter pass:
    // that pass is a long job with its own status, and Escape must reach it.
    WaitCursor wait;
    rows_.List(*key, static_cast<uint32_t>(entry), false);
    titleLine_.clear();
    if (kind_ == kOpeningsKind && !showMoves_) ChooseTitleGame();
  }
  // Entry 0 is listed unfiltered, and no second pass starts while a search is running.
  if (entry != 0 && Filtered() && !Searching()) FilterRows();
  // A result of 0 or more names an entry to show in place of this one. currentEntry_ is set before
  // the nested call, which therefore already finds an entry current, and Shown runs only once, in
  // the innermost call.
  if (const int64_t lone = rows_.LoneRootEntry(static_cast<uint32_t>(entry), currentEntry_ >= 0); lone >= 0) {
    currentEntry_ = static_cast<int32_t>(lone);
    ShowEntry(static_cast<int32_t>(lone));
    return;
  }
  Shown(entry);
}

void KeyListWindow::ShowSubEntries(int32_t entry) {
  WaitCursor wait;
  KeyFile* key = Key();
  if (!key || entry < 0) return;
  // The last argument asks for entries alone. Such a screen has no game to choose a title from and
  // nothing to filter, so both of those steps of ShowEntry are absent.
  rows_.List(*key, static_cast<uint32_t>(entry), true);
  titleLine_.clear();
  Shown(entry);
}

// After a new screen: the first row current, the title and the entry's title as the
// status text.
void KeyListWindow::Shown(int32_t entry) {
  currentEntry_ = entry;
  // The cached count texts are dropped with each new screen, so EntryTexts works them out again
  // from the key as it now stands.
  counts_.clear();
  // The columns head game rows. The openings key heads a screen with the line of its
  // games instead, and is left without a title when it has none; so is a screen of
  // entries alone.
  const bool titleGame = kind_ == kOpeningsKind && !showMoves_;
  title_->SetSingleTitle(titleLine_);
  title_->SetColumnsOn(titleLine_.isEmpty() && !titleGame && HasGameRows());
  Reset();
  UpdateScrollBar();
  Refresh(1);
  update();
  KeyFile* key = Key();
  // Entry 0, or a key that is not there, puts a single blank in the status line in place of a
  // title.
  host_->ShowStatusLine(entry >= 1 && key ? key->GetEntryTitle(static_cast<uint32_t>(entry)) : std::string(" "));
}

void KeyListWindow::ChooseTitleGame() {
  if (!database_) return;
  // Ply and ECO code are handed over as functions, so headers are read only for the games the
  // choice asks about. An unreadable header counts as ECO 0.
  const KeyListRows::TitleChoice choice = rows_.ChooseTitleGame(
      [this](uint32_t game) { return ClassificationPly(static_cast<int32_t>(game)); },
      [this](uint32_t game) {
        GameHeader header;
        return database_->ReadHeader(static_cast<int>(game), header) == 0 ? header.GetEco() : uint16_t{0};
      });
  if (choice.row < 0) return;
  titleLine_ = Q(KeyTitleLine(*database_, rows_.Value(choice.row), choice));
  // The ply is taken over only together with a title line; otherwise movePlies_ keeps its value.
  // LoadSelected and PlyOfRow use it later as the place to go to in a game.
  if (!titleLine_.isEmpty()) movePlies_ = choice.ply;
}

// The games of the screen against the global mask, as the one long job.
void KeyListWindow::FilterRows() {
  SearchCriteria* mask = host_->Mask();
  // Without an active mask there is nothing to test, so the rows stay as listed and the filter
  // setting is not touched.
  if (!database_ || !mask || !MaskActive(*mask)) return;
  searching_ = true;
  // The job polls this flag as its stop signal, so it must be true before the job starts. It is
  // set again afterwards so that a stopped pass does not stop the next one.
  keepSearching_ = true;
  const bool ran = !host_->JobRunning() &&
                   FilterKeyRows(rows_, *database_, *mask, GetMessageText(msg::M_DB_SEARCH),
                                 [this] { return !keepSearching_; },
                                 [this](int, bool redraw) {
                                   if (redraw) update();
                                 });
  searching_ = false;
  keepSearching_ = true;
  // When another job was running, or the pass reports failure, the filter is switched off so that
  // the list does not pass for a filtered one.
  if (!ran) SetFiltered(false);
}

int KeyListWindow::ClassificationPly(int32_t game) {
  TQFileDatabase* file = FileDatabase();
  return file ? KeyClassificationPly(*file, kind_, game) : kNoPosition;
}

// ---- moving through the key ----

void KeyListWindow::GoUp() {
  KeyFile* key = Key();
  // Entry 0 is the top and has no parent; a negative value means that no entry is shown yet.
  if (!key || currentEntry_ < 1) return;
  const int32_t parent = key->GetParentEntry(static_cast<uint32_t>(currentEntry_));
  if (parent < 0) return;
  if (IsFurtherKey(kind_)) SetFiltered(false);
  // Kept because showing the parent overwrites currentEntry_. The cursor is then put on the entry
  // just left, or stays on the first row if the parent's screen does not list it.
  const int32_t left = currentEntry_;
  // Opening an entry switches entriesOnly_ off for that screen only; going up brings the default
  // back.
  entriesOnly_ = defaultEntriesOnly_;
  if (entriesOnly_)
    ShowSubEntries(parent);
  else
    ShowEntry(parent);
  const int row = rows_.RowOfEntry(static_cast<uint32_t>(left));
  if (row >= 0) GoToRow(row);
}

void KeyListWindow::Open() {
  const auto row = static_cast<int>(CursorRow());
  if (rows_.IsUpRow(row)) {
    GoUp();
  } else if (rows_.IsEntryRow(row)) {
    // Only the present mode changes here, not the default, so GoUp returns to the kind of screen
    // the user came from.
    entriesOnly_ = false;
    ShowEntry(static_cast<int32_t>(rows_.EntryOf(row)));
  } else if (rows_.IsGameRow(row)) {
    // This loads the selection, so with several rows selected it merges them and does not just
    // open the cursor's row.
    LoadSelected();
  }
}

void KeyListWindow::CycleRowLayout(int64_t row) {
  const auto r = static_cast<int>(row);
  if (rows_.IsUpRow(r)) {
    // The default has to be set too, because GoUp copies it over entriesOnly_ before listing the
    // parent.
    entriesOnly_ = defaultEntriesOnly_ = true;
    GoUp();
  } else if (rows_.IsEntryRow(r)) {
    entriesOnly_ = defaultEntriesOnly_ = true;
    ShowSubEntries(static_cast<int32_t>(rows_.EntryOf(r)));
  } else if (rows_.IsGameRow(r) && layouts_.CycleRowBack(row - TopRow())) {
    RedrawRow(row);
    FollowLayouts();
  }
}

// Both arguments are ignored: the current entry is always listed anew, without the filter.
void KeyListWindow::Update(int32_t, bool) {
  SetFiltered(false);
  if (entriesOnly_)
    ShowSubEntries(currentEntry_);
  else
    ShowEntry(currentEntry_);
}

bool KeyListWindow::SearchFromHere(bool showDialog) {
  // The search goes on only for a dialog result of exactly 1; any other leaves the screen as it
  // is.
  if (showDialog && host_->RunMaskDialog(database_ && database_->SupportsMedals()) != 1) return HasGameRows();
  entriesOnly_ = false;
  // Must be on before ShowEntry, which runs the filter pass only when it finds the filter set.
  // Leaving the entries-only mode above is needed as well, since only the full screen lists games
  // to test.
  SetFiltered(true);
  Rules().Selection().Clear();
  GoTo(0, 0);
  ShowEntry(currentEntry_);
  return HasGameRows();
}

bool KeyListWindow::HasGameRows() const {
  for (int r = 0; r < rows_.Count(); ++r)
    if (rows_.IsGameRow(r)) return true;
  return false;
}

// ---- games ----

int32_t KeyListWindow::RowToGame(int64_t row) {
  const auto r = static_cast<int>(row);
  // A row too large for an int does not survive the cast and gives 0, as does a row that is not a
  // game.
  return row == r && rows_.IsGameRow(r) ? static_cast<int32_t>(rows_.Value(r)) : 0;
}

int32_t KeyListWindow::MatchPlyOfRow(int64_t row) {
  return Filtered() && RowToGame(row) > 0 ? rows_.Ply(static_cast<int>(row)) : 0;
}

// An empty key still has one row, which RowText uses for its message.
int64_t KeyListWindow::RowCount() { return std::max(rows_.Count(), 1); }

int32_t KeyListWindow::PlyOfRow(int row) {
  // The classification ply goes in as a function, so that it need not be worked out unless it is
  // asked for.
  return KeyLoadPly(Filtered() ? rows_.Ply(row) : 0, movePlies_, kind_ == kOpeningsKind,
                    [this, row] { return ClassificationPly(static_cast<int32_t>(rows_.Value(row))); });
}

int KeyListWindow::StepGame(bool next) {
  if (!database_) return 0;
  bool wrapped = false;
  const int row = rows_.StepGame(static_cast<int>(loadedRow_), next, wrapped);
  if (row < 0) return 0;
  if (wrapped) Beep();
  // Moved before the game is examined, so the next step continues past a text or an unreadable
  // game.
  loadedRow_ = row;
  GoToRow(row);
  const auto game = static_cast<int32_t>(rows_.Value(row));
  switch (ItemOf(game)) {
    case RowItem::kText: host_->OpenTextWindow(*database_, game, true); return 0;
    case RowItem::kUnreadable: host_->GameNotRead(*database_, game); return 0;
    case RowItem::kGame: break;
  }
  return host_->LoadGame(*database_, game, PlyOfRow(row), true) == 0 ? 1 : 0;
}

void KeyListWindow::LoadSelected() {
  if (!database_) return;
  SortedLONGArr selected;
  SelectedRows(selected);
  if (selected.Count() <= 1) {
    const int row = static_cast<int>(selected.Count() == 1 ? selected.Get(0) : CursorRow());
    const int32_t game = RowToGame(row);
    if (game <= 0) return;
    switch (ItemOf(game)) {
      case RowItem::kText: host_->OpenTextWindow(*database_, game, true); break;
      case RowItem::kUnreadable: host_->GameNotRead(*database_, game); return;
      case RowItem::kGame:
        if (host_->LoadGame(*database_, game, PlyOfRow(row), true) != 0) return;
        loadedRow_ = row;
        break;
    }
  } else {
    const std::vector<int32_t> games = GetSelection();
    if (games.empty() || SaidUnreadable(games.front())) return;
    // A merged selection is loaded at movePlies_, the ply shared by the screen, and not at the ply
    // of one row; after the merge the host is sent to it again.
    if (host_->LoadGame(*database_, games.front(), movePlies_, false) != 0) return;
    searching_ = true;
    host_->MergeGames(*database_, std::vector<int32_t>(games.begin() + 1, games.end()));
    searching_ = false;
    host_->GotoPly(movePlies_);
  }
  host_->ShowGameWindow();
}

void KeyListWindow::ToggleDeleted() {
  // A screen of entries alone has no games to mark, so the command does nothing there.
  if (!entriesOnly_) DatabaseListWindow::ToggleDeleted();
}

void KeyListWindow::EditGameHeader() {
  if (!entriesOnly_) DatabaseListWindow::EditGameHeader();
}

void KeyListWindow::SetListFontSetting(const QFont& font) {
  if (!app_) return;
  app_->fontKey = ListFontSetting(font);
}

// ---- keys ----

bool KeyListWindow::KeyInputList(int code) {
  const int mods = code & key::kModifiers;
  const int k = code & key::kCodeMask;
  // Needs Alt and no other modifier. Only the drawing changes, so the rows are not listed again.
  if (k == key::Letter('N') && mods == key::kAlt) {
    showCounts_ = !showCounts_;
    update();
    return true;
  }
  if ((k == key::kBackspace || k == key::Function(3)) && (mods & (key::kCtrl | key::kAlt)) == 0) {
    // With Shift the default mode is switched off too, so the parent is shown with its games. Ctrl
    // or Alt with these keys goes to the base list.
    if (mods & key::kShift) entriesOnly_ = defaultEntriesOnly_ = false;
    GoUp();
    return true;
  }
  return DatabaseListWindow::KeyInputList(code);
}

// ---- drawing ----

std::string KeyListWindow::RowText(int64_t row) {
  const auto r = static_cast<int>(row);
  if (rows_.Count() == 0) return row == 0 ? GetMessageText(msg::M_DB_KEY_EMPTY) : std::string();
  if (rows_.IsUpRow(r)) return "..";
  if (rows_.IsEntryRow(r)) {
    auto [label, count] = EntryTexts(r);
    return label + count;
  }
  const RowTexts texts = TextsOfRow(row);
  return texts.white + (texts.black.empty() ? "" : "-" + texts.black);
}

std::pair<std::string, std::string> KeyListWindow::EntryTexts(int row) {
  KeyFile* key = Key();
  if (!key) return {};
  std::pair<std::string, std::string> texts{KeyEntryLabel(key->GetEntryTitle(rows_.EntryOf(row))), {}};
  if (showCounts_) {
    // A count is worked out when its entry is first drawn and then reused until the next screen,
    // so repainting does not go back to the key for it.
    auto [at, added] = counts_.try_emplace(rows_.EntryOf(row));
    if (added) at->second = KeyListRows::CountText(*key, rows_.EntryOf(row));
    texts.second = at->second;
  }
  return texts;
}

int KeyListWindow::DrawRow(QPainter& painter, int64_t row, QPoint at, int32_t firstColumn, RowBounds& bounds) {
  const auto r = static_cast<int>(row);
  if (rows_.Count() > 0 && rows_.IsGameRow(r)) return DatabaseListWindow::DrawRow(painter, row, at, firstColumn, bounds);
  const QFontMetrics metrics(ListFont());
  const int baseline = at.y() + metrics.ascent();
  painter.setFont(ListFont());
  painter.setPen(QColor(Qt::black));
  if (rows_.Count() == 0 || rows_.IsUpRow(r)) {
    painter.drawText(at.x() + 2, baseline, Q(RowText(row)));
    return 0;
  }
  // An entry: its title over the name columns, at least kEntryIndent from the edge; a
  // title too long for them is shortened, and its count follows what is shown.
  const GameTitleLayout& columns = title_->Columns();
  const int offset = firstColumn * CharWidth();
  // With columns at 80 and 300, a sideways scroll of 30 and at.x() 0, the title starts at 50 and
  // has a width of 220, provided the minimums are smaller. The minimums keep a title visible once
  // its columns have scrolled off to the left.
  const int x = std::max(kEntryIndent, columns.x[1] - offset + at.x());
  const int width = std::max(columns.x[3] - offset + at.x() - x, 4 * kEntryIndent);
  const auto [label, count] = EntryTexts(r);
  const QString counted = Q(count);
  // The count's width is taken off first, so a long title loses its end and the count is still
  // shown whole.
  const QString shown = Fitted(metrics, Q(label), width - metrics.horizontalAdvance(counted)) + counted;
  painter.drawText(x, baseline, shown);
  return 0;
}

}  // namespace zh
