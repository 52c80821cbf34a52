// The help pages: every help id of the table has its English page, and a dialog's
// Help button opens the page of its id in the user's language or else in English.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "shell/app_params.h"
#include "shell/help_ids.h"
#include "shell/languages.h"
#include "shell/message_ids.h"
#include "shell/playing_params.h"
#include "widgets/help_viewer.h"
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

// The help ids that the program's dialogs and boxes are documented with.
constexpr int kDocumentedIds[] = {1,    976,  978,  2000, 2005, 2010, 2015, 2025, 2035, 2040,
                                 2045, 2050, 2055, 2065, 2070, 2105, 2120, 2127, 2130, 2150,
                                 2155, 2160, 2165, 2170, 2175, 2180, 2185, 2190, 2195};

// Every help id that the program's sources pass, with the file that passes it: by name
// (help::kX), as a help id constant of a dialog (kHelpId = 2160, kGotoPlyHelp = 0) and
// as the help id argument of the number dialogs.
std::map<int, std::string> HelpIdsInTheSources() {
  const fs::path src = fs::path(test_paths::Get(test_paths::kSourceDir)) / "src";
  std::map<std::string, int> named;
  const std::regex constant(R"(inline constexpr int (k\w+) = (\d+);)");
  const std::string table = ReadAll(src / "shell" / "help_ids.h");
  for (std::sregex_iterator it(table.begin(), table.end(), constant), end; it != end; ++it)
    named[(*it)[1]] = std::stoi((*it)[2]);
  const std::regex byName(R"(help::(k\w+))");
  const std::regex byConstant(R"(\bk(?:HelpId|\w+Help)\s*=\s*(\d+))");
  const std::regex byArgument(R"(AskNumber(?:Short)?\([^;]*?,\s*(\d+)\s*\))");
  std::map<int, std::string> ids;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
    const std::string text = ReadAll(entry.path());
    const std::string file = fs::relative(entry.path(), src).string();
    if (text.find("help::") != std::string::npos)
      for (std::sregex_iterator it(text.begin(), text.end(), byName), end; it != end; ++it)
        if (const auto found = named.find((*it)[1]); found != named.end())  // not kTopics
          ids.emplace(found->second, file);
    if (text.find("Help") != std::string::npos)
      for (std::sregex_iterator it(text.begin(), text.end(), byConstant), end; it != end; ++it)
        ids.emplace(std::stoi((*it)[1]), file);
    if (text.find("AskNumber") != std::string::npos)
      for (std::sregex_iterator it(text.begin(), text.end(), byArgument), end; it != end; ++it)
        ids.emplace(std::stoi((*it)[1]), file);
  }
  return ids;
}

// Every id the sources pass and every documented id opens a page in every language
// folder that ships: its own page, or the English one where it has none (0 is the
// contents). None falls through to the box that names a missing page.
TEST(HelpPages, EveryHelpIdTheProgramPassesHasItsPageInEveryLanguage) {
  const std::map<int, std::string> passed = HelpIdsInTheSources();
  // The scan finds the ids of the number dialogs and of the dialog classes.
  for (int id : {help::kDiagramSize, help::kFriendLevel, help::kBlunderCheck, help::kOptions, 2165})
    EXPECT_TRUE(passed.count(id)) << id;
  std::map<int, std::string> all = passed;
  for (int id : kDocumentedIds) all.emplace(id, "the documented ids");
  for (const help::Topic& topic : help::kTopics) EXPECT_TRUE(all.count(topic.id)) << topic.id << " is passed by nothing";
  std::set<int> topics;
  for (const help::Topic& topic : help::kTopics) topics.insert(topic.id);
  const fs::path english = HelpRoot() / "ZK_E";
  int folders = 0;
  for (const auto& folder : fs::directory_iterator(HelpRoot())) {
    ++folders;
    EXPECT_TRUE(fs::is_regular_file(folder.path() / "index.html") || fs::is_regular_file(english / "index.html"));
    for (const auto& [id, where] : all) {
      if (id == kHelpContents) continue;
      EXPECT_TRUE(topics.count(id)) << id << " (" << where << ") is not in the table of topics";
      const std::string page = HelpPage(folder.path().string(), id, english.string());
      EXPECT_TRUE(fs::is_regular_file(page)) << "help id " << id << " passed in " << where << " has no page in "
                                             << folder.path().filename();
    }
  }
  EXPECT_GE(folders, 2);
}

// The page that the program's help window shows after `open`, the window closed again.
fs::path HelpPageShownAfter(const std::function<void()>& open) {
  open();
  HelpWindow* window = CurrentHelpWindow();
  if (!window) return {};
  EXPECT_TRUE(window->isVisible());
  const fs::path page = window->CurrentPage().toStdString();
  delete window;
  return page;
}

// The page a dialog's Help button opens with the help folder `folder`.
fs::path HelpPageOpenedBy(ResourceDialog& dialog, const fs::path& folder) {
  ResourceDialog::SetHelpFolder(folder.string());
  const fs::path page =
      HelpPageShownAfter([&] { dialog.ControlAs<QPushButton>(ControlKind::HelpButton, 1)->click(); });
  ResourceDialog::SetHelpFolder({});
  return page;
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

// The window follows the links between pages and back; F1 in a dialog opens its page,
// and a page that is not there gets a message that names it instead of nothing.
TEST(HelpPages, TheHelpWindowFollowsLinksAndF1AndNamesAMissingPage) {
  test::TestApp();
  test::RecordingServices services;
  services.texts[msg::M_HELP_PAGE_MISSING] = "no page:";
  const fs::path folder = HelpRoot() / "ZK_E";
  SetHelpPagesFolder(folder.string());
  InstallHelpKey();
  ASSERT_TRUE(ShowHelpPage(kHelpContents));
  HelpWindow* window = CurrentHelpWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(fs::path(window->CurrentPage().toStdString()), folder / "index.html");
  // A link as a click on it follows it: relative to the page shown.
  window->Browser().setSource(window->Browser().source().resolved(QUrl("2005.html")));
  EXPECT_EQ(fs::path(window->CurrentPage().toStdString()), folder / "2005.html");
  EXPECT_TRUE(window->Browser().toPlainText().contains("The database window"));
  window->Browser().backward();
  EXPECT_EQ(fs::path(window->CurrentPage().toStdString()), folder / "index.html");
  delete window;

  ModalDialogTOURN_CLOCK clock(nullptr);
  clock.show();
  EXPECT_EQ(HelpPageShownAfter([&] { QTest::keyClick(&clock, Qt::Key_F1); }), folder / "2050.html");

  // A help folder without pages, and no English ones beside it.
  SetHelpPagesFolder("/nonexistent/help/ZK_D");
  EXPECT_FALSE(ShowHelpPage(help::kOptions));
  EXPECT_EQ(CurrentHelpWindow(), nullptr);
  ASSERT_EQ(services.CallsStartingWith("ErrorBox").size(), 1u);
  EXPECT_NE(services.CallsStartingWith("ErrorBox")[0].find("no page:\n"), std::string::npos)
      << services.CallsStartingWith("ErrorBox")[0];
  SetHelpPagesFolder({});
}

}  // namespace
}  // namespace zh
