/*
 * Walks a game's main line and its nested variations without recursion and hands each training
 * payload it finds to a callback. The three totals are small lambdas over that one walk, adding up
 * in a captured local, so a change to what the walk reaches changes all of them. Payloads that are
 * not a TrainingHolder take part in the count but add no points or score. Attaching a question
 * works apart from the walk, on one move picked through the cursor.
 */
#include "analysis/training/training_walks.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "analysis/training/training_question.h"
#include "database/game/annotation_set.h"
#include "database/game/game_body.h"
#include "database/game/game_cursor.h"

namespace zh {

namespace {

// Visits every move's training payload with an explicit stack of lines.
void ForEachQuestion(const GameBody& game, const std::function<void(const TrainingPayload&)>& visit) {
  std::vector<const MoveLine*> lines{&game.mainLine};
  while (!lines.empty()) {
    const MoveLine* line = lines.back();
    lines.pop_back();
    // Variations are pushed in reverse so that they come off the stack in order.
    std::vector<const MoveLine*> nested;
    for (const GameMove& move : *line) {
      if (move.annotations)
        if (const TrainingPayload* payload = move.annotations->GetTraining()) visit(*payload);
      if (move.variations)
        for (int v = 0; v < move.variations->Count(); ++v)
          if (const MoveLine* variation = move.variations->GetLine(v)) nested.push_back(variation);
    }
    // A line is finished before its variations are entered. With variations A and B, B goes down
    // first and A on top, so A and everything nested in it come before B.
    lines.insert(lines.end(), nested.rbegin(), nested.rend());
  }
}

const TrainingHolder* AsHolder(const TrainingPayload& payload) {
  return dynamic_cast<const TrainingHolder*>(&payload);
}

}  // namespace

int CountTrainingQuestions(const GameBody& game) {
  int count = 0;
  ForEachQuestion(game, [&](const TrainingPayload& p) {
    const TrainingHolder* holder = AsHolder(p);
    count += holder ? holder->HasQuestion() : p.ItemCount() > 0;
  });
  return count;
}

int TotalTrainingPoints(const GameBody& game) {
  int sum = 0;
  ForEachQuestion(game, [&](const TrainingPayload& p) {
    if (const TrainingHolder* holder = AsHolder(p)) sum += holder->TotalMaxPoints();
  });
  return sum;
}

int TotalTrainingScore(const GameBody& game) {
  int sum = 0;
  ForEachQuestion(game, [&](const TrainingPayload& p) {
    if (const TrainingHolder* holder = AsHolder(p)) sum += holder->TotalScore();
  });
  return sum;
}

bool AttachMoveQuestion(GameCursor& cursor, const MoveCode& move, int plyOffset, int time, int tries) {
  const int end = cursor.LineEnd();
  if (end <= 0) return false;
  // An empty line has returned already, so the upper bound is never below 0, which std::clamp
  // requires. In a line of 40 moves, ply 39 with offset 1 gives 40 and is pulled back to 39.
  const int ply = std::clamp(cursor.Ply() + plyOffset, 0, end - 1);
  // The cursor hands out its moves read-only; the move is the game's own entry.
  auto* target = const_cast<GameMove*>(cursor.GetMove(ply));
  if (!target || target->IsEmpty()) return false;
  auto item = std::make_unique<MoveInputItem>();
  item->time = time;
  item->maxPoints = static_cast<int16_t>(tries);
  item->AddAnswer(move);
  item->SetAnswerValue(move, tries);
  auto holder = std::make_unique<TrainingHolder>();
  holder->SetItem(std::move(item));
  GetAnnotations(*target)->SetTraining(std::move(holder));
  return true;
}

}  // namespace zh
