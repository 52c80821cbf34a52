/*
 * Builds picture labels for dialogs, taking the image from a source shared by all instances when
 * one is set, else from the application's bitmap manager.
 */
#include "widgets/modal_with_palette.h"

#include <QLabel>
#include <QPixmap>

#include "widgets/bitmap_manager.h"
#include "shell/ui/app_shell.h"

namespace zh {
namespace {
ModalWithPalette::PictureSource& Source() {
  static ModalWithPalette::PictureSource source;
  return source;
}
}  // namespace

void ModalWithPalette::SetPictureSource(PictureSource source) { Source() = std::move(source); }

ModalWithPalette::ModalWithPalette(QWidget* parent, int resourceId, int helpId)
    : ResourceDialog(resourceId, helpId, parent) {}

ModalWithPalette::~ModalWithPalette() = default;

// An image without a colour table, such as a 32-bit one, leaves the palette empty; each call
// replaces the last.
void ModalWithPalette::ApplyPalette(const QImage& picture) { palette_ = picture.colorTable(); }

QLabel* ModalWithPalette::MakePicture(int bitmapIndex) {
  auto* label = new QLabel(this);
  QImage picture;
  if (Source())
    picture = Source()(bitmapIndex);
  else if (AppShell* app = AppShell::Instance(); app && app->Bitmaps())
    picture = app->Bitmaps()->GetBitmap(bitmapIndex, false);
  // Without a picture the label is still returned, empty, and the palette stays as it was.
  if (!picture.isNull()) {
    ApplyPalette(picture);
    label->setPixmap(QPixmap::fromImage(picture));
  }
  return label;
}

}  // namespace zh
