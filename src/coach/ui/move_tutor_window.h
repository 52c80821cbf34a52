// The move tutor list in the right-hand panel, in the notation's place: the last move
// and a close button on top, the line text below them, and the candidate list in a
// fixed-pitch face, each in a 3D frame. While it lives the game manager talks to it
// instead of to the notation window.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "coach/move_tutor.h"
#include "engines/game/game_views.h"
#include "gamewindow/ui/panes.h"

class QListWidget;

namespace zh {

class CenteredText;
class Timer;
class GameManager;
class NotationWindow;
class TouchButton;

class MoveTutorWindow final : public QWidget,
                              public MoveTutorView,
                              public MoveTutorDisplay,
                              public ClosingPane {
 public:
  static constexpr int kCloseBitmap = 1045;
  static constexpr int kFrameWidth = 3;
  static constexpr int kGap = 2;

  // Takes the game manager's tutor place and its notation window's; `toggle` is the
  // tutor switch of the close button; `host` null: the program's.
  MoveTutorWindow(QWidget* parent, GameManager& game, NotationWindow* notation, std::function<void()> toggle,
                  std::unique_ptr<MoveTutorHost> host = nullptr);
  ~MoveTutorWindow() override;

  // MoveTutorView.
  void StopAnalysis() override { tutor_->StopAnalysis(); }
  void ScheduleAnalysis() override { tutor_->ScheduleEvaluation(); }
  void ClearPendingAnalysis() override { tutor_->ClearPendingEvaluation(); }
  void ShowLastMove() override { tutor_->ShowLastMove(); }
  void ShowText(const std::string& text) override { tutor_->ShowText(text); }
  void Clear() override { tutor_->ClearDisplay(); }
  void PlayBestMove() override { tutor_->PlayBestMove(); }
  bool RestartAnalysis() override { return tutor_->RestartAnalysis(); }

  // MoveTutorDisplay.
  void ClearList() override;
  void AddEntry(const std::string& text) override;
  int SelectedRow() const override;
  void SetLineText(const std::string& text) override;
  void SetMoveText(const std::string& text) override;

  // Hidden and detached; it hands the game manager its notation back and deletes
  // itself once no evaluation runs (at once when none does).
  void StopAndClose() override;

  MoveTutor& Tutor() { return *tutor_; }
  QListWidget& List() { return *list_; }
  CenteredText& LineText() { return *lineText_; }
  CenteredText& MoveText() { return *moveText_; }
  TouchButton& CloseButton() { return *close_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void LayOut();
  void ApplyFont();
  void HandBack();
  int32_t OnClose(std::intptr_t);

  GameManager& game_;
  QPointer<NotationWindow> notation_;
  std::function<void()> toggle_;
  std::unique_ptr<MoveTutorHost> host_;
  QListWidget* list_;
  CenteredText* lineText_;
  CenteredText* moveText_;
  TouchButton* close_;
  std::unique_ptr<Timer> toggleTimer_;
  std::unique_ptr<MoveTutor> tutor_;
  bool attached_ = true;
};

// Registers the tutor list as the right-hand panel's tutor pane of the game window.
void InstallMoveTutorPane();

}  // namespace zh
