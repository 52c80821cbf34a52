// The window the user plays in: the board, the right-hand panel beside it, the
// below-board area under it and the touch box along the bottom. It answers the game
// manager's questions, takes the engine's draw offer and resignation, switches the
// screen updates of its parts around long jobs and runs the close protocol.
#pragma once

#include <QSize>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/shell_hooks.h"
#include "gamewindow/game_window_layout.h"
#include "gamewindow/ui/tq_work_window.h"

namespace zh {

class AppParams;
class PlayingParams;
class PieceSets;
class GameManager;
class GameOffers;
class EngineManager;
class BoardWindow;
class RightAreaWindow;
class BelowBoardWindow;
class SeriousModeDisplay;
class TouchBox;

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
  // The three questions of the game manager.
  int AskPromotionPiece();
  int AskMoveChoice();
  int AskVariationChoice();
  // Where a dialog of `size` opens, in the window's coordinates.
  QPoint PlaceBesidePanel(QSize size) const;
  QSize GetRightAreaSize() const;
  QPoint GetRightAreaPos() const;
  SeriousModeDisplay* GetSeriousModeDisplay();
  void NotePaletteChange();
  void Update3DSettings();
  void RebuildTouchBox();
  void Relayout();

  // The work window's slots.
  bool QueryClose() override;
  void ReloadTexts() override;
  void ShowTitledToolbar() override;
  void ShowMainToolbar() override;

  // Shell hooks.
  void ShowMessageLine(std::string_view text) override { messageLine_.assign(text); }
  bool IsBookEditing() const override { return bookEditBusy_ != 0; }
  void RelayoutGameWindow() override { Relayout(); }
  void Repaint() override { update(); }
  void SetMenuCheck(int item, bool checked) override { menu_[item].checked = checked; }
  std::pair<int, int> BoardSize() const override;
  void RestorePalette() override;
  void DetachGame() override;

  // State.
  int BoardStyle() const { return boardStyle_; }
  BoardWindow* Board() const { return board_; }
  QWidget* BoardWidget() const { return boardWidget_; }
  int PieceSetIndex() const { return pieceSetIndex_; }
  RightAreaWindow& RightArea() { return *rightArea_; }
  BelowBoardWindow& BelowBoard() { return *belowBoard_; }
  TouchBox& MainTouchBox() { return *mainTouchBox_; }
  TouchBox& SeriousTouchBox() { return *seriousTouchBox_; }
  TouchBox* CurrentTouchBox() const { return touchBox_; }
  const GameWindowLayout& Layout() const { return layout_; }
  bool DisplayUpdates() const { return displayUpdates_ != 0; }
  bool PaletteDirty() const { return paletteDirty_ != 0; }
  const std::string& MessageLine() const { return messageLine_; }
  bool IsMenuItemChecked(int item) const;
  bool IsMenuItemEnabled(int item) const;
  void SetBookEditBusy(bool busy) { bookEditBusy_ = busy; }
  // Sees each part that the screen-update switch reaches, in order.
  std::function<void(const char* part, bool on)> displayUpdatesTrace;

  static GameWindow* Current();

 protected:
  std::unique_ptr<CloseFacts> MakeCloseFacts() override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void PaletteChanged() override;

 private:
  struct MenuItemState {
    bool checked = false;
    bool enabled = true;
  };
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
  int32_t OnBoardRightClick(std::intptr_t);
  int32_t OnMainTouch(std::intptr_t);

  GameWindowLinks links_;
  RightAreaWindow* rightArea_ = nullptr;
  BelowBoardWindow* belowBoard_ = nullptr;
  QWidget* boardWidget_ = nullptr;  // owned through its parent
  BoardWindow* board_ = nullptr;
  TouchBox* mainTouchBox_ = nullptr;
  TouchBox* seriousTouchBox_ = nullptr;
  std::unique_ptr<GameOffers> offers_;
  std::map<int, MenuItemState> menu_;
  GameWindowLayout layout_;
  std::string messageLine_;
  int pieceSetIndex_ = -1;
  uint8_t replayBarWanted_ = 1;
  uint8_t panelMode_ = 0;
  uint8_t displayUpdates_ = 1;
  int16_t boardStyle_ = -1;
  uint8_t paletteDirty_ = 0;
  uint8_t bookEditBusy_ = 0;
  uint8_t touchBusy_ = 0;
  uint8_t keyBusy_ = 0;
};

}  // namespace zh
