/*
 * Decides whether the user has to be asked for a talk file and runs the dialog that picks one. The
 * dialog works directly on the caller's AppParams: Browse stores a chosen path at once, while the
 * on/off flag is written by AskTalkFile only after Run returns. Run's result is not consulted, so
 * a path picked before closing stays.
 */
#include "app/ui/talk_file_dialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/message_ids.h"
#include "app/ui/file_dialog.h"

namespace zh {
namespace {

QString BrowseWithQt(QWidget* parent, const QString& start) {
  FileDialog dialog(parent, 0);
  dialog.SetFileName(start.toStdString());
  dialog.SetDefaultExtension("*.cht");
  dialog.AddFilter("Talk files (*.CHT)", "*.CHT");
  dialog.AddFilter("All files  (*.*)", "*.*");
  if (!dialog.Execute()) return {};
  return QString::fromStdString(dialog.GetPath());
}

// Returns a reference to one shared chooser, so SetBrowser replaces it for dialogs that are
// already open too.
ModalTALKPATH::Browser& CurrentBrowser() {
  static ModalTALKPATH::Browser browser = BrowseWithQt;
  return browser;
}

bool TalkFileExists(const AppParams& params) {
  return !params.talkPath.empty() && IsFile(params.ResolvePath(params.talkPath));
}

}  // namespace

void ModalTALKPATH::SetBrowser(Browser browser) {
  // An empty function brings the Qt chooser back, so Browse can call the stored one without
  // checking it.
  CurrentBrowser() = browser ? std::move(browser) : Browser(BrowseWithQt);
}

ModalTALKPATH::ModalTALKPATH(QWidget* parent, AppParams& params)
    : ResourceDialog(kResourceId, kHelpId, parent), params_(params) {
  setWindowTitle(ToQString(params.talkPath));
  auto* layout = new QVBoxLayout(this);
  auto* text = new QLabel(MenuText(GetMessageText(msg::M_TALK_FILE_TEXT)), this);
  // Ids count separately for each control kind, which is why the label, group, check box and
  // browse button can all be 1.
  Register(ControlKind::FixedText, 1, text);
  layout->addWidget(text);
  auto* box = new QGroupBox(this);
  Register(ControlKind::GroupBox, 1, box);
  auto* boxLayout = new QVBoxLayout(box);
  off_ = new QCheckBox(MenuText(GetMessageText(msg::M_TALK_OFF)), box);
  off_->setChecked(!params.talk);
  Register(ControlKind::CheckBox, kOffId, off_);
  auto* browse = new QPushButton(MenuText(GetMessageText(msg::M_TALK_BROWSE) + "  (talk.cht)"), box);
  Register(ControlKind::PushButton, kBrowseId, browse);
  test_ = new QPushButton(tr("Test"), box);
  Register(ControlKind::PushButton, kTestId, test_);
  for (QWidget* w : {static_cast<QWidget*>(off_), static_cast<QWidget*>(browse),
                     static_cast<QWidget*>(test_)})
    boxLayout->addWidget(w);
  layout->addWidget(box);
  layout->addWidget(MakeStandardButtons(false));
  connect(browse, &QPushButton::clicked, this, &ModalTALKPATH::Browse);
  connect(test_, &QPushButton::clicked, this, [] { Coach().TestTalkFile(); });
  UpdateTestButton();
}

bool ModalTALKPATH::CommentsOff() const { return off_->isChecked(); }

void ModalTALKPATH::UpdateTestButton() { test_->setEnabled(TalkFileExists(params_)); }

void ModalTALKPATH::Browse() {
  const std::string stored = params_.talkPath.empty() ? std::string("\\talk.cht") : params_.talkPath;
  const QString start = ToQString(params_.ResolvePath(stored));
  QString chosen = CurrentBrowser()(this, start);
  if (!chosen.isEmpty()) {
    params_.talkPath = chosen.toStdString();
    // Choosing a file switches the comments on, since AskTalkFile takes the flag from this box.
    off_->setChecked(false);
    UpdateTestButton();
    // The chooser may return a path where no file exists; the chatter is then left as it was.
    if (TalkFileExists(params_))
      Coach().RebuildChatter(params_.LanguageFolder(params_.Environment().locations.dataFolder));
  }
  raise();
  activateWindow();
}

bool TalkDialogNeeded(const AppParams& params, bool force) {
  if (!params.talk && !force) return false;
  // With talk on, the file present and life 0, language 2 still asks while language 1 does not.
  return force || !TalkFileExists(params) || (params.life == 0 && params.language != 1);
}

void AskTalkFile(QWidget* parent, AppParams& params, bool force) {
  if (!TalkDialogNeeded(params, force)) return;
  ModalTALKPATH dialog(parent, params);
  dialog.Run();
  params.talk = !dialog.CommentsOff();
}

}  // namespace zh
