/*
 * Turns a help id, a page path or a press of F1 into a page shown in one help window. Ids go
 * through PageOf, which picks a file in the configured folder or its English sibling; ShowHelpPage
 * puts the contents page in for a missing one, and ShowHelpFile finds or creates the window and
 * loads the page. The folder and the window pointer are function-local statics shared by the free
 * functions. SetHelpPagesFolder has to run before ids can be resolved, and InstallHelpKey does its
 * work once the QApplication exists.
 */
#include "widgets/help_viewer.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVariant>
#include <QVBoxLayout>
#include <filesystem>
#include <string>
#include <string_view>

#include "shell/languages.h"
#include "shell/locations.h"
#include "shell/message_ids.h"
#include "widgets/resource_dialog.h"
#include "shell/ui/app_shell.h"
#include "core/services.h"

namespace zh {

namespace {

constexpr const char* kContentsPage = "index.html";

QString Q(const std::string& text) { return QString::fromStdString(text); }

std::string& FolderSetting() {
  static std::string folder;
  return folder;
}

// The window deletes itself on close, and the QPointer then turns null, so no dangling pointer
// stays behind.
QPointer<HelpWindow>& OpenWindow() {
  static QPointer<HelpWindow> window;
  return window;
}

// The English pages beside the language's own.
std::string EnglishFolder(const std::string& folder) {
  // Swaps the last path component: "data/ZK_D" gives "data/ZK_E". The folder must not end in a
  // separator, as parent_path() would then strip just that and the result would be
  // "data/ZK_D/ZK_E".
  return (std::filesystem::path(folder).parent_path() / "ZK_E").string();
}

std::string PageOf(int helpId) {
  const std::string& folder = FolderSetting();
  if (folder.empty()) return {};
  if (helpId == kHelpContents) {
    const std::string own = JoinPath(folder, kContentsPage);
    // The English path is returned without a check, so callers must test that the file exists.
    return IsFile(own) ? own : JoinPath(EnglishFolder(folder), kContentsPage);
  }
  return HelpPage(folder, helpId, EnglishFolder(folder));
}

struct HelpPlace {
  int id = kHelpContents;
  std::string section;
};

// The help page for a key that went to `target`: its dialog's, else the nearest help id
// property among its parents, with the section named beside it.
HelpPlace HelpPlaceFor(QObject* target) {
  for (QObject* o = target; o; o = o->parent()) {
    // A dialog ends the walk even when its help id is 0, which equals kHelpContents and so opens
    // the contents page.
    if (auto* dialog = qobject_cast<ResourceDialog*>(o)) return {dialog->HelpId(), {}};
    const QVariant id = o->property(kHelpIdProperty);
    if (id.isValid()) return {id.toInt(), o->property(kHelpSectionProperty).toString().toStdString()};
  }
  return {};
}

class HelpKeyFilter final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // As a filter on the application it sees the events of all kinds of objects; returning false
    // passes them on unchanged.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier) return false;
    const HelpPlace place = HelpPlaceFor(watched);
    ShowHelpPage(place.id, place.section);
    return true;
  }
};

}  // namespace

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(Q(GetMessageText(msg::M_HELP_TITLE)));
  auto* layout = new QVBoxLayout(this);
  auto* buttons = new QHBoxLayout;
  back_ = new QPushButton(Q(GetMessageText(msg::M_HELP_BACK)), this);
  forward_ = new QPushButton(Q(GetMessageText(msg::M_HELP_FORWARD)), this);
  contents_ = new QPushButton(Q(GetMessageText(msg::M_HELP_CONTENTS)), this);
  for (QPushButton* button : {back_, forward_, contents_}) buttons->addWidget(button);
  buttons->addStretch();
  close_ = new QPushButton(Q(GetMessageText(msg::M_HELP_CLOSE)), this);
  buttons->addWidget(close_);
  layout->addLayout(buttons);
  browser_ = new QTextBrowser(this);
  // Links to the web leave the program; links between pages stay in this window.
  browser_->setOpenExternalLinks(true);
  layout->addWidget(browser_);
  back_->setEnabled(false);
  forward_->setEnabled(false);
  connect(back_, &QPushButton::clicked, browser_, &QTextBrowser::backward);
  connect(forward_, &QPushButton::clicked, browser_, &QTextBrowser::forward);
  connect(contents_, &QPushButton::clicked, this, &HelpWindow::ShowContents);
  connect(close_, &QPushButton::clicked, this, &QWidget::close);
  connect(browser_, &QTextBrowser::backwardAvailable, back_, &QPushButton::setEnabled);
  connect(browser_, &QTextBrowser::forwardAvailable, forward_, &QPushButton::setEnabled);
  connect(browser_, &QTextBrowser::sourceChanged, this,
          [this] { setWindowTitle(Q(GetMessageText(msg::M_HELP_TITLE)) + " - " + browser_->documentTitle()); });
  resize(640, 560);
}

bool HelpWindow::ShowPage(const QString& path, const QString& section) {
  if (!QFileInfo(path).isFile()) return false;
  // The path is made absolute because the URL is later read back by CurrentPage and must not
  // depend on the working directory.
  QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
  if (!section.isEmpty()) url.setFragment(section);
  browser_->setSource(url);
  return true;
}

void HelpWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

// Read from the browser rather than stored, so it also follows links and the Back and Forward
// buttons.
QString HelpWindow::CurrentPage() const { return browser_->source().toLocalFile(); }

QString HelpWindow::CurrentSection() const { return browser_->source().fragment(); }

void HelpWindow::ShowContents() {
  const std::string page = PageOf(kHelpContents);
  if (!page.empty()) ShowPage(Q(page));
}

void SetHelpPagesFolder(std::string folder) { FolderSetting() = std::move(folder); }

const std::string& HelpPagesFolder() { return FolderSetting(); }

bool ShowHelpFile(const std::string& path, std::string_view section) {
  if (path.empty() || !IsFile(path)) {
    ErrorBox(GetMessageText(msg::M_HELP_PAGE_MISSING) + "\n" + (path.empty() ? FolderSetting() : path));
    return false;
  }
  // Over a running modal dialog the window belongs to it, so that it takes input and
  // closes with it; otherwise it belongs to the main window.
  QWidget* owner = QApplication::activeModalWidget();
  if (!owner && AppShell::Instance()) owner = AppShell::Instance()->MainFrame();
  QPointer<HelpWindow>& window = OpenWindow();
  // A window with another owner is replaced, not reparented, which also drops its browsing
  // history. Deletion on close is deferred to the event loop, so the pointer is still set after
  // close() and must be cleared by hand for a new window to be made below.
  if (window && window->parentWidget() != owner) {
    window->close();
    window = nullptr;
  }
  if (!window) window = new HelpWindow(owner);
  window->ShowPage(Q(path), Q(std::string(section)));
  window->show();
  window->raise();
  window->activateWindow();
  return true;
}

bool ShowHelpPage(int helpId, std::string_view section) {
  const std::string page = PageOf(helpId);
  if (helpId != kHelpContents && !page.empty() && !IsFile(page)) {
    // Every id the program passes has its page (a test holds them to it); should one
    // be missing all the same, the contents stand in and the log names the id.
    LogLine(GetMessageText(msg::M_HELP_PAGE_MISSING) + " " + std::to_string(helpId) + ".html");
    const std::string contents = PageOf(kHelpContents);
    // The section is dropped here because it names an anchor of the missing page. Without a
    // contents page either, control falls through and ShowHelpFile reports the path first asked
    // for.
    if (IsFile(contents)) return ShowHelpFile(contents);
  }
  return ShowHelpFile(page, section);
}

HelpWindow* CurrentHelpWindow() { return OpenWindow().data(); }

void InstallHelpKey() {
  // The filter is a child of the application and dies with it; the QPointer then turns null, so a
  // later application can get a filter of its own. Repeated calls do nothing while one lives.
  static QPointer<HelpKeyFilter> filter;
  if (filter || !qApp) return;
  filter = new HelpKeyFilter(qApp);
  qApp->installEventFilter(filter);
}

}  // namespace zh
