// The parts of the right-hand panel that the game window makes: the clock of the
// panel's kind, the status window, the search display with the evaluation profile in
// its band, the measures the panel lays out with, and the window as engine control
// and the game manager see it.
#include <QApplication>

#include "app/game_offers.h"
#include "shell/app_params.h"
#include "shell/playing_params.h"
#include "shell/ui/app_shell.h"
#include "shell/long_jobs.h"
#include "shell/coach_voice.h"
#include "board/board_window.h"
#include "engines/chess_engine.h"
#include "engines/engine_manager.h"
#include "engines/engine_views.h"
#include "engines/game/game_manager.h"
#include "gamewindow/panel_layout.h"
#include "gamewindow/search_display_model.h"
#include "gamewindow/ui/clock_window.h"
#include "gamewindow/ui/eval_profile_window.h"
#include "gamewindow/ui/game_window.h"
#include "gamewindow/ui/message_window.h"
#include "gamewindow/ui/notation_window.h"
#include "gamewindow/ui/panes.h"
#include "gamewindow/ui/search_display_window.h"
#include "gamewindow/ui/status_window.h"
#include "gamewindow/ui/training_dialog_slot.h"

namespace zh {

namespace {

// The commands of the engine menu's items 2 to 5: load engine, engine parameters,
// open tree, book options.
int EngineMenuCommand(int item) {
  switch (item) {
    case 2:
      return 39;
    case 3:
      return 44;
    case 4:
      return 81;
    case 5:
      return 79;
    default:
      return 0;
  }
}

// The parts' own sizes, turned into pane (frame) pixels by the panel's border.
class PanelPartMeasures final : public PanelMeasures {
 public:
  explicit PanelPartMeasures(const GameWindow& window) : w_(window) {}

  PaneSize ClockFittingSize(int width, int heightLimit) const override {
    auto* clock = dynamic_cast<ChessClock*>(Panel().Clock());
    if (!clock) return PanelMeasures::ClockFittingSize(width, heightLimit);
    const int b2 = 2 * Border();
    const PaneSize inner = clock->GetFittingSize({std::max(width - b2, 0), std::max(heightLimit - b2, 0)});
    return {inner.width + b2, inner.height + b2};
  }
  PaneSize StatusNeededSize(int width, int heightLimit) const override {
    StatusWindow* status = w_.Status();
    if (!status) return PanelMeasures::StatusNeededSize(width, heightLimit);
    const int b2 = 2 * Border();
    const PaneSize need = status->GetNeededSize({std::max(width - b2, 0), std::max(heightLimit - b2, 0)});
    return {need.width + b2, need.height + b2};
  }
  int SearchDisplayMinimum(int width) const override {
    SrchDisplWindow* search = w_.SearchDisplay();
    if (!search) return PanelMeasures::SearchDisplayMinimum(width);
    return search->GetMinimumSize().height() + 2 * Border();
  }

 private:
  RightAreaWindow& Panel() const { return const_cast<GameWindow&>(w_).RightArea(); }
  int Border() const { return Panel().PaneBorder(); }

  const GameWindow& w_;
};

// The game window as engine control and the game manager call it.
class GameWindowEngineView final : public GameWindowView {
 public:
  explicit GameWindowEngineView(GameWindow& window) : w_(window) {}

  void ShowLevelText(std::string_view text) override {
    if (StatusWindow* status = w_.Status())
      status->SetTimeControlText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  }
  void ShowEngineName() override { w_.ShowEngineName(); }
  void SetDisplayUpdates(bool on) override { w_.SetDisplayUpdates(on); }
  void SetMatchMode(bool on) override {
    if (GameOffers* offers = w_.Offers()) offers->SetMatchMode(on);
  }
  void CloseAnimation() override { w_.CloseAnimation(); }
  // The tactic alert of the quiz, below the board until the user's next move.
  void UpdateQuizDisplay() override { w_.OpenAnimation(); }
  void ShowMessageLine(const std::string& text) override { zh::ShowMessageLine(text); }
  void SetSearchDisplayStyle(bool emphasised) override {
    if (SrchDisplWindow* search = w_.SearchDisplay()) search->SetThreatMode(emphasised);
  }
  bool IsSearchDisplayVisible() const override {
    const SrchDisplWindow* search = w_.SearchDisplay();
    return search && search->isVisible();
  }
  bool IsAnalysisPaused() const override { return SearchFlags().analysisHalted; }
  void SetEvalPlyCount(int plies) override {
    if (EvalProfileWindow* profile = w_.Profile()) profile->SetPlyCount(plies);
  }
  void ShowEvalPly(int ply, bool emphasised) override {
    if (EvalProfileWindow* profile = w_.Profile()) profile->SelectPly(ply, emphasised);
  }
  void FollowGamePosition() override {
    if (SrchDisplWindow* search = w_.SearchDisplay()) search->FollowGame();
  }
  void ShowBookName() override {
    if (SrchDisplWindow* search = w_.SearchDisplay()) search->ShowBookName();
  }
  void LoadProfileFromGame(const MoveLine& line) override {
    if (EvalProfileWindow* profile = w_.Profile()) profile->LoadFromGame(line);
  }
  void SetEngineSideOnProfile(int side) override {
    if (EvalProfileWindow* profile = w_.Profile()) profile->SetEngineSide(static_cast<uint32_t>(side));
  }
  // The engine-match loop names the players (or the demonstration) and turns the board.
  void SetTitle(const std::string& title) override { w_.SetTitle(title); }
  void FlipBoard() override {
    if (BoardWindow* board = w_.Board()) board->ToggleFlip();
  }
  // A hint's search runs with the display frozen.
  void FreezeSearchDisplay(bool frozen) override {
    frozen ? SrchDisplWindow::FreezeSearchDisplay(0) : SrchDisplWindow::ThawSearchDisplay();
  }
  // The training questions of a replayed game, through the installed dialogs.
  bool AskTrainingTest(const TQGame& game) override {
    TrainingDialogSlot* dialogs = InstalledTrainingDialogSlot();
    return dialogs == nullptr || dialogs->AskForTest(game);
  }
  void OpenTrainingDialog(uint8_t blackToMove) override {
    if (TrainingDialogSlot* dialogs = InstalledTrainingDialogSlot()) dialogs->Open(blackToMove != 0);
  }
  void CloseTrainingDialog() override {
    if (TrainingDialogSlot* dialogs = InstalledTrainingDialogSlot()) dialogs->Close();
  }
  bool IsTrainingDialogOpen() const override {
    const TrainingDialogSlot* dialogs = InstalledTrainingDialogSlot();
    return dialogs != nullptr && dialogs->IsOpen();
  }
  bool CheckTrainingAnswer(const Move& move) override {
    TrainingDialogSlot* dialogs = InstalledTrainingDialogSlot();
    return dialogs != nullptr && dialogs->CheckAnswer(move);
  }
  void SwitchBookEditOff() override { w_.SwitchBookEditOff(); }
  void SwitchEnginePlayOn() override { w_.SwitchEnginePlayOn(); }
  void ResumeEngineOpponent() override { w_.ResumeEngineOpponent(); }
  void ToggleMoveListTutor() override { w_.ToggleMoveListTutor(); }
  void SwitchToConference(int lines) override { w_.SwitchToConference(lines); }
  void SetTutorSwitch(bool on) override { w_.SetTutorSwitch(on); }
  int GotoPlyDialog(int current) override { return w_.AskGotoPly(current); }
  void OpenQueryPanel() override { w_.OpenQueryPanel(); }
  void CloseQueryPanel(int32_t code) override { w_.CloseQueryPanel(code); }
  void ShowDiagram(const Board& board, const std::string& arrows) override { w_.ShowDiagram(board, arrows); }
  void ReapplyPalette() override { w_.RestorePalette(); }
  void SetWorkWindowsUpdates(bool on) override {
    AppShell* app = AppShell::Instance();
    QWidget* database = app ? static_cast<QWidget*>(app->DBWindow()) : nullptr;
    for (QWidget* window : {database, static_cast<QWidget*>(&w_)})
      if (window) window->setUpdatesEnabled(on);
  }
  void ResetEvalWatch() override {
    if (EvalProfileWindow* profile = w_.Profile()) profile->Clear();
    w_.ArmJobKeyHint();
  }
  void RefreshAfterClockResume() override {
    if (ChessClockWindow* clock = w_.ClockWindow()) clock->update();
  }
  void RefreshDatabaseList(std::string_view database) override {
    if (AppShell* app = AppShell::Instance()) app->RefreshDatabaseList(database);
  }
  // The match loops' stop button and the search display's stop.
  void AddToolButton(int bitmap, CallbackLink link) override { w_.AddToolButton(bitmap, link); }
  void RemoveToolButton(int bitmap, CallbackLink link) override { w_.RemoveToolButton(bitmap, link); }
  CallbackLink SearchStopLink() const override { return w_.SearchStopLink(); }
  void SetSearchStopLink(CallbackLink link) override { w_.SetSearchStopLink(link); }
  void SetJobStopLink(CallbackLink link) override {
    if (AppShell* app = AppShell::Instance()) app->Jobs().SetStopLink(link);
  }

 private:
  GameWindow& w_;
};

TrainingDialogSlot*& TrainingDialogs() {
  static TrainingDialogSlot* slot = nullptr;
  return slot;
}

}  // namespace

void SetTrainingDialogSlot(TrainingDialogSlot* slot) { TrainingDialogs() = slot; }
TrainingDialogSlot* InstalledTrainingDialogSlot() { return TrainingDialogs(); }

ChessClockWindow* GameWindow::ClockWindow() const {
  return rightArea_ ? dynamic_cast<ChessClockWindow*>(rightArea_->Clock()) : nullptr;
}

QWidget* GameWindow::MakeClock(QWidget* parent, bool digital, QWidget* previous) {
  ChessClockWindow* clock = digital ? static_cast<ChessClockWindow*>(new DigitalChessClockWindow(parent))
                                    : new BMPChessClockWindow(parent);
  // A clock of the other kind goes on where the old one stood, running side
  // included; a first clock starts with both times over and no side running.
  if (auto* old = dynamic_cast<ChessClock*>(previous)) {
    clock->CopyStateFrom(*old);
  } else {
    clock->SetWhiteRemaining(ClockView::kTimeOver);
    clock->SetBlackRemaining(ClockView::kTimeOver);
    clock->SetRunningSide(ChessClock::kNoSide);
  }
  clock->rightClick = [this] { OnMenuCommand(38); };
  SetCurrentChessClock(clock);
  // The game manager reset the clocks before this window existed: a first clock shows
  // the times they stand at, not "time over".
  if (!previous && links_.engines) links_.engines->ShowClocks();
  return clock;
}

void GameWindow::MakePanelParts() {
  view_ = std::make_unique<GameWindowEngineView>(*this);
  CurrentEngineViews().gameWindow = view_.get();
  if (links_.game) links_.game->SetWindow(view_.get());
  measures_ = std::make_unique<PanelPartMeasures>(*this);

  status_ = new StatusWindow(rightArea_);
  // Its right button: the start-up dialog.
  status_->rightClick = [this] { OnMenuCommand(75); };
  rightArea_->SetStatusWindow(status_);

  SrchDisplWindow::Links search;
  search.app = links_.app;
  search.playing = links_.playing;
  search.games = links_.game;
  search.engines = links_.engines;
  search.gameBoard = [this] { return board_; };
  search.adjustLevel = [this](int delta) {
    if (links_.adjustLevel) return links_.adjustLevel(delta);
    if (links_.engines) links_.engines->AdjustLevel(delta);
  };
  search.longJobRunning = [] {
    AppShell* app = AppShell::Instance();
    return app && app->Jobs().IsProcessRunning();
  };
  search.runGameCommand = [this](int item) {
    if (const int command = EngineMenuCommand(item)) OnMenuCommand(command);
  };
  search.showEngineName = [this] { ShowEngineName(); };
  search.settingsChanged = [this] { SyncGameSettings(); };
  search_ = new SrchDisplWindow(rightArea_, search);

  profile_ = new EvalProfileWindow(search_);
  profile_->gotoPly = [this](int ply) {
    if (links_.game) links_.game->GotoPly(ply);
  };
  profile_->hideProfile = [this] {
    if (search_) search_->ShowProfile(false);
  };
  search_->SetProfileWidget(profile_);
  rightArea_->SetSearchDisplay(search_);
  // The live commentator's trend remarks read the scores the profile keeps.
  if (CoachVoice* voice = InstalledCoachVoice())
    voice->SetEvalHistory([this]() -> const EvalHistory* { return profile_ ? &profile_->Model().History() : nullptr; });

  rightArea_->SetClockFactory(
      [this](QWidget* parent, bool digital, QWidget* previous) { return MakeClock(parent, digital, previous); });
  rightArea_->SetMeasures(measures_.get());
  ShowEngineName();
  ShowLevelDescription();
}

void GameWindow::DropPanelParts() {
  // The search display and its profile reach the game manager: they go with it.
  SrchDisplWindow* search = search_;
  search_ = nullptr;
  profile_ = nullptr;
  if (CoachVoice* voice = InstalledCoachVoice()) voice->SetEvalHistory({});
  if (search && rightArea_) rightArea_->TakePaneWindow(RightAreaWindow::kSearchPane);
  delete search;
}

void GameWindow::ShowEngineName() {
  const ChessEngine* engine = Engine();
  const std::string name = engine ? engine->GetPlayerEngineName() : std::string();
  if (search_) search_->SetNameText(name);
  if (status_ && rightArea_) {
    // The logo of the new engine, in the room the window has.
    status_->UpdatePicture(engine, {status_->width(), status_->height()});
    rightArea_->Relayout();
  }
}

void GameWindow::ShowLevelDescription() {
  const ChessEngine* engine = Engine();
  if (status_ && engine) status_->SetTimeControlText(QString::fromStdString(engine->DescribeLevel()));
}

void GameWindow::FreezeSearchDisplay(bool stopActs) { SrchDisplWindow::FreezeSearchDisplay(stopActs ? 1 : 0); }

void GameWindow::ThawSearchDisplay() { SrchDisplWindow::ThawSearchDisplay(); }

void GameWindow::RelayoutSearchDisplay() {
  if (rightArea_) rightArea_->Relayout();
}

void GameWindow::SetSearchStopLink(CallbackLink link) {
  GameWindowHost::SetSearchStopLink(link);
  if (search_) search_->SetStopLink(link);
}

void GameWindow::SetNotationFont(const FontSpec& font) {
  if (notation_) notation_->SetNotationFont(font);
  if (rightArea_) rightArea_->SetPaneFont(NotationWindow::NotationFont(font));
}

}  // namespace zh
