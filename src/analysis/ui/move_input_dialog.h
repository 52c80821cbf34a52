// The training dialogs of a replayed game: the query whether the user takes the test,
// and the move-input dialog beside the board at a move that carries a question, with
// its countdown, two helps, the solution, the questions' sounds and the score.
#pragma once

#include <memory>
#include <string>

#include "analysis/training/question_session.h"
#include "widgets/resource_dialog.h"
#include "core/services.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace zh {

class Digits;
class GameBody;
struct BoardMarks;
struct MoveInputLayout;

// What the move-input dialog asks of the game, the board and the sounds.
class MoveInputHost {
 public:
  virtual ~MoveInputHost() = default;
  // Marks on the board over the current position.
  virtual void ShowMarks(const BoardMarks& marks) = 0;
  virtual void RedrawBoard() = 0;
  virtual void RefreshWindow() = 0;
  // The move as the notation writes it, from the current position.
  virtual std::string MoveText(const MoveCode& move) = 0;
  // Plays a sound file of the questions (a name in the media folders); an empty name
  // plays nothing.
  virtual void PlaySound(const std::string& name) = 0;
  // The game takes a new move from the board.
  virtual void AcceptNewMove() = 0;
  // The game lets the dialog go (it is deleted later).
  virtual void CloseDialog() = 0;
  // The languages of the texts: first and second choice.
  virtual int Language() = 0;
  virtual int SecondLanguage() = 0;
};

class ModelessDialogTRAIN_MI final : public ResourceDialog {
  Q_OBJECT

 public:
  static constexpr int kResourceId = 292;
  static constexpr int kRetryId = 2;  // the action button is 1

  ModelessDialogTRAIN_MI(QWidget* parent, MoveInputHost& host, MoveInputItem& item, bool blackToMove,
                         int totalPoints, int scoreSoFar, int panelWidth, int screenHeight);
  ~ModelessDialogTRAIN_MI() override;

  // The user's move from the board; true for the best answer.
  bool OnUserMove(const MoveCode& move);
  void EnableRetry(bool on);
  // Ends the question and lets the game close the dialog.
  void Close();

  const QuestionSession& Session() const { return session_; }
  QString Text() const;
  QString ScoreLabel(int row) const;
  QString ScoreValue(int row) const;
  Digits& Countdown() const { return *digits_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override { Close(); }

 private:
  void Place(const MoveInputLayout& layout);
  void ShowQuestion();
  void Act();
  void ShowHelp(int group);
  void ShowSolution();
  void Retry();
  void Tick();
  void ShowCountdown();
  void UpdateActionButton();
  void ShowScore(bool final);
  void ShowText(const std::string& text);
  std::string SoundOf(int group) const;
  std::string AnswerSound(const MoveCode& move) const;

  MoveInputHost& host_;
  MoveInputItem& item_;
  QuestionSession session_;
  QPlainTextEdit* text_;
  QPushButton* action_;
  QPushButton* retry_;
  QLabel* labels_[3];
  QLabel* values_[3];
  Digits* digits_;
  std::unique_ptr<Timer> timer_;
  bool closed_ = false;
};

// Asks whether the user takes the test of a game with `questions` questions; false at
// once without questions. OK stores the choice in `likesTraining` and answers it;
// Cancel answers false and keeps the setting.
bool RunTrainingQuery(QWidget* parent, const GameBody& game, int questions, bool& likesTraining);

// The query's text: the number of questions and the points to score.
std::string TrainingQueryText(int questions, int totalPoints);

}  // namespace zh
