/*
 * Builds a fixed dialog of picture, two centred text lines and an OK button, and plays music
 * around its modal run. The constructor fills in the texts, so Run only has to start the music,
 * wait for the dialog to close and stop the music again. The widgets belong to the dialog through
 * Qt's parent ownership.
 */
#include "tournament/ui/award_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

#include "shell/gui_tables.h"
#include "shell/message_ids.h"
#include "shell/shell_hooks.h"
#include "core/services.h"
#include "gamewindow/ui/centered_text.h"

namespace zh {

namespace {

constexpr int kLineWidth = 420;

// The line is twice as high as its font's pixel size, so 18 pixels give a height of 36. The face
// goes through DisplayFace first, so the font used may differ from the one asked for.
CenteredText* MakeLine(QWidget* parent, const QString& face, int pixels, bool italic, bool bold) {
  auto* line = new CenteredText(parent, false);
  QFont font(QString::fromUtf8(DisplayFace(face.toStdString())));
  font.setPixelSize(pixels);
  font.setItalic(italic);
  font.setBold(bold);
  line->setFont(font);
  line->setFixedSize(kLineWidth, pixels * 2);
  return line;
}

}  // namespace

ModalDialogAWARD::ModalDialogAWARD(QWidget* parent, const QString& remark, const QString& title,
                                   const QString& face)
    : ModalWithPalette(parent, kResourceId) {
  setWindowTitle(QString::fromStdString(GetMessageText(msg::M_RG_AWARD)));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(MakePicture(kPictureIndex), 0, Qt::AlignHCenter);
  remark_ = MakeLine(this, face, 18, true, false);
  title_ = MakeLine(this, face, 20, false, true);
  remark_->SetText(remark);
  title_->SetText(QLatin1Char('"') + title + QLatin1Char('"'));
  layout->addWidget(remark_, 0, Qt::AlignHCenter);
  layout->addWidget(title_, 0, Qt::AlignHCenter);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);
}

int ModalDialogAWARD::Run() {
  // The modal call below blocks, so the music must start before it; closing it afterwards covers
  // every way of leaving the dialog.
  Coach().PlayRandomPiece();
  const int result = ResourceDialog::Run();
  Coach().CloseMusic();
  return result;
}

}  // namespace zh
