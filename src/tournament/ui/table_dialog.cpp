/*
 * Shows a crosstable in a dialog and lets the user step through tournaments, reread, resize, copy,
 * print or pick a game from it. The entry points at the end fetch or take a game list, hand it to
 * the dialog and block until it closes. The dialog owns that list, and BuildTable makes a new
 * table widget from it whenever the list, the tolerance or the font height changes, because a
 * table reads its display settings only at construction. Settings, printer and parent window come
 * from the installed environment first, then from the running program.
 */
#include "tournament/ui/table_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QString>
#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <utility>

#include "shell/app_params.h"
#include "shell/help_ids.h"
#include "shell/message_ids.h"
#include "app/ui/print_commands.h"
#include "app/ui/print_device_qt.h"
#include "app/ui/small_dialogs.h"
#include "shell/ui/app_shell.h"
#include "core/services.h"
#include "core/toolbox/file_fault.h"
#include "database/database.h"
#include "widgets/help_viewer.h"

namespace zh {

namespace {

constexpr int kFieldMinimum = 1;
constexpr int kFieldMaximum = 999;
constexpr int kFrameWidth = 2;

// Converts one code point, which can take several bytes in UTF-8, hence a string and not a char.
std::string Utf8Of(char32_t c) {
  return QString::fromUcs4(&c, 1).toStdString();
}

AppParams* ProgramSettings() {
  AppShell* app = AppShell::Instance();
  return app ? app->App() : nullptr;
}

QWidget* ProgramParent() {
  if (AppShell* app = AppShell::Instance())
    if (QWidget* w = app->CurrentWorkWindow()) return w;
  return QApplication::activeWindow();
}

// An installed settings function has the last word: if it answers null, there is no fallback to
// the program's settings, so callers test the result.
AppParams* TableSettings() {
  auto& env = InstalledCrosstableEnvironment();
  return env.settings ? env.settings() : ProgramSettings();
}

}  // namespace

// One shared, mutable object: a change made through the reference holds for every later dialog and
// print.
CrosstableEnvironment& InstalledCrosstableEnvironment() {
  static CrosstableEnvironment environment;
  return environment;
}

// Everything in the bottom row is placed outward from the centred close button. For 800 by 600,
// top is 560 and close starts at 350; leftwards follow previous at 295, the font field at 220 and
// round robin at 165, rightwards next at 465, copy at 530 and print at 665. The frame is given by
// its corners, (10, 10) and (780, 530), both inside it.
TableDialogGeometry TableDialogLayout(QSize size) {
  constexpr int kWide = 100, kNarrow = 40, kHeight = 30, kFieldWidth = 60, kFieldHeight = 25,
                kGap = 15;
  TableDialogGeometry g;
  const int top = size.height() - 40;
  const int closeX = (size.width() - kWide) / 2;
  g.close = QRect(closeX, top, kWide, kHeight);
  g.previous = QRect(closeX - kGap - kNarrow, top, kNarrow, kHeight);
  g.fontHeight = QRect(g.previous.x() - kGap - kFieldWidth, top, kFieldWidth, kFieldHeight);
  g.roundRobin = QRect(g.fontHeight.x() - kGap - kNarrow, top, kNarrow, kHeight);
  g.next = QRect(closeX + kWide + kGap, top, kNarrow, kHeight);
  const int nextRight = g.next.x() + kNarrow;
  g.copy = QRect(nextRight + 25, top, kWide, kHeight);
  g.print = QRect(g.copy.x() + kWide + 35, top, kWide, kHeight);
  g.frame = QRect(QPoint(10, 10), QPoint(size.width() - 20, top - 30));
  return g;
}

TableDialog::TableDialog(QWidget* parent, Database& database, int32_t game, bool navigation)
    : QDialog(parent), database_(database), currentGame_(game) {
  // The saved height may lie outside the usable range, so it is clamped; without settings the
  // member's default of 16 stays.
  if (const AppParams* app = TableSettings())
    fontHeight_ = std::clamp<int>(app->tableFont, kSmallestFont, kLargestFont);
  // The frame is created first, and tables later, so that as siblings the tables are stacked above
  // it.
  frame_ = new QFrame(this);
  frame_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  frame_->setLineWidth(kFrameWidth);
  close_ = new QPushButton(QString::fromUtf8(GetMessageTextPlain(msg::M_LOG_CLOSE).c_str()), this);
  previous_ = new QPushButton("<", this);
  next_ = new QPushButton(">", this);
  copy_ = new QPushButton("ASCII->Clip", this);
  roundRobin_ = new QPushButton("RR!", this);
  print_ = new QPushButton("Print", this);
  fontField_ = new QSpinBox(this);
  fontField_->setRange(kFieldMinimum, kFieldMaximum);
  fontField_->setValue(fontHeight_);
  previous_->setVisible(navigation);
  next_->setVisible(navigation);
  // Buttons in a QDialog are auto-default unless told otherwise; then Enter in the font field
  // would also press one of them instead of just finishing the edit.
  for (QPushButton* b : {close_, previous_, next_, copy_, roundRobin_, print_})
    b->setAutoDefault(false);
  connect(close_, &QPushButton::clicked, this, &QDialog::accept);
  connect(previous_, &QPushButton::clicked, this, [this] { Step(false); });
  connect(next_, &QPushButton::clicked, this, [this] { Step(true); });
  connect(roundRobin_, &QPushButton::clicked, this, [this] { ToggleRoundRobin(); });
  connect(copy_, &QPushButton::clicked, this, [this] { CopyAsText(); });
  connect(print_, &QPushButton::clicked, this, [this] { PrintTable(); });
  connect(fontField_, &QSpinBox::editingFinished, this, [this] { ApplyFontHeight(); });
  // F1 shows the section of the database window's page that describes this dialog.
  setProperty(kHelpIdProperty, help::kDatabaseWindow);
  setProperty(kHelpSectionProperty, QString::fromUtf8(help::kCrosstableSection.data(),
                                                      static_cast<qsizetype>(help::kCrosstableSection.size())));
  // A dialog is 20 smaller than its parent each way, but at least 200: a parent of 1000 by 150
  // gives 980 by 200.
  if (parent) resize(std::max(parent->width() - 20, 200), std::max(parent->height() - 20, 200));
  // A hidden widget gets its resize event only when it is shown, so the first layout is done here.
  LayOut();
}

TableDialog::~TableDialog() = default;

// Collects the present state for the next table. A table already built keeps its own copy, so
// changes here reach the screen only through BuildTable.
TableDisplay TableDialog::Display() const {
  TableDisplay display;
  display.fontHeight = fontHeight_;
  display.tolerance = tolerance_;
  if (const AppParams* app = TableSettings()) {
    display.characters.draw = Utf8Of(app->remisChar);
    display.characters.white = Utf8Of(app->whiteColorChar);
    display.characters.black = Utf8Of(app->blackColorChar);
  }
  return display;
}

void TableDialog::LoadTournament(int32_t game) { LoadTournamentGames(database_.GamesOfTournament(game)); }

// Takes ownership of the list. A null or empty one returns before the current list and table are
// touched.
void TableDialog::LoadTournamentGames(std::unique_ptr<SortedLONGArr> list) {
  if (!list) return;
  if (list->Count() == 0) {
    ErrorBox("No games / only texts in tournament");
    return;
  }
  gameList_ = std::move(list);
  BuildTable();
}

// Unlike LoadTournamentGames, this builds a table for an empty list too, without a box; a null
// list drops the old one and builds nothing.
void TableDialog::ShowGames(std::unique_ptr<SortedLONGArr> games) {
  gameList_ = std::move(games);
  if (gameList_) BuildTable();
}

// Replaces the table widget. The old one is deleted at once, so this must not be called from
// within that table's own event handlers.
void TableDialog::BuildTable() {
  delete table_;
  table_ = nullptr;
  if (!gameList_) return;
  table_ = new TournamentTable(this, database_, GameNumberRange::FromList(*gameList_), Display());
  // This runs inside the table's double-click handler, so it only reads the click and closes the
  // dialog. It closes whatever the answer is, including -1 from a table without a kind.
  table_->pickLink = [this] {
    pickedGame_ = table_->GameAtClick();
    accept();
  };
  LayOut();
  // A child made after its parent is on screen stays hidden until it is shown explicitly.
  table_->show();
}

void TableDialog::LayOut() {
  const TableDialogGeometry g = TableDialogLayout(size());
  close_->setGeometry(g.close);
  previous_->setGeometry(g.previous);
  next_->setGeometry(g.next);
  copy_->setGeometry(g.copy);
  roundRobin_->setGeometry(g.roundRobin);
  print_->setGeometry(g.print);
  fontField_->setGeometry(g.fontHeight);
  frame_->setGeometry(g.frame);
  // The inset on each side keeps the sunken border visible: a frame from (10, 10) to (780, 530)
  // holds a table from (12, 12) to (778, 528).
  if (table_)
    table_->setGeometry(g.frame.adjusted(kFrameWidth, kFrameWidth, -kFrameWidth, -kFrameWidth));
}

void TableDialog::resizeEvent(QResizeEvent*) {
  LayOut();
}

// Forward asks about the game after the current one, backward about the current game itself. An
// answer below 1, or the current game again, means there is nowhere to go. Each step returns to
// the strict reading.
void TableDialog::Step(bool forward) {
  tolerance_ = kStrictRoundRobin;
  const int32_t answer = forward ? database_.TournamentEdge(currentGame_ + 1, 1)
                                 : database_.TournamentEdge(currentGame_, 0);
  if (answer < 1 || answer == currentGame_) return;
  gameList_.reset();
  LoadTournament(answer);
  currentGame_ = answer;
}

void TableDialog::ToggleRoundRobin() {
  tolerance_ = tolerance_ == kStrictRoundRobin ? kLooseRoundRobin : kStrictRoundRobin;
  BuildTable();
}

// The field accepts 1 to 999 but the table only 4 to 128, so 2 becomes 4 and 500 becomes 128, and
// the field is set to show it. editingFinished also comes when the field merely loses focus, so an
// unchanged height returns without a rebuild. A new height is stored in the settings for later
// dialogs.
void TableDialog::ApplyFontHeight() {
  const int height = std::clamp(fontField_->value(), kSmallestFont, kLargestFont);
  fontField_->setValue(height);
  if (height == fontHeight_ && table_) return;
  fontHeight_ = height;
  if (AppParams* app = TableSettings()) app->tableFont = static_cast<int16_t>(height);
  BuildTable();
}

// The whole text goes to the clipboard, however long it is.
void TableDialog::CopyAsText() {
  if (!table_) return;
  if (!table_->CanCutTable()) {
    ErrorBox("Cant cut table");
    return;
  }
  const int choice = AskChoiceOfTwo("Formatting", "Fill with spaces", "Fill with tabs", 1);
  // Only answer 2 gives tabs; any other gives spaces.
  const std::string text = table_->WriteText(choice == 2);
  QClipboard* clipboard = QApplication::clipboard();
  clipboard->clear();
  clipboard->setText(QString::fromStdString(text));
}

bool TableDialog::PrintTable() {
  // The program's printer: that of its printing service, which the other windows
  // print through too; a service of its own over the program's settings without one.
  auto& env = InstalledCrosstableEnvironment();
  AppShell* app = AppShell::Instance();
  PrintService* shared = app ? app->Printing() : nullptr;
  // Declared at function level because the printer taken from it below is used until the job has
  // been copied from it.
  std::unique_ptr<PrintService> service;
  if (!env.printer && !shared && ProgramSettings())
    service = std::make_unique<PrintService>(*ProgramSettings(), std::array<SharedPieceSet, 4>{});
  if (!shared) shared = service.get();
  QPrinter* printer = env.printer ? env.printer() : shared ? &shared->Printer() : nullptr;
  if (!table_ || !table_->Kind() || !printer) return false;
  // To a printer, or into a PDF file that the user picks and is told of.
  if (!ChoosePrintTarget(*printer, "crosstable")) return false;
  const TableLayout& layout = table_->Layout();
  // The job paints on a printer of its own: no fault of an earlier job stays with it.
  const std::unique_ptr<QPrinter> job = JobPrinterLike(*printer);
  printer = job.get();
  QPainter painter;
  TakeFileFault();
  if (!painter.begin(printer)) {
    NoteRefusedPrintFile(*printer);
    ErrorBox(PrintRefusedText(PrinterNameOf(*printer)));
    return false;
  }
  const QRect page = printer->pageLayout().paintRectPixels(printer->resolution());
  // The table is scaled to the full page width, so the loop below counts in table units: a page of
  // 2000 by 3000 pixels and a table 1000 wide give a scale of 2 and a page height of 1500.
  const double scale =
      static_cast<double>(page.width()) / static_cast<double>(std::max<int64_t>(1, layout.width));
  const int64_t pageHeight = static_cast<int64_t>(page.height() / scale);
  // Every page starts with the title and the head, then as many whole rows as fit.
  const int64_t head = layout.rows.empty() ? layout.titleBottom : layout.rows.front().begin;
  const auto fonts = TableFonts(table_->Display().fontHeight);
  const int64_t width = layout.width;
  int64_t from = head;
  size_t row = 0;
  bool first = true;
  // The first page is printed even if nothing lies below the head. With a head of 100, a page
  // height of 500 and adjoining rows of 30, the first page may reach 500; 13 rows end by 490, so
  // it stops there and row 13 opens the next page.
  while (first || from < layout.height) {
    // At least 1, so that the loop still advances when the head alone fills the page.
    int64_t to = from + std::max<int64_t>(1, pageHeight - head);
    if (row < layout.rows.size()) {
      size_t last = row;
      while (last < layout.rows.size() && layout.rows[last].end <= to) ++last;
      if (last == row) last = row + 1;  // a row taller than a page stands alone
      to = last < layout.rows.size() ? layout.rows[last].begin
                                     : std::max(to, layout.rows.back().end);
      row = last;
    }
    if (!first) printer->newPage();
    first = false;
    painter.save();
    painter.scale(scale, scale);
    painter.setClipRect(QRect(0, 0, static_cast<int>(width), static_cast<int>(head)));
    PaintTableLayout(painter, layout, fonts,
                     QRect(0, 0, static_cast<int>(width), static_cast<int>(head)));
    // Moves the body up to just below the head: a page starting at 490 with a head of 100 shifts
    // by -390.
    painter.translate(0, static_cast<double>(head - from));
    const QRect body(0, static_cast<int>(from), static_cast<int>(width),
                     static_cast<int>(to - from));
    // PaintTableLayout draws whole texts that merely touch the area, so the clip is what cuts off
    // neighbouring rows.
    painter.setClipRect(body);
    PaintTableLayout(painter, layout, fonts, body);
    painter.restore();
    from = to;
  }
  // Ending the painter finishes the print job, so its result is needed before the outcome can be
  // judged.
  if (!PrintedWhole(*printer, painter.end())) {
    TellPrintFailed(PrinterNameOf(*printer));
    return false;
  }
  TellWherePrinted(*printer);
  return true;
}

// The list is fetched before the dialog exists, so a database without such lists never opens one.
// An empty list is reported in a box, and the dialog then runs without a table.
int32_t ShowTournamentCrosstable(Database& database, int32_t game, int32_t* picked,
                                 bool navigation) {
  if (picked) *picked = -1;
  std::unique_ptr<SortedLONGArr> list = database.GamesOfTournament(game);
  if (!list) {
    // Only the program's own kind of database keeps the lists that a crosstable needs.
    ErrorBox(GetMessageText(msg::M_DB_NOT_OWN_KIND));
    if (picked) *picked = 0;
    return game;
  }
  auto& env = InstalledCrosstableEnvironment();
  TableDialog dialog(env.parent ? env.parent() : ProgramParent(), database, game, navigation);
  dialog.LoadTournamentGames(std::move(list));
  dialog.exec();
  if (picked) *picked = dialog.PickedGame();
  return dialog.CurrentGame();
}

int32_t ShowGamesCrosstable(Database& database, std::unique_ptr<SortedLONGArr> games,
                            int32_t* picked, bool navigation) {
  if (picked) *picked = -1;
  // Read before the list is moved away. It is the game from which stepping starts, 0 for a null or
  // empty list.
  const int32_t first = games && games->Count() > 0 ? games->Get(0) : 0;
  auto& env = InstalledCrosstableEnvironment();
  TableDialog dialog(env.parent ? env.parent() : ProgramParent(), database, first, navigation);
  dialog.ShowGames(std::move(games));
  dialog.exec();
  if (picked) *picked = dialog.PickedGame();
  return dialog.CurrentGame();
}

}  // namespace zh
