/*
 * Shows a game as rows of laid-out text and keeps the list's cursor and the game's cursor on the
 * same move. Reformat hands the game's cursor to the layout, whose lines become the list's rows;
 * for each row DrawRow lets the layout paint back through SetFont, SetColour, DrawText and the
 * icon calls. A move of the list cursor arrives in CursorMoved, which moves the game, while
 * UpdateMaterial goes the other way and puts the list cursor on the game's current move. The busy_
 * flag is raised while either direction runs, so that one does not set off the other. A new width
 * or font needs a new layout, since positions are measured with the slot fonts.
 */
#include "gamewindow/ui/notation_window.h"

#include <QFontMetrics>
#include <QMenu>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>

#include "shell/app_params.h"
#include "shell/gui_tables.h"
#include "shell/message_ids.h"
#include "app/ui/notation_icons.h"
#include "app/ui/small_dialogs.h"
#include "app/ui/small_widgets.h"
#include "widgets/frames.h"
#include "widgets/resource_dialog.h"
#include "shell/ui/app_shell.h"
#include "shell/long_jobs.h"
#include "core/services.h"
#include "database/game/game_cursor.h"
#include "database/game/game_item.h"
#include "gamewindow/command_table.h"
#include "gamewindow/notation_entries.h"
#include "gamewindow/ui/game_window.h"

namespace zh {

namespace {

NotationWindow* current = nullptr;

constexpr int kSystemColour = 21;
constexpr int kPlainColour = 8;
constexpr int kSlotFonts[6] = {3, 0, 1, 4, 2, 5};  // the list's row font of slots 1-6

constexpr int kMsgSearchPosition = msg::M_NOTA_SEARCH_POSITION;
constexpr int kMsgDeleteVariation = msg::M_GW_DELETE_VARIATION;
constexpr int kMsgPromoteVariation = msg::M_GW_PROMOTE_VARIATION;
constexpr int kMsgCutRest = msg::M_NOTA_DELETE_REST;
constexpr int kMsgCutBefore = msg::M_NOTA_DELETE_BEFORE;
constexpr int kMsgRemoveCommentary = msg::M_NOTA_REMOVE_COMMENTARY;
constexpr int kMsgRemoveTimes = msg::M_NOTA_REMOVE_TIMES;
constexpr int kMsgTextBefore = msg::M_NOTA_TEXT_BEFORE;
constexpr int kMsgTextAfter = msg::M_NOTA_TEXT_AFTER;
constexpr int kMsgMoveSymbols = msg::M_NOTA_MOVE_SYMBOLS;
constexpr int kMsgEvalSymbols = msg::M_NOTA_EVAL_SYMBOLS;
constexpr int kMsgMoveColour = msg::M_ENGINE_SELECT_COLOUR;
constexpr int kMsgDiagramMark = msg::M_NOTA_DIAGRAM_MARK;
constexpr int kMsgMaterial = msg::M_MEDAL_10;
constexpr int kMsgFont = msg::M_CHOOSE_FONT;

// A menu item's text: its "~" marker becomes the accelerator, as in every other menu.
QString Text(int id) { return MenuText(GetMessageText(id)); }

// An empty face becomes Arial and a height of zero or less becomes 16 pixels, as Qt accepts only
// pixel sizes above zero.
QFont FontOf(const FontSpec& stored) {
  QFont font(QString::fromUtf8(DisplayFace(stored.face.empty() ? "Arial" : stored.face)));
  font.setPixelSize(stored.height > 0 ? stored.height : 16);
  return font;
}

}  // namespace

// The two title lines above the rows.
class NotationWindow::Title final : public ListTitleWindow {
 public:
  explicit Title(QWidget* parent) : ListTitleWindow(parent) {}
  int TitleRows() const override { return 2; }
};

NotationWindow* NotationWindow::Current() { return current; }

// Both links.app and links.cursor are dereferenced in the initialiser list, so neither may be
// null. The layout gets this window itself, for its measuring and painting calls.
NotationWindow::NotationWindow(QWidget* parent, const NotationLinks& links, bool flag)
    : ListWindow(parent, flag ? kFlagStyle : kStyle, FontOf(links.app->fontNota)),
      links_(links),
      nota_(*this, *links.cursor) {
  current = this;
  // Labelled and indented variations, lines not justified. The layout shows fold
  // marks and honours folded variation lists, so that what a click on a fold mark
  // does is what the user sees.
  nota_.options.labelled = true;
  nota_.options.indented = true;
  nota_.options.justified = false;
  nota_.options.folding = true;
  nota_.options.startEntry = true;
  title_ = new Title(this);
  SetTitleWindow(title_);
  // The base already has this font, but its constructor cannot reach the override here. Setting it
  // once more fills fonts_, which measuring and painting read.
  SetListFont(ListFont());
  if (links_.app->matDispl) ToggleMaterialDisplay();
  links_.app->Attach(&watch_);
  ApplyBackground();
}

NotationWindow::~NotationWindow() {
  // The watch is a member of this window, so it must leave the settings' list before it is
  // destroyed with the window.
  links_.app->Detach(&watch_);
  // If a newer window has taken over the pointer meanwhile, it stays the current one.
  if (current == this) current = nullptr;
}

// Runs once at construction and again at each notice from the settings. The material display keeps
// colour 15 whichever way winColors is set.
void NotationWindow::ApplyBackground() {
  SetBackgroundColor(links_.app->winColors ? kSystemColour : kPlainColour);
  if (material_) FillBackground(*material_, 15);
  update();
}

// The array is indexed by RowFontKind, not by slot; SlotFont translates. The two colours set here
// therefore show up in slots 3 and 5, whose entries in kSlotFonts are 1 and 2.
void NotationWindow::MakeSlotFonts() {
  for (int i = 0; i < 6; ++i) fonts_[i] = Font(static_cast<RowFontKind>(i));
  fonts_[1].colour = NamedQColor(1);
  fonts_[2].colour = NamedQColor(2);
}

void NotationWindow::SetListFont(const QFont& font) {
  ListWindow::SetListFont(font);
  MakeSlotFonts();
}

// Slots count from 1, and a number outside 1 to 6 is pulled to the nearest end. Slot 1 gives
// fonts_[3]; slot 9 is read as 6 and gives fonts_[5].
const RowFont& NotationWindow::SlotFont(int slot) const {
  return fonts_[static_cast<size_t>(kSlotFonts[std::clamp(slot, 1, 6) - 1])];
}

// ---- layout and current move

void NotationWindow::Reformat(bool scroll) {
  // Until the flag drops, CursorMoved only notes a new place without moving the game, and
  // UpdateMaterial returns at once. The list can thus be reset and refreshed without touching the
  // game's position.
  busy_ = true;
  if (scroll) Reset();
  // The layout works on its own cursor, so the game's present place has to be handed over before
  // each layout.
  nota_.Cursor() = *links_.cursor;
  nota_.options.stopAtQuestion = training != 0;
  nota_.Layout(true);
  // The scroll bar waits until after Layout, when GetRowCount gives the new number of lines.
  // Without scrolling, as after a click on a fold mark, the list is neither reset nor given a new
  // scroll range.
  if (scroll) {
    UpdateScrollBar();
    ListWindow::Refresh(3);
  } else {
    ListWindow::Refresh(0);
  }
  busy_ = false;
}

// The order matters: the line width steers the layout, and UpdateMaterial then brings the list
// cursor back to the current move, which Reformat(true) has reset.
void NotationWindow::FitToWidth() {
  nota_.lineWidth = static_cast<int16_t>(NotationLayoutWidth(width()));
  Reformat(true);
  UpdateMaterial();
}

// Besides the board of the material display, this moves the list cursor to the game's current
// move. If the layout has no entry for that move, the list cursor stays and only the display is
// redrawn.
void NotationWindow::UpdateMaterial() {
  if (busy_) return;
  if (const auto place = FindCurrentEntry(nota_, *links_.cursor)) {
    busy_ = true;
    // Layout positions count from the unscrolled left edge, list positions from the visible one.
    // With 5 columns of 8 pixels scrolled off, layout x 100 becomes 60.
    GoTo(place->row, place->x - Rules().FirstColumn() * CharWidth());
    busy_ = false;
  }
  RedrawMaterial();
}

void NotationWindow::RedrawMaterial() {
  if (!material_) return;
  material_->GetBoard() = links_.cursor->GetPosition().board;
  material_->update();
}

int NotationWindow::CursorLayoutX() const { return Rules().CursorX() + Rules().FirstColumn() * CharWidth(); }

// The lower bound of 1 keeps a zero character width from dividing by zero. A line width of 400 at
// 8 pixels per character gives 50 columns.
int32_t NotationWindow::GetColumnCount() { return nota_.lineWidth / std::max(1, CharWidth()); }

// Two title rows, one row per layout line and 40 spare pixels each way: 10 lines of 16 pixels give
// a height of 32 + 160 + 40 = 232.
QSize NotationWindow::GetPreferredSize() const {
  return QSize(nota_.lineWidth + 40,
               2 * RowHeight() + static_cast<int>(nota_.Lines().size()) * RowHeight() + 40);
}

void NotationWindow::resizeEvent(QResizeEvent* event) {
  ListWindow::resizeEvent(event);
  // Only a new width changes the line breaks, so a change of height alone just repaints. Starting
  // from -1, lastWidth_ makes the first resize lay out in any case.
  if (width() != lastWidth_) {
    lastWidth_ = width();
    FitToWidth();
  }
  update();
}

// ---- clicks and keys

void NotationWindow::CursorMoved(int64_t row, int32_t x, bool) {
  // Adds back what is scrolled off to the left, the reverse of the step in UpdateMaterial.
  const int layoutX = x + Rules().FirstColumn() * CharWidth();
  // A repeated report of the same place does nothing. The position is narrowed before comparing
  // because lastX_ holds it in 16 bits.
  if (!clicksEnabled_ || (row == lastRow_ && static_cast<int16_t>(layoutX) == lastX_)) return;
  // While busy the move came from this window's own work, so the game stays put, but the place is
  // still recorded below.
  if (!busy_) {
    const NotaClick click = GoToEntry(nota_, *links_.cursor, static_cast<int>(row), layoutX, true);
    busy_ = true;
    // A set moveClick takes over the refresh, and a fold click is then not laid out here. The
    // handler gets the address of the NotationView base, which can differ from that of the whole
    // window, so it must cast back to exactly that type.
    if (moveClick.IsSet())
      moveClick.Call(reinterpret_cast<std::intptr_t>(static_cast<NotationView*>(this)));
    else if (click == NotaClick::kFolded)
      Reformat(false);
    busy_ = false;
  }
  lastRow_ = static_cast<int32_t>(row);
  lastX_ = static_cast<int16_t>(layoutX);
  RedrawMaterial();
}

// Collects the list's scroll state for the layout, which picks the neighbouring entry and the
// first column needed to show it. The result is true even when there is no further entry, so the
// key counts as used at either end of the game.
bool NotationWindow::StepEntry(int direction) {
  NotaView view;
  view.top = TopRow();
  view.visibleRows = VisibleRows();
  view.firstColumn = Rules().FirstColumn();
  view.visibleColumns = Rules().VisibleColumns();
  view.columnCount = GetColumnCount();
  view.charWidth = CharWidth();
  view.row = static_cast<int>(CursorRow());
  view.x = CursorLayoutX();
  const NotaStep step = direction > 0 ? NextEntry(nota_, view) : PreviousEntry(nota_, view);
  if (!step.found) return true;
  // Scrolling comes before GoTo, whose position is relative to the new first column. An entry at
  // layout x 200, with the first column now 10 and characters 8 pixels wide, is reached at 120.
  if (step.firstColumn != view.firstColumn) Rules().HorizontalTo(step.firstColumn);
  GoTo(step.row, step.x - step.firstColumn * CharWidth());
  return true;
}

bool NotationWindow::KeyInput(int code) {
  if (code == key::kLeft || code == key::kRight) return StepEntry(code == key::kRight ? 1 : -1);
  return ListWindow::KeyInput(code);
}

// Serves keys passed in through the NotationView interface; false leaves every key but left and
// right to the caller.
bool NotationWindow::HandleKey(int keyCode) {
  if (keyCode != key::kLeft && keyCode != key::kRight) return false;
  return StepEntry(keyCode == key::kRight ? 1 : -1);
}

QRect NotationWindow::GetCellRect(int64_t row, int32_t x) {
  // The layout's span is turned back into list coordinates. Its right end is inclusive, hence the
  // + 1: left 40 and right 79 give a width of 40.
  const int shift = Rules().FirstColumn() * CharWidth();
  const NotaSpan span = GetCursorSpan(nota_, static_cast<int>(row), x + shift);
  // An empty span marks nothing: a cell outside the rows area.
  if (span.empty) return QRect(-2, 0, 1, 1);
  return QRect(span.left - shift, 0, span.right - span.left + 1, RowHeight());
}

// ---- painting

int NotationWindow::DrawRow(QPainter& painter, int64_t row, QPoint at, int32_t firstColumn, RowBounds&) {
  // A row past the last line paints nothing and returns 1; a painted row returns 0.
  if (row >= GetRowCount()) return 1;
  // Set only for the length of this call. The painting callbacks check it, so outside a row they
  // draw nothing.
  painter_ = &painter;
  // Where layout x 0 falls on the painter; it turns negative once scrolled. With the row at x 4
  // and 5 columns of 8 pixels hidden it is -36.
  originX_ = at.x() - firstColumn * CharWidth();
  rowTop_ = at.y();
  paintRow_ = row;
  // Drops what this row painted before, and also what another row left at the same height before
  // scrolling, so painted_ matches the screen.
  std::erase_if(painted_, [&](const PaintedText& t) { return t.row == row || t.top == rowTop_; });
  // Each row starts from slot 1 with its font and colour, whatever the previous row ended with.
  slot_ = 1;
  painter.setFont(SlotFont(1).font);
  painter.setPen(SlotFont(1).colour);
  nota_.PaintLine(*this, static_cast<int>(row), at.y(), 0);
  painter_ = nullptr;
  return 0;
}

void NotationWindow::PaintTitle(QPainter& painter, int, int32_t firstColumn) {
  const TQGame* game = links_.cursor->Game();
  if (!game || !title_) return;
  const auto lines = NotationTitleLines(*game);
  // Every line is run through twice: once to add up the width of its pieces, since centring needs
  // the total, and once to draw them side by side.
  for (int i = 0; i < 2; ++i) {
    int textWidth = 0;
    for (const TitlePiece& p : lines[i])
      textWidth += QFontMetrics(Font(static_cast<RowFontKind>(p.font)).font).horizontalAdvance(QString::fromStdString(p.text));
    int x = CentredTitleX(title_->width(), textWidth, firstColumn * CharWidth());
    titleX_[i] = x;
    for (const TitlePiece& p : lines[i]) {
      const RowFont& f = Font(static_cast<RowFontKind>(p.font));
      // Pieces of font 2 come from fonts_ because the colour set in MakeSlotFonts exists only in
      // that copy. The font itself is the same, so the width measured above still holds.
      const RowFont& shown = p.font == 2 ? fonts_[2] : f;
      painter.setFont(shown.font);
      painter.setPen(shown.colour);
      const QFontMetrics m(shown.font);
      const QString text = QString::fromStdString(p.text);
      painter.drawText(x, i * RowHeight() + m.ascent(), text);
      x += m.horizontalAdvance(text);
    }
  }
}

// Measures with the same slot font that SetFont later gives the painter, so texts land where the
// layout reserved room for them.
int NotationWindow::TextWidth(int slot, std::string_view utf8) {
  return QFontMetrics(SlotFont(slot).font).horizontalAdvance(QString::fromUtf8(utf8.data(), static_cast<int>(utf8.size())));
}

int NotationWindow::FontHeight(int slot) { return QFontMetrics(SlotFont(slot).font).height(); }

int NotationWindow::TextHeight() {
  const QFontMetrics m(SlotFont(1).font);
  return m.ascent() + m.descent();
}

// Icons are square, 4 pixels lower than a row but at least 8: a row of 20 gives 16, a row of 10
// gives 8.
void NotationWindow::IconSize(int& width, int& height) { width = height = std::max(8, RowHeight() - 4); }

// The slot is remembered even without a painter, as SetColour needs it for the slot's own colour.
void NotationWindow::SetFont(int slot) {
  slot_ = slot;
  if (painter_) painter_->setFont(SlotFont(slot).font);
}

// Zero and all ones select the slot's own colour. With the kNotaRgb bit set, the low 24 bits are
// red, green and blue, so 0xFF8000 in them gives 255, 128, 0. Other values are numbers of named
// colours.
void NotationWindow::SetColour(uint32_t colour) {
  if (!painter_) return;
  if (colour == 0 || colour == 0xFFFFFFFF)
    painter_->setPen(SlotFont(slot_).colour);
  else if (colour & kNotaRgb)
    painter_->setPen(QColor((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF));
  else
    painter_->setPen(NamedQColor(static_cast<int>(colour)));
}

void NotationWindow::DrawText(int x, int y, std::string_view utf8) {
  if (!painter_) return;
  const QFontMetrics m(painter_->font());
  const QString text = QString::fromUtf8(utf8.data(), static_cast<int>(utf8.size()));
  // Qt draws text from its baseline, while y is the top of the text, so the ascent is added.
  painter_->drawText(originX_ + x, y + m.ascent(), text);
  painted_.push_back(PaintedText{paintRow_, originX_ + x, m.horizontalAdvance(text), y, std::string(utf8)});
}

void NotationWindow::DrawIcon(int x, int y, int icon) {
  if (!painter_) return;
  (void)y;  // the layout centres icons in its own line height; here they centre in the row
  int w = 0, h = 0;
  IconSize(w, h);
  // For a row of 20 pixels the icon size is 16 and the box a square of 14, starting 3 pixels below
  // the row's top.
  const QRect box(originX_ + x + 1, rowTop_ + (RowHeight() - h) / 2 + 1, w - 2, h - 2);
  if (const QImage picture = NotationIcon(icon); !picture.isNull()) {
    painter_->drawImage(box, picture);
    return;
  }
  // Reached when no picture exists for the icon. The pen is saved because the layout may go on
  // painting text in the colour it last set.
  painter_->save();
  painter_->setPen(NamedQColor(0));
  painter_->drawRect(box);
  const QPoint c = box.center();
  const int arm = std::max(2, box.width() / 3);
  if (icon <= 1) {  // a fold mark: plus when folded, minus when open
    painter_->drawLine(c.x() - arm, c.y(), c.x() + arm, c.y());
    if (icon == 0) painter_->drawLine(c.x(), c.y() - arm, c.x(), c.y() + arm);
  } else {
    painter_->fillRect(box.adjusted(arm, arm, -arm, -arm), NamedQColor(9));
  }
  painter_->restore();
}

void NotationWindow::DrawMedals(int x, int y, int width, int height, uint16_t bits) {
  if (!painter_ || bits == 0) return;
  painter_->fillRect(QRect(originX_ + x, y, width, height), NamedQColor(14));
}

// ---- material display and font

void NotationWindow::ToggleMaterialDisplay() {
  if (material_) {
    // The list must let go of the display before it is deleted.
    SetBottomWindow(nullptr, 0);
    delete material_;
    material_ = nullptr;
  } else if (links_.pieces) {
    material_ = new MaterialDisplay(this, *links_.pieces, kMaterialPieceSet);
    FillBackground(*material_, 15);
    SetBottomWindow(material_, kMaterialHeight);
    material_->show();
    RedrawMaterial();
  }
  update();
}

QFont NotationWindow::NotationFont(const FontSpec& font) { return FontOf(font); }

void NotationWindow::SetNotationFont(const FontSpec& font) {
  // The slot fonts have to be renewed before the layout runs, since it measures through them.
  SetListFont(FontOf(font));
  FitToWidth();
  update();
}

void NotationWindow::ChooseFont() {
  QFont font = Font(RowFontKind::kPlain).font;
  // When the dialog returns false, the list, the stored font and the layout all stay as they were.
  if (!RunFontDialog(GetMessageText(kMsgFont), font, false)) return;
  SetListFont(font);
  links_.app->fontNota = FontSpec{font.family().toStdString(), 0, font.pixelSize() > 0 ? font.pixelSize() : font.pointSize()};
  FitToWidth();
  update();
}

// ---- context menu

bool NotationWindow::ProcessRunning() const {
  // A linked function decides alone. Otherwise the application shell is asked, and without a shell
  // nothing counts as running.
  if (links_.processRunning) return links_.processRunning();
  AppShell* app = AppShell::Instance();
  return app && app->Jobs().IsProcessRunning();
}

void NotationWindow::ContextClick(int x, int y) {
  Commit();  // the right click's row first moves the game
  std::unique_ptr<QMenu> menu = BuildMenu();
  // Coordinates are those of the rows area, not of the whole window. The call to exec returns once
  // the menu is closed, and the menu is deleted after that.
  if (menu) menu->exec(Rows()->mapToGlobal(QPoint(x, y)));
}

std::unique_ptr<QMenu> NotationWindow::BuildMenu() {
  using namespace nota_menu;
  const NotationMenuRules rules = GetNotationMenuRules(*links_.cursor, ProcessRunning());
  if (!rules.opens) return nullptr;
  auto menu = std::make_unique<QMenu>();  // owned by the caller alone
  auto add = [&](QMenu& into, int item, const QString& text) {
    QAction* action = into.addAction(text);
    action->setData(item);
    action->setEnabled(rules.Enabled(item));
    // With the window as context object, Qt drops the connection when the window is destroyed.
    connect(action, &QAction::triggered, this, [this, item] { RunMenuItem(item); });
    return action;
  };
  // Fills a submenu with the game window's own actions. Qt's addActions does not take ownership,
  // so they outlive this menu and trigger what they trigger there; without a game window the
  // submenu stays empty.
  auto addSymbols = [&](int item, int textId, GameMenu which) {
    QMenu* sub = menu->addMenu(Text(textId));
    sub->menuAction()->setData(item);
    sub->menuAction()->setEnabled(rules.Enabled(item));
    if (links_.window)
      if (QMenu* symbols = links_.window->PopupMenu(which)) sub->addActions(symbols->actions());
  };
  // Offered only where a database window takes the search.
  add(*menu, kSearchPosition, Text(kMsgSearchPosition))
      ->setEnabled(rules.Enabled(kSearchPosition) && links_.searchPosition != nullptr &&
                   (!links_.takesPositionSearch || links_.takesPositionSearch()));
  menu->addSeparator();
  add(*menu, kPromoteVariation, Text(kMsgPromoteVariation));
  add(*menu, kDeleteVariation, Text(kMsgDeleteVariation));
  add(*menu, kCutRest, Text(kMsgCutRest));
  add(*menu, kCutBefore, Text(kMsgCutBefore));
  add(*menu, kRemoveCommentary, Text(kMsgRemoveCommentary));
  add(*menu, kRemoveTimes, Text(kMsgRemoveTimes));
  menu->addSeparator();
  add(*menu, kEditTextBefore, Text(kMsgTextBefore) + QStringLiteral("\tCtrl-Shift-A"));
  add(*menu, kEditTextAfter, Text(kMsgTextAfter) + QStringLiteral("\tCtrl-A"));
  addSymbols(kMoveSymbols, kMsgMoveSymbols, GameMenu::kMarks);
  addSymbols(kEvalSymbols, kMsgEvalSymbols, GameMenu::kEvals);
  add(*menu, kMoveColour, Text(kMsgMoveColour));
  add(*menu, kDiagramMark, Text(kMsgDiagramMark));
  menu->addSeparator();
  // The mark shows whether a display exists now. RunMenuItem toggles by material_ and does not
  // read the mark.
  QAction* material = add(*menu, kMaterial, Text(kMsgMaterial));
  material->setCheckable(true);
  material->setChecked(material_ != nullptr);
  add(*menu, kFont, Text(kMsgFont));
  return menu;
}

}  // namespace zh
