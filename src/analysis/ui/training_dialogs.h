// The training dialogs of the running program: the game window's slot over the game
// manager, with the questions' sounds from the media folders of the shown database
// (else of the database the game came from).
#pragma once

#include <QPointer>
#include <functional>
#include <memory>
#include <string>

#include "analysis/ui/move_input_dialog.h"
#include "gamewindow/ui/training_dialog_slot.h"

namespace zh {

class ProgramTrainingDialogs final : public TrainingDialogSlot, public MoveInputHost {
 public:
  ProgramTrainingDialogs();
  ~ProgramTrainingDialogs() override;

  bool AskForTest(const TQGame& game) override;
  void Open(bool blackToMove) override;
  void Close() override;
  bool IsOpen() const override { return dialog_ != nullptr; }
  bool CheckAnswer(const Move& move) override;
  ModelessDialogTRAIN_MI* Dialog() const { return dialog_; }
  // Plays the questions' sound files; none: the game manager's coach.
  using WavePlayer = std::function<void(const std::string& path)>;
  void SetWavePlayer(WavePlayer player) { playWave_ = std::move(player); }

  void ShowMarks(const BoardMarks& marks) override;
  void RedrawBoard() override;
  void RefreshWindow() override;
  std::string MoveText(const MoveCode& move) override;
  void PlaySound(const std::string& name) override;
  void AcceptNewMove() override;
  void CloseDialog() override;
  int Language() override;
  int SecondLanguage() override;

 private:
  // Owned by the game window it stands over.
  QPointer<ModelessDialogTRAIN_MI> dialog_;
  WavePlayer playWave_;
};

}  // namespace zh
