/*
 * Shows what the chess engine reports while it searches: name, current move, depth, evaluation,
 * nodes, hash text and a main area with one of four panes. Reports arrive through callback links
 * and go to the model, which writes list rows through ListRows and keeps the other texts for Sync
 * to copy into the widgets. LayOut turns the window size into rectangles, which paintEvent frames.
 * A private copy of the game keeps the analysed position while the user moves on. Displays form a
 * chain from g_display through previous_.
 */
#include "gamewindow/ui/search_display_window.h"

#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QFontMetrics>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include "shell/app_params.h"
#include "shell/message_ids.h"
#include "shell/playing_params.h"
#include "widgets/resource_bundle.h"
#include "widgets/resource_dialog.h"
#include "app/ui/small_dialogs.h"
#include "app/ui/small_widgets.h"
#include "widgets/bmp_button.h"
#include "widgets/frames.h"
#include "board/board_marks.h"
#include "board/ui/board_window_2d.h"
#include "board/ui/piece_sets.h"
#include "core/rules/fen.h"
#include "core/rules/position.h"
#include "core/rules/variation.h"
#include "core/services.h"
#include "core/toolbox/code_pages.h"
#include "database/game/game_cursor.h"
#include "database/game/game_item.h"
#include "database/game/game_title.h"
#include "engines/chess_engine.h"
#include "engines/engine_manager.h"
#include "engines/game/game_manager.h"

namespace zh {

namespace {

// The newest living display, head of the chain that runs back through previous_. The static
// functions work on this one.
SrchDisplWindow* g_display = nullptr;

SrchDisplWindow::BookListFactory& BookListMaker() {
  // Built at the first call, so a factory can be set before any display exists. Until then it is
  // empty, and the constructor uses an EmptyBookList.
  static SrchDisplWindow::BookListFactory factory;
  return factory;
}

constexpr int kFontText = 163, kNodeTitle = 663, kNodeFirst = 664, kNodeSecond = 665, kDepthText = 166;
constexpr int kPieceSet = 1;
constexpr int kBoardFrame = 2;
// Game window commands of the engine menu's keys.
constexpr int kLoadEngineKey = 2, kParametersKey = 3, kTreeKey = 4, kBookOptionsKey = 5;

QString Shown(const std::string& display) { return QString::fromStdString(DisplayToUtf8(display)); }

// A missing bitmap gives a plain button face, never unfilled memory.
QImage Bitmap(int id) {
  const QPixmap pixmap = ResourceBitmap(id);
  if (!pixmap.isNull()) return pixmap.toImage();
  QImage face(kButtonWidth, 20, QImage::Format_RGB32);
  face.fill(QColor(212, 208, 200));
  return face;
}

int WeightOf(int type) { return type == 1 ? kEntryDim : type == 3 ? kEntryBold : kEntryNormal; }
int EntryColour(int colour) { return colour == kColourBlack ? kEntryBlack : colour; }

QRect ToQRect(const Rect& r) { return QRect(r.x, r.y, r.w, r.h); }

// An empty rectangle means that the part has no place, and hides it. Otherwise the widget is drawn
// in by 2 pixels on each side, which leaves the rim free for the frame that paintEvent draws: a
// rectangle 100 by 20 at (10, 0) gives a widget 96 by 16 at (12, 2).
void Place(QWidget* widget, const Rect& r) {
  if (widget == nullptr) return;
  if (r.Empty()) {
    widget->hide();
    return;
  }
  widget->setGeometry(ToQRect(r).adjusted(2, 2, -2, -2));
  widget->show();
}

}  // namespace

// The rows of a string list in the display character set, mirrored for the model
// and the clipboard; the window shows them in Unicode.
class SrchDisplWindow::ListRows final : public RowList {
 public:
  explicit ListRows(StringListWindow& list) : list_(list) {}
  int Count() const override { return static_cast<int>(rows_.size()); }
  std::string Row(int index) const override {
    // An index out of range gives an empty string, so callers need no check of their own.
    return index >= 0 && index < Count() ? rows_[static_cast<size_t>(index)] : std::string();
  }
  void Replace(int index, const std::string& text, int type, int colour) override {
    // Rows that do not exist are ignored. Each change below goes to rows_ and to the list window
    // at the same index; were one of them skipped, the clipboard text would no longer match the
    // screen.
    if (index < 0 || index >= Count()) return;
    rows_[static_cast<size_t>(index)] = text;
    list_.ReplaceEntry(DisplayToUtf8(text), index, WeightOf(type), EntryColour(colour));
  }
  void Append(const std::string& text, int type, int colour) override {
    rows_.push_back(text);
    list_.AddEntry(DisplayToUtf8(text), WeightOf(type), EntryColour(colour));
  }
  void Clear() override {
    rows_.clear();
    list_.Clear();
  }
  void ScrollToEnd() override { list_.ScrollToEnd(); }
  const std::vector<std::string>& Rows() const { return rows_; }

 private:
  StringListWindow& list_;
  std::vector<std::string> rows_;
};

// ---- parts ----

void SrchDisplCenteredText::mousePressEvent(QMouseEvent* event) {
  // Stored before the link is called, so that the handler can already ask for the position of this
  // press.
  lastPress_ = event->position().toPoint();
  if (pressLink_.IsSet()) {
    // A set link takes the press over completely, whatever the button, and the base class does not
    // see it. The widget passes itself so that one handler can serve several sources.
    pressLink_.Call(reinterpret_cast<std::intptr_t>(this));
    return;
  }
  CenteredText::mousePressEvent(event);
}

SrchDisplFixedText::SrchDisplFixedText(QWidget* parent) : QLabel(parent) {
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setWordWrap(true);
  setAutoFillBackground(true);
}

void SrchDisplFixedText::mousePressEvent(QMouseEvent* event) {
  lastPress_ = event->position().toPoint();
  // Only the right button goes to the link; other presses keep the normal label behaviour.
  if (event->button() == Qt::RightButton && rightClick_.IsSet()) {
    rightClick_.Call(reinterpret_cast<std::intptr_t>(this));
    return;
  }
  QLabel::mousePressEvent(event);
}

// ---- the display ----

SrchDisplWindow::SrchDisplWindow(QWidget* parent, const Links& links)
    : QWidget(parent), links_(links), game_(std::make_unique<TQGame>()), cursor_(std::make_unique<GameCursor>(game_.get())) {
  const QFont font = this->font();
  scroll_ = new StringListWindow(this, font, false);
  lines_ = new StringListWindow(this, font, false);
  // The order matters: the row adapters hold references to the list windows, and the model in turn
  // holds references to the adapters.
  scrollRows_ = std::make_unique<ListRows>(*scroll_);
  lineRows_ = std::make_unique<ListRows>(*lines_);
  model_ = std::make_unique<SearchDisplayModel>(*scrollRows_, *lineRows_, links_.ticks);
  name_ = new SrchDisplCenteredText(this);
  current_ = new SrchDisplCenteredText(this);
  hash_ = new SrchDisplCenteredText(this);
  evaluation_ = new SrchDisplCenteredText(this);
  depth_ = new SrchDisplCenteredText(this);
  node_ = new SrchDisplCenteredText(this);
  fixed_ = new SrchDisplFixedText(this);
  book_ = BookListMaker() ? BookListMaker()(this, links_) : nullptr;
  // Stands in when there is no factory or the factory returns null, so the rest of the class can
  // use book_ without a null check.
  if (book_ == nullptr) book_ = new EmptyBookList(this);
  lamp_ = new Diod(this, false);
  stop_ = new BMPButton(this, Bitmap(kStopBitmap));
  levelUp_ = new BMPButton(this, Bitmap(kLevelUpBitmap));
  levelDown_ = new BMPButton(this, Bitmap(kLevelDownBitmap));
  stop_->setToolTip(QString::fromStdString(GetMessageText(msg::M_TIP_STOP_ENGINE)));
  levelUp_->setToolTip(QString::fromStdString(GetMessageText(msg::M_TIP_LEVEL_UP)));
  levelDown_->setToolTip(QString::fromStdString(GetMessageText(msg::M_TIP_LEVEL_DOWN)));
  for (QWidget* w : std::initializer_list<QWidget*>{scroll_, lines_, book_}) w->hide();

  scroll_->rightClickLink = CallbackLink::Bind<SrchDisplWindow, &SrchDisplWindow::MenuRightClick>(this);
  // All four panes share one handler. It tells the book list from the others by the window pointer
  // that comes with the call.
  lines_->rightClickLink = scroll_->rightClickLink;
  fixed_->SetRightClickLink(scroll_->rightClickLink);
  book_->contextLink = scroll_->rightClickLink;
  name_->SetPressLink(CallbackLink::Bind<SrchDisplWindow, &SrchDisplWindow::EngineMenuClick>(this));
  node_->SetPressLink(CallbackLink::Bind<SrchDisplWindow, &SrchDisplWindow::NodeClick>(this));
  stop_->SetClickLink(CallbackLink::Bind<SrchDisplWindow, &SrchDisplWindow::StopClick>(this));
  levelUp_->SetClickLink(CallbackLink::Bind<SrchDisplWindow, &SrchDisplWindow::LevelUpClick>(this));
  levelDown_->SetClickLink(CallbackLink::Bind<SrchDisplWindow, &SrchDisplWindow::LevelDownClick>(this));

  // Links this display in front of the one before it. The destructor relies on previous_ to
  // restore that one.
  previous_ = g_display;
  g_display = this;
  if (links_.engines != nullptr)
    links_.engines->AddInfoListener(CallbackLink::Bind<SrchDisplWindow, &SrchDisplWindow::OnInfo>(this));
  AttachToEngine();
  if (links_.games != nullptr) links_.games->SetBookListWindow(book_);
  if (links_.playing != nullptr && links_.playing->varBoard) ToggleVariationBoard();
  QFont shown = font;
  // An empty face keeps the widget's own font, and a height of zero or less keeps the default size
  // of the named face.
  if (links_.app != nullptr && !links_.app->fontSrchInfo.face.empty()) {
    shown = QFont(QString::fromStdString(links_.app->fontSrchInfo.face));
    if (links_.app->fontSrchInfo.height > 0) shown.setPixelSize(links_.app->fontSrchInfo.height);
  }
  SetFonts(shown);
  if (links_.app != nullptr) links_.app->Attach(this);
  ReadSettings();
  ApplyColors();
  CurrentEngineViews().search = this;
  Sync();
}

SrchDisplWindow::~SrchDisplWindow() {
  if (links_.app != nullptr) links_.app->Detach(this);
  if (links_.games != nullptr) links_.games->SetBookListWindow(nullptr);
  if (links_.engines != nullptr) {
    // Binding the same object and method again gives a link equal to the one that was added, so
    // none has to be stored.
    links_.engines->RemoveInfoListener(CallbackLink::Bind<SrchDisplWindow, &SrchDisplWindow::OnInfo>(this));
    links_.engines->SetMainLineLink({});
    links_.engines->SetSearchStartedLink({});
    links_.engines->SetNodesLink({});
  }
  // Out of the chain of displays, wherever it stands in it: the one made after this
  // one now falls back to the one before.
  if (g_display == this) {
    g_display = previous_;
  } else {
    // Looks for the display that was made right after this one. With A, B and C made in that
    // order, destroying B makes C point to A; destroying C, the head, is the case above.
    for (SrchDisplWindow* later = g_display; later != nullptr; later = later->previous_)
      if (later->previous_ == this) {
        later->previous_ = previous_;
        break;
      }
  }
  // Must follow the unlinking: g_display now names a living display or null, never this one.
  if (CurrentEngineViews().search == this) CurrentEngineViews().search = g_display;
}

SrchDisplWindow* SrchDisplWindow::Current() { return g_display; }

void SrchDisplWindow::SetBookListFactory(BookListFactory factory) { BookListMaker() = std::move(factory); }

// The flags come from SearchFlags() and not from a member, so a freeze holds for every display.
// Only the value 1 lets the stop button work meanwhile.
void SrchDisplWindow::FreezeSearchDisplay(int allowStop) {
  SearchFlags().frozen = true;
  SearchFlags().stopWhileFrozen = allowStop == 1;
}

void SrchDisplWindow::ThawSearchDisplay() {
  SearchFlags().frozen = false;
  SearchFlags().stopWhileFrozen = true;
}

void SrchDisplWindow::SetSearchLamp(int kind) {
  // Can be called when no display is open; then nothing happens.
  if (g_display == nullptr) return;
  g_display->model_->SetLampKind(kind);
  g_display->Sync();
}

void SrchDisplWindow::AttachToEngine() {
  if (links_.engines == nullptr) return;
  links_.engines->SetMainLineLink(CallbackLink::Bind<SrchDisplWindow, &SrchDisplWindow::OnMainLine>(this));
  links_.engines->SetSearchStartedLink(CallbackLink::Bind<SrchDisplWindow, &SrchDisplWindow::OnSearchStarted>(this));
  links_.engines->SetNodesLink(CallbackLink::Bind<SrchDisplWindow, &SrchDisplWindow::OnNodes>(this));
}

void SrchDisplWindow::ReadSettings() {
  SearchDisplaySettings& s = model_->settings;
  // Missing parameters leave the model's values as they are.
  if (links_.playing != nullptr) {
    s.scrollInfo = links_.playing->scrollInfo;
    s.paramDisplay = links_.playing->paramDisplay;
    s.scrollNewMoves = links_.playing->scrollNewMoves;
  }
  if (links_.app != nullptr) s.nodesPerSec = links_.app->nodesPerSec;
  // The book and the lines panes stay when settings change; only the choice between scrolling list
  // and fixed text follows scrollInfo.
  if (model_->Texts().area != MainArea::Book && model_->Texts().area != MainArea::Lines)
    model_->MutableTexts().area = s.scrollInfo ? MainArea::Scroll : MainArea::Fixed;
}

bool SrchDisplWindow::AnalysisMode() const { return links_.playing != nullptr && links_.playing->analysis != 0; }

// Pushes the model's texts into the parts.
void SrchDisplWindow::Sync() {
  const SearchDisplayTexts& t = model_->Texts();
  name_->SetText(Shown(t.name));
  current_->SetText(Shown(t.currentMove));
  depth_->SetText(Shown(t.depth));
  evaluation_->SetText(Shown(t.evaluation));
  node_->SetText(Shown(t.node));
  hash_->SetTextColor(NamedQColor(t.hashColour));
  hash_->SetText(Shown(t.hash));
  const QString fixed = Shown(t.fixed);
  if (fixed_->text() != fixed) fixed_->setText(fixed);
  // A lamp value of 0 means no change, so the lamp keeps its last state.
  if (t.lamp != 0 && lamp_->State() != t.lamp) lamp_->SetState(t.lamp);
  const Rect& main = layout_.main;
  // The four tests compare one area value, so at most one pane shows, and none when the layout has
  // no room for the main area.
  scroll_->setVisible(t.area == MainArea::Scroll && !main.Empty());
  lines_->setVisible(t.area == MainArea::Lines && !main.Empty());
  book_->setVisible(t.area == MainArea::Book && !main.Empty());
  fixed_->setVisible(t.area == MainArea::Fixed && !main.Empty());
}

// ---- operations ----

void SrchDisplWindow::ShowLevelButtons(bool wanted) {
  levelButtonsWanted_ = wanted;
  LayOut();
}

void SrchDisplWindow::SetThreatMode(bool on) {
  SearchDisplayFlags& f = SearchFlags();
  // Nothing happens during a freeze or when the mode is already right. The flag is shared, but the
  // colours below are set for this window's panes only.
  if (f.frozen || f.threat == on) return;
  f.threat = on;
  const QColor colour = NamedQColor(on ? kColourRed : kColourBlack);
  for (QWidget* w : std::initializer_list<QWidget*>{scroll_, lines_, fixed_}) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, colour);
    p.setColor(QPalette::Text, colour);
    w->setPalette(p);
  }
}

void SrchDisplWindow::ShowIdleLine() {
  model_->ShowIdle();
  Sync();
  if (links_.games != nullptr) links_.games->RedrawBoard();
}

void SrchDisplWindow::ShowAnalysisHalted() {
  model_->MutableTexts().name = GetMessageText(msg::M_SEARCH_ANALYSIS_HALTED);
  Sync();
}

void SrchDisplWindow::ShowBookName() {
  if (links_.engines != nullptr && links_.engines->Engine() != nullptr) {
    ChessEngineReports reports(*links_.engines->Engine(), links_.games);
    model_->MutableTexts().area = MainArea::Book;
    const std::string book = reports.BookName();
    // Without a book name the text in the name field stays, though the area has already changed to
    // the book list.
    if (!book.empty()) model_->MutableTexts().name = book;
  } else {
    model_->MutableTexts().area = MainArea::Book;
  }
  Sync();
}

void SrchDisplWindow::ShowBookName(std::string_view name) {
  model_->MutableTexts().area = MainArea::Book;
  if (!name.empty()) model_->MutableTexts().name = std::string(name);
  Sync();
}

void SrchDisplWindow::HideBookList() {
  // Does nothing unless the book list is showing, so the lines pane is not closed by mistake.
  // Otherwise the setting decides which pane returns.
  if (model_->Texts().area != MainArea::Book) return;
  model_->MutableTexts().area = model_->settings.scrollInfo ? MainArea::Scroll : MainArea::Fixed;
  Sync();
}

void SrchDisplWindow::SetNameText(const std::string& text) {
  model_->MutableTexts().name = text;
  Sync();
}

void SrchDisplWindow::ShowProfile(bool on) {
  if (links_.app != nullptr) links_.app->evalProf = on;
  LayOut();
}

void SrchDisplWindow::SetFonts(const QFont& font) {
  setFont(font);
  QFont bold = font;
  bold.setBold(true);
  // hash_ is missing from this list and takes the font from the window by Qt's inheritance. The
  // other parts have fonts set on them directly, so they need new ones here.
  for (QWidget* w : std::initializer_list<QWidget*>{current_, evaluation_, depth_, book_, scroll_, lines_, node_})
    w->setFont(font);
  name_->setFont(bold);
  fixed_->setFont(bold);
  // The column widths are measured from the fonts, so a new font needs a new layout.
  LayOut();
}

void SrchDisplWindow::ApplyColors() {
  const int colour = links_.app != nullptr && !links_.app->winColors ? kColourLightGrey : 21;
  for (QWidget* w : std::initializer_list<QWidget*>{fixed_, scroll_, lines_}) FillBackground(*w, colour);
}

void SrchDisplWindow::Update(ObservedSubject& subject) {
  (void)subject;
  ApplyColors();
  ReadSettings();
  Sync();
}

void SrchDisplWindow::ShowThinkingTime(int32_t hundredths) {
  if (links_.games == nullptr) return;
  // The time is of interest only while the engine thinks: on its move in a game, or in analysis
  // mode.
  if (!links_.games->IsEngineToMove() && !AnalysisMode()) return;
  model_->ShowThinkingTime(hundredths);
  Sync();
}

void SrchDisplWindow::Reset(ChessEngine& engine) {
  ChessEngineReports reports(engine, links_.games);
  // Handled just like the start of a search, which also copies the game's position afresh when the
  // window is visible.
  SearchStartFrom(reports);
}

void SrchDisplWindow::SetProfileWidget(QWidget* profile) {
  // The display owns the profile widget and deletes the old one first, so the caller must not pass
  // the one that is already set. Null removes it.
  delete profile_;
  profile_ = profile;
  if (profile_ != nullptr) profile_->setParent(this);
  LayOut();
}

// ---- the variation board ----

void SrchDisplWindow::ToggleVariationBoard() {
  if (board_ != nullptr) {
    CloseVariationBoard();
    return;
  }
  PieceSets* sets = ThePieceSets();
  SharedPieceSet set = sets != nullptr ? sets->GetDisplaySet(kPieceSet) : SharedPieceSet{};
  // Without a piece set there is nothing to draw with, and no board is opened.
  if (!set) return;
  BoardWindow* gameBoard = links_.gameBoard ? links_.gameBoard() : nullptr;
  board_ = new BoardWindow2D(this, set, gameBoard != nullptr ? gameBoard->IsFlipped() : 0, 0, 3);
  // The board only shows positions: it takes no moves from the user and changes without animation.
  board_->inputEnabled = 0;
  board_->animationSpeed = 0;
  if (links_.games != nullptr) board_->SetBoard(links_.games->Cursor().GetPosition().board, true);
  // LayOut may find no room and delete the board again, hence the null test after it.
  LayOut();
  // A child made after its window was shown stays hidden until it is shown itself.
  if (board_ != nullptr) board_->show();
}

void SrchDisplWindow::CloseVariationBoard() {
  // Deleted before the layout, so that the space goes to the other parts.
  delete board_;
  board_ = nullptr;
  LayOut();
}

void SrchDisplWindow::ShowLineOnBoard(const Variation& line) {
  if (board_ == nullptr) return;
  // Begins at the analysed position in the private cursor, not at the game's present one. An empty
  // line thus shows the analysed position itself.
  Position position = cursor_->GetPosition();
  for (int i = 0; i < line.Count(); ++i) position.MakeMove(line.Moves()[i]);
  board_->SetBoard(position.board, false);
}

// Leaves the board alone while the game stands somewhere on the analysed line. Each position of
// the line is compared with the game's. Take a line of three moves and a game two moves into it:
// the start and the first move differ, the second matches and the method returns. Only when none
// fits does the board change to the game's position.
void SrchDisplWindow::FollowGame() {
  if (board_ == nullptr || links_.games == nullptr) return;
  const Board& now = links_.games->Cursor().GetPosition().board;
  const Variation& line = model_->BoardLine();
  Position position = cursor_->GetPosition();
  for (int i = 0;; ++i) {
    if (!position.board.DiffersFrom(now)) return;
    // Tested after the comparison, so the position after the last move is compared as well.
    if (i >= line.Count()) break;
    position.MakeMove(line.Moves()[i]);
  }
  board_->SetBoard(now, false);
}

// ---- report handlers ----

int32_t SrchDisplWindow::FromEngine(std::intptr_t engine, void (SrchDisplWindow::*handle)(SearchReports&)) {
  // The link's integer carries the engine's address. The wrapper lives only for this call, so a
  // handler must not keep a reference to it.
  ChessEngineReports reports(*reinterpret_cast<ChessEngine*>(engine), links_.games);
  (this->*handle)(reports);
  return 0;
}

int32_t SrchDisplWindow::OnInfo(std::intptr_t engine) { return FromEngine(engine, &SrchDisplWindow::InfoFrom); }

int32_t SrchDisplWindow::OnSearchStarted(std::intptr_t engine) {
  return FromEngine(engine, &SrchDisplWindow::SearchStartFrom);
}

int32_t SrchDisplWindow::OnMainLine(std::intptr_t engine) {
  return FromEngine(engine, &SrchDisplWindow::MainLineFrom);
}

int32_t SrchDisplWindow::OnNodes(std::intptr_t engine) { return FromEngine(engine, &SrchDisplWindow::NodesFrom); }

void SrchDisplWindow::InfoFrom(SearchReports& engine) {
  // Refreshed before each report, because the model has no window of its own to ask.
  model_->visible = isVisible();
  model_->OnInfo(engine);
  Sync();
}

void SrchDisplWindow::SearchStartFrom(SearchReports& engine) {
  model_->visible = isVisible();
  model_->OnSearchStart(engine);
  // A hidden window still tells the model about the search, but saves itself the copy of the game
  // and the redrawing.
  if (!model_->visible) return;
  // Must run before ShowLineOnBoard, which plays its moves from the copied cursor. The empty line
  // then puts the new position on the board.
  CopyGameCursor();
  ShowLineOnBoard(Variation());
  Sync();
}

void SrchDisplWindow::MainLineFrom(SearchReports& engine) {
  model_->visible = isVisible();
  model_->OnMainLine(engine);
  if (!model_->visible) return;
  // BoardLine is read after OnMainLine, so the board gets the line that belongs to this report.
  ShowLineOnBoard(model_->BoardLine());
  Sync();
}

void SrchDisplWindow::ShowLines(const EvaluatedVariation& lines) {
  model_->visible = isVisible();
  // Here a hidden window leaves before the model is touched, unlike in the engine report handlers,
  // so these lines are not kept for later.
  if (!model_->visible) return;
  model_->ShowLines(lines);
  ShowLineOnBoard(model_->BoardLine());
  Sync();
}

void SrchDisplWindow::NodesFrom(SearchReports& engine) {
  model_->visible = isVisible();
  model_->OnNodes(engine);
  Sync();
}

void SrchDisplWindow::CopyGameCursor() {
  if (links_.games == nullptr) return;
  const GameCursor& source = links_.games->Cursor();
  // Replacing the game destroys the old one, to which cursor_ still refers. The cursor must
  // therefore be set anew at once, before any other use.
  game_ = std::make_unique<TQGame>(links_.games->Game());
  *cursor_ = GameCursor(game_.get());
  // Takes over the line being viewed, goes to the same ply and cuts off what follows, so the copy
  // ends at the analysed position.
  cursor_->CopyLineFrom(source);
  cursor_->GoToPly(source.Ply());
  cursor_->DeleteRemainder();
}

// ---- menus and commands ----

std::vector<MenuItem> SrchDisplWindow::CurrentMenuRight(bool bookList) const {
  MenuRightState s;
  s.bookList = bookList;
  s.analysisMode = AnalysisMode();
  s.analysisHalted = SearchFlags().analysisHalted;
  if (links_.playing != nullptr) {
    s.nLines = links_.playing->nLines;
    s.scrollInfo = links_.playing->scrollInfo;
    s.paramDisplay = links_.playing->paramDisplay;
    s.scrollNewMoves = links_.playing->scrollNewMoves;
    s.checkBook = links_.playing->checkBook;
  }
  // The width must be at least 267, as 0.6 * 267 is 160.2 but 0.6 * 266 only 159.6. The list's
  // height counts even when another pane is showing, because LayOut gives all four the same
  // rectangle.
  s.roomForBoard = 0.6 * width() > 160 && scroll_->height() >= 169;
  s.boardExists = board_ != nullptr;
  return MenuRightItems(s);
}

std::vector<MenuItem> SrchDisplWindow::CurrentEngineMenu() const {
  EngineMenuState s;
  s.analysisMode = AnalysisMode();
  if (links_.engines != nullptr) {
    ChessEngine* engine = links_.engines->Engine();
    s.searching = engine != nullptr && engine->PostCount > 0;
    const std::vector<EngineInstance*> instances = links_.engines->PlayingEngines();
    EngineInstance* active = engine != nullptr ? engine->GetActiveInstance() : nullptr;
    for (size_t i = 0; i < instances.size(); ++i) {
      // A temporary engine borrows each instance just to ask for its name. Slot 1 is emptied again
      // before the temporary one goes, so that it does not keep hold of an instance in use.
      ChessEngine probe;
      probe.SetSlot(1, instances[i]);
      std::string name;
      probe.GetEngineName(name, false);
      probe.SetSlot(1, nullptr);
      s.instances.push_back(name);
      // The place in this list matters: RunEngineMenu takes the chosen id less 20 as an index into
      // the same list.
      if (instances[i] == active) s.active = static_cast<int>(i);
    }
  }
  return EngineMenuItems(s);
}

// Shows the items at a screen position and waits for the choice. Id 0 makes a separator, which
// leaves 0 free to mean that the menu was closed without a choice.
int SrchDisplWindow::PopUp(const std::vector<MenuItem>& items, QPoint at) {
  QMenu menu(this);
  for (const MenuItem& item : items) {
    if (item.id == 0) {
      menu.addSeparator();
      continue;
    }
    const std::string& text = item.text;
    // A tab parts the label from the shortcut: "Stop\tF5" gives the label "Stop" and the key F5.
    // Without a tab the whole text is the label.
    const size_t tab = text.find('\t');
    QAction* action = menu.addAction(MenuText(text.substr(0, tab)));
    if (tab != std::string::npos) action->setShortcut(QKeySequence(QString::fromStdString(text.substr(tab + 1))));
    action->setData(item.id);
    // Only items that are on become checkable; the others look like plain commands. The menu is
    // built anew each time, so no state has to be kept in it.
    action->setCheckable(item.checked);
    action->setChecked(item.checked);
  }
  QAction* chosen = menu.exec(at);
  return chosen != nullptr ? chosen->data().toInt() : 0;
}

int32_t SrchDisplWindow::MenuRightClick(std::intptr_t window) {
  // The pointer is only compared and never followed, so its exact widget type does not matter.
  QWidget* source = reinterpret_cast<QWidget*>(window);
  const bool bookList = source == book_;
  const int id = PopUp(CurrentMenuRight(bookList), QCursor::pos());
  if (id != 0) RunMenuRight(id);
  return 0;
}

int32_t SrchDisplWindow::EngineMenuClick(std::intptr_t) {
  // The engine must not be changed or stopped through this menu while a long job runs, so the menu
  // does not open at all.
  if (links_.longJobRunning && links_.longJobRunning()) return 0;
  const int id = PopUp(CurrentEngineMenu(), QCursor::pos());
  if (id != 0) RunEngineMenu(id);
  return 0;
}

int32_t SrchDisplWindow::NodeClick(std::intptr_t) {
  ChooseNodeDisplay();
  return 0;
}

int32_t SrchDisplWindow::StopClick(std::intptr_t) {
  PressStop();
  return 0;
}

int32_t SrchDisplWindow::LevelUpClick(std::intptr_t) {
  PressLevel(1);
  return 0;
}

int32_t SrchDisplWindow::LevelDownClick(std::intptr_t) {
  PressLevel(-1);
  return 0;
}

void SrchDisplWindow::RunMenuRight(int id) {
  PlayingParams* playing = links_.playing;
  ChessEngine* engine = links_.engines != nullptr ? links_.engines->Engine() : nullptr;
  switch (id) {
    case 3:
      if (links_.games != nullptr) links_.games->ShowThreatInAnalysis();
      break;
    case 4:
    case 5: {
      if (engine == nullptr || playing == nullptr) break;
      const int lines = ChangedLineCount(playing->nLines, id == 4 ? 1 : -1);
      playing->nLines = static_cast<int16_t>(lines);
      if (links_.settingsChanged) links_.settingsChanged();
      // The engine gets the new number before RestartAnalysis, so that the restarted search uses
      // it. Changing the number also ends a halt of the analysis.
      engine->SetNumberOfMainlines(static_cast<int16_t>(lines));
      SearchFlags().analysisHalted = false;
      if (links_.games != nullptr) links_.games->RestartAnalysis();
      break;
    }
    case 6:
      if (engine != nullptr) engine->RequestNextBest();
      break;
    case 7:
      CopyToClipboard();
      break;
    case 8:
      SearchFlags().analysisHalted = !SearchFlags().analysisHalted;
      // Only the end of a halt needs action, to set the views and the analysis going again; the
      // start of one just sets the flag.
      if (!SearchFlags().analysisHalted && links_.games != nullptr) links_.games->UpdateViews(false);
      break;
    case 9:
      if (links_.games != nullptr) {
        // Searches with a copy from the start of the game, so the game's own cursor stays where it
        // is when the analysed position is not found. The views are updated either way.
        GameCursor probe(links_.games->Cursor());
        probe.Rewind();
        if (probe.FindPosition(600, cursor_->GetPosition())) links_.games->GotoPositionInGame(probe);
        links_.games->UpdateViews(false);
      }
      break;
    case 10:
      if (playing == nullptr) break;
      playing->checkBook = !playing->checkBook;
      if (links_.settingsChanged) links_.settingsChanged();
      // Turning the book off empties the list; turning it on brings the pane forward first and
      // then asks for the moves.
      if (!playing->checkBook) {
        book_->ClearMoves();
      } else {
        ShowBookName();
        if (links_.games != nullptr) links_.games->RefreshBookMoves(true);
      }
      break;
    case 11:
      if (playing == nullptr) break;
      playing->scrollInfo = !playing->scrollInfo;
      model_->settings.scrollInfo = playing->scrollInfo;
      // Either way the contents of the pane being left are dropped, so old text does not return at
      // the next change.
      if (playing->scrollInfo) {
        model_->MutableTexts().fixed.clear();
        model_->MutableTexts().area = MainArea::Scroll;
      } else {
        scrollRows_->Clear();
        model_->MutableTexts().area = MainArea::Fixed;
      }
      break;
    case 12:
      if (playing == nullptr) break;
      playing->scrollNewMoves = !playing->scrollNewMoves;
      model_->settings.scrollNewMoves = playing->scrollNewMoves;
      break;
    case 13:
      ToggleVariationBoard();
      break;
    case 15:
      if (playing == nullptr) break;
      playing->paramDisplay = !playing->paramDisplay;
      model_->settings.paramDisplay = playing->paramDisplay;
      // Both lists are emptied so that rows written under the old setting do not mix with new
      // ones.
      scrollRows_->Clear();
      lineRows_->Clear();
      SearchFlags().analysisHalted = false;
      break;
    case 16: {
      QFont chosen = font();
      if (RunFontDialog(GetMessageText(kFontText), chosen, true)) {
        SetFonts(chosen);
        update();
        if (links_.app != nullptr)
          links_.app->fontSrchInfo = FontSpec{chosen.family().toStdString(), 0, chosen.pixelSize() > 0 ? chosen.pixelSize() : chosen.pointSize()};
      }
      break;
    }
    default:
      break;
  }
  // Runs after each command, also when a missing object made it do nothing, so cases that change
  // texts or the area need no Sync of their own.
  Sync();
}

void SrchDisplWindow::RunEngineMenu(int id) {
  ChessEngine* engine = links_.engines != nullptr ? links_.engines->Engine() : nullptr;
  switch (id) {
    case 1:
      // One menu entry for both directions: it stops a running search, and otherwise updates the
      // views to start again.
      if (engine != nullptr && engine->PostCount > 0)
        PressStop();
      else if (links_.games != nullptr)
        links_.games->UpdateViews(false);
      break;
    case 2:
      if (links_.runGameCommand) links_.runGameCommand(kLoadEngineKey);
      break;
    case 3:
      if (links_.runGameCommand) links_.runGameCommand(kParametersKey);
      break;
    case 4:
      if (links_.runGameCommand) links_.runGameCommand(kTreeKey);
      break;
    case 5:
      if (links_.runGameCommand) links_.runGameCommand(kBookOptionsKey);
      break;
    default:
      // Ids from 20 up name engine instances, 22 being the third. The list is fetched again, so
      // the index is checked in case it has become shorter since the menu was built.
      if (id >= 20 && engine != nullptr && links_.engines != nullptr) {
        const std::vector<EngineInstance*> instances = links_.engines->PlayingEngines();
        const size_t i = static_cast<size_t>(id - 20);
        if (i < instances.size()) {
          engine->AttachEngine(instances[i]);
          if (links_.games != nullptr) links_.games->UpdateViews(false);
          if (links_.showEngineName) links_.showEngineName();
        }
      }
      break;
  }
}

void SrchDisplWindow::ChooseNodeDisplay() {
  const bool perSecond = links_.app != nullptr ? links_.app->nodesPerSec : model_->settings.nodesPerSec;
  const std::string title = GetMessageText(kNodeTitle), first = GetMessageText(kNodeFirst),
                    second = GetMessageText(kNodeSecond);
  // The choices count from 1: the first is the plain node display, the second nodes per second.
  // The answer 0 means cancelled and changes nothing.
  const int initial = perSecond ? 2 : 1;
  const int choice = links_.askChoice ? links_.askChoice(title, first, second, initial)
                                      : AskChoiceOfTwo(title, first, second, initial);
  if (choice == 0) return;
  model_->settings.nodesPerSec = choice == 2;
  // Stored in both places, because ReadSettings copies the application's value over the model's.
  if (links_.app != nullptr) links_.app->nodesPerSec = choice == 2;
}

void SrchDisplWindow::PressStop() {
  const SearchDisplayFlags& f = SearchFlags();
  // During a freeze only stopWhileFrozen lets the press through to the engine. The stop link below
  // is called in any case, so its owner hears of a press that left the engine running.
  if ((!f.frozen && stopEnabled_) || f.stopWhileFrozen) {
    if (links_.engines != nullptr) links_.engines->StopEngine();
    ShowIdleLine();
  }
  stopLink_.Call(reinterpret_cast<std::intptr_t>(this));
}

void SrchDisplWindow::PressLevel(int delta) {
  if (links_.adjustLevel) links_.adjustLevel(delta);
}

std::string SrchDisplWindow::ClipboardText() const {
  ClipboardInput in;
  // Title and position come from the private copy, so they fit the analysis even after the user
  // has moved on in the game.
  in.titleLine = GameTitleLine(*game_, false);
  StartRecord record;
  record.start = cursor_->Current();
  // The move number of the analysed position, counted from the game's start.
  record.firstMove = static_cast<int16_t>(cursor_->GetStartRecord().MoveNumberAt(cursor_->Ply()));
  in.fen = FormatFen(record, kFenLetters);
  if (links_.engines != nullptr && links_.engines->Engine() != nullptr)
    links_.engines->Engine()->GetEngineName(in.engineName, false);
  // With two or more main lines the rows come from the lines list, else from the scrolling list,
  // no matter which pane is visible.
  const bool several = links_.playing != nullptr && links_.playing->nLines >= 2;
  in.rows = several ? lineRows_->Rows() : scrollRows_->Rows();
  if (links_.app != nullptr) {
    in.surname = links_.app->surName;
    in.town = links_.app->town;
  }
  in.date = links_.today ? links_.today() : QLocale().toString(QDate::currentDate(), QLocale::ShortFormat).toStdString();
  return AnalysisClipboardText(in);
}

void SrchDisplWindow::CopyToClipboard() {
  QClipboard* clipboard = QApplication::clipboard();
  clipboard->clear();
  clipboard->setText(QString::fromStdString(ClipboardText()));
}

// ---- layout and paint ----

void SrchDisplWindow::LayOut() {
  const QFontMetrics m(font());
  const QFontMetrics bold(name_->font());
  SearchLayoutInput in;
  in.width = width();
  in.height = height();
  // Text height plus 7 pixels for frame and margins: a font of height 16 without leading gives
  // rows of 23.
  in.rowHeight = m.height() + m.leading() + 7;
  // The widths come from sample texts about as long as the field has to hold, so they grow and
  // shrink with the font. Name and other fields are measured apart, because the name is bold.
  in.nameWidth = bold.horizontalAdvance(QStringLiteral("This is a long name_"));
  in.currentMoveWidth = m.horizontalAdvance(QStringLiteral("33...Kaxd5+__ (33/33)_"));
  in.hashWidth = m.horizontalAdvance(QStringLiteral("Ka1-a1___"));
  in.nodeWidth = m.horizontalAdvance(QStringLiteral("_1000kN/s_"));
  in.evaluationWidth = m.horizontalAdvance(QStringLiteral("+- (+33.33)__"));
  in.depthWidth = m.horizontalAdvance(QString::fromStdString(GetMessageTextPlain(kDepthText) + " = 33/33_"));
  in.lampWidth = in.rowHeight;
  in.levelButtonsWanted = levelButtonsWanted_;
  // Without application parameters an existing profile widget always shows; with them evalProf
  // decides.
  in.profileWanted = profile_ != nullptr && (links_.app == nullptr || links_.app->evalProf);
  in.boardPresent = board_ != nullptr;
  if (board_ != nullptr)
    in.boardFit = [this](int side) {
      // Asks the board for its size without the frame and adds the frame again. For a side of 200
      // the board is offered 196; if it can use 192 of that, the answer is 196.
      return static_cast<int>(board_->GetBoardSize({side - 2 * kBoardFrame, side - 2 * kBoardFrame}).width) +
             2 * kBoardFrame;
    };
  layout_ = LayOutSearchDisplay(in);
  minimum_ = QSize(layout_.minWidth, layout_.minHeight);
  // The layout may decide that the board no longer fits. It is then deleted, not hidden, so each
  // caller must look at board_ again after LayOut.
  if (board_ != nullptr && !layout_.boardKept) {
    delete board_;
    board_ = nullptr;
  }
  Place(name_, layout_.name);
  Place(evaluation_, layout_.evaluation);
  Place(lamp_, layout_.lamp);
  Place(stop_, layout_.stop);
  Place(levelUp_, layout_.levelUp);
  Place(levelDown_, layout_.levelDown);
  Place(current_, layout_.currentMove);
  Place(depth_, layout_.depth);
  Place(hash_, layout_.hash);
  Place(node_, layout_.node);
  Place(profile_, layout_.profile);
  if (board_ != nullptr) board_->setGeometry(ToQRect(layout_.board).adjusted(kBoardFrame, kBoardFrame, -kBoardFrame, -kBoardFrame));
  const QRect main = ToQRect(layout_.main).adjusted(2, 2, -2, -2);
  // Hidden panes get the rectangle too, so Sync can change between them without a new layout. Sync
  // must follow the assignment of layout_, whose main area it reads.
  for (QWidget* w : std::initializer_list<QWidget*>{fixed_, scroll_, lines_, book_}) w->setGeometry(main);
  Sync();
  update();
}

void SrchDisplWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayOut();
}

void SrchDisplWindow::paintEvent(QPaintEvent* event) {
  (void)event;
  QPainter painter(this);
  // Frames go around the full rectangles, and the widgets inside are smaller by the same 2 pixels,
  // so they do not cover them. Parts without a place get no frame, and the stop and level buttons
  // have none at all.
  auto framed = [&](const Rect& r, bool plain) {
    if (r.Empty()) return;
    if (plain)
      WindowFrame(2, ToQRect(r)).Draw(painter);
    else
      WindowFrame3DPal(2, ToQRect(r), true).Draw(painter);
  };
  framed(layout_.name, false);
  framed(layout_.evaluation, false);
  framed(layout_.lamp, false);
  framed(layout_.currentMove, false);
  framed(layout_.hash, true);
  framed(layout_.node, true);
  framed(layout_.main, false);
  framed(layout_.depth, false);
  if (profile_ != nullptr) framed(layout_.profile, true);
  if (board_ != nullptr) framed(layout_.board, false);
}

}  // namespace zh
