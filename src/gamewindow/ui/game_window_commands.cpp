// The game window's commands: popup menus, touch boxes, keys and the dispatch, and
// the mode switches over the window's own objects.
#include <QAction>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <utility>

#include "shell/app_params.h"
#include "shell/message_ids.h"
#include "app/game_offers.h"
#include "app/game_settings.h"
#include "shell/playing_params.h"
#include "app/ui/annotation_dialog.h"
#include "app/ui/board_colors_dialog.h"
#include "app/ui/commands/levels_dialog.h"
#include "app/ui/key_map.h"
#include "app/ui/logon_dialog.h"
#include "app/ui/options_dialog.h"
#include "app/ui/print_commands.h"
#include "widgets/resource_dialog.h"
#include "app/ui/small_dialogs.h"
#include "app/ui/small_widgets.h"
#include "widgets/bitmap_manager.h"
#include "widgets/touch_box.h"
#include "shell/ui/app_shell.h"
#include "shell/long_jobs.h"
#include "board/board_window.h"
#include "board/d3/d3_settings.h"
#include "core/services.h"
#include "database/game/game_cursor.h"
#include "engines/chess_engine.h"
#include "engines/engine_manager.h"
#include "engines/game/game_manager.h"
#include "engines/ui/handicap_dialog.h"
#include "gamewindow/command_registry.h"
#include "gamewindow/command_rules.h"
#include "gamewindow/game_keys.h"
#include "gamewindow/game_modes.h"
#include "gamewindow/tool_buttons.h"
#include "gamewindow/ui/attr_dialog.h"
#include "gamewindow/ui/game_window.h"
#include "gamewindow/ui/game_window_modes.h"
#include "gamewindow/ui/panes.h"
#include "gamewindow/ui/position_setup_dialog.h"

namespace zh {

namespace {

// Submenu items and the popups they open.
constexpr GameMenu kPopupMenus[] = {GameMenu::kBoard,   GameMenu::kStyle2D,     GameMenu::kStyle3D,
                                    GameMenu::kGame,    GameMenu::kMoves,       GameMenu::kCoach,
                                    GameMenu::kEngine,  GameMenu::kEngineMatch, GameMenu::kTree,
                                    GameMenu::kOptions, GameMenu::kHelp};

// Commands whose steps the window runs around the registered handler (25: not while
// analysing).
bool WindowWraps(int id) {
  // DispatchCommand passes over the registered handler of these ids so that RunWindowCommand can
  // run it with its own steps around it. For 43 the handler goes first and sparring starts only if
  // it returns true; run straight from the registry, 43 would never reach StartSparring.
  return id == 5 || id == 25 || id == 43;
}

// The maker's web page.
#define ZH_WEB_PAGE "https://zelkohome.example/"

}  // namespace

// Builds the mode objects on first use, the host first because GameModes is constructed on it. A
// window without playing settings works on the static fallback, which all such windows share and
// which lasts as long as the program.
GameModes& GameWindow::Modes() {
  if (!modes_) {
    static PlayingParams fallback;
    modeHost_ = std::make_unique<GameWindowModes>(*this, links_);
    modes_ = std::make_unique<GameModes>(links_.playing ? *links_.playing : fallback, *modeHost_);
  }
  return *modes_;
}

CommandRegistry& GameWindow::Registry() const {
  return links_.registry ? *links_.registry : CommandRegistry::Program();
}

// Null without a game manager, so callers test the result before they use it.
GameCursor* GameWindow::Cursor() const {
  return links_.game ? &links_.game->Cursor() : nullptr;
}

// ---- menus ----

void GameWindow::BuildMenus() {
  // The popups must all exist before the items are added below: a submenu item looks up its target
  // in menus_, and a popup not yet made would come back as a null pointer.
  for (GameMenu m : kPopupMenus) menus_[m] = new QMenu(this);
  auto* marks = new MenuMARKS(this);
  auto* evals = new MenuEVALS(this);
  menus_[GameMenu::kMarks] = marks;
  menus_[GameMenu::kEvals] = evals;
  // A symbol menu has one connection for the whole menu. The action in the signal is ignored and
  // the menu itself is asked which item was chosen.
  for (auto [which, menu] :
       {std::pair<GameMenu, SymbolMenu*>{GameMenu::kMarks, marks}, {GameMenu::kEvals, evals}})
    connect(menu, &QMenu::triggered, this,
            [this, which = which, menu = menu](QAction*) { OnSymbolMenu(which, menu->Chosen()); });
  for (GameMenu m : kPopupMenus) {
    QMenu* menu = menus_[m];
    for (int16_t id : MenuItems(m)) {
      if (id == kMenuSeparator) {
        menu->addSeparator();
        continue;
      }
      // The result is used unchecked, so an id listed by MenuItems, other than the separator,
      // needs an entry in the command table.
      const GameCommand* command = FindGameCommand(id);
      QAction* action = nullptr;
      // An item with a submenu just opens that popup and gets no command connection; the others
      // start with an empty text, which SetMenuTexts fills in once the loop is done.
      if (command->submenu != GameMenu::kNone) {
        action = menu->addMenu(menus_[command->submenu]);
      } else {
        action = menu->addAction(QString());
        connect(action, &QAction::triggered, this, [this, id = int{id}] { OnMenuCommand(id); });
      }
      action->setData(int{id});
      // Later text, check and enable changes find the item through this map. It holds one action
      // per id, so an id listed in two popups would keep the last one made.
      actions_[id] = action;
    }
  }
  SetMenuTexts();
  SyncMenuStates();
}

// Runs at construction of the menus and again before a popup opens, because two texts depend on
// the current state: the clock item and the book-edit item.
void GameWindow::SetMenuTexts() {
  for (auto [id, action] : actions_) {
    const GameCommand* command = FindGameCommand(id);
    std::string text = CommandText(*command);
    // The clock item names what a click will do, not what the clock is doing: a stopped clock
    // shows the start text. The clockStopped link has priority over the engine manager's pause,
    // and with neither of them the clock counts as running.
    if (id == kClockItem) {
      const bool stopped = links_.clockStopped ? links_.clockStopped()
                           : links_.engines    ? links_.engines->IsPaused()
                                               : false;
      text = GetMessageText(stopped ? kStartClockMessage : kStopClockMessage) + command->literal;
    } else if (id == kBookEditItem && links_.playing && links_.playing->bookEdit) {
      text = GetMessageText(kBookEditOnMessage) + command->literal;
    }
    action->setText(MenuText(text));
  }
  // The cast is unchecked and relies on BuildMenus having stored symbol menus under these two
  // keys. The pairs below are item number and message id, so item 9 of the marks takes message 28;
  // an item the menu doesn't have is passed over.
  if (auto* marks = static_cast<SymbolMenu*>(menus_[GameMenu::kMarks])) {
    for (auto [item, message] : {std::pair{1, 10}, {9, 28}})
      if (QAction* a = marks->ItemAction(item))
        a->setText(MenuText(GetMessageText(message)));
  }
  if (auto* evals = static_cast<SymbolMenu*>(menus_[GameMenu::kEvals])) {
    for (auto [item, message] : {std::pair{1, 10}, {6, 31}, {10, 30}, {11, 29}, {13, 26}, {15, 27}})
      if (QAction* a = evals->ItemAction(item))
        a->setText(MenuText(GetMessageText(message)));
  }
}

// Carries the stored states in menu_ over to the actions. The stored enabled flag is not the last
// word: an item is also greyed when its command needs a registered handler and has none, or when
// it belongs to book editing and that mode is off.
void GameWindow::SyncMenuStates() {
  const bool bookEdit = links_.playing && links_.playing->bookEdit;
  for (auto [id, action] : actions_) {
    bool enabled = IsMenuItemEnabled(id);
    if (IsRegisteredCommand(id) && !Registry().Has(id)) enabled = false;
    // Stored flags start out as enabled, so the book-edit items need this test of the setting
    // itself to be grey before SetBookEditItems has ever run.
    if (std::ranges::find(kBookEditItems, id) != std::end(kBookEditItems) && !bookEdit)
      enabled = false;
    action->setEnabled(enabled);
    const auto it = menu_.find(id);
    const bool checked = it != menu_.end() && it->second.checked;
    // A check shows only on a checkable action. An item becomes checkable the first time it is
    // checked and stays so, while commands that are never checked remain plain items.
    action->setCheckable(checked || action->isCheckable());
    action->setChecked(checked);
  }
}

// Uses find rather than the index operator, which would add an empty entry for an unknown menu.
QMenu* GameWindow::PopupMenu(GameMenu menu) const {
  const auto it = menus_.find(menu);
  return it == menus_.end() ? nullptr : it->second;
}

QAction* GameWindow::MenuAction(int id) const {
  const auto it = actions_.find(id);
  return it == actions_.end() ? nullptr : it->second;
}

// Sets the stored flag and the live action together. Enabling may not last: the next
// SyncMenuStates greys the item again if its handler is missing or it needs book editing.
void GameWindow::SetMenuEnabled(int item, bool enabled) {
  menu_[item].enabled = enabled;
  if (QAction* a = MenuAction(item)) a->setEnabled(enabled);
}

// Switch the bookEdit setting before calling this with true. SyncMenuStates looks at the setting
// as well as at the flags stored here, and would otherwise leave the items grey.
void GameWindow::SetBookEditItems(bool on) {
  if (QAction* a = MenuAction(kBookEditItem))
    a->setText(MenuText(GetMessageText(on ? kBookEditOnMessage : kBookEditOffMessage) +
                        FindGameCommand(kBookEditItem)->literal));
  for (int item : kBookEditItems) menu_[item].enabled = on;
  SyncMenuStates();
}

QPoint GameWindow::PopupPosition(const QMenu& menu, QPoint buttonPos) const {
  // The menu's own height: its items are taller than a line of its font.
  const int height = menu.sizeHint().height();
  // Puts the menu's bottom edge 10 pixels above the button: for a button at y 700 and a menu 200
  // high the top is at 490. The result can lie off the screen, which OpenMenu corrects.
  return mapToGlobal(QPoint(buttonPos.x(), buttonPos.y() - height - 10));
}

void GameWindow::OpenMenu(GameMenu which, QPoint buttonPos) {
  QMenu* menu = PopupMenu(which);
  if (!menu) return;
  // Texts and states come first because the menu's size, used for the position and the limits
  // below, depends on its texts.
  SetMenuTexts();
  SyncMenuStates();
  QPoint at = PopupPosition(*menu, buttonPos);
  const QSize size = menu->sizeHint();
  if (const QScreen* screen = this->screen()) {
    const QRect area = screen->availableGeometry();
    // QRect::right() is the last pixel inside the area, hence the 1. With an area from 0 to 1279
    // and a menu 200 wide, x may be 1080 at most. The inner max keeps the upper limit from falling
    // below the lower one, which std::clamp does not allow, so a menu wider than the screen starts
    // at the left edge.
    at.setX(
        std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - size.width())));
    at.setY(
        std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height())));
  }
  // popup() returns at once. The choice arrives later through the triggered signal, when
  // OnMainTouch has already released its busy flag.
  menu->popup(at);
}

// Changes the stored states alone; the actions follow when OpenMenu calls SyncMenuStates, so this
// has to run before the menu opens.
void GameWindow::PrepareEngineMenu() {
  EngineMenuFacts facts;
  if (ChessEngine* engine = links_.engines ? links_.engines->Engine() : nullptr) {
    facts.levelType = engine->Params.SearchType;
    facts.periodFlag = engine->IsBlitzClock() == false;
    facts.handicapFlag = engine->Handicap.Record().Weak != 0;
  }
  facts.analysing = links_.playing && links_.playing->analysis;
  facts.loadedEngines =
      links_.engines ? static_cast<int>(links_.engines->PlayingEngines().size()) : 0;
  // The hook replaces the facts gathered above as a whole; nothing is merged.
  if (engineMenuFacts) facts = engineMenuFacts();
  EngineMenuMark marks[7];
  for (const EngineMenuMark& m : EngineMenuMarks(facts, marks)) menu_[m.item].checked = m.checked;
  menu_[54].enabled = NextEngineEnabled(facts);
}

// ---- touch boxes ----

int32_t GameWindow::OnMainTouch(std::intptr_t boxPointer) {
  // A command run from a touch can open a dialog with its own event loop. A touch that comes in
  // meanwhile is dropped instead of starting a second command inside the first.
  if (touchBusy_) return 0;
  touchBusy_ = 1;
  // The link's argument is the touched box itself, which lets the main and the serious box share
  // this handler.
  auto* box = reinterpret_cast<TouchBox*>(boxPointer);
  const int cell = box->GetValue();
  // Box position plus cell offset gives the button's corner: a box at (0, 700) with the cell at
  // (120, 4) gives (120, 704).
  QPoint buttonPos = box->pos();
  for (int i = 0; i < box->Count(); ++i)
    if (box->Cell(i).Id() == cell) buttonPos += QPoint(box->Cell(i).x, box->Cell(i).y);
  // While screen updates are off, touches are ignored unless a rated game is running. The
  // highlight is cleared in either case, so an ignored button does not stay lit.
  const bool rated = links_.ratedGame ? links_.ratedGame() : RatedGame().IsRunning();
  if (displayUpdates_ || rated) OnTouch(cell, buttonPos);
  box->ClearHighlight();
  touchBusy_ = 0;
  return 0;
}

void GameWindow::OnTouch(int cell, QPoint buttonPos) {
  PlayingParams* p = links_.playing;
  const GameMenu menu = MenuOfButton(cell);
  switch (cell) {
    case 1:
      if (CloseAllowed()) close();
      return;
    case 5:
      if (p) {
        // The marks are read from the settings right before the menu opens, since keys and dialogs
        // can switch these modes too.
        menu_[4].checked = p->analysis != 0;
        menu_[3].checked = p->enginePlays;
        menu_[46].checked = p->searchMode;
      }
      return OpenMenu(menu, buttonPos);
    case 6:
      PrepareEngineMenu();
      // Without the hook the item stays grey.
      menu_[14].enabled = eloListHasFile ? eloListHasFile() : false;
      return OpenMenu(menu, buttonPos);
    case 9:
      menu_[94].checked = false;
      if (p) {
        menu_[16].checked = p->tutor;
        menu_[17].checked = p->squareMarks;
        menu_[18].checked = p->legalMoveMarks;
      }
      return OpenMenu(menu, buttonPos);
    case 2:
    case 4:
    case 7:
    case 8:
    case 10:
    case 44:
    case 45:
      return OpenMenu(menu, buttonPos);
    case 3:
      return OnMenuCommand(2);
    case 11:
      return OnMenuCommand(23);
    case 12:
      // Takes the same path as the key, so MapGameKey decides what the switch means in the current
      // state. The key handler's busy and hold checks are not applied to a touch.
      return RunKeyAction(kAnalysisSwitchKey, 0);
    case 13:
      return OnMenuCommand(24);
    case 14:
      return OnMenuCommand(52);
    case 15:
      return OnMenuCommand(5);
    case 16:
      if (links_.showDatabase) links_.showDatabase();
      return;
    case 38:
      if (offers_) offers_->CancelRatedGame();
      return;
    case 39:
      return OnMenuCommand(20);
    case 40:
      return OnMenuCommand(21);
    case 41:
    case 42:
      // The serious mode's own answers come with the rated-game subsystem.
      Registry().Run(kSeriousCellBase + cell);
      return;
    case 47:
      return OnMenuCommand(72);
    default:
      Beep();
  }
}

void GameWindow::SetTouchButtonBitmap(int button, int bitmap) {
  // Remembered even when there is no bitmap manager, so that TouchButtonBitmap reports the choice
  // instead of the table's default.
  buttonBitmaps_[button] = bitmap;
  if (BitmapManager* bitmaps = setup_.bitmaps)
    bitmaps->LoadTouchBitmaps(*mainTouchBox_, button, bitmap, 1, false);
}

int GameWindow::TouchButtonBitmap(int button) const {
  const auto it = buttonBitmaps_.find(button);
  if (it != buttonBitmaps_.end()) return it->second;
  // A button whose bitmap was never changed has the one from the cell table of the current screen
  // class; an unknown button gives 0.
  for (const TouchCell& cell : MainTouchCells(ScreenClass()))
    if (cell.id == button) return cell.bitmap;
  return 0;
}

// ---- keys ----

void GameWindow::keyPressEvent(QKeyEvent* event) {
  // A key is offered first to this window, then to the game manager, then to the base class. The
  // first taker ends the search.
  const int code = ToKeyCode(*event);
  const QString text = event->text();
  // Only a single ASCII character is passed on: "y" gives 121, while an accented letter or a
  // longer text gives 0.
  const char ch =
      text.size() == 1 && text[0].unicode() < 128 ? static_cast<char>(text[0].unicode()) : 0;
  if (KeyInput(code, ch)) return event->accept();
  const bool byGame = links_.game && code != 0 && links_.game->KeyInput(code) != 0;
  // The trace sees the key after the game manager had it, whether or not it was taken there.
  if (keyTrace && code != 0) keyTrace(code);
  if (byGame) return event->accept();
  if (code & kCommandModifiers) Beep();
  TQWorkWindow::keyPressEvent(event);
}

// The order of the checks matters. Both Escape cases come before the hold and busy tests, so a job
// or a replay can be stopped while a command is still running. With updates off but no job
// running, Escape goes on to the later checks.
bool GameWindow::KeyInput(int code, char ch) {
  // Escape while a long job has the screen updates off stops the job, also when a key
  // of this window started it and is still being handled.
  if (code == key::kEscape && !displayUpdates_) {
    AppShell* app = AppShell::Instance();
    if (app != nullptr && app->Jobs().IsProcessRunning()) {
      app->Jobs().StopProcess();
      return true;
    }
  }
  // Escape during "Replay game" ends the replay; the user stays where he is.
  if (code == key::kEscape && links_.game && links_.game->IsAutoReplaying()) {
    links_.game->StopAutoReplay();
    return true;
  }
  // Held keys count as taken, even one without a code, so none slips through to the game manager
  // ahead of its turn. TakeHeldKeys plays them back through this method, so the hold must be
  // released by then.
  if (holdKeys_) {
    if (code != 0) heldKeys_.emplace_back(code, ch);
    return true;
  }
  // F2 while the hint is being found, with the screen's updates off until it comes: the
  // game says why no second hint starts.
  if (code == key::Function(2) && !displayUpdates_ && links_.game && links_.game->IsHintRunning()) {
    links_.game->ShowHint();
    return true;
  }
  GameKeyState state;
  if (const PlayingParams* p = links_.playing) {
    state.analysing = p->analysis != 0;
    state.bookEdit = p->bookEdit;
  }
  state.displayUpdates = displayUpdates_ != 0;
  state.ratedGame = links_.ratedGame ? links_.ratedGame() : RatedGame().IsRunning();
  // Without its own link, the question about any rated game gets the same answer as the one about
  // the rated-game manager.
  state.anyRatedGame = links_.anyRatedGame ? links_.anyRatedGame() : state.ratedGame;
  if (searchState) state.searchState = static_cast<int16_t>(searchState());
  const KeyResult result = MapGameKey(code, ch, state);
  // While a key's command runs (a tournament started by its key) no other key is
  // handled here.
  if (result.action == KeyAction::kNotTaken || keyBusy_) {
    // A key that the running job does not take says once how the job is stopped, also
    // when the job was started by a key.
    if (result.action == KeyAction::kNotTaken && code != 0 && !displayUpdates_ && !jobKeyHintShown_) {
      AppShell* app = AppShell::Instance();
      if (app != nullptr && app->Jobs().IsProcessRunning()) {
        // Set so that further unused keys do not repeat the hint; ArmJobKeyHint clears it for a
        // new game.
        jobKeyHintShown_ = 1;
        ShowStatusText(GetMessageText(msg::M_JOB_KEYS_HINT));
      }
    }
    // False lets the caller offer the key to the game manager. This also happens to keys pressed
    // while another key's command is still running.
    return false;
  }
  // Stays set through any dialog the command opens, whose event loop can bring new keys here.
  keyBusy_ = 1;
  if (result.action == KeyAction::kCommand)
    OnMenuCommand(result.command);
  else
    RunKeyAction(code, ch);
  keyBusy_ = 0;
  return true;
}

void GameWindow::TakeHeldKeys() {
  // The exchange below empties the list as the timer is set, so keys held later form a new batch.
  // Tying the timer to this window cancels the playback if the window is destroyed first.
  if (heldKeys_.empty()) return;
  // Taken from the event loop, once the key that opened the dialog is done with.
  QTimer::singleShot(0, this, [this, keys = std::exchange(heldKeys_, {})] {
    // The same order as in keyPressEvent: the game manager gets a key that the window did not
    // take.
    for (const auto& [code, ch] : keys)
      if (!KeyInput(code, ch) && links_.game) links_.game->KeyInput(code);
  });
}

// Maps the key afresh because OnTouch also comes here, with no result of its own. Only the
// analysis, book-edit and search-state fields are filled in; the other fields keep their defaults.
void GameWindow::RunKeyAction(int code, char ch) {
  GameKeyState state;
  if (const PlayingParams* p = links_.playing) {
    state.analysing = p->analysis != 0;
    state.bookEdit = p->bookEdit;
  }
  if (searchState) state.searchState = static_cast<int16_t>(searchState());
  const KeyResult result = MapGameKey(code, ch, state);
  switch (result.action) {
    // KeyInput sends commands straight to OnMenuCommand, but the analysis button's key can still
    // map to one here.
    case KeyAction::kCommand:
      return OnMenuCommand(result.command);
    case KeyAction::kTextBefore130:
      if (Cursor() && links_.app)
        RunAnnotationDialog(this, *Cursor(), 130, 0, *links_.app, [this] {
          if (links_.game) links_.game->UpdateAll();
        });
      return;
    case KeyAction::kStoreBoardMarks:
      if (!Registry().Run(kStoreBoardMarksCommand)) Beep();
      return;
    case KeyAction::kShowDatabase:
      if (links_.showDatabase) links_.showDatabase();
      return;
    case KeyAction::kToggleSearchDisplay:
      // Called for its side effect: modeHost_ is null until Modes() has run once.
      Modes();
      modeHost_->ToggleSearchDisplaySetting();
      Relayout();
      return;
    case KeyAction::kCloseWindow:
      if (CloseAllowed()) close();
      return;
    case KeyAction::kStopEngine:
      if (links_.engines) links_.engines->StopEngine();
      if (SearchDisplay()) SearchDisplay()->ShowIdleLine();
      if (stopEngineTrace) stopEngineTrace();
      return;
    case KeyAction::kCloseMoveInput:
      if (links_.game) links_.game->CloseMoveInputDialog();
      if (links_.showDatabase) links_.showDatabase();
      return;
    case KeyAction::kLevelUp:
    case KeyAction::kLevelDown:
      // The link takes the place of the engine manager's own level step; one key press is one step
      // up or down.
      if (links_.adjustLevel)
        links_.adjustLevel(result.action == KeyAction::kLevelUp ? 1 : -1);
      else if (links_.engines)
        links_.engines->AdjustLevel(result.action == KeyAction::kLevelUp ? 1 : -1);
      return;
    case KeyAction::kNextBest:
      if (ChessEngine* e = links_.engines ? links_.engines->Engine() : nullptr)
        e->RequestNextBest();
      if (nextBestTrace) nextBestTrace();
      return;
    default:
      return;
  }
}

// ---- dispatch ----

void GameWindow::OnMenuCommand(int id) {
  DispatchCommand(id);
  // Whatever the command changed in the settings reaches the game at once.
  SyncGameSettings();
}

// Does nothing unless the game, the program settings and the playing settings are all present. The
// zh:: prefix is needed because the plain name would find this member instead of the free
// function.
void GameWindow::SyncGameSettings() {
  if (links_.game && links_.app && links_.playing)
    zh::SyncGameSettings(*links_.game, *links_.app, *links_.playing);
}

void GameWindow::DispatchCommand(int id) {
  CommandRegistry& registry = Registry();
  // Long jobs are looked for first, then handlers of other subsystems. A command that belongs to
  // another subsystem but has no handler beeps, and what is left is the window's own.
  if (registry.FindJob(id)) return RunJobCommand(id);
  if (registry.Has(id) && !WindowWraps(id)) {
    registry.Run(id);
    return;
  }
  if (IsRegisteredCommand(id) && !registry.Has(id)) return Beep();
  RunWindowCommand(id);
}

void GameWindow::RunJobCommand(int id) {
  const CommandRegistry::Job* job = Registry().FindJob(id);
  // The job runs only after its dialog returns true; a job without a dialog does not start.
  // DispatchCommand has already made sure that the job exists.
  if (!job->dialog || !job->dialog()) return;
  // Commands 15 and 96 pass a message text to RunJob, the others an empty one.
  const int named = id == 15 ? 705 : id == 96 ? 219 : 0;
  Modes().RunJob(named ? GetMessageTextPlain(named) : std::string(), job->run);
}

void GameWindow::NewGameCommand() {
  if (!links_.game) return;
  // A result of 0 keeps the current game and no new one starts.
  if (links_.game->FinishWithResult() == 0) return;
  links_.game->NewGame();
}

void GameWindow::ToggleClock() {
  if (!links_.engines) return;
  if (links_.engines->IsPaused())
    links_.engines->ResumeClock();
  else
    links_.engines->PauseClock();
  // After the switch, because the item's text is read from the clock's new state.
  SetMenuTexts();
}

void GameWindow::RunWindowCommand(int id) {
  GameModes& modes = Modes();
  PlayingParams* p = links_.playing;
  AppParams* app = links_.app;
  GameManager* game = links_.game;
  ChessEngine* engine = links_.engines ? links_.engines->Engine() : nullptr;
  const bool analysing = p && p->analysis;
  switch (id) {
    case 2:
      return NewGameCommand();
    case 3:
      return modes.ToggleEngineOpponent();
    case 4:
      return modes.AnalysisCommand();
    case 5:
      // The move-list tutor is switched off before the rated game's handler runs.
      if (p && p->moveListTutor) modes.ToggleMoveListTutor();
      Registry().Run(5);
      return;
    case 6:
      return RunEngineMatch();
    case 7:
      return RunDeviceMatch();
    case 16:
      if (!p) return;
      p->tutor = !p->tutor;
      if (links_.tutorEnabled) links_.tutorEnabled(p->tutor);
      return;
    case 17:
      if (!p) return;
      p->squareMarks = !p->squareMarks;
      // Switching the marks off needs a redraw as well, to take the old ones off the board.
      if (game) p->squareMarks ? game->RedrawBoardWithMarks() : game->RedrawBoard();
      return;
    case 18:
      if (p) p->legalMoveMarks = !p->legalMoveMarks;
      return;
    case 19:
      return ToggleClock();
    case 20:
      if (offers_) offers_->OfferDraw();
      return;
    case 21:
      if (offers_) offers_->Resign();
      return;
    case 22:
      if (game) game->TakeBackByUser();
      return;
    case 23:
      if (game) game->MoveNow();
      return;
    case 24:
      if (game) game->ShowHint();
      return;
    case 25:
      // During analysis the command does nothing, without a beep.
      if (!analysing) Registry().Run(25);
      return;
    case 26:
      if (Cursor() && app)
        RunAnnotationDialog(this, *Cursor(), 2, 0, *app, [game] {
          if (game) game->UpdateAll();
        });
      return;
    case 29:
      return EditMedal();
    case 31:
      if (!game) return;
      if (analysing)
        game->ShowThreatInAnalysis();
      else {
        // Outside analysis the screen updates are off while the threat is worked out. They are
        // then switched on, whatever they were before.
        SetDisplayUpdates(false);
        game->ShowThreat();
        SetDisplayUpdates(true);
      }
      return;
    case 33:
      if (game) game->DeleteVariation();
      return;
    case 34:
      if (game) game->PromoteVariation();
      return;
    case 35:
      if (game) RunPositionSetup(this, *game, ScreenClass());
      return;
    case 38:
      if (engine && p) RunLevelsDialog(this, *engine, *p, links_.engines, game);
      return;
    case 39:
      return LoadEngine();
    case 40:
      return RunEngineOptions();
    case 41:
    case 42:
      RunClockDialog(id == 42);
      return;
    case 44:
      return RunEngineParameters();
    case 45:
      return RunMateSearch();
    case 43:
      if (Registry().Run(43)) modes.StartSparring();
      return;
    case 46:
      return modes.ToggleSearchMode();
    case 50:
      if (AppShell* program = AppShell::Instance()) program->ShowSystemInfo();
      return;
    case 52: {
      if (!engine) return;
      // The clock stands while the box is up. A handicap chosen in the middle of a
      // game is a change of level: the game keeps its moves, its sides and its time
      // record, and each side's clock counts up from the time it has used.
      EngineManager* clocks = links_.engines;
      // Read before the pause below, which would otherwise hide whether the clock was running.
      const bool running = clocks != nullptr && !clocks->IsPaused();
      if (clocks != nullptr) clocks->PauseClock();
      // The dialog edits a copy, so Cancel leaves the engine's handicap as it was.
      HandicapRecord record = engine->Handicap.Record();
      if (RunHandicapDialog(this, record, nullptr)) {
        modes.EndAnalysisAndBookEdit();
        // The ply is read before the change begins and handed to LevelChanged at its end.
        // BeginLevelChange and LevelChanged must enclose the new handicap and the game's note of
        // it.
        const int clockPly = clocks != nullptr ? clocks->Ply() : 0;
        if (clocks != nullptr) clocks->BeginLevelChange();
        engine->SetHandicap(record);
        if (links_.game) links_.game->NoteLevelChange();
        if (clocks != nullptr) clocks->LevelChanged(clockPly);
        ShowLevelDescription();
      }
      // A clock that stood before the box (a game not begun, a game browsed back)
      // stands on.
      if (running)
        clocks->ResumeClock();
      else if (clocks != nullptr)
        clocks->PauseClock();
      return;
    }
    case 53:
      return modes.SetFriendLevel(GetMessageText(kFriendPromptMessage));
    case 54:
      if (links_.engines && analysing) {
        links_.engines->NextEngine();
        // The analysis starts again so that the newly chosen engine works on the position, and the
        // panel then shows its name.
        if (game) game->RestartAnalysis();
        ShowEngineName();
      }
      return;
    case 56:
    case 57:
    case 58:
    case 59:
    case 60:
    case 61:
    case 62:
      // Items 56 to 62 are the 2D styles 0 to 6, so 58 gives style 2.
      return ChangeBoardStyle(id - 56);
    case 63:
      if (app) RunBoardColorsDialog(this, *app);
      return;
    case 65:
    case 66:
    case 67:
    case 68:
    case 69:
    case 70:
      // Items 65 to 70 are the 3D styles 32 to 37, so 67 gives style 34.
      return ChangeBoardStyle(32 + id - 65);
    case 71:
      if (app && p) RunOptionsDialog(this, *app, *p);
      return;
    case 72:
      // window() is the top-level window, so the whole program window is minimised and not just
      // this part of it.
      if (QWidget* top = window()) top->showMinimized();
      return;
    case 73:
      return RunLayoutCommand();
    case 75:
      if (app && p) RunLogonDialog(this, *app, *p);
      return;
    case 76:
      return ChooseLanguage();
    case 77:
      return modes.RunDemo();
    case 98:
    case 99:
    case 100:
      return RunPrintCommand(id);
    case 101:
      if (app) RunPrintOptions(this, *app);
      return;
    case 104:
      return LoadDevices();
    case 103:
      RunAutoReplay();
      return;
    case 78:
      if (board_) board_->ToggleFlip();
      return;
    case 82:
      return modes.BookEditCommand();
    case 94:
      return modes.ToggleMoveListTutor();
    case 105:
      return OpenHelp();
    case 106:
      if (links_.openWebPage)
        links_.openWebPage();
      else
        QDesktopServices::openUrl(QUrl(QStringLiteral(ZH_WEB_PAGE)));
      return;
    default:
      return;
  }
}

void GameWindow::OnSymbolMenu(GameMenu which, int item) {
  GameCursor* cursor = Cursor();
  if (!cursor || item < 1) return;
  // The move before the cursor; at the start, the game's first move.
  if (cursor->LineEnd() == 0) return;
  // A move has the index of the ply before it: with the cursor at ply 5 the symbol goes to move 4.
  // At ply 0 the first move takes it, which exists because an empty line has already returned.
  const int ply = cursor->Ply() > 0 ? cursor->Ply() - 1 : 0;
  const int symbol =
      which == GameMenu::kMarks ? MoveSymbolOfItem(item) : PositionSymbolOfItem(item);
  // An item that stands for no symbol gives a negative value and leaves the game unchanged.
  if (symbol < 0) return;
  if (which == GameMenu::kMarks)
    cursor->SetMoveSymbol(ply, symbol);
  else
    cursor->SetPositionSymbol(ply, symbol);
  if (links_.game) links_.game->UpdateAll();
}

}  // namespace zh
