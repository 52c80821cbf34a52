/*
 * Shows a database as a scrolling list of games, draws its rows and carries out the list's key
 * commands. Keys go to the host first, then to KeyInputList, then to the base list. Commands turn
 * rows into game numbers with RowToGame, where a value of 0 or less means no game, and ask for
 * repaints; drawing then reads the record afresh through RowContents. The layouts belong to screen
 * lines, not to games, and showMoves_ must be brought up to date with FollowLayouts after they
 * change.
 */
#include "dbwindow/ui/database_list_window.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>
#include <bit>
#include <optional>
#include <string>

#include "shell/app_params.h"
#include "shell/gui_tables.h"
#include "shell/message_ids.h"
#include "app/ui/key_map.h"
#include "app/ui/title_bars.h"
#include "core/services.h"
#include "core/toolbox/file_fault.h"
#include "core/toolbox/int_array.h"
#include "database/database.h"
#include "database/file_database.h"
#include "database/game/game_header.h"
#include "database/game/game_item.h"
#include "database/storage/file_fault_text.h"
#include "database/storage/header_record.h"
#include "dbwindow/db_commands.h"

namespace zh {

namespace {

constexpr int kListMode = list_mode::kMultiSelect | list_mode::kRowHighlight | list_mode::kTitle;
// The height of a list font that holds none, in pixels.
constexpr int kDefaultFontHeight = 14;

QString Q(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The text shortened one character at a time until it fits the width.
QString Fitted(const QFontMetrics& metrics, QString text, int width) {
  while (!text.isEmpty() && metrics.horizontalAdvance(text) > width) text.chop(1);
  // The result is empty when not even the first character fits.
  return text;
}

// Lets the font dialog's sample box grow with the chosen font: the box keeps the size
// that the dialog's first font gave it, so that a large font was cut off at its edges.
// The sample is the line edit inside the dialog's "Sample" group.
void FitSampleToFont(QFontDialog& dialog) {
  // The dialog's other line edits, for family, style and size, do not sit in a group box, which
  // tells the sample apart.
  QLineEdit* sample = nullptr;
  for (QLineEdit* edit : dialog.findChildren<QLineEdit*>())
    if (qobject_cast<QGroupBox*>(edit->parentWidget())) sample = edit;
  if (!sample) return;
  const auto fit = [sample] {
    // What the line edit needs for its text, as it measures its own size hint: the
    // text with the edit's own margins (2 pixels left and right, 1 above and below)
    // and its text and contents margins, then the style's frame around it.
    constexpr int kEditMarginX = 2, kEditMarginY = 1;
    const QFontMetrics metrics(sample->font());
    const QMargins text = sample->textMargins(), contents = sample->contentsMargins();
    // A sample text 200 pixels wide and 40 high, with no further margins, needs 204 by 42 before
    // the frame is added.
    const QSize inner(metrics.horizontalAdvance(sample->text()) + 2 * kEditMarginX + text.left() + text.right() +
                          contents.left() + contents.right(),
                      metrics.height() + 2 * kEditMarginY + text.top() + text.bottom() + contents.top() +
                          contents.bottom());
    QStyleOptionFrame option;
    option.initFrom(sample);
    option.lineWidth = sample->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, sample);
    sample->setMinimumSize(sample->style()->sizeFromContents(QStyle::CT_LineEdit, &option, inner, sample));
  };
  // The signal reports changes alone, so the first font is fitted here.
  fit();
  // With the sample as context object the connection ends when the sample is destroyed, and `fit`
  // cannot run on a dead pointer.
  QObject::connect(&dialog, &QFontDialog::currentFontChanged, sample, fit);
}

}  // namespace

QFont FaceFont(const std::string& storedFace, int height) {
  QFont font(QString::fromUtf8(DisplayFace(storedFace)));
  font.setPixelSize(height);
  return font;
}

namespace {

// The installed family or style of that name (in any case); empty when there is none.
QString Installed(const QStringList& names, const QString& name) {
  for (const QString& installed : names)
    if (installed.compare(name, Qt::CaseInsensitive) == 0) return installed;
  return {};
}

// A style of an installed family, chosen by weight and slant, so that the list's bold
// and italic variants can still be made from it. A cut that those do not pick (a
// narrow one) is named.
QFont StyledFont(const QString& family, const QString& style) {
  // The size 12 serves the lookup alone; weight and slant are what is taken from this font.
  const QFont named = QFontDatabase::font(family, style, 12);
  QFont font(family);
  font.setWeight(named.weight());
  font.setStyle(named.style());  // italic or oblique
  // A fixed style name takes precedence over weight and slant and would hinder a later setItalic
  // or setBold, so it is set just where the plain match finds another style.
  if (QFontInfo(font).styleName().compare(style, Qt::CaseInsensitive) != 0) font.setStyleName(style);
  return font;
}

// The font of a stored face name: one of the program's faces, an installed family, or
// an installed family followed by one of its styles ("DejaVu Sans Bold").
QFont StoredFace(const std::string& storedFace) {
  // The program's own faces come before installed families, so an installed font of the same name
  // does not replace them.
  if (IsProgramFace(storedFace)) return QFont(QString::fromUtf8(DisplayFace(storedFace)));
  const QString face = QString::fromUtf8(storedFace);
  const QStringList families = QFontDatabase::families();
  if (const QString family = Installed(families, face); !family.isEmpty()) return QFont(family);
  const QStringList words = face.split(' ', Qt::SkipEmptyParts);
  // Tries the longest family name first. "DejaVu Sans Bold" is split into "DejaVu Sans" and "Bold"
  // at n = 2, and into "DejaVu" and "Sans Bold" at n = 1. At least one word is left for the style,
  // since the whole name was already tried as a family.
  for (qsizetype n = words.size() - 1; n >= 1; --n) {
    const QString family = Installed(families, words.first(n).join(' '));
    if (family.isEmpty()) continue;
    const QString style = Installed(QFontDatabase::styles(family), words.sliced(n).join(' '));
    if (!style.isEmpty()) return StyledFont(family, style);
  }
  return QFont(QString::fromUtf8(DisplayFace(storedFace)));
}

// The face name that keeps a font's style: the family alone for its plain style, else
// the family and the style of the font in use.
std::string StyledFaceName(const QFont& font) {
  const QString family = font.family();
  const QFontInfo used(font);
  const QString plain = QFontInfo(QFont(family)).styleName();
  // When the system substitutes another family, the style in use belongs to the substitute and
  // must not be joined to this family's name.
  if (used.family().compare(family, Qt::CaseInsensitive) != 0 || used.styleName().isEmpty() ||
      used.styleName() == plain)
    return family.toStdString();
  return (family + ' ' + used.styleName()).toStdString();
}

}  // namespace

QFont StoredListFont(const FontSpec& stored, int fallback) {
  QFont font = StoredFace(stored.face);
  // A height of 0 or less falls back to `fallback` in pixels, even when the setting says points.
  if (stored.height > 0 && stored.points)
    font.setPointSize(stored.height);
  else
    font.setPixelSize(stored.height > 0 ? stored.height : fallback);
  return font;
}

FontSpec ListFontSetting(const QFont& font) {
  // A font dialog answers in points; a list's own font is set in pixels.
  const bool points = font.pixelSize() <= 0;
  // Qt reports a pixel size of -1 for a font set in points. A 12 point font is kept as 12 with the
  // points mark, one of 14 pixels as 14 without it. StoredListFont reads both forms back.
  return FontSpec{StyledFaceName(font), 0, points ? font.pointSize() : font.pixelSize(), points};
}

QFont FontInUse(const QFont& font) {
  // A font picked by weight and slant carries no style name itself; the copy gets the one that the
  // system resolved.
  QFont named = font;
  named.setStyleName(QFontInfo(font).styleName());
  return named;
}

DatabaseListWindow::DatabaseListWindow(QWidget* parent, Database* database, const QFont& font, DbListHost* host)
    : ListWindow(parent, kListMode, font), database_(database), host_(host), colourWatch_([this] { ApplyColours(); }) {
  // One shared host stands in for a missing one, so host_ is not null after this and the methods
  // call it without a check.
  static DbListHost nullHost;
  if (!host_) host_ = &nullHost;
  title_ = new GameTitleWindow;
  // Every column is named: the names column holds both players.
  title_->SetTitle(1, Q(GetMessageTextPlain(msg::M_TITLE_WHITE) + " - " + GetMessageTextPlain(msg::M_TITLE_BLACK)));
  const int columns[] = {msg::M_DB_COLUMN_TOURNAMENT, msg::M_DB_COLUMN_YEAR,   msg::M_DB_COLUMN_ECO,
                         msg::M_DB_COLUMN_RESULT,     msg::M_DB_COLUMN_NOTES,  msg::M_DB_COLUMN_MEDALS,
                         msg::M_DB_COLUMN_MOVES};
  // Columns 2 to 8, in the order in which DrawRow draws them; column 1 holds the names.
  for (int i = 0; i < 7; ++i) title_->SetTitle(i + 2, Q(GetMessageText(columns[i])));
  SetTitleWindow(title_);
  // An empty or missing database counts as one game here.
  title_->SetHighestGame(database_ ? std::max(database_->GetCount(), 1) : 1);
  deletedFont_ = font;
  deletedFont_.setItalic(true);
  // The settings object is remembered so that the destructor detaches from the same one.
  watched_ = host_->Settings();
  if (watched_) watched_->Attach(&colourWatch_);
  ApplyColours();
  // The rows are a widget of their own that receives focus and keys, so this window sees them
  // through eventFilter.
  Rows()->installEventFilter(this);
}

void DatabaseListWindow::ApplyColours() {
  // The system's window colour, or light grey.
  SetBackgroundColor(watched_ && watched_->winColors ? 21 : 8);
  update();
}

void DatabaseListWindow::FollowLayouts() {
  bool moves = false;
  // One row with moves among the 300 is enough, and the scan stops at it.
  for (int64_t row = 0; row < RowLayouts::kRows && !moves; ++row) moves = layouts_.Of(row) != kHeaderLayout;
  showMoves_ = moves;
}

bool DatabaseListWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Rows() && event->type() == QEvent::FocusIn) {
    host_->ListGotFocus();
    GotFocus();
  }
  if (watched == Rows() && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Qt would use a plain Tab to move the focus. Returning true below stops that and makes Tab a
    // list key; Tab with a modifier goes on as usual.
    if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier) {
      KeyInput(ToKeyCode(key->key(), key->modifiers()));
      return true;
    }
  }
  return ListWindow::eventFilter(watched, event);
}

DatabaseListWindow::~DatabaseListWindow() {
  // colourWatch_ is a member and is destroyed right after this body, so the settings must let go
  // of it first.
  if (watched_) watched_->Detach(&colourWatch_);
}

void DatabaseListWindow::resizeEvent(QResizeEvent* event) { ListWindow::resizeEvent(event); }

void DatabaseListWindow::Update(int32_t, bool) { ErrorBox("Not implemented"); }

std::vector<int32_t> DatabaseListWindow::GetSelection() {
  std::vector<int32_t> games;
  SortedLONGArr rows;
  SelectedRows(rows);
  // A selection counts from two rows on. With none or one selected, the row under the cursor is
  // taken, even if the selected row is another. Rows without a game are skipped, so the result can
  // be empty.
  if (rows.Count() > 1) {
    for (uint32_t i = 0; i < rows.Count(); ++i)
      if (const int32_t game = RowToGame(rows.Get(i)); game > 0) games.push_back(game);
    return games;
  }
  if (const int32_t game = RowToGame(CursorRow()); game > 0) games.push_back(game);
  return games;
}

int32_t DatabaseListWindow::CurrentGameNumber() {
  if (CursorRow() < 0) return -1;
  const int32_t game = RowToGame(CursorRow());
  return game > 0 ? game : -1;
}

void DatabaseListWindow::RedrawRow(int64_t row) {
  const int visible = static_cast<int>(row - TopRow());
  if (visible >= 0 && visible < VisibleRows()) InvalidateLines(visible, visible + 1);
}

DatabaseListWindow::RowItem DatabaseListWindow::ItemOf(int32_t game) {
  // Any kind other than game or text is treated as unreadable.
  switch (database_ ? database_->GetItemKind(game) : 0) {
    case kGameRecord: return RowItem::kGame;
    case kTextRecord: return RowItem::kText;
    default: return RowItem::kUnreadable;
  }
}

bool DatabaseListWindow::SaidUnreadable(int32_t game) {
  // Test and message in one: a caller that gets true just stops. Without a database it returns
  // false, so callers check that themselves.
  if (!database_ || ItemOf(game) != RowItem::kUnreadable) return false;
  host_->GameNotRead(*database_, game);
  return true;
}

bool DatabaseListWindow::RefusedForPgn() const {
  if (!database_ || !database_->AsPgnDatabase()) return false;
  ErrorBox(GetMessageText(msg::M_DB_NOT_OWN_KIND));
  return true;
}

void DatabaseListWindow::ToggleDeleted() {
  if (!database_ || RefusedForPgn()) return;
  SortedLONGArr rows;
  SelectedRows(rows);
  std::vector<int64_t> list;
  // The rows are copied so that the cursor row can stand in for an empty selection and one loop
  // serves both.
  for (uint32_t i = 0; i < rows.Count(); ++i) list.push_back(rows.Get(i));
  if (list.empty()) list.push_back(CursorRow());
  std::optional<WaitCursor> wait;
  if (list.size() > 1) wait.emplace();
  for (const int64_t row : list) {
    const int32_t game = RowToGame(row);
    // Skips rows that stand for no game.
    if (game <= 0) continue;
    // A record that cannot be read keeps what it holds; one row alone says so.
    if (list.size() == 1 ? SaidUnreadable(game) : ItemOf(game) == RowItem::kUnreadable) continue;
    // Called for its effect, ahead of the write that may fail; the error box below asks for the
    // fault of that write.
    TakeFileFault();
    if (database_->ToggleDeleted(game) != 0) {
      // The mark stays as it was, and the games after it are left alone: the box names
      // the file that took no write and why.
      const TQFileDatabase* file = database_->AsFileDatabase();
      const std::string path = file ? file->GetFullFilePath() : std::string();
      // Without a known cause the box shows the path by itself.
      const std::string cause = FileFaultText(path);
      ErrorBox(GetMessageText(msg::M_DB_DELETE_ERROR) + " " + std::to_string(game) + "\n" +
               (cause.empty() ? path : cause));
      RedrawRow(row);
      // Games toggled before the failure keep their new mark; nothing is rolled back.
      break;
    }
    RedrawRow(row);
  }
  update();
}

void DatabaseListWindow::ShowOverview() {
  const int32_t game = CurrentGameNumber();
  // SaidUnreadable stands last because it can show a message, which must not appear when there is
  // no game to speak of.
  if (!database_ || game <= 0 || SaidUnreadable(game)) return;
  GameHeader header;
  // A text item has a header but is no game, so it ends in a beep as well.
  if (database_->ReadHeader(game, header) != 0 || !header.IsGame()) {
    Beep();
    return;
  }
  host_->ShowOverview(*database_, game);
}

void DatabaseListWindow::EditGameHeader() {
  const int32_t game = CurrentGameNumber();
  // The refusal for PGN comes before the read test, so the user gets one message and not two.
  if (!database_ || game <= 0 || RefusedForPgn() || SaidUnreadable(game)) return;
  GameHeader header;
  if (database_->ReadHeader(game, header) != 0) return;
  // When the host returns false the edited header is dropped and nothing is written.
  if (!host_->EditHeader(header, *database_)) return;
  database_->WriteHeader(game, header);
  RedrawRow(CursorRow());
}

void DatabaseListWindow::CycleRowLayout(int64_t row) {
  if (layouts_.CycleRow(row - TopRow())) RedrawRow(row);
  FollowLayouts();
}

void DatabaseListWindow::GoToRow(int64_t row) {
  if (row < 0) row = 0;
  // In a list of 50 rows a request for 80 goes to row 49, and one for -3 to row 0.
  if (row >= RowCount()) row = RowCount() - 1;
  Rules().Selection().Clear();
  GoTo(row, 0);
  update();
}

void DatabaseListWindow::GoToGameNumber() {
  // People count from 1, rows from 0: cursor row 11 is offered as 12, and the answer 12 goes back
  // to row 11. The number is a place in the list and is not passed through RowToGame.
  int32_t value = static_cast<int32_t>(CursorRow() + 1);
  if (!Boxes().AskNumber(GetMessageText(msg::M_DB_GO_TO_GAME), value, 1, static_cast<int32_t>(RowCount()))) return;
  GoToRow(value - 1);
}

void DatabaseListWindow::SetMovePlies(int plies) {
  movePlies_ = std::clamp(plies, 0, kMaxRowPlies);
  // The header layout shows no moves, so without a move layout on the screen no repaint is needed.
  if (showMoves_) update();
}

void DatabaseListWindow::AskMovePlies() {
  int32_t value = movePlies_;
  // Cancelling leaves the layouts as they were.
  if (!Boxes().AskNumber(GetMessageText(msg::M_DB_MOVE_PLIES), value, 0, kMaxRowPlies)) return;
  layouts_.SetAll(kNamesMovesLayout);
  // Must come before SetMovePlies, which tests showMoves_.
  FollowLayouts();
  SetMovePlies(value);
  update();
}

int DatabaseListWindow::CycleLayout() {
  const int layout = layouts_.CycleAll();
  FollowLayouts();
  // Back in the header layout the list starts at its left edge, so that the first columns are in
  // view.
  if (layout == kHeaderLayout) Rules().HorizontalTo(0);
  Commit();
  Refresh(1);
  update();
  return layout;
}

void DatabaseListWindow::RunFilter() {
  // The selection holds row positions, which stand for other games once the filter changes; it is
  // cleared and the cursor goes to the top before the search runs.
  Rules().Selection().Clear();
  GoTo(0, 0);
  Search(1);
  if (!Filtered()) update();
  if (database_) host_->ShowStatusLine(database_->GetFilePath());
}

void DatabaseListWindow::ReloadSelected() {
  SortedLONGArr rows;
  SelectedRows(rows);
  // A repaint is enough to reload, because drawing a row reads its header from the database again.
  for (uint32_t i = 0; i < rows.Count(); ++i) RedrawRow(rows.Get(i));
}

void DatabaseListWindow::ChooseFont() {
  QFontDialog dialog(FontInUse(ListFont()), this);
  // The steps below find and change the dialog's child widgets, which exist just in Qt's own
  // dialog and not in the system's.
  dialog.setOption(QFontDialog::DontUseNativeDialog);
  dialog.setWindowTitle(Q(GetMessageText(msg::M_CHOOSE_FONT)));
  // Underline and strike-out are not kept with the list's font: they are not offered.
  for (QCheckBox* effect : dialog.findChildren<QCheckBox*>())
    if (QWidget* group = effect->parentWidget(); group && group != &dialog) group->hide();
  FitSampleToFont(dialog);
  if (dialog.exec() != QDialog::Accepted) return;
  // The font as the settings keep it, so that the next start shows the same.
  const QFont font = StoredListFont(ListFontSetting(dialog.selectedFont()), kDefaultFontHeight);
  SetListFont(font);
  SetListFontSetting(font);
  // Kept in step with the list font; otherwise deleted games would go on in the old face and size.
  deletedFont_ = font;
  deletedFont_.setItalic(true);
  update();
}

bool DatabaseListWindow::KeyInputList(int code) {
  switch (ListKeyOf(code)) {
    case ListKey::kSearch:
      // The key counts as handled even while a search is running, so it does not reach the base
      // list.
      if (!Searching()) SearchFromHere(true);
      return true;
    case ListKey::kGoToGame: GoToGameNumber(); return true;
    case ListKey::kMovePlies: AskMovePlies(); return true;
    case ListKey::kOverview: ShowOverview(); return true;
    case ListKey::kCycleLayout: CycleLayout(); return true;
    case ListKey::kEditHeader: EditGameHeader(); return true;
    case ListKey::kAttributes: SetGameAttributes(); return true;
    case ListKey::kReloadSelected: ReloadSelected(); return true;
    case ListKey::kColumnsLeft: title_->ShiftBorder(-1); return true;
    case ListKey::kColumnsRight: title_->ShiftBorder(1); return true;
    case ListKey::kToggleFilter:
      // The filter does not change under a running search; the key is then swallowed without
      // effect.
      if (!Searching()) {
        SetFiltered(!Filtered());
        RunFilter();
      }
      return true;
    case ListKey::kToggleDeleted: ToggleDeleted(); return true;
    // An unknown key leaves the switch and returns false, which lets ListKeys hand it to the base
    // list.
    case ListKey::kNone: break;
  }
  return false;
}

bool DatabaseListWindow::ListKeys(int code) { return KeyInputList(code) || ListWindow::KeyInput(code); }

// The host can take a key away from the list by returning true. ListKeys is the part without the
// host.
bool DatabaseListWindow::KeyInput(int code) { return host_->WindowKey(code) || ListKeys(code); }

RowTexts DatabaseListWindow::TextsOfRow(int64_t row) {
  RowTexts texts;
  const int32_t game = RowToGame(row);
  // A row without a game gives empty texts and no read error.
  if (game <= 0 || !database_) return texts;
  GameHeader header;
  if (database_->ReadHeader(game, header) != 0) {
    texts.readError = true;
    texts.white = ReadErrorText(game);
    return texts;
  }
  return HeaderRowTexts(header, options_);
}

DatabaseListWindow::DrawnRow DatabaseListWindow::RowContents(int64_t row) {
  DrawnRow drawn;
  // Lines beyond the 300th have layout -1 and leave here before any record is read.
  const int layout = layouts_.Of(row - TopRow());
  const int32_t game = RowToGame(row);
  if (layout < 0 || game <= 0 || !database_) return drawn;
  drawn.layout = layout;
  GameHeader header;
  if (database_->ReadHeader(game, header) != 0) {
    drawn.texts.readError = true;
    drawn.texts.white = ReadErrorText(game);
    return drawn;
  }
  drawn.texts = HeaderRowTexts(header, options_);
  // The header layout is done at this point; the game body, a second read, is fetched just for
  // rows that show moves.
  if (layout == kHeaderLayout) return drawn;
  if (layout == kNamesMovesLayout) drawn.line = NamesLine(header, options_.firstNameLength);
  if (!header.IsGame()) {
    drawn.moves = "Text";
    return drawn;
  }
  TQGame body;
  const int plies = std::min(movePlies_, kMaxRowPlies);
  // The names line is already set, so a game with a good header and a bad body still shows its
  // players beside "Read error".
  if (database_->ReadGameBody(game, body, plies, true) != 0) {
    drawn.moves = "Read error";
    return drawn;
  }
  // Two limits apply, the ply count and the text length; whichever is reached first ends the line.
  drawn.moves = body.body.MainLineText(0, plies).ToUtf8().substr(0, kMaxMoveChars);
  return drawn;
}

int DatabaseListWindow::DrawRow(QPainter& painter, int64_t row, QPoint at, int32_t firstColumn, RowBounds&) {
  const DrawnRow drawn = RowContents(row);
  if (drawn.layout < 0) return 0;
  const RowTexts& t = drawn.texts;
  const GameTitleLayout& columns = title_->Columns();
  // The horizontal scroll in pixels: three columns of 8 pixels move the content 24 to the left.
  const int offset = firstColumn * CharWidth();
  const QFontMetrics metrics(ListFont());
  // Qt places text by its baseline, while `at` is the top of the row.
  const int baseline = at.y() + metrics.ascent();
  painter.setFont(t.deleted ? deletedFont_ : ListFont());
  painter.setPen(t.deleted ? QColor(128, 128, 128) : QColor(Qt::black));
  // An error text ignores columns and scrolling, so it stays visible wherever the list is
  // scrolled.
  if (t.readError) {
    painter.drawText(at.x() + 2, baseline, Q(t.white));
    return 0;
  }
  if (drawn.layout != kHeaderLayout) {
    // Rows with moves use the italic font whether deleted or not; the grey pen set above still
    // marks the deleted ones.
    painter.setFont(deletedFont_);
    int x = at.x() + 2;
    if (drawn.layout == kNamesMovesLayout) {
      // A width not yet set, 0 or less, is replaced by 200 pixels.
      const int width = columns.width1 > 0 ? columns.width1 : 200;
      painter.drawText(x, baseline, Fitted(metrics, Q(drawn.line), width));
      x = columns.x[2] - offset;
    }
    painter.drawText(x, baseline, Q(drawn.moves));
    return 0;
  }
  const auto xOf = [&](int column) { return columns.x[static_cast<size_t>(column)] - offset + at.x(); };
  if (columns.visible[0]) painter.drawText(xOf(0), baseline, QString::number(RowToGame(row)));
  // The names, black shortened to end before the tournament column.
  QString names = Q(t.white);
  // A rating of 0 means none and is left out. Two rated players give "White 2500-Black 2400", an
  // unrated pair "White-Black".
  if (t.whiteElo != 0) names += " " + QString::number(t.whiteElo);
  if (!t.black.empty()) {
    names += "-" + Q(t.black);
    if (t.blackElo != 0) names += " " + QString::number(t.blackElo);
  }
  // With the names at 50 and the tournament at 250, 198 pixels are left; two keep the columns
  // apart. The maximum guards against a border moved past its neighbour.
  painter.drawText(xOf(1), baseline, Fitted(metrics, names, std::max(0, columns.x[2] - columns.x[1] - 2)));
  const int tournamentWidth = columns.width2 > 0 ? columns.width2 : 150;
  // Like the names, this column is drawn without a visibility test; the others depend on
  // columns.visible.
  painter.drawText(xOf(2), baseline, Fitted(metrics, Q(t.tournament), tournamentWidth));
  if (columns.visible[3]) painter.drawText(xOf(3), baseline, Q(t.year));
  if (columns.visible[4]) painter.drawText(xOf(4), baseline, Q(t.eco));
  if (columns.visible[5]) painter.drawText(xOf(5), baseline, Q(t.result));
  if (columns.visible[6]) painter.drawText(xOf(6), baseline, Q(t.flags));
  // One star for each bit set: a medal word with bits 0, 1 and 3 draws three.
  if (columns.visible[7] && t.medals != 0) painter.drawText(xOf(7), baseline, QString(std::popcount(t.medals), QLatin1Char('*')));
  if (columns.visible[8] && t.moves != 0) painter.drawText(xOf(8), baseline, QString::number(t.moves));
  return 0;
}

}  // namespace zh
