// The tutor's interruption after a weak move: the coach's words, what the move
// allows (with or without marks on the board), go on, or take the move back.
#pragma once

#include "widgets/modal_with_palette.h"

class QCheckBox;

namespace zh {

class CenteredText;
class TutorSession;

class ModalDialogTUTOR1 final : public ModalWithPalette {
  Q_OBJECT

 public:
  static constexpr int kResourceId = 700;
  static constexpr int kHelpId = 2127;
  static constexpr int kPictureIndex = 2;  // the coach

  ModalDialogTUTOR1(QWidget* parent, TutorSession& session);

  // Whether the user changed the "Tutor" check box.
  bool BoxChanged() const;
  const CenteredText& Words() const { return *words_; }

  // Escape and the close box go on with the game, so that the engine's held move
  // is always played.
  void reject() override { Press(3); }

 private:
  void Press(int button);

  TutorSession& session_;
  QCheckBox* box_;
  CenteredText* words_;
};

// Runs the dialog over the game window, beside its right-hand panel; true when the
// user changed the check box.
bool RunTutorDialog(TutorSession& session);

}  // namespace zh
