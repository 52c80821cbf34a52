/*
 * Gives dialogs their standard button row, a lookup of controls by kind and id, and a route to
 * help. A Help click goes through ShowHelp and the helpRequested signal to ShowHelpPage, so a
 * derived dialog can emit the signal with another id.
 */
#include "widgets/resource_dialog.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <string>

#include "shell/message_ids.h"
#include "widgets/help_viewer.h"
#include "core/services.h"

namespace zh {

QString ToQString(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QString MenuText(std::string_view text) {
  QString s = ToQString(text);
  // Literal ampersands are doubled before '~' becomes '&'; the other way round the mnemonic would
  // be doubled too. "A & ~B" gives "A && &B".
  s.replace('&', "&&");
  s.replace('~', '&');
  return s;
}

ResourceDialog::ResourceDialog(int resourceId, int helpId, QWidget* parent)
    : QDialog(parent), resourceId_(resourceId), helpId_(helpId) {
  // Every Help button of a dialog, standard or its own, asks for its page here.
  connect(this, &ResourceDialog::helpRequested, this, [](int id) { ShowHelpPage(id); });
}

QWidget* ResourceDialog::Control(ControlKind kind, int id) const {
  auto it = controls_.find({kind, id});
  return it == controls_.end() ? nullptr : it->second;
}

void ResourceDialog::Register(ControlKind kind, int id, QWidget* control) {
  // The map holds plain pointers and does not own the controls. Registering the same kind and id
  // again replaces the earlier entry.
  controls_[{kind, id}] = control;
}

void ResourceDialog::SetHelpFolder(std::string folder) { SetHelpPagesFolder(std::move(folder)); }

QWidget* ResourceDialog::MakeStandardButtons(bool withCancel) {
  auto* row = new QWidget(this);
  auto* layout = new QHBoxLayout(row);
  auto add = [&](ControlKind kind, const QString& text) {
    auto* b = new QPushButton(text, row);
    layout->addWidget(b);
    Register(kind, 1, b);
    return b;
  };
  std::string ok = GetMessageText(msg::M_OK);
  // Falls back to a fixed "OK" when the message texts have no entry for it.
  QPushButton* okButton = add(ControlKind::OkButton, ok == kNoText ? QString("OK") : MenuText(ok));
  okButton->setDefault(true);
  connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
  if (withCancel)
    connect(add(ControlKind::CancelButton, tr("Cancel")), &QPushButton::clicked, this, &QDialog::reject);
  connect(add(ControlKind::HelpButton, tr("Help")), &QPushButton::clicked, this, &ResourceDialog::ShowHelp);
  return row;
}

void ResourceDialog::ShowHelp() { emit helpRequested(helpId_); }

}  // namespace zh
