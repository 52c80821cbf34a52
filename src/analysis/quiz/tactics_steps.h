// The steps of the tactics quiz. At level type 16 the engine object searches the
// position with several lines, tests the near-best candidates with a reply search
// each, and when one of them looks near-best but loses on a closer look, a search of
// its refutation decides whether the refutation wins by static exchange: then the
// engine plays that move and the user has a tactic to find. The user's reply is
// judged against the refutation, and after each engine move a multiple-choice
// question may ask for the refutation of a weak move the user might play.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "analysis/quiz/multiple_choice.h"
#include "engines/tactics_quiz.h"

namespace zh {

class GameManager;
class PlayingParams;

// The depth of the quiz's reply searches by level (0..2); an engine of the other
// brand searches one ply less; another level keeps `current`.
int16_t QuizDepth(int level, std::string_view engineName, int16_t current);

class TacticsSteps final : public QuizSteps {
 public:
  // Looser limits of near-best lines when the best move loses material by exchange.
  static constexpr int kLosingMargin = 80, kLosingGap = 70;
  static constexpr int kMargin = 50, kGap = 36;
  static constexpr int kMinCandidates = 4;
  // A candidate whose reply search is this much below the best one can be a tactic.
  static constexpr int kTacticDiff = 150;
  // Beyond these values of the best move no tactic is allowed.
  static constexpr int kTooGood = 600;
  static constexpr int kTooBadLevel0 = -300, kTooBad = -200;
  // The refutation's two best replies must lie further apart than this.
  static constexpr int kForcedGap = 100;
  static constexpr int kMaxRefutationDepth = 8;
  static constexpr int kGoodSymbol = 1, kMistakeSymbol = 2;

  // `game` gives the position, the message line and the user's turn; `params` (when
  // given) the alert switch and the level of every decision.
  TacticsSteps(GameManager* game, PlayingParams* params, MultipleChoiceView* view = nullptr);

  void PrepareSearch(TacticsQuiz& quiz, ChessEngine& engine, eng::PositionBlock& block) override;
  bool Step(TacticsQuiz& quiz, ChessEngine& engine) override;
  bool GetMoveToPlay(const TacticsQuiz& quiz, Move& move) override;
  bool GetRefutation(const TacticsQuiz& quiz, Move& move) override;
  void StopMultipleChoice(TacticsQuiz& quiz) override;
  void EndDecision(TacticsQuiz& quiz) override;
  bool AfterUserMove(GameCursor& cursor, int from, int to) override;
  void AskMultipleChoice() override;
  void ClearNotes() override;

  // The multiple-choice builder: false without a question.
  bool BuildMultipleChoice(TacticsQuiz& quiz, Move& weak, Move& answer, Move& other1, Move& other2);

  void SetView(MultipleChoiceView* view) { view_ = view != nullptr ? view : &nullView_; }
  MultipleChoiceView& View() const { return *view_; }

 private:
  // False when the multi-line search gave no line.
  bool CollectCandidates(TacticsQuiz& quiz, ChessEngine& engine);
  // False when a further search was due but could not be posted.
  bool TestCandidate(TacticsQuiz& quiz, int i);
  bool Decide(TacticsQuiz& quiz);
  void EvaluateRefutation(TacticsQuiz& quiz);
  void DiscardLines(TacticsQuiz& quiz);
  bool StartQuizSearch(TacticsQuiz& quiz, const Position& position);
  // The decision ends with the engine's own move.
  void EndWithOwnMove(TacticsQuiz& quiz);
  // A working note of the steps, on the message line below the board.
  void Say(const std::string& line);
  // A working note of the multiple-choice question, for the dump window: the question
  // comes while the user is to move, when the line below the board holds the coach's
  // words about the engine's move.
  void Note(const std::string& line);

  GameManager* game_;
  PlayingParams* params_;
  // A working line of the steps stands on the message line.
  bool noted_ = false;
  MultipleChoiceView nullView_;
  MultipleChoiceView* view_;
};

// Installs the quiz's steps over the program's game manager and playing settings;
// null for the game uninstalls them.
void InstallTacticsQuiz(GameManager* game, PlayingParams* params);
// The view that the installed steps, now and later, show their questions in; null
// for none.
void SetTacticsQuizView(MultipleChoiceView* view);

}  // namespace zh
