// F1 in the running program opens a page that fits the dialog it is pressed in: the
// diagram size and the friend level have pages of their own, and the crosstable, which
// has no help id, shows the database window's page scrolled to the section that
// describes its controls.
#include <gtest/gtest.h>

#include <QTest>
#include <QRect>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <filesystem>
#include <functional>
#include <string>

#include "app/ui/small_dialogs.h"
#include "database/game/game_header.h"
#include "database/game/game_item.h"
#include "database/headerset/tqg_database.h"
#include "dbwindow/ui/db_window.h"
#include "dbwindow/ui/games_list_window.h"
#include "dbwindow_dialogs/dialog_support.h"
#include "dbwindow_ui/db_window_support.h"
#include "gamewindow/ui/game_window.h"
#include "program/zelko_app.h"
#include "core/services.h"
#include "shell/help_ids.h"
#include "shell/message_ids.h"
#include "tournament/ui/elo_list_commands.h"
#include "tournament/ui/table_dialog.h"
#include "widgets/help_viewer.h"

namespace zh::test {
namespace {

namespace fs = std::filesystem;

struct ShownPage {
  std::string file, title, text;
  std::string section;  // the anchor the page was opened at
  int scrolled = 0;         // how far the view is scrolled down from the page's top
  bool crosstableInView{};  // the heading "The crosstable" lies wholly in the view
};

// F1 in `dialog`: the page the help window shows, which is closed again.
ShownPage PressF1In(QWidget& dialog) {
  QTest::keyClick(&dialog, Qt::Key_F1);
  HelpWindow* help = CurrentHelpWindow();
  if (!help) return {};
  QTextBrowser& browser = help->Browser();
  const ShownPage shown{fs::path(help->CurrentPage().toStdString()).filename().string(),
                        browser.documentTitle().toStdString(), browser.toPlainText().toStdString(),
                        help->CurrentSection().toStdString(), browser.verticalScrollBar()->value(),
                        browser.viewport()->rect().contains(
                            browser.cursorRect(browser.document()->find("The crosstable")))};
  delete help;
  return shown;
}

// F1 in the next number box that `open` brings.
ShownPage F1InNumberBox(const std::function<void()>& open) {
  ShownPage shown;
  OnNextModal<ModalDialogNUMBER>([&](ModalDialogNUMBER& box) {
    shown = PressF1In(box);
    box.reject();
  });
  open();
  return shown;
}

TEST(ProgramHelpPages, TheDiagramSizeAndTheFriendLevelHaveTheirOwnPages) {
  ProgramDbFixture f;
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp& app, DBWindow&) {
    auto* game = dynamic_cast<GameWindow*>(app.GameWindow());
    ASSERT_NE(game, nullptr);
    const ShownPage diagram = F1InNumberBox([&] { game->OnMenuCommand(99); });
    EXPECT_EQ(diagram.file, std::to_string(help::kDiagramSize) + ".html");
    EXPECT_EQ(diagram.title, "Diagram size");
    const ShownPage friendLevel = F1InNumberBox([&] {
      QTest::keyClick(game, Qt::Key_F, Qt::ShiftModifier | Qt::AltModifier);
    });
    EXPECT_EQ(friendLevel.file, std::to_string(help::kFriendLevel) + ".html");
    EXPECT_EQ(friendLevel.title, "Friend level");
  });
  for (const std::string& box : f.services.CallsStartingWith("ErrorBox"))
    EXPECT_EQ(box.find(GetMessageText(msg::M_HELP_PAGE_MISSING)), std::string::npos) << box;
}

TEST(ProgramHelpPages, F1InTheCrosstableShowsTheDatabaseWindowsPageThatDescribesIt) {
  ProgramDbFixture f;
  {
    TqgDatabase match((fs::path(f.config.folder.path()) / "Match").string(), true);
    for (int g = 0; g < 2; ++g) {
      TQGame game;
      game.SetStandardStart();
      game.header.record = HeaderRecord::Game();
      game.header.white = g == 0 ? TQPlayer("Karlsson", "Anders") : TQPlayer("Berg", "Nils");
      game.header.black = g == 0 ? TQPlayer("Berg", "Nils") : TQPlayer("Karlsson", "Anders");
      int16_t round = 0, subRound = 0;
      game.header.tournament = TQTournament("Match", 2024, round, subRound);
      game.header.SetRound(g + 1);
      game.header.SetResult(g == 0 ? kWhiteWon : kDraw);
      ASSERT_EQ(match.AppendGame(game), 0);
    }
    match.EndUpdate();
  }
  InstallTournamentWindows();
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp& app, DBWindow& window) {
    // F12 brings the database window to the front, as the user does.
    QTest::keyClick(app.GameWindow(), Qt::Key_F12);
    ASSERT_EQ(app.CurrentWorkWindow(), &window);
    f.Open(window, f.config.folder / "Match.tqh", false);
    auto* list = dynamic_cast<GamesListWindow*>(window.List());
    ASSERT_NE(list, nullptr);
    list->GoToRow(0);
    ShownPage shown;
    OnNextModal<TableDialog>([&](TableDialog& dialog) {
      shown = PressF1In(dialog);
      dialog.reject();
    });
    QTest::keyClick(&window, Qt::Key_T);
    EXPECT_EQ(shown.file, std::to_string(help::kDatabaseWindow) + ".html");
    EXPECT_EQ(shown.title, "The database window");
    for (const char* words : {"The crosstable", "RR!", "ASCII->Clip", "Print", "height of the table's letters"})
      EXPECT_NE(shown.text.find(words), std::string::npos) << words;
    // Not the page's top, where the heading lies out of view: the view is scrolled to
    // the section.
    EXPECT_EQ(shown.section, "crosstable");
    EXPECT_GT(shown.scrolled, 0);
    EXPECT_TRUE(shown.crosstableInView);
  });
}

}  // namespace
}  // namespace zh::test
