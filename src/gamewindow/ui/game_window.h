// The window the user plays in: the board, the right-hand panel beside it, the
// below-board area under it and the touch box along the bottom. It answers the game
// manager's questions, takes the engine's draw offer and resignation, switches the
// screen updates of its parts around long jobs and runs the close protocol.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QSize>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "shell/shell_hooks.h"
#include "core/rules/board.h"
#include "gamewindow/command_rules.h"
#include "gamewindow/command_table.h"
#include "gamewindow/game_window_layout.h"
#include "gamewindow/ui/tq_work_window.h"

class QImage;
class QMenu;
class QAction;

namespace zh {

class AppParams;
class PlayingParams;
class PieceSets;
class GameManager;
class GameOffers;
class GameCursor;
class EngineManager;
class BoardWindow;
class RightAreaWindow;
class BelowBoardWindow;
class SeriousModeDisplay;
class TouchBox;
class CommandRegistry;
class GameModes;
class GameWindowModes;
class SymbolMenu;
class NotationWindow;
class ChessEngine;
class DeviceManager;
class ShellTexts;
class PrintService;
class ChessClockWindow;
class StatusWindow;
class SrchDisplWindow;
class EvalProfileWindow;
class PanelMeasures;
class GameWindowView;
class ScopedEngineViews;
class EloEstimator;
class GameWindowDevices;
struct SearchParams;

// The steps of a rated game that its subsystem supplies: the rated-game dialog on a
// copy of the engine's estimator (true on OK), and the start of the game in the
// rated-game manager, which answers the user's colour (0 white, 1 black).
struct RatedGameSteps {
  std::function<bool(EloEstimator& estimator)> dialog;
  std::function<int()> start;
};

// What the game window works with; null entries leave their part out.
struct GameWindowLinks {
  AppParams* app = nullptr;  // required
  PlayingParams* playing = nullptr;
  PieceSets* pieces = nullptr;  // required for 2D boards
  GameManager* game = nullptr;
  EngineManager* engines = nullptr;
  // The screen that the 3D board sizes are fractions of.
  QSize screenSize{1280, 1024};
  // The "3DBoardSize" query: the size of the user-sized 3D board; false on Cancel.
  // Default: the two-number dialog.
  std::function<bool(QSize& size)> ask3DSize;
  // Whether the running game counts, and whether the user lets it go.
  std::function<bool()> gameCounts;
  std::function<bool()> mayAbandonGame;
  // The game manager's screen-update switch (left out while unset).
  std::function<void(bool)> gameDisplayUpdates;
  // The right click on the 2D board (the board colours dialog).
  std::function<void()> boardColorsRequest;
  // The handlers of other subsystems' commands; null: the program's registry.
  CommandRegistry* registry = nullptr;
  // Shows the database window.
  std::function<void()> showDatabase;
  // Whether the clock is stopped (default: the engine manager's pause).
  std::function<bool()> clockStopped;
  // The engine manager's level step while analysing, and its next engine.
  std::function<void(int)> adjustLevel;
  // The help pages by help id, and the maker's web page.
  std::function<void(int)> openHelp;
  std::function<void()> openWebPage;
  // The running rated games: of the rated-game manager, and of any.
  std::function<bool()> ratedGame;
  std::function<bool()> anyRatedGame;
  // The loaded devices (command 104 and the device match); null while there are none.
  std::function<DeviceManager*()> devices;
  // The message texts that the language dialog (command 76) reads again.
  ShellTexts* texts = nullptr;
  // The tutor's switch, which follows the tutor byte (command 16).
  std::function<void(bool)> tutorEnabled;
  // The printer of commands 98-100; null: the window makes one for the system's
  // printer when first asked.
  PrintService* print = nullptr;
};

class GameWindow : public TQWorkWindow, public GameWindowHost {
 public:
  static constexpr int kDefault2DStyle = 5;  // the settings' default board style

  GameWindow(QWidget* parent, const WorkWindowSetup& setup, const GameWindowLinks& links);
  ~GameWindow() override;

  // The board for a style byte (2D 0-6, 3D 32-37); the old board is not deleted.
  void CreateBoard(int style);
  void ChangeBoardStyle(int style) override;
  void SetDisplayUpdates(bool on) override;
  // A new game under way (also a later game of a running job): a key that the job does
  // not take says again how the job is stopped.
  void ArmJobKeyHint() { jobKeyHintShown_ = 0; }
  // The three questions of the game manager.
  int AskPromotionPiece();
  int AskMoveChoice();
  int AskVariationChoice();
  // Where a dialog of `size` opens, in the window's coordinates.
  QPoint PlaceBesidePanel(QSize size) const;
  // The same, below the clocks and the notation's title, which stay in sight while a
  // question about the game is open (unless the dialog fits nowhere else).
  QPoint PlaceBelowClocks(QSize size) const;
  QSize GetRightAreaSize() const;
  QPoint GetRightAreaPos() const;
  SeriousModeDisplay* GetSeriousModeDisplay();
  void NotePaletteChange();
  void Update3DSettings();
  void RebuildTouchBox();
  void DisplayChanged(int displayClass) override;
  void Relayout();
  // The animation under the board while the game manager plays one.
  void OpenAnimation();
  void CloseAnimation();
  // Command 103: the automatic replay; false when another long job runs.
  bool RunAutoReplay();
  // Command 5: a rated game against the engine; true when it started.
  bool StartRatedGame(const RatedGameSteps& steps);
  // Serious mode, the mode of rated games: the serious touch box in place of the main
  // one and the rated-game display in the panel.
  void SetSeriousMode(bool on);
  bool SeriousMode() const { return seriousMode_ != 0; }
  // While a rated game runs the engine's remarks are its doubling offers.
  void BindEngineRemarks(bool on);
  // The user's and the engine's offers; null without a game manager.
  GameOffers* Offers() const { return offers_.get(); }

  // The work window's slots.
  bool QueryClose() override;
  void ReloadTexts() override;
  void ShowTitledToolbar() override;
  void ShowMainToolbar() override;
  // A long job shows the titled box until it ends; then the box it replaced returns.
  void OnProcessStart() override;
  void OnProcessEnd() override;
  // Status lines go to the message line; an empty one clears it.
  void ShowStatusText(std::string_view text) override;
  // After a language change: the menu texts and touch bitmaps again, then the layout.
  void RelayoutForLanguage() override;

  // Shell hooks.
  void ShowMessageLine(std::string_view text) override;
  void ResetRightAreaLayout() override;
  void SetNotationFont(const FontSpec& font) override;
  void RelayoutRightArea() override;
  void RelayoutBelowBoard() override;
  // The book-edit byte: the layout dialog then edits the search display of book editing.
  bool IsBookEditing() const override;
  void RelayoutGameWindow() override { Relayout(); }
  void Repaint() override { update(); }
  void SetMenuCheck(int item, bool checked) override { menu_[item].checked = checked; }
  std::pair<int, int> BoardSize() const override;
  void RestorePalette() override;
  void DetachGame() override;
  void FreezeSearchDisplay(bool stopActs) override;
  void ThawSearchDisplay() override;
  void RelayoutSearchDisplay() override;
  void SetSearchStopLink(CallbackLink link) override;
  // The tool boxes and the board in a match (game_window_calls.cpp): the serious box
  // in place of the main one, the main box's highlight cleared, the normal-mode flag,
  // the clock shown whatever the settings say, the board's animation speed, the board
  // driven by the match alone (no input).
  void ShowMatchToolBox(bool match) override;
  void ClearToolBoxHighlight() override;
  void SetNormalMode(bool normal) override;
  void SetClockShown(bool shown) override;
  void SetAnimationSpeed(int speed) override;
  void SetBoardDrivenByMatch(bool driven) override;
  bool NormalMode() const { return normalMode_ != 0; }
  bool BoardDrivenByMatch() const { return boardDriven_ != 0; }
  // The playing modes as the shell's dialogs and the game manager switch them.
  bool IsAnalysisMode() const override;
  void EndSpecialModes() override;
  void ResumeEngineOpponent() override;
  bool SetConference(bool on) override;
  void ToggleMoveListTutor() override;
  void StartFriendMode(ChessEngine& engine) override;
  // The game manager has left book editing, or wants engine play: the window's modes
  // follow where the playing settings still say otherwise.
  void SwitchBookEditOff();
  void SwitchEnginePlayOn();
  // The conference's partner analyses with `lines` lines.
  void SwitchToConference(int lines);
  void SetTutorSwitch(bool on);
  // The go-to-ply dialog over the current line: the ply, -1 on Cancel.
  int AskGotoPly(int current);
  // The clock panel while a hint or arrow query runs; its close stops the query.
  void OpenQueryPanel();
  void CloseQueryPanel(int32_t code);
  // A small diagram below the board, at the animation's place, until the game's
  // position changes (checked whenever the board paints).
  void ShowDiagram(const zh::Board& board, const std::string& arrows);
  void DropStaleDiagram();
  QWidget* Diagram() const;
  // The database window: the game window's jobs that need its files.
  void SearchPositionInDatabase();

  // The parts of the right-hand panel (game_window_panel.cpp); null until made.
  ChessClockWindow* ClockWindow() const;
  StatusWindow* Status() const { return status_; }
  SrchDisplWindow* SearchDisplay() const { return search_; }
  EvalProfileWindow* Profile() const { return profile_; }
  // The window as engine control and the game manager see it.
  GameWindowView& View() { return *view_; }
  // The window as the external devices see it.
  DeviceWindowActions* DeviceActions() override;
  // The playing engine's name into the search display and the status window.
  void ShowEngineName();
  // The engine's level description into the status window.
  void ShowLevelDescription();

  // State.
  int BoardStyle() const { return boardStyle_; }
  BoardWindow* Board() const { return board_; }
  QWidget* BoardWidget() const { return boardWidget_; }
  int PieceSetIndex() const { return pieceSetIndex_; }
  RightAreaWindow& RightArea() { return *rightArea_; }
  NotationWindow* Notation() const { return notation_; }
  GameManager* Games() const { return links_.game; }
  BelowBoardWindow& BelowBoard() { return *belowBoard_; }
  // A picture of the move before the cursor below the board, made smaller to fit;
  // it goes when the game moves on, as a diagram does.
  void ShowPicture(const QImage& picture);
  TouchBox& MainTouchBox() { return *mainTouchBox_; }
  TouchBox& SeriousTouchBox() { return *seriousTouchBox_; }
  TouchBox* CurrentTouchBox() const { return touchBox_; }
  const GameWindowLayout& Layout() const { return layout_; }
  bool DisplayUpdates() const { return displayUpdates_ != 0; }
  bool PaletteDirty() const { return paletteDirty_ != 0; }
  // The text of the message line below the board.
  std::string MessageLine() const;
  bool IsMenuItemChecked(int item) const;
  bool IsMenuItemEnabled(int item) const;
  void SetBookEditBusy(bool busy) { bookEditBusy_ = busy; }
  // Sees each part that the screen-update switch reaches, in order.
  std::function<void(const char* part, bool on)> displayUpdatesTrace;

  static GameWindow* Current();

  // Commands: the dispatch of a command id, the key handler, the popup menus.
  void OnMenuCommand(int id);
  // The game manager's settings brought in step with the shell's records.
  void SyncGameSettings();
  // True when the window took the key.
  bool KeyInput(int keyCode, char ch = 0);
  void OnSymbolMenu(GameMenu menu, int item);
  // The handler of both touch boxes, for a touched cell over a button at `buttonPos`.
  void OnTouch(int cell, QPoint buttonPos);
  QMenu* PopupMenu(GameMenu menu) const;
  QAction* MenuAction(int id) const;
  // Where a popup opens over a button whose top-left corner is `buttonPos` (window
  // coordinates), in screen coordinates.
  QPoint PopupPosition(const QMenu& menu, QPoint buttonPos) const;
  // Opens a popup above a button, moved onto the screen when needed.
  void OpenMenu(GameMenu menu, QPoint buttonPos);
  void SetBookEditItems(bool on);
  void SetMenuEnabled(int item, bool enabled);
  void SetTouchButtonBitmap(int button, int bitmap);
  int TouchButtonBitmap(int button) const;
  GameModes& Modes();
  CommandRegistry& Registry() const;
  // Game edits that the notation window's menu borrows.
  void RemoveAnnotations(int kind);
  void CutLine(int kind);
  void ToggleDiagramMark();
  void ChooseMoveColour();
  // Command 29: the medal of the move before the cursor.
  void EditMedal();
  // The facts the commands read from objects of other subsystems (tests set them).
  std::function<int()> searchState;  // the engine object's search-state word
  std::function<EngineMenuFacts()> engineMenuFacts;
  std::function<bool()> eloListHasFile;
  std::function<DeviceMatchFacts()> deviceFacts;
  std::function<void()> stopEngineTrace;
  // Sees the request for the next best move ("y" while analysing).
  std::function<void()> nextBestTrace;
  // Sees every key the window hands on to the game manager.
  std::function<void(int keyCode)> keyTrace;
  // Commands 41 and 42: the blitz or the tournament clock of the engine object; true
  // on OK (then the clock level is set).
  bool RunClockDialog(bool tournament);
  // What the device match checks, from the devices, the engine object and its book.
  DeviceMatchFacts CurrentDeviceFacts();
  ChessEngine* Engine() const;

 protected:
  std::unique_ptr<CloseFacts> MakeCloseFacts() override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void PaletteChanged() override;
  // The board's paints: a diagram below the board of a position left behind goes.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct MenuItemState {
    bool checked = false;
    bool enabled = true;
  };
  // Shows the serious (or the main) touch box in place of the other.
  void SwapTouchBox(bool serious);
  void BuildMainTouchBox();
  void BuildSeriousTouchBox();
  bool Create3DBoard(int style);
  void Create2DBoard(int style, bool fit);
  void Make2DBoard(int index);
  void FinishBoard(int style);
  void DeleteBoard();
  int32_t OnPromotionLink(std::intptr_t);
  int32_t OnMoveChoiceLink(std::intptr_t);
  int32_t OnVariationLink(std::intptr_t);
  int32_t OnEngineDrawOffer(std::intptr_t);
  int32_t OnEngineResigns(std::intptr_t);
  int32_t OnEngineRemark(std::intptr_t);
  int32_t OnBoardRightClick(std::intptr_t);
  int32_t OnMainTouch(std::intptr_t);
  void BuildMenus();
  void SetMenuTexts();
  void SyncMenuStates();
  void PrepareEngineMenu();
  // With ZH_LAYOUT_JSON naming a file, the screen rectangles of the window's parts
  // go there after every layout, for checks of screenshots, with the game's line
  // through the shown position ("moves", UCI) and that position's ply ("ply"); a look
  // every quarter second writes them again when any of it has changed.
  void WritePartRectangles() const;
  QJsonObject GameRecord() const;
  // What the layout file gives: the game record and the parts' rectangles.
  QJsonObject PartRecord() const;
  void WriteIfGameChanged();
  QJsonArray TouchCellRectangles() const;
  void RunKeyAction(int keyCode, char ch);
  void TakeHeldKeys();
  void DispatchCommand(int id);
  void RunWindowCommand(int id);
  void RunJobCommand(int id);
  void ToggleClock();
  void NewGameCommand();
  GameCursor* Cursor() const;
  // The dialog commands (game_window_dialogs.cpp).
  void RunEngineMatch();
  void RunDeviceMatch();
  void LoadEngine();
  void RunEngineOptions();
  void RunEngineParameters();
  void RunMateSearch();
  void ChooseLanguage();
  void RunPrintCommand(int id);
  // Command 73: the layout dialog; a print service present follows its notation font.
  void RunLayoutCommand();
  void LoadDevices();
  void OpenHelp();
  void AfterEngineChange();
  bool GameHasMoves() const;
  // The clock, status window, search display and profile of the panel, and the view.
  void MakePanelParts();
  void DropPanelParts();
  QWidget* MakeClock(QWidget* parent, bool digital, QWidget* previous);

  GameWindowLinks links_;
  std::unique_ptr<PrintService> ownPrint_;
  // The mate dialog's last level, shown at its next opening; the engine object keeps
  // its playing level.
  std::unique_ptr<SearchParams> mateLevel_;
  std::string factsEngineName_;
  RightAreaWindow* rightArea_ = nullptr;
  NotationWindow* notation_ = nullptr;  // owned through the right area
  BelowBoardWindow* belowBoard_ = nullptr;
  StatusWindow* status_ = nullptr;        // owned through the right area
  SrchDisplWindow* search_ = nullptr;     // owned through the right area
  EvalProfileWindow* profile_ = nullptr;  // owned through the search display
  std::unique_ptr<PanelMeasures> measures_;
  std::unique_ptr<GameWindowView> view_;
  std::unique_ptr<ScopedEngineViews> installedViews_;
  QWidget* boardWidget_ = nullptr;  // owned through its parent
  BoardWindow* board_ = nullptr;
  TouchBox* mainTouchBox_ = nullptr;
  TouchBox* seriousTouchBox_ = nullptr;
  TouchBox* boxBeforeJob_ = nullptr;  // the box a running job's titled box replaced
  std::unique_ptr<GameOffers> offers_;
  std::map<int, MenuItemState> menu_;
  std::map<GameMenu, QMenu*> menus_;
  std::map<int, QAction*> actions_;
  std::map<int, int> buttonBitmaps_;
  std::unique_ptr<GameWindowModes> modeHost_;
  std::unique_ptr<GameModes> modes_;
  std::unique_ptr<GameWindowDevices> deviceActions_;
  GameWindowLayout layout_;
  int pieceSetIndex_ = -1;
  uint8_t replayBarWanted_ = 1;
  uint8_t panelMode_ = 0;
  uint8_t displayUpdates_ = 1;
  uint8_t seriousMode_ = 0;
  int16_t boardStyle_ = -1;
  uint8_t paletteDirty_ = 0;
  uint8_t bookEditBusy_ = 0;
  uint8_t touchBusy_ = 0;
  uint8_t keyBusy_ = 0;
  // Keys pressed while a closed dialog's choice is still being carried out (the device
  // dialog waits for the devices' names); they are taken, in order, once it is done.
  uint8_t holdKeys_ = 0;
  std::vector<std::pair<int, char>> heldKeys_;
  // The user has been told how the running job is stopped (until updates come back).
  uint8_t jobKeyHintShown_ = 0;
  uint8_t normalMode_ = 1;
  uint8_t boardDriven_ = 0;
  // -1: the clock follows the settings; else shown (1) or hidden (0) by a match.
  int8_t clockShown_ = -1;
  // The position the diagram below the board belongs to.
  std::unique_ptr<zh::Board> diagramPosition_;
  int diagramPly_ = -1;
  mutable QJsonObject writtenGame_;  // what the layout file last gave
};

}  // namespace zh
