// The help window: the program's help pages shown in a browser window of its own, so
// that help needs nothing outside the program. Every Help button, F1 and the Help
// menu come here.
#pragma once

#include <QString>
#include <QWidget>
#include <string>
#include <string_view>

class QKeyEvent;
class QPushButton;
class QTextBrowser;

namespace zh {

class HelpWindow final : public QWidget {
 public:
  explicit HelpWindow(QWidget* parent);

  // Shows the page at `path`, at its anchor `section` when one is named; false when
  // there is no such file.
  bool ShowPage(const QString& path, const QString& section = {});
  QTextBrowser& Browser() { return *browser_; }
  // The page shown, as a local path, and the anchor it was opened at ("" for its top).
  QString CurrentPage() const;
  QString CurrentSection() const;
  void ShowContents();
  QPushButton& CloseButton() { return *close_; }

 protected:
  // Escape closes the window, as its Close button does.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QTextBrowser* browser_ = nullptr;
  QPushButton* back_ = nullptr;
  QPushButton* forward_ = nullptr;
  QPushButton* contents_ = nullptr;
  QPushButton* close_ = nullptr;
  QString contentsPage_;
};

// The folder of the help pages in the user's language; the English pages stand in its
// sibling folder "ZK_E" and fill in what a language lacks.
void SetHelpPagesFolder(std::string folder);
const std::string& HelpPagesFolder();

// The contents page.
inline constexpr int kHelpContents = 0;

// Opens the page of a help id (kHelpContents: the contents page) in the help window,
// over the active modal dialog when one runs, scrolled to the anchor `section` of the
// page when one is named. Without a page the error box says so. True when a page shows.
bool ShowHelpPage(int helpId, std::string_view section = {});
// The same for a page given by its path.
bool ShowHelpFile(const std::string& path, std::string_view section = {});
// The open help window, or null.
HelpWindow* CurrentHelpWindow();

// F1 anywhere in the program opens help: the page of the dialog in front, else the
// page named by the property kHelpIdProperty of the window (or a window around it)
// that has the keyboard, else the contents page. A window that is described in a
// section of another window's page names that page by kHelpIdProperty and the
// section's anchor by kHelpSectionProperty. Installed once per application.
inline constexpr const char* kHelpIdProperty = "zhHelpId";
inline constexpr const char* kHelpSectionProperty = "zhHelpSection";
void InstallHelpKey();

}  // namespace zh
