// The hint dialog: the coach's opening remark about the hint move, the hint in
// words, the threats, and buttons that mark attacked, undefended and defended pieces
// and the hint's piece group on the board.
#pragma once

#include "widgets/modal_with_palette.h"

namespace zh {

class CenteredText;
class HintSession;

class ModalDialogHINT final : public ModalWithPalette {
  Q_OBJECT

 public:
  static constexpr int kResourceId = 900;
  static constexpr int kPictureIndex = 2;  // the coach

  ModalDialogHINT(QWidget* parent, HintSession& session);

  const CenteredText& Words() const { return *words_; }

 private:
  void Press(int button);

  HintSession& session_;
  CenteredText* words_;
};

// Runs the dialog over the game window, beside its right-hand panel.
void RunHintDialog(HintSession& session);

}  // namespace zh
