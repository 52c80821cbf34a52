/*
 * Keeps the process-wide links to the quiz steps and the tutor as plain static pointers and
 * answers a shared do-nothing object while none is installed. The pointers are not owned, so an
 * installed object must be unlinked before it is destroyed.
 */
#include "engines/tactics_quiz.h"

#include <utility>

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

namespace {
Tutor*& InstalledTutorSlot() {
  static Tutor* tutor = nullptr;
  return tutor;
}
}  // namespace

Tutor& InstalledTutor() {
  static Tutor none;
  Tutor* tutor = InstalledTutorSlot();
  return tutor ? *tutor : none;
}

Tutor* SetTutor(Tutor* tutor) { return std::exchange(InstalledTutorSlot(), tutor); }

}  // namespace zh
