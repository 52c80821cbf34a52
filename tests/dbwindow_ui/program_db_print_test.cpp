// Printing from the database window in the running program, into a PDF file read back
// by poppler: pdftoppm at 72 dpi (one pixel a point) for the diagram's squares,
// pdftotext -bbox for the words. Without a printer the user picks the PDF file; the
// printed notation follows the notation font that the game window's layout dialog
// changes. Every print command of the program asks for its file alike.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTest>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/print/print_layout.h"
#include "app/ui/layout_dialog.h"
#include "app/ui/print_commands.h"
#include "app/ui/small_dialogs.h"
#include "core/services.h"
#include "database/game/annotation_set.h"
#include "database/game/game_cursor.h"
#include "database/game/game_header.h"
#include "database/game/game_item.h"
#include "database/game/header_items.h"
#include "database/game/move_tree.h"
#include "database/game_test_util.h"
#include "database/headerset/tqg_database.h"
#include "database/storage/header_record.h"
#include "dbwindow_dialogs/dialog_support.h"
#include "dbwindow/ui/db_window.h"
#include "dbwindow_ui/db_window_support.h"
#include "gamewindow/command_table.h"
#include "gamewindow/ui/game_window.h"
#include "gamewindow_ui/start_up_support.h"
#include "program/zelko_app.h"
#include "shell/app_params.h"
#include "shell/message_ids.h"
#include "support/recording_services.h"

namespace zh::test {
namespace {

namespace fs = std::filesystem;

constexpr int kPrintButton = 27;
constexpr int kLayoutCommand = 73;
constexpr int kPrintGameCommand = 98, kDiagramCommand = 99, kPrintDialogCommand = 100;

struct PdfWord {
  double xMin, yMin, xMax, yMax;
  std::string text;
};

// The output of a poppler tool (the configuration requires them).
std::string ToolOutput(const char* tool, const QStringList& arguments) {
  const QString path = QStandardPaths::findExecutable(QString::fromUtf8(tool));
  EXPECT_FALSE(path.isEmpty()) << tool;
  QProcess process;
  process.start(path, arguments);
  EXPECT_TRUE(process.waitForFinished(60000)) << tool;
  return process.readAllStandardOutput().toStdString();
}

// The words of the first page with their boxes.
std::vector<PdfWord> FirstPageWords(const fs::path& pdf) {
  const QString html = QString::fromStdString(ToolOutput("pdftotext", {"-bbox", "-l", "1", pdf.c_str(), "-"}));
  static const QRegularExpression wordRe(
      "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
  std::vector<PdfWord> words;
  for (auto it = wordRe.globalMatch(html); it.hasNext();) {
    const auto m = it.next();
    words.push_back({m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                     m.captured(4).toDouble(), m.captured(5).toStdString()});
  }
  return words;
}

QImage FirstPage(const fs::path& pdf) {
  const fs::path prefix = pdf.parent_path() / pdf.stem();
  ToolOutput("pdftoppm", {"-r", "72", "-png", "-singlefile", "-l", "1", pdf.c_str(), prefix.c_str()});
  return QImage(QString::fromStdString(prefix.string() + ".png")).convertToFormat(QImage::Format_RGB32);
}

// The first word that begins with `text`.
const PdfWord* FindWord(const std::vector<PdfWord>& words, const std::string& text) {
  const auto it =
      std::find_if(words.begin(), words.end(), [&](const PdfWord& w) { return w.text.rfind(text, 0) == 0; });
  return it == words.end() ? nullptr : &*it;
}

// Two games in a header set: the first with a diagram mark after 3.Bb5.
void WriteGames(const fs::path& base) {
  TqgDatabase db(base.string(), true);
  const struct {
    const char *white, *black, *moves;
    int diagramMove;  // index of the marked move of the main line; -1 for none
  } games[] = {{"Novak", "Horvat", "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6", 4}, {"Berg", "Karlsson", "d2d4 d7d5 c2c4", -1}};
  for (const auto& g : games) {
    TQGame game;
    game.SetStandardStart();
    game.header.record = HeaderRecord::Game();
    game.header.white = TQPlayer(g.white, "Ana");
    game.header.black = TQPlayer(g.black, "Ivan");
    GameCursor cursor(&game);
    Enter(cursor, g.moves);
    if (g.diagramMove >= 0) GetAnnotations(*game.body.mainLine.GetMove(g.diagramMove))->Append(kDiagramAnnotation, 0);
    ASSERT_EQ(db.AppendGame(game), 0);
  }
  db.EndUpdate();
}

// Chooses the item of `command` in one of the game window's menus, as a click does.
void ChooseMenuItem(GameWindow& window, GameMenu menu, int command) {
  QMenu* popup = window.PopupMenu(menu);
  ASSERT_NE(popup, nullptr);
  for (QAction* action : popup->actions())
    if (action->data().toInt() == command) return action->trigger();
  ADD_FAILURE() << "no item " << command;
}

// Opens the database of `base` in the shown database window and selects all its games.
void OpenAndSelectAll(ZelkoApp& app, DBWindow& window, RecordingServices& services, const fs::path& base) {
  app.ShowDBWindow();
  services.fileDialogAnswers = {Chosen(base.string() + ".tqh", 1, "*.TQH")};
  QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
  ASSERT_NE(window.GetDatabase(), nullptr);
  window.List()->SelectAll();
}

// Prints the selected games with the database window's print button.
void PrintWithButton(DBWindow& window) { EXPECT_TRUE(ClickButton(window.ButtonBar(), kPrintButton)); }

TEST(ProgramDbPrint, TheSelectedGamesPrintWithTheirDiagramsAndTheNotationFont) {
  ConfigFolder config;
  RecordingServices services;
  const fs::path base = config.folder / "Printed";
  WriteGames(base);
  const fs::path first = config.folder / "first.pdf", second = config.folder / "second.pdf";
  RunWithDatabaseWindow(StartOptions(config, services, QSize(1280, 1024)), services, [&](ZelkoApp& app,
                                                                                            DBWindow& window) {
    OpenAndSelectAll(app, window, services, base);
    ASSERT_NE(window.GetDatabase(), nullptr);
    ASSERT_EQ(window.List()->GetSelection(), (std::vector<int32_t>{1, 2}));
    PrintService* print = app.Printing();
    ASSERT_NE(print, nullptr);

    // No printer (a file printer without a file): the user picks the PDF file.
    print->Printer().setOutputFormat(QPrinter::PdfFormat);
    print->Printer().setOutputFileName(QString());
    services.calls.clear();
    services.fileDialogAnswers = {Chosen(first)};
    PrintWithButton(window);
    ASSERT_TRUE(fs::exists(first));
    // The notation font made larger in the game window's layout dialog.
    auto* games = dynamic_cast<GameWindow*>(app.GameWindow());
    ASSERT_NE(games, nullptr);
    OnNextModal<ModalDialogLAYOUT>([](ModalDialogLAYOUT& dialog) {
      dialog.ControlAs<QSpinBox>(ControlKind::Edit, 2)->setValue(24);
      dialog.accept();
    });
    games->OnMenuCommand(kLayoutCommand);
    ASSERT_EQ(app.App()->fontNota.height, 24);
    services.fileDialogAnswers = {Chosen(second)};
    PrintWithButton(window);
    ASSERT_TRUE(fs::exists(second));
    EXPECT_TRUE(services.CallsStartingWith("ErrorBox").empty()) << ::testing::PrintToString(services.calls);
  });

  // Both games' headers and moves.
  const std::vector<PdfWord> words = FirstPageWords(first);
  std::string text;
  for (const PdfWord& w : words) text += w.text + " ";
  for (const char* expected : {"Novak", "Horvat", "e4", "a6", "Berg", "Karlsson", "d4", "c4"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << " in: " << text;

  // The diagram after 3.Bb5 between its coordinate letters a..h above and below: every
  // empty square of ranks 3 to 6 in its colour, light squares light and dark ones dark.
  std::vector<const PdfWord*> fileA, fileH;
  for (const PdfWord& w : words) {
    if (w.text == "a") fileA.push_back(&w);
    if (w.text == "h") fileH.push_back(&w);
  }
  ASSERT_EQ(fileA.size(), 2u) << text;
  ASSERT_EQ(fileH.size(), 2u) << text;
  std::sort(fileA.begin(), fileA.end(), [](const PdfWord* l, const PdfWord* r) { return l->yMin < r->yMin; });
  const double q = ((fileH[0]->xMin + fileH[0]->xMax) - (fileA[0]->xMin + fileA[0]->xMax)) / 2 / 7;
  const double left = (fileA[0]->xMin + fileA[0]->xMax) / 2 - q / 2;
  const double top = fileA[0]->yMax, bottom = fileA[1]->yMin;
  ASSERT_GT(q, 10);
  ASSERT_NEAR(bottom - top, 8 * q, q);
  const double boardTop = (top + bottom) / 2 - 4 * q;
  const QImage page = FirstPage(first);
  ASSERT_FALSE(page.isNull());
  const std::vector<std::string> occupied = {"b5", "c6", "e5", "e4", "f3"};
  int checked = 0;
  for (int rank = 3; rank <= 6; ++rank)
    for (int file = 0; file < 8; ++file) {
      const std::string square{static_cast<char>('a' + file), static_cast<char>('0' + rank)};
      if (std::find(occupied.begin(), occupied.end(), square) != occupied.end()) continue;
      const QRgb centre = page.pixel(static_cast<int>(left + (file + 0.5) * q),
                                     static_cast<int>(boardTop + (8 - rank + 0.5) * q));
      // a1 is dark; the dark squares print grey.
      const bool light = (file + rank) % 2 == 0;
      EXPECT_EQ(qGray(centre) > 240, light) << square << " " << qGray(centre);
      ++checked;
    }
  EXPECT_EQ(checked, 27);

  // The second job in the larger notation font.
  const std::vector<PdfWord> larger = FirstPageWords(second);
  const PdfWord* before = FindWord(words, "Novak");
  const PdfWord* after = FindWord(larger, "Novak");
  ASSERT_NE(before, nullptr);
  ASSERT_NE(after, nullptr);
  EXPECT_GT((after->yMax - after->yMin) / (before->yMax - before->yMin), 1.3);
}

// Every print command without a printer: the game menu's "Printing games...", the
// board menu's "Diagram", the database window's Print. Each asks in a save dialog where
// its PDF file goes, proposing a name that is not there yet (and the dialog asks
// before the user's own choice replaces a file); it prints into the file chosen and
// says where it went; a cancelled dialog prints nothing and says nothing. The options
// menu's "Print game..." asks in the printer dialog, which proposes a new file too.
TEST(ProgramDbPrint, EveryPrintAsksForItsFileAndSaysWhereItWent) {
  ConfigFolder config;
  RecordingServices services;
  const fs::path base = config.folder / "Printed";
  WriteGames(base);
  const fs::path out = config.folder / "out";
  fs::create_directories(out);
  RunWithDatabaseWindow(StartOptions(config, services, QSize(1280, 1024)), services, [&](ZelkoApp& app,
                                                                                            DBWindow& window) {
    OpenAndSelectAll(app, window, services, base);
    ASSERT_NE(window.GetDatabase(), nullptr);
    auto* games = dynamic_cast<GameWindow*>(app.GameWindow());
    ASSERT_NE(games, nullptr);
    PrintService* print = app.Printing();
    ASSERT_NE(print, nullptr);
    // Where no printer is installed Qt's printer is a file printer without a file.
    print->Printer().setOutputFormat(QPrinter::PdfFormat);
    print->Printer().setOutputFileName(QString());
    const std::string said = "InfoBox: " + GetMessageText(msg::M_PRINTED_INTO) + "\n";
    const struct {
      const char* name;  // of the proposed file
      std::function<void()> print;
    } rows[] = {
        {"game", [&] { ChooseMenuItem(*games, GameMenu::kGame, kPrintGameCommand); }},
        {"diagram",
         [&] {
           OnNextModal<ModalDialogNUMBER>([](ModalDialogNUMBER& d) { d.accept(); });
           ChooseMenuItem(*games, GameMenu::kBoard, kDiagramCommand);
         }},
        {"games", [&] { PrintWithButton(window); }},
    };
    bool first = true;
    for (const auto& row : rows) {
      const fs::path pdf = out / (std::string(row.name) + ".pdf");
      // Cancelled.
      services.calls.clear();
      services.fileDialogRequests.clear();
      row.print();
      ASSERT_EQ(services.fileDialogRequests.size(), 1u) << row.name;
      const FileDialogRequest asked = services.fileDialogRequests[0];
      EXPECT_TRUE(asked.IsSave()) << row.name;
      EXPECT_EQ(asked.style & FileDialogRequest::kNoOverwritePrompt, 0) << row.name;
      EXPECT_EQ(asked.title, GetMessageTextPlain(msg::M_PRINT_PDF_TITLE)) << row.name;
      ASSERT_EQ(asked.filters.size(), 1u) << row.name;
      EXPECT_EQ(asked.filters[0].second, "*.pdf") << row.name;
      // Before any print the home folder, later the folder of the last file.
      const fs::path proposed = asked.fileName;
      EXPECT_EQ(proposed.parent_path(), first ? fs::path(QDir::homePath().toStdString()) : out) << row.name;
      EXPECT_FALSE(fs::exists(proposed)) << row.name;
      EXPECT_TRUE(services.CallsStartingWith("InfoBox").empty()) << row.name;
      EXPECT_FALSE(fs::exists(pdf)) << row.name;
      // Chosen.
      services.calls.clear();
      services.fileDialogAnswers = {Chosen(pdf)};
      row.print();
      ASSERT_TRUE(fs::exists(pdf)) << row.name;
      EXPECT_GT(fs::file_size(pdf), 0u) << row.name;
      EXPECT_EQ(services.CallsStartingWith("InfoBox"), std::vector<std::string>{said + pdf.string()}) << row.name;
      EXPECT_TRUE(services.CallsStartingWith("ErrorBox").empty()) << row.name;
      // Again: a new name beside it is proposed, and the file stays as it was.
      const auto written = fs::last_write_time(pdf);
      services.fileDialogRequests.clear();
      row.print();
      ASSERT_EQ(services.fileDialogRequests.size(), 1u) << row.name;
      EXPECT_EQ(services.fileDialogRequests[0].fileName, (out / (std::string(row.name) + "-2.pdf")).string());
      EXPECT_EQ(fs::last_write_time(pdf), written) << row.name;
      first = false;
    }

    // The printer dialog proposes game-2.pdf beside the last file (game.pdf is there);
    // cancelled, nothing is printed; taken, the game goes there and the user is told.
    const fs::path proposed = out / "game-2.pdf";
    for (const bool take : {false, true}) {
      services.calls.clear();
      QString offered;
      OnNextModal<QPrintDialog>([&](QPrintDialog& d) {
        offered = d.printer()->outputFileName();
        take ? d.accept() : d.reject();
      });
      ChooseMenuItem(*games, GameMenu::kOptions, kPrintDialogCommand);
      EXPECT_EQ(offered.toStdString(), proposed.string());
      EXPECT_EQ(fs::exists(proposed), take);
      EXPECT_EQ(services.CallsStartingWith("InfoBox"),
                take ? std::vector<std::string>{said + proposed.string()} : std::vector<std::string>{});
    }
  });
}

// Each print into a file on a full disk (/dev/full) says so with the cause and the
// file, never "Printed into the file"; the next print of the same kind into a folder
// with room writes the whole PDF and says where it went.
TEST(ProgramDbPrint, APrintIntoAFullDiskIsSaidAndTheNextPrintIsWhole) {
  ConfigFolder config;
  RecordingServices services;
  const fs::path base = config.folder / "Printed";
  WriteGames(base);
  const fs::path out = config.folder / "out";
  fs::create_directories(out);
  RunWithDatabaseWindow(StartOptions(config, services, QSize(1280, 1024)), services, [&](ZelkoApp& app,
                                                                                            DBWindow& window) {
    OpenAndSelectAll(app, window, services, base);
    ASSERT_NE(window.GetDatabase(), nullptr);
    auto* games = dynamic_cast<GameWindow*>(app.GameWindow());
    ASSERT_NE(games, nullptr);
    PrintService* print = app.Printing();
    ASSERT_NE(print, nullptr);
    print->Printer().setOutputFormat(QPrinter::PdfFormat);
    print->Printer().setOutputFileName(QString());
    const struct {
      const char* name;
      std::function<void()> print;
    } rows[] = {
        {"games", [&] { PrintWithButton(window); }},
        {"game", [&] { ChooseMenuItem(*games, GameMenu::kGame, kPrintGameCommand); }},
        {"diagram",
         [&] {
           OnNextModal<ModalDialogNUMBER>([](ModalDialogNUMBER& d) { d.accept(); });
           ChooseMenuItem(*games, GameMenu::kBoard, kDiagramCommand);
         }},
    };
    for (const auto& row : rows) {
      services.calls.clear();
      services.fileDialogAnswers = {Chosen(fs::path("/dev/full"))};
      row.print();
      EXPECT_EQ(services.CallsStartingWith("ErrorBox"),
                std::vector<std::string>{"ErrorBox: " + GetMessageText(msg::M_PRINT_NOT_WRITTEN) + "\n" +
                                         GetMessageText(msg::M_FILE_NO_SPACE) + ": /dev/full"})
          << row.name;
      EXPECT_TRUE(services.CallsStartingWith("InfoBox").empty()) << ::testing::PrintToString(services.calls);

      const fs::path pdf = out / (std::string(row.name) + ".pdf");
      services.calls.clear();
      services.fileDialogAnswers = {Chosen(pdf)};
      row.print();
      EXPECT_TRUE(services.CallsStartingWith("ErrorBox").empty()) << ::testing::PrintToString(services.calls);
      EXPECT_EQ(services.CallsStartingWith("InfoBox"),
                std::vector<std::string>{"InfoBox: " + GetMessageText(msg::M_PRINTED_INTO) + "\n" + pdf.string()})
          << row.name;
      std::ifstream in(pdf, std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_GT(bytes.size(), 1000u) << row.name;
      EXPECT_NE(bytes.find("%%EOF", bytes.size() > 16 ? bytes.size() - 16 : 0), std::string::npos) << row.name;
    }
  });
}

}  // namespace
}  // namespace zh::test
