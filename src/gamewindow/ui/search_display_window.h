// The engine search display: name, evaluation, current move, depth, hash and node
// lines, the lamp and three buttons above the main area (the fixed text, the scroll
// list, the list of several lines or the book list), the band of the evaluation
// profile and an optional variation board. The texts come from SearchDisplayModel;
// this window places, paints and forwards.
#pragma once

#include <QFont>
#include <QLabel>
#include <QSize>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/params.h"
#include "app/ui/string_list_window.h"
#include "core/services.h"
#include "engines/engine_views.h"
#include "engines/game/game_views.h"
#include "gamewindow/search_display_model.h"
#include "gamewindow/ui/centered_text.h"

namespace zh {

class AppParams;
class BMPButton;
class BoardWindow;
class BoardWindow2D;
class ChessEngine;
class Diod;
class EngineManager;
class GameManager;
class PlayingParams;
class SrchDisplWindow;
class TQGame;
class GameCursor;

// A text line of the display; any button press calls its click link when one is set.
class SrchDisplCenteredText : public CenteredText {
 public:
  explicit SrchDisplCenteredText(QWidget* parent) : CenteredText(parent, false) {}
  void SetPressLink(CallbackLink link) { pressLink_ = link; }
  QPoint LastPress() const { return lastPress_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  CallbackLink pressLink_;
  QPoint lastPress_;
};

// The main line and parameters while the scroll list is off; a right click opens the
// lines' menu.
class SrchDisplFixedText final : public QLabel {
 public:
  explicit SrchDisplFixedText(QWidget* parent);
  void SetRightClickLink(CallbackLink link) { rightClick_ = link; }
  QPoint LastPress() const { return lastPress_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  CallbackLink rightClick_;
  QPoint lastPress_;
};

// The book move list inside the display. The program installs the books' window
// (SrchDisplWindow::SetBookListFactory); without one the display holds an empty list.
class BookListPane : public QWidget, public BookListView {
 public:
  explicit BookListPane(QWidget* parent) : QWidget(parent) {}
  // Called with the pane (as QWidget*) on a right-button press on it or on a line.
  CallbackLink contextLink;
};

class EmptyBookList final : public BookListPane {
 public:
  explicit EmptyBookList(QWidget* parent) : BookListPane(parent) {}
};

class SrchDisplWindow final : public QWidget, public Observer, public SearchView {
 public:
  static constexpr int kStopBitmap = 519, kLevelUpBitmap = 290, kLevelDownBitmap = 291;

  // What the display reaches outside itself; null entries do without.
  struct Links {
    AppParams* app = nullptr;
    PlayingParams* playing = nullptr;
    GameManager* games = nullptr;
    EngineManager* engines = nullptr;
    // The game window's board (its flip state for the variation board).
    std::function<BoardWindow*()> gameBoard;
    // Engine level +1 or -1.
    std::function<void(int)> adjustLevel;
    // A long job holds the program (the engine menu stays shut).
    std::function<bool()> longJobRunning;
    // The game window's command of a key (load engine, parameters, tree, book options).
    std::function<void(int)> runGameCommand;
    // The engine's name into the display and the status window.
    std::function<void()> showEngineName;
    // The playing settings changed by the display's menu reach the game.
    std::function<void()> settingsChanged;
    // The node display choice: 0 cancelled, 1 or 2.
    std::function<int(const std::string& title, const std::string& first, const std::string& second, int initial)>
        askChoice;
    // Today's date in the locale's short form.
    std::function<std::string()> today;
    SearchDisplayModel::Ticks ticks;
  };

  SrchDisplWindow(QWidget* parent, const Links& links);
  ~SrchDisplWindow() override;

  // Makes the book move list of every display made from now on; null: the empty list.
  using BookListFactory = std::function<BookListPane*(QWidget* parent, const Links& links)>;
  static void SetBookListFactory(BookListFactory factory);

  // The display, or null.
  static SrchDisplWindow* Current();
  static void FreezeSearchDisplay(int allowStop);
  static void ThawSearchDisplay();
  static void SetSearchLamp(int kind);

  // The handlers into the engine manager (and so into every engine object).
  void AttachToEngine();
  void SetStopEnabled(bool on) { stopEnabled_ = on; }
  bool StopEnabled() const { return stopEnabled_; }
  void SetStopLink(CallbackLink link) { stopLink_ = link; }
  void ShowLevelButtons(bool wanted);
  void SetThreatMode(bool on);
  void ShowIdleLine();
  // The name line says that the analysis is halted: analysis mode starts no search.
  void ShowAnalysisHalted();
  void ShowBookName();
  void HideBookList();
  void SetNameText(const std::string& text);
  void ShowProfile(bool on);
  void SetFonts(const QFont& font);
  void ApplyColors();
  QSize GetMinimumSize() const { return minimum_; }
  QSize ClampToMinimumSize(QSize size) const { return size.expandedTo(minimum_); }
  void ShowThinkingTime(int32_t hundredths);
  void ToggleVariationBoard();
  void CloseVariationBoard();
  // The game went to another position: the variation board shows it unless it lies on
  // the line the board shows the end of.
  void FollowGame();
  // The evaluation profile's band; the display places it and owns it from now on.
  void SetProfileWidget(QWidget* profile);

  // SearchView.
  void ShowMoveTime(int32_t hundredths) override { ShowThinkingTime(hundredths); }
  void Reset(ChessEngine& engine) override;
  void SetLamp(int value) override { SetSearchLamp(value); }
  void ShowBookName(std::string_view name) override;
  void ShowEngineName(std::string_view name) override { SetNameText(std::string(name)); }

  // Observer: the settings changed.
  void Update(ObservedSubject& subject) override;

  // Report handlers, each given the engine object.
  int32_t OnInfo(std::intptr_t engine);
  int32_t OnSearchStarted(std::intptr_t engine);
  int32_t OnMainLine(std::intptr_t engine);
  int32_t OnNodes(std::intptr_t engine);
  // The same over any source of reports.
  void InfoFrom(SearchReports& engine);
  void SearchStartFrom(SearchReports& engine);
  void MainLineFrom(SearchReports& engine);
  void NodesFrom(SearchReports& engine);
  // Evaluated lines shown as the engine's several lines are.
  void ShowLines(const EvaluatedVariation& lines);

  // Commands.
  std::vector<MenuItem> CurrentMenuRight(bool bookList) const;
  std::vector<MenuItem> CurrentEngineMenu() const;
  void RunMenuRight(int id);
  void RunEngineMenu(int id);
  void ChooseNodeDisplay();
  void PressStop();
  void PressLevel(int delta);
  // The analysis as text, and into the clipboard.
  std::string ClipboardText() const;
  void CopyToClipboard();

  // Parts, for the panel and for tests.
  SearchDisplayModel& Model() { return *model_; }
  const SearchLayout& Layout() const { return layout_; }
  StringListWindow& ScrollList() { return *scroll_; }
  StringListWindow& LineList() { return *lines_; }
  SrchDisplCenteredText& NameLine() { return *name_; }
  SrchDisplCenteredText& CurrentMoveLine() { return *current_; }
  SrchDisplCenteredText& HashLine() { return *hash_; }
  SrchDisplCenteredText& EvaluationLine() { return *evaluation_; }
  SrchDisplCenteredText& DepthLine() { return *depth_; }
  SrchDisplCenteredText& NodeLine() { return *node_; }
  QLabel& FixedText() { return *fixed_; }
  BookListPane& BookList() { return *book_; }
  Diod& Lamp() { return *lamp_; }
  BMPButton& StopButton() { return *stop_; }
  BMPButton& LevelUpButton() { return *levelUp_; }
  BMPButton& LevelDownButton() { return *levelDown_; }
  BoardWindow2D* VariationBoard() const { return board_; }
  QWidget* ProfileWidget() const { return profile_; }
  GameCursor& PrivateCursor() { return *cursor_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Hands the reports of the engine object a link passes to one of the handlers above.
  int32_t FromEngine(std::intptr_t engine, void (SrchDisplWindow::*handle)(SearchReports&));
  class ListRows;

  void Sync();
  void LayOut();
  void ShowLineOnBoard(const Variation& line);
  void CopyGameCursor();
  bool AnalysisMode() const;
  int32_t MenuRightClick(std::intptr_t window);
  int32_t EngineMenuClick(std::intptr_t window);
  int32_t NodeClick(std::intptr_t window);
  int32_t StopClick(std::intptr_t);
  int32_t LevelUpClick(std::intptr_t);
  int32_t LevelDownClick(std::intptr_t);
  int PopUp(const std::vector<MenuItem>& items, QPoint at);
  void ReadSettings();

  Links links_;
  std::unique_ptr<TQGame> game_;
  std::unique_ptr<GameCursor> cursor_;
  StringListWindow* scroll_;
  StringListWindow* lines_;
  std::unique_ptr<ListRows> scrollRows_;
  std::unique_ptr<ListRows> lineRows_;
  std::unique_ptr<SearchDisplayModel> model_;
  SrchDisplCenteredText* name_;
  SrchDisplCenteredText* current_;
  SrchDisplCenteredText* hash_;
  SrchDisplCenteredText* evaluation_;
  SrchDisplCenteredText* depth_;
  SrchDisplCenteredText* node_;
  SrchDisplFixedText* fixed_;
  BookListPane* book_;
  QWidget* profile_ = nullptr;
  Diod* lamp_;
  BMPButton* stop_;
  BMPButton* levelUp_;
  BMPButton* levelDown_;
  BoardWindow2D* board_ = nullptr;
  SearchLayout layout_;
  QSize minimum_{80, 150};
  bool stopEnabled_ = true;
  bool levelButtonsWanted_ = false;
  CallbackLink stopLink_;
  // The display current before this one; the engine views' search display follows
  // the current display.
  SrchDisplWindow* previous_ = nullptr;
};

}  // namespace zh
