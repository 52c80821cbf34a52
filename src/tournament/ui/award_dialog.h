// The award dialog: the coach's remark and the title of the user's new best level
// over the award picture, with the winner's music while it is open.
#pragma once

#include <QString>

#include "widgets/modal_with_palette.h"

namespace zh {

class CenteredText;

class ModalDialogAWARD final : public ModalWithPalette {
  Q_OBJECT

 public:
  static constexpr int kResourceId = 1300;
  static constexpr int kPictureIndex = 0;  // "AWARD"

  // `remark` in the settings' font, italic, at 18 pixels; the title in double quotes,
  // bold, at 20.
  ModalDialogAWARD(QWidget* parent, const QString& remark, const QString& title, const QString& face);
  // The background music plays the winner's piece while the dialog is open.
  int Run();

  CenteredText& RemarkLine() const { return *remark_; }
  CenteredText& TitleLine() const { return *title_; }

 private:
  CenteredText* remark_;
  CenteredText* title_;
};

}  // namespace zh
