/*
 * Builds and runs the playing window: a 2D or 3D board, a tool button box, a right-hand panel and
 * a strip below the board. Control converges on Relayout, which asks the layout code for
 * rectangles from the current box height and the size the board accepts, then places the children;
 * code that swaps the board or the box calls it afterwards. The window also plugs callbacks into
 * the game manager and the engine, so their questions open dialogs here, and DetachGame must undo
 * the game's part before the game goes away. With ZH_LAYOUT_JSON set, the window also writes the
 * shown line and the screen rectangles of its visible parts to that path.
 */
#include "gamewindow/ui/game_window.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <QResizeEvent>
#include <QSaveFile>
#include <QTimer>

#include "shell/app_params.h"
#include "app/game_offers.h"
#include "shell/message_ids.h"
#include "shell/playing_params.h"
#include "app/ui/delayed_call.h"
#include "app/ui/game_commands.h"
#include "app/ui/print_commands.h"
#include "app/ui/small_widgets.h"
#include "widgets/bitmap_manager.h"
#include "shell/bitmap_names.h"
#include "widgets/touch_box.h"
#include "shell/ui/app_shell.h"
#include "shell/long_jobs.h"
#include "board/d3/d3_settings.h"
#include "board/ui/board_window_2d.h"
#include "board/ui/d3/d3_board_win.h"
#include "board/ui/piece_sets.h"
#include "core/rules/notation.h"
#include "core/rules/board.h"
#include "core/rules/game_move.h"
#include "database/game/game_cursor.h"
#include "engines/chess_engine.h"
#include "engines/engine_manager.h"
#include "engines/engine_views.h"
#include "engines/game/game_manager.h"
#include "gamewindow/game_modes.h"
#include "gamewindow/panel_layout.h"
#include "gamewindow/ui/eval_profile_window.h"
#include "gamewindow/ui/game_window_devices.h"
#include "gamewindow/ui/game_window_modes.h"
#include "gamewindow/tool_buttons.h"
#include "gamewindow/work_window_metrics.h"
#include "gamewindow/ui/centered_text.h"
#include "gamewindow/ui/message_window.h"
#include "gamewindow/ui/notation_window.h"
#include "app/ui/list_window.h"
#include "gamewindow/ui/panes.h"
#include "gamewindow/ui/replay_bar.h"
#include "widgets/bmp_button.h"
#include "gamewindow/ui/replay_dialog.h"
#include "gamewindow/ui/selectors.h"
#include "gamewindow/ui/titled_touch_box.h"

namespace zh {

namespace {

// The window built last. The destructor resets it only while it still points to the dying window,
// so a newer window stays registered; callers of Current() must expect null.
GameWindow* current = nullptr;

// The piece set the promotion dialog shows.
constexpr int kPromotionPieceSet = 3;

}  // namespace

GameWindow* GameWindow::Current() { return current; }

// The order of steps matters. The touch boxes and menus come before the board, because creating a
// board reads the height of touchBox_ and marks the style's item in menu_. The game's callbacks
// are bound near the end, when the board, panes and notation they work with exist.
GameWindow::GameWindow(QWidget* parent, const WorkWindowSetup& setup, const GameWindowLinks& links)
    : TQWorkWindow(parent, QStringLiteral("Zelko - Board"), setup), links_(links) {
  panelMode_ = links_.app && links_.app->rightPanel ? 1 : 0;
  current = this;
  BuildMainTouchBox();
  BuildSeriousTouchBox();
  BuildMenus();
  touchBox_ = mainTouchBox_;
  // A 2D board already triggers a Relayout in here, before either pane exists. That is why
  // Relayout tests rightArea_ and belowBoard_; the full layout follows further down.
  CreateBoard(links_.app ? links_.app->boardType : kDefault2DStyle);
  rightArea_ = new RightAreaWindow(this, links_.app);
  // Passed as a function rather than a value, so each call reads the modes as they are at that
  // moment. Without a game the book editing and tutor flags keep their defaults.
  rightArea_->SetModeSource([this] {
    PanelModes modes;
    modes.rated = seriousMode_ != 0 || (links_.ratedGame && links_.ratedGame());
    if (GameManager* game = links_.game) {
      modes.bookEditing = game->settings.bookEdit != 0;
      modes.moveTutor = game->settings.moveListTutor;
    }
    modes.clockShown = clockShown_;
    return modes;
  });
  belowBoard_ = new BelowBoardWindow(this, links_.game, ScreenClass());
  belowBoard_->SetGap(Spacing());
  if (links_.app) belowBoard_->Messages().SetFontFace(QString::fromStdString(links_.app->timesFontName));
  // A right click on either pane opens the layout dialog, one on the message line the
  // general options.
  rightArea_->SetRightClickLink([this] { OnMenuCommand(73); });
  belowBoard_->SetRightClickLink([this] { OnMenuCommand(73); });
  belowBoard_->SetOptionsRequest([this] { OnMenuCommand(71); });
  rightArea_->SetPanelMode(panelMode_);
  belowBoard_->SetReplayBarWanted(replayBarWanted_ != 0);
  // Polls four times a second (250 ms) and writes only if the record differs from the last one
  // written. This catches changes that do not pass through Relayout, such as a move.
  if (qEnvironmentVariableIsSet("ZH_LAYOUT_JSON")) {
    auto* look = new QTimer(this);
    connect(look, &QTimer::timeout, this, [this] { WriteIfGameChanged(); });
    look->start(250);
  }
  rightArea_->show();
  belowBoard_->show();
  // The notation needs both the settings and a game. Lacking either, notation_ gets no window
  // here, so its later uses are guarded.
  if (links_.app && links_.game) {
    NotationLinks notation;
    notation.cursor = &links_.game->Cursor();
    notation.app = links_.app;
    notation.pieces = links_.pieces;
    notation.game = links_.game;
    notation.window = this;
    notation.searchPosition = [this] { SearchPositionInDatabase(); };
    notation.takesPositionSearch = [] { return DbWindowHook().TakesPositionSearch(); };
    notation_ = new NotationWindow(rightArea_, notation);
    rightArea_->SetNotationWindow(notation_);
  }
  MakePanelParts();
  Relayout();
  // Each link bound here must be cleared in DetachGame, since it carries a bare pointer to this
  // window.
  if (GameManager* game = links_.game) {
    if (notation_) game->SetNotationWindow(notation_);
    game->promotionLink = CallbackLink::Bind<GameWindow, &GameWindow::OnPromotionLink>(this);
    game->ownerLink = CallbackLink::Bind<GameWindow, &GameWindow::OnMoveChoiceLink>(this);
    game->variationLink = CallbackLink::Bind<GameWindow, &GameWindow::OnVariationLink>(this);
    if (links_.app && links_.playing) {
      offers_ = std::make_unique<GameOffers>(*game, *links_.app, *links_.playing, links_.engines);
      // Binds the engine that exists now. The destructor asks links_.engines again for the engine
      // whose links it clears.
      if (ChessEngine* engine = links_.engines ? links_.engines->Engine() : nullptr) {
        engine->DrawOfferLink = CallbackLink::Bind<GameWindow, &GameWindow::OnEngineDrawOffer>(this);
        engine->ResignLink = CallbackLink::Bind<GameWindow, &GameWindow::OnEngineResigns>(this);
      }
    }
  }
  SetDisplayUpdates(true);
  if (links_.playing) Coach().SetBlitzSounds(links_.playing->Play().blitz);
}

// Takes this window out of the places that hold a pointer to it: devices, game, engine views,
// engine links and the current window. A link left bound would call into a destroyed object.
GameWindow::~GameWindow() {
  // The devices no longer reach the window.
  if (DeviceManager* devices = links_.devices ? links_.devices() : nullptr)
    if (deviceActions_ && devices->WindowActions() == deviceActions_.get()) devices->SetWindowActions(nullptr);
  DetachGame();
  // The registration is dropped only if it is this window's own view; one made by another window
  // stays.
  if (CurrentEngineViews().gameWindow == view_.get()) CurrentEngineViews().gameWindow = nullptr;
  if (ChessEngine* engine = links_.engines ? links_.engines->Engine() : nullptr) {
    engine->DrawOfferLink.Clear();
    engine->ResignLink.Clear();
    // The remark link is bound on request through BindEngineRemarks, so it may belong to someone
    // else. It is compared with this window's own binding before it is cleared.
    if (engine->RemarkLink == CallbackLink::Bind<GameWindow, &GameWindow::OnEngineRemark>(this))
      engine->RemarkLink.Clear();
  }
  if (current == this) current = nullptr;
}

// Cuts the ties to the game while the game is still alive. It ends by setting links_.game to null,
// so a later call, such as the destructor's, skips the steps that need the game.
void GameWindow::DetachGame() {
  // The offers object was built on a reference to the game, so it goes before the game is let go.
  offers_.reset();
  DropPanelParts();
  // The move tutor list serves the game manager: it goes first.
  if (rightArea_ && links_.game) rightArea_->DeleteTutorList();
  if (rightArea_ && links_.game) rightArea_->DeleteTreePane();
  // The game manager may go before the window: the replay bar keeps no pointer to it.
  if (belowBoard_) belowBoard_->SetGame(nullptr);
  if (GameManager* game = links_.game) {
    game->SetWindow(nullptr);
    game->promotionLink.Clear();
    game->ownerLink.Clear();
    game->variationLink.Clear();
    game->SetBoard(nullptr);
    if (notation_) game->SetNotationWindow(nullptr);
  }
  links_.game = nullptr;
}

// ---- touch boxes ----

void GameWindow::BuildMainTouchBox() {
  mainTouchBox_ = new TouchBox(this);
  if (BitmapManager* bitmaps = setup_.bitmaps) {
    // Caching is forced on while the buttons load, and the manager's earlier setting is put back
    // afterwards, because other users share the manager.
    const bool was = bitmaps->alwaysCache;
    bitmaps->alwaysCache = true;
    for (const TouchCell& cell : MainTouchCells(ScreenClass())) {
      // Id 0 marks a spacer: it gets a bare picture instead of a button, and is left out if its
      // bitmap gives no image.
      if (cell.id == 0) {
        QImage gap;
        bitmaps->CopyToolBitmap(gap, cell.bitmap);
        if (!gap.isNull()) mainTouchBox_->AddPictureCell(gap);
      } else {
        bitmaps->LoadTouchBitmaps(*mainTouchBox_, cell.id, cell.bitmap, 0, false);
      }
    }
    bitmaps->alwaysCache = was;
  }
  // A second pass, as a tip is attached by id to a cell that the first pass added. A tip number of
  // 0 means that the button has none.
  for (const TouchCell& cell : MainTouchCells(ScreenClass()))
    if (const int tip = TouchButtonTip(cell.id); tip != 0)
      mainTouchBox_->SetCellTip(cell.id, QString::fromStdString(GetMessageText(tip)));
  mainTouchBox_->SetClickLink(CallbackLink::Bind<GameWindow, &GameWindow::OnMainTouch>(this));
}

// This box reports to the same handler as the main one, so its ids (38 to 42, 44 and 45) are what
// tells its commands apart. It starts hidden and is not entered in touchBox_.
void GameWindow::BuildSeriousTouchBox() {
  seriousTouchBox_ = new TouchBox(this);
  seriousTouchBox_->setFont(SeriousTouchBoxFont());
  auto text = [](int id) { return QString::fromStdString(GetMessageText(id)); };
  seriousTouchBox_->AddTextCell(38, QString::fromStdString(GetMessageTextPlain(msg::M_CANCEL)));
  seriousTouchBox_->AddGap();
  seriousTouchBox_->AddTextCell(42, text(749));
  seriousTouchBox_->AddTextCell(39, text(43));
  seriousTouchBox_->AddTextCell(40, text(msg::M_GW_RESIGN));
  seriousTouchBox_->AddTextCell(41, QStringLiteral("J'adoube!"));
  seriousTouchBox_->AddTextCell(44, text(msg::M_BOARD_WORD) + " 2D");
  seriousTouchBox_->AddTextCell(45, text(msg::M_BOARD_WORD) + " 3D");
  seriousTouchBox_->SetClickLink(CallbackLink::Bind<GameWindow, &GameWindow::OnMainTouch>(this));
  seriousTouchBox_->hide();
}

// touchBox_ and boxBeforeJob_ may both point to the main box. The comparisons are made before the
// delete, and the matching pointers are then moved to the new box, so neither is left dangling
// when a running job ends.
void GameWindow::RebuildTouchBox() {
  const bool wasCurrent = touchBox_ == mainTouchBox_;
  const bool savedForJob = boxBeforeJob_ == mainTouchBox_;
  delete mainTouchBox_;
  BuildMainTouchBox();
  if (wasCurrent) touchBox_ = mainTouchBox_;
  if (savedForJob) boxBeforeJob_ = mainTouchBox_;
  // A new main box is shown only if the old one was the current box; during a job it stays hidden
  // behind the titled box.
  mainTouchBox_->setVisible(wasCurrent);
  Relayout();
}

// The class is stored first, because the rebuild picks its buttons by screen class.
void GameWindow::DisplayChanged(int displayClass) {
  setup_.screenClass = displayClass;
  RebuildTouchBox();
}

// touchBox_ is the box whose height Relayout subtracts from the room for the board, so each switch
// of box ends with a new layout.
void GameWindow::ShowMainToolbar() {
  if (touchBox_) touchBox_->hide();
  touchBox_ = mainTouchBox_;
  touchBox_->show();
  Relayout();
}

void GameWindow::ShowTitledToolbar() {
  if (touchBox_) touchBox_->hide();
  touchBox_ = &Titled();
  touchBox_->show();
  Relayout();
}

void GameWindow::OnProcessStart() {
  TQWorkWindow::OnProcessStart();
  // If the titled box is already up, the remembered box is kept. Otherwise a second start would
  // remember the titled box itself and the end of the job could not bring back the earlier one.
  if (touchBox_ != &Titled()) boxBeforeJob_ = touchBox_;
  ShowTitledToolbar();
}

void GameWindow::OnProcessEnd() {
  TQWorkWindow::OnProcessEnd();
  // How to stop the job is no news once it has ended.
  if (MessageLine() == GetMessageText(msg::M_JOB_KEYS_HINT)) ShowStatusText({});
  // With nothing remembered the main box returns. The memory is cleared before the early return,
  // so it cannot leak into the next job.
  TouchBox* back = boxBeforeJob_ ? boxBeforeJob_ : mainTouchBox_;
  boxBeforeJob_ = nullptr;
  if (touchBox_ == back) return;
  if (touchBox_) touchBox_->hide();
  touchBox_ = back;
  touchBox_->show();
  Relayout();
}

void GameWindow::ShowStatusText(std::string_view text) {
  TQWorkWindow::ShowStatusText(text);
  if (text.empty())
    ClearMessageLine();
  else
    ShowMessageLine(text);
}

void GameWindow::RelayoutForLanguage() {
  ReloadTexts();
  Relayout();
}

// Refreshes the existing box in place, so the pointers to it stay valid, unlike in
// RebuildTouchBox. Spacers with id 0 are passed over.
void GameWindow::ReloadTexts() {
  SetMenuTexts();
  if (BitmapManager* bitmaps = setup_.bitmaps)
    for (const TouchCell& cell : MainTouchCells(ScreenClass()))
      if (cell.id != 0) bitmaps->LoadTouchBitmaps(*mainTouchBox_, cell.id, cell.bitmap, 1, false);
}

// ---- boards ----

void GameWindow::DeleteBoard() {
  // The game manager must let go of the board before it is deleted, as it would otherwise keep
  // drawing on a destroyed one.
  if (links_.game) links_.game->SetBoard(nullptr);
  delete boardWidget_;
  boardWidget_ = nullptr;
  board_ = nullptr;
}

// Picks the kind of board by style and always ends in FinishBoard with the style really created,
// which may differ from the one asked for. A negative boardStyle_ means that there is no previous
// board to return to or to measure against.
void GameWindow::CreateBoard(int style) {
  if (Is3DStyle(style)) {
    if (Create3DBoard(style)) return FinishBoard(style);
    // The user cancelled the size query: the previous board again, as what it was.
    const int previous = boardStyle_ >= 0 ? boardStyle_ : kDefault2DStyle;
    if (Is3DStyle(previous)) {
      boardStyle_ = -1;  // a user-sized previous board takes its saved size
      // The result needs no check: with boardStyle_ at -1 the size comes from the settings,
      // nothing is asked, and so nothing can be cancelled.
      Create3DBoard(previous);
      return FinishBoard(previous);
    }
    style = previous;
  }
  // The second argument asks for fitting to the window. It is false for the very first board,
  // which keeps the piece set its style names.
  Create2DBoard(style, boardStyle_ >= 0);
  FinishBoard(style);
}

// Returns false only when the size query for a user-sized board is declined. Fixed styles cannot
// fail this way.
bool GameWindow::Create3DBoard(int style) {
  d3::D3BoardWin* board = nullptr;
  if (IsUserSized3DStyle(style)) {
    QSize size;
    if (boardStyle_ < 0) {
      const int px = links_.app ? links_.app->view3DX : 70;
      const int py = links_.app ? links_.app->view3DY : 70;
      // The saved values are percentages of the screen. With 70 and 70 on a screen of 1920 by 1080
      // the board becomes 1344 by 756.
      size = QSize(static_cast<int>(links_.screenSize.width() * px * 0.01),
                   static_cast<int>(links_.screenSize.height() * py * 0.01));
    } else {
      const bool asked = links_.ask3DSize ? links_.ask3DSize(size)
                         : links_.app     ? Ask3DBoardSize(*links_.app, links_.screenSize, size)
                                          : false;
      // Leaves before anything is stored, so after a cancel the settings still name the previous
      // board type.
      if (!asked) return false;
    }
    if (links_.app) links_.app->boardType = static_cast<int16_t>(style);
    board = new d3::D3BoardWin(this, size, PaneFrame());
  } else {
    if (links_.app) links_.app->boardType = static_cast<int16_t>(style);
    update();
    // The style bit is masked off, leaving the plain number of the fixed 3D style for the board.
    board = new d3::D3BoardWin(this, style & ~k3DStyleBit, PaneFrame());
  }
  // Both members point to one object, as a widget and as a board, and must change together. The
  // piece set index of -1 says that no 2D set is in use.
  boardWidget_ = board;
  board_ = board;
  pieceSetIndex_ = -1;
  return true;
}

void GameWindow::Make2DBoard(int index) {
  SharedPieceSet set;
  if (links_.pieces) {
    // The configured board colours apply only to sets that are not plain, and only if settings are
    // present. Without a piece set source the board is built with an empty set.
    const bool plain = UsesPlainPieceSet(index, links_.app && links_.app->zelko4Board);
    set = plain || !links_.app ? links_.pieces->GetSet(index)
                               : links_.pieces->GetColoredSet(index, links_.app->boardColors);
  }
  const uint8_t flipped = links_.app && links_.app->boardFlipped ? 1 : 0;
  const uint8_t coordinates = links_.app && links_.app->coordinates ? 1 : 0;
  auto* board = new BoardWindow2D(this, set, flipped, coordinates, PaneFrame());
  boardWidget_ = board;
  board_ = board;
  pieceSetIndex_ = index;
  // Runs only after both pointers are set, since Relayout places boardWidget_ and asks board_ for
  // its size. Create2DBoard relies on the resulting height.
  Relayout();
}

void GameWindow::Create2DBoard(int style, bool fit) {
  if (links_.app) links_.app->boardType = static_cast<int16_t>(style);
  CreatePalette();
  ApplyPalette();
  int index = PieceSetIndexForStyle(style, ScreenClass());
  Make2DBoard(index);
  if (!fit) return;
  // The height that remains for the board once the current touch box has taken its share.
  const int room = InnerRect().height() - (touchBox_ ? touchBox_->TotalSize().height() : 0);
  // Smaller sets while the board is higher than the window above the touch box; the
  // board of index 1 stays whatever its size.
  while (boardWidget_->height() > room && index >= 2) {
    // For example, with room for 600 and a board 640 high at index 3, index 2 is tried; if that
    // board is 560 high the loop ends there. Each round replaces the board and lays out again, so
    // the next test sees the new height.
    --index;
    // Only the new board of this creation goes; the board it replaces is kept by
    // ChangeBoardStyle until the new one stands.
    delete boardWidget_;
    Make2DBoard(index);
  }
}

// The common last step for either kind of board: it connects the game, applies rated and match
// rules, and marks the menu.
void GameWindow::FinishBoard(int style) {
  if (!Is3DStyle(style) && links_.app) {
    board_->animationSpeed = links_.app->animSpeed2D;
    board_->rightClick = CallbackLink::Bind<GameWindow, &GameWindow::OnBoardRightClick>(this);
  }
  if (links_.game) links_.game->SetBoard(board_);
  // In a rated game a new board shows the user's side at the bottom, as the game's
  // start turned the board before it.
  const bool rated = links_.ratedGame ? links_.ratedGame() : RatedGame().IsRunning();
  if (rated && links_.game && links_.game->EngineSideAssigned())
    board_->SetFlipped(links_.game->EngineSide() == 0 ? 1 : 0);
  // A new board in a match is the match's as well.
  if (boardDriven_) board_->inputEnabled = 0;
  // Set in both directions, as boardDriven_ may be off. While it is on, mouse events pass through
  // the widget in addition to the board's own input switch being off.
  boardWidget_->setAttribute(Qt::WA_TransparentForMouseEvents, boardDriven_ != 0);
  boardWidget_->installEventFilter(this);
  boardWidget_->show();
  // The style items act as one radio group over two ranges: all are unchecked first, then the one
  // in use is checked.
  for (int item = kFirst2DStyleItem; item <= kLast2DStyleItem; ++item) menu_[item].checked = false;
  for (int item = kFirst3DStyleItem; item <= kLast3DStyleItem; ++item) menu_[item].checked = false;
  menu_[StyleMenuItem(style)].checked = true;
  // Stored last, because until here the creation code needs the old value as the previous style.
  boardStyle_ = static_cast<int16_t>(style);
}

void GameWindow::ChangeBoardStyle(int style) {
  // The old board stays until the new one is laid out: both may share a piece set.
  QWidget* old = boardWidget_;
  // With the members empty, creation cannot delete or resize the old board by mistake. While a 3D
  // size query is open boardWidget_ is null, and a Relayout during that time returns at once.
  if (links_.game) links_.game->SetBoard(nullptr);
  boardWidget_ = nullptr;
  board_ = nullptr;
  CreateBoard(style);
  Relayout();
  // By now the game, the members and the layout refer to the new board, so nothing here still uses
  // the old one.
  delete old;
}

int32_t GameWindow::OnBoardRightClick(std::intptr_t) {
  if (links_.boardColorsRequest) links_.boardColorsRequest();
  return 0;
}

void GameWindow::Update3DSettings() {
  // The saved type is only a first filter; the cast below confirms that the widget present really
  // is a 3D board.
  if (!links_.app || !Is3DStyle(links_.app->boardType)) return;
  if (auto* board = dynamic_cast<d3::D3BoardWin*>(boardWidget_)) board->ApplySettings(&d3::TheD3Settings());
}

// ---- layout ----

void GameWindow::Relayout() {
  // There is nothing to lay out around without a board, which happens while boards are being
  // swapped.
  if (!boardWidget_) return;
  GetClientRect();
  const QRect inner = InnerRect();
  GameWindowLayoutInput in;
  in.inner = {inner.x(), inner.y(), inner.width(), inner.height()};
  in.touchBoxHeight = touchBox_ ? touchBox_->TotalSize().height() : 0;
  in.gap = Spacing();
  in.workFrameWidth = FrameWidth();
  BoardWindow* board = board_;
  // The layout proposes a space and the board answers with the size it will really take, so the
  // panes are arranged around the true board size.
  in.boardFit = [board](PaneSize proposed) {
    const zh::BoardSize fitted = board->GetBoardSize({proposed.width, proposed.height});
    return PaneSize{fitted.width, fitted.height};
  };
  layout_ = LayOutGameWindow(in);
  // Negative widths and heights become 0, so a pane that does not fit in a very small window gets
  // an empty rectangle.
  auto toQt = [](const PaneRect& r) { return QRect(r.x, r.y, std::max(r.width, 0), std::max(r.height, 0)); };
  boardWidget_->setGeometry(toQt(layout_.board));
  if (rightArea_) {
    // The frame width is handed over before the pane's own Relayout, which arranges its contents
    // in the new geometry.
    rightArea_->SetFrameWidth(layout_.frameWidth);
    rightArea_->setGeometry(toQt(layout_.panel));
    rightArea_->setVisible(layout_.panelShown);
    rightArea_->Relayout();
  }
  if (belowBoard_) {
    belowBoard_->SetFrameWidth(layout_.frameWidth);
    belowBoard_->setGeometry(toQt(layout_.belowBoard));
    belowBoard_->setVisible(layout_.belowBoardShown);
    belowBoard_->SetGap(Spacing());
    belowBoard_->Relayout();
  }
  for (int item = kFirst2DStyleItem; item <= kLast2DStyleItem; ++item)
    menu_[item].enabled = StyleItemEnabled(item, ScreenClass());
  // The children reach their screen places once the layout is applied.
  if (qEnvironmentVariableIsSet("ZH_LAYOUT_JSON")) QTimer::singleShot(0, this, [this] { WritePartRectangles(); });
}

// Each button of the main touch box on the screen, with the picture of its plain look.
QJsonArray GameWindow::TouchCellRectangles() const {
  QJsonArray cells;
  const std::vector<TouchCell> buttons = MainTouchCells(ScreenClass());
  for (int i = 0; i < mainTouchBox_->Count(); ++i) {
    const Location& cell = mainTouchBox_->Cell(i);
    // The box's cells are matched to the table by id and not by position, because spacers may be
    // absent from the box. Cells without a positive id or a table entry are left out.
    const auto button = std::ranges::find(buttons, cell.Id(), &TouchCell::id);
    if (cell.Id() <= 0 || button == buttons.end()) continue;
    const QPoint at = mainTouchBox_->mapToGlobal(QPoint(cell.x, cell.y));
    const std::string_view name = BitmapName(button->bitmap);
    // The length is passed along because a string_view need not end in a zero byte. A bitmap named
    // X gives the picture XF.BMP.
    const QString picture = QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())) + QStringLiteral("F.BMP");
    cells.append(QJsonObject{{"rect", QJsonArray{at.x(), at.y(), cell.Width(), mainTouchBox_->CellSize().height()}},
                             {"picture", picture}});
  }
  return cells;
}

QJsonObject GameWindow::GameRecord() const {
  // The line that the board shows, from the start to the end of the line the cursor is
  // in (a variation's moves after the main line's ones before it).
  QJsonArray moves;
  const GameCursor* cursor = Cursor();
  // A cursor without a game counts as an empty line, which keeps GetMove from being called.
  const int end = cursor && cursor->Game() ? cursor->LineEnd() : 0;
  for (int ply = 0; ply < end; ++ply) {
    const GameMove& move = *cursor->GetMove(ply);
    if (move.IsEmpty()) break;
    // The mask keeps each square number within 0 to 63. A pawn move from e2 to e4 becomes "e2e4".
    std::string uci = SquareName(move.from & 63) + SquareName(move.to & 63);
    // The promotion value indexes the letters, so 2 picks 'q' and a move from e7 to e8 reads
    // "e7e8q". The mask keeps the index inside the literal.
    if (move.promotion) uci += " kqnbrp"[move.promotion & 7];
    moves.append(QString::fromStdString(uci));
  }
  return QJsonObject{{"moves", moves}, {"ply", cursor ? cursor->Ply() : 0}};
}

void GameWindow::WriteIfGameChanged() {
  // The game, the board (2D or 3D) and every pane as they are now: a pane that moved or
  // a board that changed its kind is written as well as a move.
  if (isVisible() && PartRecord() != writtenGame_) WritePartRectangles();
}

void GameWindow::WritePartRectangles() const {
  const QString path = qEnvironmentVariable("ZH_LAYOUT_JSON");
  if (path.isEmpty() || !isVisible()) return;
  // Remembered as the state last written, so that the polling timer stays quiet until something
  // changes.
  writtenGame_ = PartRecord();
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return;
  file.write(QJsonDocument(writtenGame_).toJson());
  // QSaveFile writes to a temporary file and puts it in place at commit, so a reader polling the
  // path does not meet a half-written record.
  file.commit();
}

// Gathers the game and the rectangles into one object that serves both for comparison and for
// output. Coordinates are global screen positions, and hidden parts are omitted, so showing or
// hiding a pane also counts as a change.
QJsonObject GameWindow::PartRecord() const {
  QJsonObject parts = GameRecord();
  auto add = [&parts](const char* name, const QWidget* w) {
    if (!w || !w->isVisible()) return;
    const QPoint at = w->mapToGlobal(QPoint(0, 0));
    parts[name] = QJsonArray{at.x(), at.y(), w->width(), w->height()};
  };
  if (auto* board = dynamic_cast<BoardWindow2D*>(boardWidget_)) {
    // The 64 squares, a1 where the flip puts it, and the square colours.
    QRect squares;
    // Uniting all the squares gives the playing area without the border, whichever way the board
    // is turned. Adjoining squares of 50 pixels give 400 by 400.
    for (int square = 0; square < 64; ++square)
      squares |= QRect(board->SquareOrigin(square), QSize(board->SquareSize(), board->SquareSize()));
    const QPoint at = board->mapToGlobal(squares.topLeft());
    parts["board"] = QJsonArray{at.x(), at.y(), squares.width(), squares.height()};
    parts["flipped"] = board->IsFlipped() != 0;
    // Plain colours are given only if no texture is set, since they would not describe a textured
    // board.
    if (links_.app && !links_.app->boardColors.texture) {
      auto hex = [](const ColorRecord& c) { return QColor::fromRgba64(c.red, c.green, c.blue).name(); };
      parts["lightSquares"] = hex(links_.app->boardColors.lightSquares);
      parts["darkSquares"] = hex(links_.app->boardColors.darkSquares);
    }
  } else {
    add("board3D", boardWidget_);
  }
  if (rightArea_) {
    add("clock", rightArea_->Clock());
    add("notation", rightArea_->PaneWindow(RightAreaWindow::kNotationPane));
    add("search", rightArea_->PaneWindow(RightAreaWindow::kSearchPane));
    add("status", rightArea_->PaneWindow(RightAreaWindow::kStatusPane));
  }
  if (belowBoard_) {
    add("messageLine", &belowBoard_->Messages());
    // The replay bar's buttons: back, forward, take back, to the start, to the end.
    QJsonArray replay;
    for (int i = 0; i < kReplayButtons; ++i) {
      const QWidget& button = belowBoard_->ReplayBar().Button(static_cast<ReplayButton>(i));
      const QPoint at = button.mapToGlobal(QPoint(0, 0));
      replay.append(QJsonArray{at.x(), at.y(), button.width(), button.height()});
    }
    // The array is built in any case but added only while the bar is shown, as the buttons'
    // positions mean nothing otherwise.
    if (belowBoard_->ReplayBar().isVisible()) parts["replayButtons"] = replay;
  }
  if (mainTouchBox_ && mainTouchBox_->isVisible()) {
    add("touchBox", mainTouchBox_);
    parts["touchCells"] = TouchCellRectangles();
  }
  return parts;
}

// The namespace qualifier is needed: without it the name would find this member again and recurse.
void GameWindow::ShowMessageLine(std::string_view text) { zh::ShowMessageLine(text); }

std::string GameWindow::MessageLine() const {
  return belowBoard_ ? belowBoard_->Messages().Line().Text().toStdString() : std::string();
}

void GameWindow::ResetRightAreaLayout() {
  if (rightArea_) rightArea_->ResetSplits();
}

void GameWindow::RelayoutRightArea() {
  if (rightArea_) rightArea_->Relayout();
}

void GameWindow::RelayoutBelowBoard() {
  if (belowBoard_) belowBoard_->Relayout();
}

void GameWindow::OpenAnimation() {
  if (belowBoard_) belowBoard_->OpenAnimation();
}

void GameWindow::CloseAnimation() {
  if (belowBoard_) belowBoard_->CloseAnimation();
}

bool GameWindow::RunAutoReplay() {
  GameManager* game = links_.game;
  if (!game) return false;
  AutoReplayHooks hooks;
  hooks.endTutor = [this, game] {
    // The tutor is ended by a toggle, so the setting is tested first; toggling while it is off
    // would start it.
    if (game->settings.moveListTutor) Modes().ToggleMoveListTutor();
  };
  hooks.setStopLink = [](CallbackLink link) {
    if (AppShell* app = AppShell::Instance()) app->Jobs().SetStopLink(link);
  };
  hooks.place = [this](QSize size) { return PlaceBesidePanel(size); };
  return zh::RunAutoReplay(this, *game, links_.app, hooks);
}

void GameWindow::resizeEvent(QResizeEvent* event) {
  TQWorkWindow::resizeEvent(event);
  Relayout();
}

void GameWindow::showEvent(QShowEvent* event) {
  TQWorkWindow::showEvent(event);
  setFocus();
  // Deferred to the event loop, so the children have their places before they are measured.
  if (qEnvironmentVariableIsSet("ZH_LAYOUT_JSON")) QTimer::singleShot(0, this, [this] { WritePartRectangles(); });
}

// An item missing from menu_ counts as unchecked but, in IsMenuItemEnabled, as enabled: items need
// an entry only when they differ from that. The lookups use find, so asking does not create
// entries.
bool GameWindow::IsMenuItemChecked(int item) const {
  const auto it = menu_.find(item);
  return it != menu_.end() && it->second.checked;
}

bool GameWindow::IsMenuItemEnabled(int item) const {
  const auto it = menu_.find(item);
  return it == menu_.end() || it->second.enabled;
}

std::pair<int, int> GameWindow::BoardSize() const {
  return boardWidget_ ? std::pair{boardWidget_->width(), boardWidget_->height()} : std::pair{0, 0};
}

// The result is in window coordinates. A hidden panel is passed as null, since its stored
// rectangle should not attract the dialog.
QPoint GameWindow::PlaceBesidePanel(QSize size) const {
  const PaneRect panel = layout_.panel;
  const bool withPanel = rightArea_ && rightArea_->isVisible();
  const PanePoint p = zh::PlaceBesidePanel({size.width(), size.height()}, {width(), height()},
                                           withPanel ? &panel : nullptr);
  return {p.x, p.y};
}

QPoint GameWindow::PlaceBelowClocks(QSize size) const {
  if (!rightArea_ || !rightArea_->isVisible()) return PlaceBesidePanel(size);
  // A copy, so that moving its top does not disturb the stored layout.
  PaneRect panel = layout_.panel;
  int top = panel.y;
  auto below = [&](const QWidget* part) {
    // Takes the lowest bottom edge among the visible parts, in window coordinates. If the panel
    // starts at 10 and the parts end at 90, 150 and 120, top becomes 150 and the dialog is placed
    // against a panel starting at 154.
    if (part != nullptr && part->isVisible()) top = std::max(top, part->mapTo(this, QPoint(0, part->height())).y());
  };
  below(rightArea_->Clock());
  below(rightArea_->PaneWindow(RightAreaWindow::kStatusPane));
  if (const auto* notation = dynamic_cast<const ListWindow*>(rightArea_->PaneWindow(RightAreaWindow::kNotationPane)))
    below(notation->TitleWindow());
  constexpr int kGap = 4;
  panel.y = top + kGap;
  const PanePoint p = zh::PlaceBesidePanel({size.width(), size.height()}, {width(), height()}, &panel);
  return {p.x, p.y};
}

QSize GameWindow::GetRightAreaSize() const { return rightArea_ ? rightArea_->size() : QSize(); }
QPoint GameWindow::GetRightAreaPos() const { return rightArea_ ? rightArea_->pos() : QPoint(); }
SeriousModeDisplay* GameWindow::GetSeriousModeDisplay() {
  return rightArea_ ? rightArea_->GetSeriousModeDisplay() : nullptr;
}

// ---- screen updates and palette ----

void GameWindow::SetDisplayUpdates(bool on) {
  // Switches the redrawing of the panes and the game manager together. Turning it on also resets
  // the mark for the job key hint, so the hint can appear again.
  displayUpdates_ = on ? 1 : 0;
  if (on) jobKeyHintShown_ = 0;
  auto trace = [&](const char* part) {
    if (displayUpdatesTrace) displayUpdatesTrace(part, on);
  };
  // The comma operator runs the trace first, so each part is reported before it is switched.
  if (rightArea_) trace("right area"), rightArea_->SetDisplayUpdates(on);
  if (belowBoard_) trace("below board"), belowBoard_->SetDisplayUpdates(on);
  if (links_.gameDisplayUpdates) trace("game manager"), links_.gameDisplayUpdates(on);
  // The board goes on drawing while a job runs, since it shows the position the job
  // examines; only the user's input to it is held back (eventFilter).
  if (boardWidget_) trace("board");
  // A click on the profile moves the game, which a job running meanwhile walks itself.
  if (profile_) profile_->SetClicksEnabled(on);
}

void GameWindow::NotePaletteChange() {
  // Only a 256-colour display depends on a palette. The flag stays set until PaletteChanged has
  // dealt with it.
  if (ColourCount() == 256) paletteDirty_ = 1;
}

void GameWindow::PaletteChanged() {
  TQWorkWindow::PaletteChanged();
  if (!paletteDirty_) return;
  // The buffers go before the repaint is requested, so the board is drawn afresh instead of from
  // pictures made for the old palette.
  if (board_) board_->DropBuffers();
  update();
  paletteDirty_ = 0;
}

void GameWindow::RestorePalette() {
  CreatePalette();
  ApplyPalette();
}

// ---- close ----

namespace {

// Answers the close logic's questions by adding what the game window knows to the base window's
// facts, which it owns and forwards to. It holds the links by reference and the panel by pointer,
// so it must not outlive the window.
class GameWindowCloseFacts : public CloseFacts {
 public:
  GameWindowCloseFacts(std::unique_ptr<CloseFacts> base, const GameWindowLinks& links, bool bookEdit,
                       RightAreaWindow* rightArea)
      : base_(std::move(base)), links_(links), bookEdit_(bookEdit), rightArea_(rightArea) {}
  bool BookEditBusy() const override { return bookEdit_; }
  // An installed link decides; without one the rated game's own state is used. MayAbandonGame
  // likewise falls back to true.
  bool GameCounts() override { return links_.gameCounts ? links_.gameCounts() : RatedGame().IsRunning(); }
  bool MayAbandonGame() override { return links_.mayAbandonGame ? links_.mayAbandonGame() : true; }
  bool HasTutorList() const override { return rightArea_ && rightArea_->HasTutorList(); }
  // The tutor list's evaluation stops; the close waits only for an active one.
  bool StopTutor() override {
    MoveTutorView* tutor = links_.game ? links_.game->MoveTutorWindow() : nullptr;
    return tutor && tutor->RestartAnalysis();
  }
  void WaitMs(int ms) override { zh::WaitMs(ms); }
  bool CloseAllowed() const override { return base_->CloseAllowed(); }
  bool InWaitLoop() const override { return base_->InWaitLoop(); }
  int WindowNumber() const override { return base_->WindowNumber(); }
  bool EngineBusy() const override { return base_->EngineBusy(); }
  bool EngineStopAsked() const override { return base_->EngineStopAsked(); }
  bool JobRunning() const override { return base_->JobRunning(); }

 private:
  std::unique_ptr<CloseFacts> base_;
  const GameWindowLinks& links_;
  bool bookEdit_;
  RightAreaWindow* rightArea_;
};

}  // namespace

std::unique_ptr<CloseFacts> GameWindow::MakeCloseFacts() {
  // The book-edit switch is pending while its tree dialog pumps events.
  const bool bookEditBusy = bookEditBusy_ != 0 || (modes_ && modes_->BookEditBusy());
  // The book edit state is copied at this moment, so a facts object is good for one close attempt;
  // QueryClose makes a new one each time.
  return std::make_unique<GameWindowCloseFacts>(TQWorkWindow::MakeCloseFacts(), links_, bookEditBusy,
                                                rightArea_);
}

bool GameWindow::IsBookEditing() const {
  return links_.playing && links_.playing->bookEdit;
}

bool GameWindow::QueryClose() {
  const std::unique_ptr<CloseFacts> facts = MakeCloseFacts();
  return zh::QueryClose(*facts);
}

// ---- the game manager's questions and the engine's offers ----

int GameWindow::AskPromotionPiece() {
  // Returns 0 if there is no piece set to show. The shared set is kept in a local that outlives
  // the dialog, which receives only a reference to it.
  if (!links_.pieces) return 0;
  const SharedPieceSet set = links_.pieces->GetSet(kPromotionPieceSet);
  if (!set) return 0;
  const int colour = links_.game && links_.game->IsBlackToMove() ? 1 : 0;
  PromotionDialog dialog(this, *set, colour);
  return dialog.exec();
}

// Returns -1 without a game. The place is computed from the dialog's size in window coordinates,
// so it is mapped to the screen before the dialog runs. AskVariationChoice works the same way.
int GameWindow::AskMoveChoice() {
  if (!links_.game) return -1;
  NotationFormatter formatter;
  MoveSelector dialog(this, links_.game->Cursor(), formatter);
  dialog.move(mapToGlobal(PlaceBelowClocks(dialog.size())));
  return dialog.Run();
}

int GameWindow::AskVariationChoice() {
  if (!links_.game) return -1;
  NotationFormatter formatter;
  LineSelector dialog(this, links_.game->Cursor(), formatter);
  dialog.move(mapToGlobal(PlaceBelowClocks(dialog.size())));
  return dialog.Run();
}

// These adapters give the questions the signature a callback link needs. The argument is ignored
// and the dialog's answer travels back to the game manager as the return value.
int32_t GameWindow::OnPromotionLink(std::intptr_t) { return AskPromotionPiece(); }
int32_t GameWindow::OnMoveChoiceLink(std::intptr_t) { return AskMoveChoice(); }
int32_t GameWindow::OnVariationLink(std::intptr_t) { return AskVariationChoice(); }

// The offers object is missing when the window was built without settings or playing parameters,
// and again after DetachGame, so each engine callback tests for it.
int32_t GameWindow::OnEngineDrawOffer(std::intptr_t) {
  if (offers_) offers_->OnEngineOffersDraw();
  return 0;
}

// Nonzero tells the engine that it has resigned: the move of its search is not played.
int32_t GameWindow::OnEngineResigns(std::intptr_t) { return offers_ && offers_->EngineResigns() ? 1 : 0; }

int32_t GameWindow::OnEngineRemark(std::intptr_t) {
  if (offers_) offers_->OnEngineOffersDoubling();
  return 0;
}

// Attaches or detaches the handler that treats an engine remark as an offer to double. It does
// nothing without an engine, so the call has no lasting effect on an engine loaded later.
void GameWindow::BindEngineRemarks(bool on) {
  ChessEngine* engine = Engine();
  if (!engine) return;
  if (on)
    engine->RemarkLink = CallbackLink::Bind<GameWindow, &GameWindow::OnEngineRemark>(this);
  else
    engine->RemarkLink.Clear();
}

}  // namespace zh
