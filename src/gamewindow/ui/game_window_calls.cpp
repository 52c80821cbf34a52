// The calls other subsystems make into the game window: the tool boxes and the board
// of a match, the playing modes as the shell's dialogs and the game manager switch
// them, the queries' clock panel, the go-to-ply dialog, the small diagram below the
// board and the database window's position search.
#include <QApplication>
#include <QEvent>
#include <QImage>
#include <algorithm>

#include "shell/app_params.h"
#include "shell/message_ids.h"
#include "shell/playing_params.h"
#include "app/ui/small_dialogs.h"
#include "widgets/touch_box.h"
#include "shell/ui/app_shell.h"
#include "board/board_window.h"
#include "board/ui/board_window_2d.h"
#include "board/ui/piece_sets.h"
#include "database/game/game_cursor.h"
#include "engines/chess_engine.h"
#include "engines/engine_manager.h"
#include "engines/game/game_manager.h"
#include "gamewindow/command_rules.h"
#include "gamewindow/game_modes.h"
#include "gamewindow/ui/centered_text.h"
#include "gamewindow/ui/coach_remarks.h"
#include "gamewindow/ui/game_window.h"
#include "gamewindow/ui/game_window_modes.h"
#include "gamewindow/ui/panes.h"

namespace zh {

namespace {

// The coach's event whose text the query's clock panel shows.
constexpr int kQueryPanelEvent = 13;
// The piece set of the diagram below the board: the small one of the search display.
constexpr int kDiagramPieceSet = 1;
// The value the go-to-ply dialog's help id takes.
constexpr int kGotoPlyHelp = 0;

}  // namespace

// ---- Match mode

void GameWindow::SwapTouchBox(bool serious) {
  TouchBox* wanted = serious ? seriousTouchBox_ : mainTouchBox_;
  if (touchBox_ == wanted || !wanted) return;
  if (touchBox_) touchBox_->hide();
  touchBox_ = wanted;
  touchBox_->show();
}

void GameWindow::ShowMatchToolBox(bool match) {
  SwapTouchBox(match);
  Relayout();
}

void GameWindow::ClearToolBoxHighlight() {
  if (mainTouchBox_) mainTouchBox_->ClearHighlight();
}

void GameWindow::SetNormalMode(bool normal) {
  normalMode_ = normal ? 1 : 0;
  // Back in normal mode the board takes the user's moves again.
  if (normal) SetBoardDrivenByMatch(false);
}

void GameWindow::SetClockShown(bool shown) {
  const bool setting = !links_.app || links_.app->showClock;
  clockShown_ = shown == setting ? int8_t{-1} : static_cast<int8_t>(shown ? 1 : 0);
  if (rightArea_) rightArea_->Relayout();
}

void GameWindow::SetAnimationSpeed(int speed) {
  if (board_) board_->animationSpeed = static_cast<int16_t>(speed);
}

void GameWindow::SetBoardDrivenByMatch(bool driven) {
  boardDriven_ = driven ? 1 : 0;
  if (board_) board_->inputEnabled = driven ? 0 : 1;
  if (boardWidget_) boardWidget_->setAttribute(Qt::WA_TransparentForMouseEvents, driven);
}

// ---- Playing modes

bool GameWindow::IsAnalysisMode() const {
  return links_.playing && links_.playing->analysis;
}

void GameWindow::EndSpecialModes() {
  Modes().EndAnalysisAndBookEdit();
}

void GameWindow::ResumeEngineOpponent() {
  Modes().ResumeEngineOpponent();
  SyncGameSettings();
}

bool GameWindow::SetConference(bool on) {
  PlayingParams* playing = links_.playing;
  if (!playing) return false;
  if (on && playing->sparring) Modes().StopSparring();
  // The tactics quiz and the conference exclude each other.
  playing->conference = on && !playing->sparring;
  SyncGameSettings();
  return playing->conference;
}

void GameWindow::ToggleMoveListTutor() {
  Modes().ToggleMoveListTutor();
}

void GameWindow::StartFriendMode(ChessEngine& engine) {
  PlayingParams* playing = links_.playing;
  int level = 0;
  if (!playing || !Modes().AskFriendLevel(GetMessageText(kFriendPromptMessage), level)) return;
  engine.SetFunThreshold(static_cast<int16_t>(level));
  playing->Play().friendMode = true;
}

void GameWindow::SwitchBookEditOff() {
  if (links_.playing && links_.playing->bookEdit) Modes().ToggleBookEdit();
}

void GameWindow::SwitchEnginePlayOn() {
  if (links_.playing && !links_.playing->enginePlays) Modes().ToggleEngineOpponent();
}

void GameWindow::SwitchToConference(int lines) {
  Modes().StartEngineAnalysis();
  if (ChessEngine* engine = Engine())
    engine->SetNumberOfMainlines(static_cast<int16_t>(std::max(lines, 1)));
  SyncGameSettings();
}

void GameWindow::SetTutorSwitch(bool on) {
  if (links_.tutorEnabled) links_.tutorEnabled(on);
}

// ---- Dialogs and panels

int GameWindow::AskGotoPly(int current) {
  GameCursor* cursor = Cursor();
  if (!cursor) return -1;
  const int end = std::min<int>(cursor->LineEnd(), INT16_MAX);
  int16_t ply = static_cast<int16_t>(std::clamp(current, 0, end));
  if (!AskNumberShort(GetMessageText(msg::M_GOTO_PLY), ply, 0, static_cast<int16_t>(end),
                      kGotoPlyHelp))
    return -1;
  return ply;
}

void GameWindow::OpenQueryPanel() {
  AppShell* app = AppShell::Instance();
  if (!app) return;
  app->ShowClockPanel(QString::fromStdString(CoachEventRemark(kQueryPanelEvent)), this);
  if (auto* panel = dynamic_cast<Panel*>(app->CurrentClockPanel())) {
    GameManager* game = links_.game;
    panel->SetCloseLink(CallbackLink(game, [](void* self, std::intptr_t) -> int32_t {
      if (self) static_cast<GameManager*>(self)->StopQuery();
      return 0;
    }));
  }
}

void GameWindow::CloseQueryPanel(int32_t code) {
  AppShell* app = AppShell::Instance();
  if (!app || !app->CurrentClockPanel()) return;
  // The query has ended: closing the panel stops nothing; it keeps the query's code.
  if (auto* panel = dynamic_cast<Panel*>(app->CurrentClockPanel()))
    panel->SetCloseLink(CallbackLink());
  app->SetClockPanelValues(code, 0);
  app->CloseClockPanel();
}

void GameWindow::ShowDiagram(const zh::Board& board, const std::string& arrows) {
  if (!belowBoard_ || !links_.pieces || !links_.game) return;
  const SharedPieceSet set = links_.pieces->GetDisplaySet(kDiagramPieceSet);
  if (!set) return;
  BoardMarks marks;
  marks.Clear();
  marks.arrows = MarkList(arrows);
  const bool flipped = board_ && board_->IsFlipped();
  belowBoard_->SetDiagram(DrawBoardDiagram(board, *set, marks, true, 0, false, flipped));
  diagramPosition_ = std::make_unique<zh::Board>(links_.game->Cursor().GetPosition().board);
  diagramPly_ = links_.game->Cursor().Ply();
}

void GameWindow::ShowPicture(const QImage& picture) {
  if (!belowBoard_ || !links_.game || picture.isNull()) return;
  const QSize room(std::max(belowBoard_->width() - 2 * belowBoard_->FrameWidth(), 16),
                   std::max(belowBoard_->height() - 2 * belowBoard_->FrameWidth(), 16));
  const bool fits = picture.width() <= room.width() && picture.height() <= room.height();
  belowBoard_->SetDiagram(fits ? picture : picture.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  diagramPosition_ = std::make_unique<zh::Board>(links_.game->Cursor().GetPosition().board);
  diagramPly_ = links_.game->Cursor().Ply();
}

void GameWindow::DropStaleDiagram() {
  if (!diagramPosition_ || !links_.game) return;
  const GameCursor& cursor = links_.game->Cursor();
  if (diagramPly_ == cursor.Ply() && diagramPosition_->Equals(cursor.GetPosition().board)) return;
  diagramPosition_.reset();
  if (belowBoard_) belowBoard_->SetDiagram(QImage());
}

bool GameWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == boardWidget_ && event->type() == QEvent::Paint) DropStaleDiagram();
  // While a long job walks the game, the board shows the job's positions but takes no
  // moves, clicks or marks from the user. Keys pass on to this window, whose Escape
  // stops the job.
  if (watched == boardWidget_ && !displayUpdates_) {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::Wheel:
      case QEvent::ContextMenu:
        return true;
      default:
        break;
    }
  }
  return TQWorkWindow::eventFilter(watched, event);
}

QWidget* GameWindow::Diagram() const {
  return belowBoard_ ? belowBoard_->Diagram() : nullptr;
}

void GameWindow::SearchPositionInDatabase() {
  WorkWindow& database = DbWindowHook();
  if (links_.game && database.TakesPositionSearch()) database.SearchPosition(links_.game->Game());
}

}  // namespace zh
