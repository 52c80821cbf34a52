// Drives the next book load dialog as a user would: the file dialog (scripted through
// `services`) answers `path` to the add button, then OK.
#pragma once

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <string>

#include "books/ui/book_load_dialog.h"
#include "support/recording_services.h"

namespace zh::test {

// `seen` is set when the dialog came.
inline void AddOnNextLoadDialog(RecordingServices& services, const std::string& path, bool& seen) {
  FileDialogAnswer answer;
  answer.ok = true;
  answer.path = path;
  services.fileDialogAnswers.push_back(answer);
  QTimer::singleShot(0, [&seen] {
    auto* dialog = qobject_cast<ModalDialogBOOK_LOAD*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    seen = true;
    dialog->ControlAs<QPushButton>(ControlKind::PushButton, ModalDialogBOOK_LOAD::kAddButton)->click();
    dialog->accept();
  });
}

}  // namespace zh::test
