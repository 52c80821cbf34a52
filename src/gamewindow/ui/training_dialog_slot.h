// The training dialogs that the game window shows for the game manager: the query
// whether the user takes a loaded game's test, and the move-input dialog of a
// question. The analysis dialogs install them at start-up; without them a loaded
// game's questions are asked without a query and no dialog opens.
#pragma once

namespace zh {

class TQGame;
struct Move;

class TrainingDialogSlot {
 public:
  virtual ~TrainingDialogSlot() = default;
  // True when the user takes the test of `game`.
  virtual bool AskForTest(const TQGame& game) = 0;
  virtual void Open(bool blackToMove) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // The user's move; true when it was not the best answer.
  virtual bool CheckAnswer(const Move& move) = 0;
};

void SetTrainingDialogSlot(TrainingDialogSlot* slot);
TrainingDialogSlot* InstalledTrainingDialogSlot();

}  // namespace zh
