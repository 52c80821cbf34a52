// The help pages: every help id of the table has its English page, and a dialog's
// Help button opens the page of its id in the user's language or else in English.
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QPushButton>
#include <QTextBrowser>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/app_params.h"
#include "app/help_ids.h"
#include "app/playing_params.h"
#include "app/ui/options_dialog.h"
#include "engines/ui/clock_dialogs.h"
#include "app_ui/qt_app.h"
#include "support/recording_services.h"
#include "support/test_paths.h"

namespace zh {
namespace {

namespace fs = std::filesystem;

fs::path HelpRoot() { return fs::path(test_paths::Get(test_paths::kSourceDir)) / "data" / "help"; }

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(HelpPages, EveryHelpIdHasItsEnglishPageWithItsTitle) {
  int previous = 0;
  for (const help::Topic& topic : help::kTopics) {
    EXPECT_GT(topic.id, previous) << "the table is in id order without repeats";
    previous = topic.id;
    const fs::path page = HelpRoot() / "ZK_E" / (std::to_string(topic.id) + ".html");
    ASSERT_TRUE(fs::is_regular_file(page)) << page;
    const std::string text = ReadAll(page);
    EXPECT_NE(text.find("<title>" + std::string(topic.title) + "</title>"), std::string::npos) << page;
    EXPECT_NE(text.find("<h1>" + std::string(topic.title) + "</h1>"), std::string::npos) << page;
  }
}

// The page a dialog's Help button opens with the help folder `folder`.
fs::path HelpPageOpenedBy(ResourceDialog& dialog, const fs::path& folder) {
  QTextBrowser browser;
  QDesktopServices::setUrlHandler("file", &browser, "setSource");
  ResourceDialog::SetHelpFolder(folder.string());
  dialog.ControlAs<QPushButton>(ControlKind::HelpButton, 1)->click();
  ResourceDialog::SetHelpFolder({});
  QDesktopServices::unsetUrlHandler("file");
  return browser.source().toLocalFile().toStdString();
}

fs::path OptionsHelpPage(const fs::path& folder) {
  AppParams app{ShellEnvironment{}};
  PlayingParams playing;
  ModalDialogOPTIONS dialog(nullptr, app, playing);
  return HelpPageOpenedBy(dialog, folder);
}

TEST(HelpPages, TheOptionsHelpButtonOpensItsPageAndGermanFallsBackToEnglish) {
  test::TestApp();
  test::RecordingServices services;
  const fs::path english = HelpRoot() / "ZK_E" / "2130.html";
  EXPECT_EQ(OptionsHelpPage(HelpRoot() / "ZK_E"), english);
  ASSERT_FALSE(fs::exists(HelpRoot() / "ZK_D" / "2130.html"));
  EXPECT_EQ(OptionsHelpPage(HelpRoot() / "ZK_D"), english);
}

TEST(HelpPages, TheClockDialogsHaveHelpButtonsForTheirPages) {
  test::TestApp();
  test::RecordingServices services;
  const fs::path folder = HelpRoot() / "ZK_E";
  ModalDialogTOURN_CLOCK tournament(nullptr);
  EXPECT_EQ(HelpPageOpenedBy(tournament, folder), folder / "2050.html");
  ModalDialogBLITZ_CLOCK blitz(nullptr);
  EXPECT_EQ(HelpPageOpenedBy(blitz, folder), folder / "2055.html");
}

}  // namespace
}  // namespace zh
