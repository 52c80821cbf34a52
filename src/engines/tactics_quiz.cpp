#include "engines/tactics_quiz.h"

namespace zh {
namespace {

QuizSteps*& InstalledSteps() {
  static QuizSteps* steps = nullptr;
  return steps;
}

}  // namespace

QuizSteps& QuizStepsLink() {
  static QuizSteps none;
  QuizSteps* steps = InstalledSteps();
  return steps != nullptr ? *steps : none;
}

void SetQuizSteps(QuizSteps* steps) { InstalledSteps() = steps; }

TacticsQuiz::TacticsQuiz() = default;
TacticsQuiz::~TacticsQuiz() = default;

}  // namespace zh
