// The database window's lists in the running program: the games list of a PGN file
// shows the move counts that the same games show in a header set, the key list keeps
// clear of the title bar, and the crosstable of a match heads its columns with the two
// players' numbers and asks where its PDF file goes when no printer is installed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/ui/print_commands.h"
#include "core/services.h"
#include "database/game/game_header.h"
#include "database/game/game_item.h"
#include "database/headerset/tqg_database.h"
#include "database/pgn/pgn_file.h"
#include "dbwindow/ui/games_list_window.h"
#include "dbwindow/ui/key_list_window.h"
#include "dbwindow_dialogs/dialog_support.h"
#include "dbwindow_ui/db_window_support.h"
#include "program/zelko_app.h"
#include "shell/message_ids.h"
#include "support/file_bytes.h"
#include "tournament/crosstable_geometry.h"
#include "tournament/ui/elo_list_commands.h"
#include "tournament/ui/table_dialog.h"
#include "tournament/ui/tournament_table.h"

namespace zh::test {
namespace {

namespace fs = std::filesystem;

// The Moves column of every row as the list draws it.
std::vector<int> ListMovesColumn(GamesListWindow& list) {
  std::vector<int> moves;
  for (int64_t row = 0; row < list.FoundCount(); ++row) moves.push_back(list.TextsOfRow(row).moves);
  return moves;
}

TEST(ProgramListFaults, APgnGamesListShowsTheMoveCountsOfTheSameGamesInAHeaderSet) {
  ProgramDbFixture f;
  const fs::path pgn = f.config.folder / "pychess_games.pgn";
  fs::copy_file(std::string(ZH_SOURCE_DIR) + "/tests/data/pychess_games.pgn", pgn);
  const fs::path base = f.config.folder / "pychess";
  CopyIntoHeaderSet(f.services, pgn, base);
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp&, DBWindow& window) {
    f.Open(window, fs::path(base.string() + ".tqh"), false);
    auto* list = dynamic_cast<GamesListWindow*>(window.List());
    ASSERT_NE(list, nullptr);
    const std::vector<int> stored = ListMovesColumn(*list);
    ASSERT_GT(stored.size(), 1000u);
    EXPECT_GT(std::count_if(stored.begin(), stored.end(), [](int n) { return n > 0; }), 1000);

    f.Open(window, pgn, true);
    list = dynamic_cast<GamesListWindow*>(window.List());
    ASSERT_NE(list, nullptr);
    const std::vector<int> shown = ListMovesColumn(*list);
    ASSERT_EQ(shown.size(), stored.size());
    // The games without a PlyCount tag (a tag is shown as it stands) whose moves the
    // reading took (a game with an illegal first move keeps its movetext as a comment).
    FilePgn file(pgn.string(), false);
    int differing = 0, compared = 0;
    for (size_t row = 0; row < shown.size(); ++row) {
      if (file.GameText(static_cast<int64_t>(row) + 1).find("[PlyCount ") != std::string::npos || stored[row] == 0)
        continue;
      ++compared;
      if (shown[row] != stored[row] && ++differing <= 5)
        ADD_FAILURE() << "game " << row + 1 << ": " << shown[row] << " moves, " << stored[row] << " in the header set";
    }
    EXPECT_GT(compared, 200);
    EXPECT_EQ(differing, 0);
  });
}

// Two players, two games with colours reversed: a match.
void WriteTwoPlayerMatch(const fs::path& folder) {
  TqgDatabase match((folder / "Match").string(), true);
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

TEST(ProgramListFaults, TheCrosstableOfAMatchHeadsItsColumnsWithThePlayersNumbers) {
  ProgramDbFixture f;
  WriteTwoPlayerMatch(f.config.folder.path());
  InstallTournamentWindows();
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp&, DBWindow& window) {
    f.Open(window, f.config.folder / "Match.tqh", false);
    auto* list = dynamic_cast<GamesListWindow*>(window.List());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->FoundCount(), 2);
    list->GoToRow(0);
    std::vector<std::string> head;
    int rows = 0;
    OnNextModal<TableDialog>([&](TableDialog& dialog) {
      ASSERT_NE(dialog.Table(), nullptr);
      const TableLayout& layout = dialog.Table()->Layout();
      rows = static_cast<int>(layout.rows.size());
      ASSERT_EQ(layout.columns.size(), 2u);
      // The texts above the first row that stand over a column, left to right.
      std::vector<const TableText*> over;
      for (const TableText& t : layout.texts)
        if (!t.IsCell() && t.y < layout.rows.front().begin && layout.ColumnAt(t.x) >= 0) over.push_back(&t);
      std::sort(over.begin(), over.end(), [](const TableText* a, const TableText* b) { return a->x < b->x; });
      for (const TableText* t : over) head.push_back(t->text);
      dialog.reject();
    });
    ChooseInListMenu(*list, MenuGAMELIST::kCrosstable);
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(head, (std::vector<std::string>{"1", "2"}));
  });
}

// Counts the crosstable dialogs that show and closes each at once.
class TableDialogCounter final : public QObject {
 public:
  TableDialogCounter() { qApp->installEventFilter(this); }
  ~TableDialogCounter() override { qApp->removeEventFilter(this); }
  int shown = 0;

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::Show)
      if (auto* dialog = qobject_cast<TableDialog*>(object)) {
        ++shown;
        QTimer::singleShot(0, dialog, [dialog] { dialog->reject(); });
      }
    return false;
  }
};

// T on a game of a PGN file: the file keeps no lists of tournament games, so no empty
// crosstable window opens; a box says that this works with the program's own kind of
// database only.
TEST(ProgramListFaults, TOnAGameOfAPgnFileOpensNoEmptyCrosstableAndSaysWhy) {
  ProgramDbFixture f;
  const fs::path pgn = f.config.folder / "club.pgn";
  std::ofstream(pgn) << "[Event \"Club\"]\n[White \"Adams\"]\n[Black \"Brown\"]\n[Result \"1-0\"]\n\n1. e4 e5 1-0\n\n"
                     << "[Event \"Club\"]\n[White \"Brown\"]\n[Black \"Adams\"]\n[Result \"0-1\"]\n\n1. d4 d5 0-1\n";
  InstallTournamentWindows();
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp&, DBWindow& window) {
    f.Open(window, pgn, true);
    auto* list = dynamic_cast<GamesListWindow*>(window.List());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->FoundCount(), 2);
    list->GoToRow(0);
    TableDialogCounter dialogs;
    f.services.calls.clear();
    QTest::keyClick(&window, Qt::Key_T);
    EXPECT_EQ(dialogs.shown, 0);
    EXPECT_EQ(f.services.CallsStartingWith("ErrorBox"),
              std::vector<std::string>{"ErrorBox: This works only with databases of the program's own kind."});
  });
}

// Reorganise on a PGN file, from the database window's button, changes nothing and
// says, as Archive does, that it works with the program's own kind of database only.
TEST(ProgramListFaults, ReorganiseOnAPgnFileSaysWhatArchiveSays) {
  ProgramDbFixture f;
  const fs::path pgn = f.config.folder / "club.pgn";
  std::ofstream(pgn) << "[Event \"Club\"]\n[White \"Adams\"]\n[Black \"Brown\"]\n[Result \"1-0\"]\n\n1. e4 e5 1-0\n";
  const std::vector<uint8_t> bytes = test::FileBytes(pgn);
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp&, DBWindow& window) {
    f.Open(window, pgn, true);
    const std::string ownKind = "ErrorBox: This works only with databases of the program's own kind.";
    f.services.calls.clear();
    ASSERT_TRUE(ClickButton(window.ButtonBar(), 35));
    EXPECT_EQ(f.services.CallsStartingWith("ErrorBox"), std::vector<std::string>{ownKind});
    f.services.calls.clear();
    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(f.services.CallsStartingWith("ErrorBox"), std::vector<std::string>{ownKind});
    ASSERT_NE(window.GetDatabase(), nullptr);
    EXPECT_EQ(window.GetDatabase()->GetCount(), 1);
  });
  EXPECT_EQ(test::FileBytes(pgn), bytes);
}

// The crosstable's Print without a printer installed (Qt's file printer without a
// file): as every print, it asks where the PDF file goes; cancelled, nothing is printed
// and nothing said; chosen, the table goes into it and the user is told where.
TEST(ProgramListFaults, TheCrosstablesPrintWithoutAPrinterAsksForItsFile) {
  ProgramDbFixture f;
  WriteTwoPlayerMatch(f.config.folder.path());
  InstallTournamentWindows();
  const fs::path pdf = f.config.folder / "table.pdf";
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp& app, DBWindow& window) {
    PrintService* print = app.Printing();
    ASSERT_NE(print, nullptr);
    print->Printer().setOutputFormat(QPrinter::PdfFormat);
    print->Printer().setOutputFileName(QString());
    f.Open(window, f.config.folder / "Match.tqh", false);
    auto* list = dynamic_cast<GamesListWindow*>(window.List());
    ASSERT_NE(list, nullptr);
    list->GoToRow(0);
    bool cancelled = true, printed = false;
    OnNextModal<TableDialog>([&](TableDialog& dialog) {
      ASSERT_NE(dialog.Table(), nullptr);
      f.services.calls.clear();
      cancelled = dialog.PrintTable();
      f.services.fileDialogAnswers = {Chosen(pdf)};
      dialog.Print().click();
      printed = fs::exists(pdf) && fs::file_size(pdf) > 0;
      dialog.reject();
    });
    ChooseInListMenu(*list, MenuGAMELIST::kCrosstable);
    EXPECT_FALSE(cancelled);
    EXPECT_TRUE(printed);
    const std::string title = "FileDialog: " + GetMessageTextPlain(msg::M_PRINT_PDF_TITLE);
    EXPECT_EQ(f.services.CallsStartingWith("FileDialog"), (std::vector<std::string>{title, title}));
    ASSERT_FALSE(f.services.fileDialogRequests.empty());
    EXPECT_EQ(fs::path(f.services.fileDialogRequests.back().fileName).filename(), "crosstable.pdf");
    EXPECT_TRUE(f.services.CallsStartingWith("ErrorBox").empty());
    EXPECT_EQ(f.services.CallsStartingWith("InfoBox"),
              std::vector<std::string>{"InfoBox: " + GetMessageText(msg::M_PRINTED_INTO) + "\n" + pdf.string()});
  });
}

}  // namespace
}  // namespace zh::test
