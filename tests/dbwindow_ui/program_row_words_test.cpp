// The database window's commands say what they cannot do, from the program's start-up:
// Load, the step keys and the row commands on a "Read error" row name the game and
// leave the game window as it is; "Copy all games..." copies the shown database out
// into the database its dialog asks for and names both; Print with no game selected
// (a key list's entry row) says so and makes no file; Ctrl+G in a found list takes a
// game's number.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/ui/print_commands.h"
#include "core/services.h"
#include "database/database.h"
#include "database/database_manager.h"
#include "database/file_database.h"
#include "database/game/annotation_set.h"
#include "database/game/game_header.h"
#include "database/game/game_item.h"
#include "database/game/move_tree.h"
#include "database/masks/search_mask.h"
#include "dbwindow/ui/games_list_window.h"
#include "dbwindow/ui/key_list_window.h"
#include "dbwindow_ui/db_window_support.h"
#include "engines/game/game_manager.h"
#include "program/zelko_app.h"
#include "shell/message_ids.h"
#include "support/file_bytes.h"

namespace zh::test {
namespace {

namespace fs = std::filesystem;

// The names of this file's helpers meet those of its neighbours in a unity batch.
namespace row_words {

constexpr uint64_t kRecordBytes = 46;
constexpr int kLoadButton = 23, kPrintButton = 27, kSearchButton = 22;

// `count` games from number `first` on, game i between "White<i>" and "Black<i>"; the
// games of `wins` won by White, the others unfinished.
void WriteClubGames(const fs::path& path, int count, int first = 1, const std::vector<int>& wins = {}) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (int i = first; i < first + count; ++i) {
    const char* result = std::find(wins.begin(), wins.end(), i) != wins.end() ? "1-0" : "*";
    out << "[Event \"club\"]\n[White \"White" << i << "\"]\n[Black \"Black" << i << "\"]\n[Result \"" << result
        << "\"]\n\n1. e4 e5 2. Nf3 Nc6 " << result << "\n\n";
  }
}

// The text of a PDF file as pdftotext reads it.
std::string PdfText(const fs::path& pdf) {
  const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
  EXPECT_FALSE(tool.isEmpty());
  QProcess process;
  process.start(tool, {QString::fromStdString(pdf.string()), QStringLiteral("-")});
  EXPECT_TRUE(process.waitForFinished(60000));
  return process.readAllStandardOutput().toStdString();
}

}  // namespace row_words

using namespace row_words;

struct RowWordsFixture : ProgramDbFixture {
  fs::path folder = config.folder.path();
  fs::path base = folder / "club";
  fs::path tqh = folder / "club.tqh";
  // A set of 8 games made from a PGN file through New and a copy.
  RowWordsFixture() {
    const fs::path source = folder / "source.pgn";
    WriteClubGames(source, 8);
    CopyIntoHeaderSet(services, source, base);
    services.calls.clear();
  }
  std::string NotRead(int n, Database& database) const {
    return "ErrorBox: " + GetMessageText(msg::M_DB_GAME_NOT_READ) + " " + std::to_string(n) + "\n" +
           database.AsFileDatabase()->GetFullFilePath();
  }
};

// Record 5 zeroed: Load on its row says that game 5 cannot be read and the game window
// stays behind with game 3; F10 from game 4 says the same and F10 again goes on to game
// 6; Ctrl+F10 back over it too. The overview (O), the header (W), the medals (F2) and
// the deletion mark (Delete) of the row say it as well, and the set's files stay as they
// were.
TEST(ProgramRowWords, AReadErrorRowIsSaidAndTheGameWindowKeepsItsGame) {
  RowWordsFixture f;
  {
    std::fstream file(f.tqh, std::ios::in | std::ios::out | std::ios::binary);
    const std::string record(kRecordBytes, '\0');
    file.seekp(static_cast<std::streamoff>(5 * kRecordBytes));
    file.write(record.data(), static_cast<std::streamsize>(record.size()));
  }
  const std::vector<uint8_t> headers = FileBytes(f.tqh);
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp& app, DBWindow& window) {
    f.Open(window, f.tqh, false);
    auto* list = dynamic_cast<GamesListWindow*>(window.List());
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->TextsOfRow(4).readError);
    Database& database = *window.GetDatabase();
    GameManager& game = *app.Games();

    list->GoToRow(2);
    ASSERT_TRUE(ClickButton(window.ButtonBar(), kLoadButton));
    ASSERT_EQ(game.Game().number, 3);
    ASSERT_EQ(app.CurrentWorkWindow(), app.GameWindow());

    app.ShowDBWindow();
    list->GoToRow(4);
    f.services.calls.clear();
    ASSERT_TRUE(ClickButton(window.ButtonBar(), kLoadButton));
    EXPECT_EQ(f.services.CallsStartingWith("ErrorBox"), std::vector<std::string>{f.NotRead(5, database)});
    EXPECT_EQ(game.Game().number, 3);
    EXPECT_EQ(game.Game().header.white.LastName(), "White3");
    EXPECT_EQ(app.CurrentWorkWindow(), &window);

    // The row commands that read the row: the overview, the header, the medals and the
    // deletion mark. (A dialog that comes up instead is closed.)
    for (const Qt::Key key : {Qt::Key_O, Qt::Key_W, Qt::Key_F2, Qt::Key_Delete}) {
      list->GoToRow(4);
      f.services.calls.clear();
      QTimer::singleShot(0, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
      });
      QTest::keyClick(list->Rows(), key);
      EXPECT_EQ(f.services.CallsStartingWith("ErrorBox"), std::vector<std::string>{f.NotRead(5, database)}) << key;
    }

    // The step keys of the game window.
    list->GoToRow(3);
    ASSERT_TRUE(ClickButton(window.ButtonBar(), kLoadButton));
    ASSERT_EQ(game.Game().number, 4);
    QWidget* gameWindow = app.GameWindow();
    f.services.calls.clear();
    QTest::keyClick(gameWindow, Qt::Key_F10);
    EXPECT_EQ(f.services.CallsStartingWith("ErrorBox"), std::vector<std::string>{f.NotRead(5, database)});
    EXPECT_EQ(game.Game().number, 4);
    EXPECT_EQ(game.Game().header.white.LastName(), "White4");
    QTest::keyClick(gameWindow, Qt::Key_F10);
    EXPECT_EQ(game.Game().number, 6);
    f.services.calls.clear();
    QTest::keyClick(gameWindow, Qt::Key_F10, Qt::ControlModifier);
    EXPECT_EQ(f.services.CallsStartingWith("ErrorBox"), std::vector<std::string>{f.NotRead(5, database)});
    EXPECT_EQ(game.Game().number, 6);
  });
  EXPECT_EQ(FileBytes(f.tqh), headers);
}

// "Copy all games..." from the list's menu over a PGN file of 3 games: the dialog asks
// for the target under its own title, the games go into the chosen set of 8, the PGN
// file keeps its bytes, and the box names both files.
TEST(ProgramRowWords, CopyAllGamesCopiesTheShownDatabaseOut) {
  RowWordsFixture f;
  const fs::path pgn = f.folder / "small.pgn";
  WriteClubGames(pgn, 3, 101);
  const std::vector<uint8_t> before = FileBytes(pgn);
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp&, DBWindow& window) {
    f.Open(window, pgn, true);
    auto* list = dynamic_cast<GamesListWindow*>(window.List());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->FoundCount(), 3);
    f.services.calls.clear();
    f.services.fileDialogRequests.clear();
    f.services.fileDialogAnswers = {Chosen(f.tqh, 1, "*.TQH")};
    ChooseInListMenu(*list, MenuGAMELIST::kCopyAll);
    ASSERT_EQ(f.services.fileDialogRequests.size(), 1u);
    EXPECT_EQ(f.services.fileDialogRequests[0].title, GetMessageText(msg::M_COPY_ALL_TARGET));
    EXPECT_EQ(window.GetDatabase()->GetCount(), 3);
    EXPECT_EQ(list->FoundCount(), 3);
    const std::string shown = window.GetDatabase()->AsFileDatabase()->GetFullFilePath();
    EXPECT_EQ(f.services.CallsStartingWith("InfoBox"),
              std::vector<std::string>{"InfoBox: 3 " + GetMessageText(msg::M_COPY_GAMES_COPIED_FROM) + " " + shown +
                                       " " + GetMessageText(msg::M_COPY_GAMES_INTO) + " " + f.tqh.string()});

    // The set now ends with the three games.
    f.Open(window, f.tqh, false);
    ASSERT_EQ(window.GetDatabase()->GetCount(), 11);
    for (int n = 9; n <= 11; ++n) {
      GameHeader header;
      ASSERT_EQ(window.GetDatabase()->ReadHeader(n, header), 0);
      EXPECT_EQ(header.white.LastName(), "White" + std::to_string(92 + n));
    }
  });
  EXPECT_EQ(FileBytes(pgn), before);
}

// Tags outside the header (a table of openings): "Copy all games..." into the set names
// them in its box, F5 of every game into a PGN file keeps each game's own.
TEST(ProgramRowWords, CopiesKeepOrNameTheTagsOutsideTheHeader) {
  RowWordsFixture f;
  const fs::path pgn = f.folder / "openings.pgn", out = f.folder / "out.pgn";
  std::ofstream(pgn, std::ios::binary) << "[ECO \"B20\"]\n[Opening \"Sicilian\"]\n[Variation \"wing gambit\"]\n\n"
                                       << "1. e4 c5 2. b4 *\n\n[ECO \"C20\"]\n[Opening \"King's pawn\"]\n\n1. e4 e5 *\n\n";
  std::ofstream(out, std::ios::binary).flush();
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp&, DBWindow& window) {
    f.Open(window, pgn, true);
    auto* list = dynamic_cast<GamesListWindow*>(window.List());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->FoundCount(), 2);
    const std::string shown = window.GetDatabase()->AsFileDatabase()->GetFullFilePath();
    f.services.calls.clear();
    f.services.fileDialogAnswers = {Chosen(f.tqh, 1, "*.TQH")};
    ChooseInListMenu(*list, MenuGAMELIST::kCopyAll);
    EXPECT_EQ(f.services.CallsStartingWith("InfoBox"),
              std::vector<std::string>{"InfoBox: 2 " + GetMessageText(msg::M_COPY_GAMES_COPIED_FROM) + " " + shown +
                                       " " + GetMessageText(msg::M_COPY_GAMES_INTO) + " " + f.tqh.string() + "\n" +
                                       GetMessageText(msg::M_COPY_FORMAT_LOST) + " " +
                                       GetMessageText(msg::M_LOST_TAGS) + " Opening, Variation"});

    f.services.calls.clear();
    window.List()->SelectAll();
    f.services.fileDialogAnswers = {Chosen(out, 2, "*.PGN")};
    QTest::keyClick(&window, Qt::Key_F5);
    EXPECT_EQ(f.services.CallsStartingWith("InfoBox"),
              std::vector<std::string>{"InfoBox: 2 " + GetMessageText(msg::M_COPY_GAMES_COPIED) + " " + out.string()});
  });
  std::ifstream in(out, std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), {});
  const size_t second = written.find("[ECO \"C20\"]");
  ASSERT_NE(second, std::string::npos) << written;
  EXPECT_LT(written.find("[Opening \"Sicilian\"]"), second) << written;
  EXPECT_LT(written.find("[Variation \"wing gambit\"]"), second) << written;
  EXPECT_NE(written.find("[Opening \"King's pawn\"]", second), std::string::npos) << written;
  EXPECT_EQ(written.find("[Variation", second), std::string::npos) << written;
  std::vector<std::string> errors = f.services.CallsStartingWith("ErrorBox");
  std::erase(errors, "ErrorBox: No engine found");
  EXPECT_EQ(errors, std::vector<std::string>{});
}

// A comment of 79,889 characters: Ctrl+S of the game into the set stores 65,520 of them
// and the box names the game, the cut and the set; F5 of the same game into a PGN file
// keeps the whole comment and says nothing of a cut.
TEST(ProgramRowWords, ACutCommentIsSaidWhereItIsCutAndNowhereElse) {
  RowWordsFixture f;
  const fs::path pgn = f.folder / "long.pgn", out = f.folder / "out.pgn";
  const std::string comment(79889, 'x');
  std::ofstream(pgn, std::ios::binary) << "[Event \"long\"]\n\n1. e4 {" << comment << "} e5 *\n\n";
  std::ofstream(out, std::ios::binary).flush();
  const auto firstComment = [](Database& database, int n) {
    TQGame game;
    EXPECT_EQ(database.ReadGame(n, game, false), 0);
    GameMove* first = game.body.mainLine.GetMove(0);
    return first ? GetAnnotations(*first)->GetTextAfter(kAllLanguages) : std::string();
  };
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp& app, DBWindow& window) {
    f.Open(window, pgn, true);
    ASSERT_EQ(app.Games()->LoadGame(window.GetDatabase(), 1, 0, false), 0);
    f.Open(window, f.tqh, false);
    f.services.calls.clear();
    QTest::keyClick(app.GameWindow(), Qt::Key_S, Qt::ControlModifier);
    Database& set = *window.GetDatabase();
    ASSERT_EQ(set.GetCount(), 9);
    EXPECT_EQ(firstComment(set, 9).size(), 65520u);
    EXPECT_EQ(f.services.CallsStartingWith("WarningBox"),
              std::vector<std::string>{"WarningBox: " + GetMessageText(msg::M_GAME_STORED_CUT) + " 9 (1)\n" +
                                       set.AsFileDatabase()->GetFullFilePath()});

    f.Open(window, pgn, true);
    f.services.calls.clear();
    window.List()->SelectAll();
    f.services.fileDialogAnswers = {Chosen(out, 2, "*.PGN")};
    QTest::keyClick(&window, Qt::Key_F5);
    EXPECT_EQ(f.services.CallsStartingWith("WarningBox"), std::vector<std::string>{});
    f.Open(window, out, true);
    ASSERT_EQ(window.GetDatabase()->GetCount(), 1);
    EXPECT_EQ(firstComment(*window.GetDatabase(), 1), comment);
  });
}

// A study file: a note before its first game, an Event longer than the title field with
// emojis, a comment in Cyrillic with typographic signs. The list shows the whole Event;
// "Copy all games..." into the set names what the set cut; F5 into a PGN file keeps it
// all as read; Ctrl+S of the game into the set names the comment's lost characters.
TEST(ProgramRowWords, AStudyFileKeepsItsTextsInPgnAndASetNamesWhatItCannotHold) {
  RowWordsFixture f;
  const fs::path pgn = f.folder / "study.pgn", out = f.folder / "out.pgn";
  const std::string note = "{ A study \xE2\x80\x94 free to share }\n";
  const std::string event = "\xF0\x9F\x92\x8EGame Puzzles with Interactive Lessons!\xF0\x9F\x92\x8E: Puzzle 7";
  const std::string site = "https://lichess.org/study/Bhmd5jqq";
  const std::string cyrillic = "\xD0\x91\xD0\xB5\xD0\xBB\xD1\x8B\xD0\xB5";
  const std::string comment = cyrillic + " \xE2\x80\x9Eq\xE2\x80\x9C don\xE2\x80\x99t \xC2\xA3" "5 90\xC2\xB0 \xE2\x80\xA6";
  std::ofstream(pgn, std::ios::binary) << note << "\n[Event \"" << event << "\"]\n[Site \"" << site
                                       << "\"]\n[White \"A\"]\n[Black \"B\"]\n\n1. e4 {" << comment << "} e5 *\n\n";
  std::ofstream(out, std::ios::binary).flush();
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp& app, DBWindow& window) {
    f.Open(window, pgn, true);
    auto* list = dynamic_cast<GamesListWindow*>(window.List());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->FoundCount(), 1);
    EXPECT_EQ(list->TextsOfRow(0).tournament, event);
    const std::string shown = window.GetDatabase()->AsFileDatabase()->GetFullFilePath();

    f.services.calls.clear();
    f.services.fileDialogAnswers = {Chosen(f.tqh, 1, "*.TQH")};
    ChooseInListMenu(*list, MenuGAMELIST::kCopyAll);
    const auto in = [](const std::string& text) { return " " + text; };
    EXPECT_EQ(f.services.CallsStartingWith("InfoBox"),
              std::vector<std::string>{
                  "InfoBox: 1 " + GetMessageText(msg::M_COPY_GAMES_COPIED_FROM) + " " + shown + " " +
                  GetMessageText(msg::M_COPY_GAMES_INTO) + " " + f.tqh.string() + "\n" +
                  GetMessageText(msg::M_COPY_FORMAT_LOST) + in(GetMessageText(msg::M_LOST_EVENT_SITE)) + " 1" +
                  in(GetMessageText(msg::M_LOST_IN_GAMES)) + "," + in(GetMessageText(msg::M_LOST_CHARACTERS)) +
                  " 1" + in(GetMessageText(msg::M_LOST_IN_GAMES)) + "," + in(GetMessageText(msg::M_LOST_LEADING_TEXT))});

    f.services.calls.clear();
    window.List()->SelectAll();
    f.services.fileDialogAnswers = {Chosen(out, 2, "*.PGN")};
    QTest::keyClick(&window, Qt::Key_F5);
    EXPECT_EQ(f.services.CallsStartingWith("InfoBox"),
              std::vector<std::string>{"InfoBox: 1 " + GetMessageText(msg::M_COPY_GAMES_COPIED) + " " + out.string()});

    ASSERT_EQ(app.Games()->LoadGame(window.GetDatabase(), 1, 0, false), 0);
    f.Open(window, f.tqh, false);
    f.services.calls.clear();
    QTest::keyClick(app.GameWindow(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(window.GetDatabase()->GetCount(), 10);
    EXPECT_EQ(f.services.CallsStartingWith("WarningBox"),
              std::vector<std::string>{"WarningBox: " + GetMessageText(msg::M_COMMENT_LOST_CHARACTERS) +
                                       " \xD0\x91 \xD0\xB5 \xD0\xBB \xD1\x8B \xC2\xA3 \xC2\xB0\n" +
                                       window.GetDatabase()->AsFileDatabase()->GetFullFilePath()});
    TQGame stored;
    ASSERT_EQ(window.GetDatabase()->ReadGame(10, stored, false), 0);
    GameMove* first = stored.body.mainLine.GetMove(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetAnnotations(*first)->GetTextAfter(kAllLanguages), "????? \"q\" don't ?5 90? ...");
  });
  std::ifstream in(out, std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(written.rfind(note, 0), 0u) << written;
  EXPECT_NE(written.find("[Event \"" + event + "\"]"), std::string::npos) << written;
  EXPECT_NE(written.find("[Site \"" + site + "\"]"), std::string::npos) << written;
  EXPECT_NE(written.find("{" + comment + "}"), std::string::npos) << written;
}

// Ctrl+K, the key list standing on an entry row: Print says that no game is selected,
// asks for no file and makes none. Print of games in the games list still prints.
TEST(ProgramRowWords, PrintWithNoGameSelectedSaysSoAndMakesNoFile) {
  RowWordsFixture f;
  const fs::path pdf = f.folder / "keys.pdf";
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp& app, DBWindow& window) {
    f.Open(window, f.tqh, false);
    PrintService* print = app.Printing();
    ASSERT_NE(print, nullptr);
    print->Printer().setOutputFormat(QPrinter::PdfFormat);
    print->Printer().setOutputFileName(QString());
    QTest::keyClick(&window, Qt::Key_K, Qt::ControlModifier);
    auto* keys = dynamic_cast<KeyListWindow*>(window.List());
    ASSERT_NE(keys, nullptr);
    ASSERT_TRUE(keys->GetSelection().empty());
    f.services.calls.clear();
    f.services.fileDialogRequests.clear();
    f.services.fileDialogAnswers = {Chosen(pdf)};
    ASSERT_TRUE(ClickButton(window.ButtonBar(), kPrintButton));
    EXPECT_EQ(f.services.CallsStartingWith("WarningBox"),
              std::vector<std::string>{"WarningBox: " + GetMessageText(msg::M_PRINT_NO_GAME_SELECTED)});
    EXPECT_TRUE(f.services.CallsStartingWith("InfoBox").empty());
    EXPECT_TRUE(f.services.fileDialogRequests.empty());
    EXPECT_FALSE(fs::exists(pdf));

    QTest::keyClick(&window, Qt::Key_L, Qt::ControlModifier);
    window.List()->GoToRow(1);
    f.services.calls.clear();
    ASSERT_TRUE(ClickButton(window.ButtonBar(), kPrintButton));
    EXPECT_TRUE(fs::exists(pdf));
    EXPECT_EQ(f.services.CallsStartingWith("InfoBox").size(), 1u);
  });
}

// A game of 1840 without month and day, whose comment holds arrow and square commands,
// printed from the games list: the page shows the comment's words without the commands
// and the date as "??.??.1840".
TEST(ProgramRowWords, PrintedNotationLeavesOutBoardCommandsAndUnknownDateParts) {
  RowWordsFixture f;
  const fs::path pgn = f.folder / "old.pgn", pdf = f.folder / "old.pdf";
  std::ofstream(pgn) << "[Event \"London\"]\n[Date \"1840.??.??\"]\n[White \"Staunton\"]\n[Black \"Cochrane\"]\n"
                     << "[Result \"*\"]\n\n1. e4 {[%cal Ge2e4,Gd2d4] Good move [%csl Re4]} e5 2. Nf3 *\n";
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp& app, DBWindow& window) {
    f.Open(window, pgn, true);
    PrintService* print = app.Printing();
    ASSERT_NE(print, nullptr);
    print->Printer().setOutputFormat(QPrinter::PdfFormat);
    print->Printer().setOutputFileName(QString());
    window.List()->SelectAll();
    f.services.fileDialogAnswers = {Chosen(pdf)};
    ASSERT_TRUE(ClickButton(window.ButtonBar(), kPrintButton));
  });
  ASSERT_TRUE(fs::exists(pdf));
  const std::string text = PdfText(pdf);
  EXPECT_NE(text.find("Good move"), std::string::npos) << text;
  EXPECT_NE(text.find("??.??.1840"), std::string::npos) << text;
  for (const char* raw : {"%cal", "%csl", "Gd2d4", "00.00"}) EXPECT_EQ(text.find(raw), std::string::npos) << raw;
}

// A search for White's wins in a PGN file of 8 games where White won games 3, 5 and 7:
// Ctrl+G in the found list asks for a game's number up to the database's count; 5
// goes to game 5, 6 to the next game found, 7, and 8 to the last one.
TEST(ProgramRowWords, GoToGameInAFoundListTakesTheGamesNumber) {
  RowWordsFixture f;
  const fs::path pgn = f.folder / "wins.pgn";
  WriteClubGames(pgn, 8, 1, {3, 5, 7});
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp&, DBWindow& window) {
    f.Open(window, pgn, true);
    CurrentDatabaseManager()->SetMaskDialogRunner([](SearchCriteria&, bool) { return 1; });
    auto& mask = dynamic_cast<SearchMask&>(CurrentDatabaseManager()->GetSearchMask());
    mask.Reset();
    mask.header.resultMask = 4;
    ASSERT_TRUE(ClickButton(window.ButtonBar(), kSearchButton));
    auto* list = dynamic_cast<GamesListWindow*>(window.List());
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->Filtered());
    ASSERT_EQ(list->Model().Results(), (std::vector<int32_t>{3, 5, 7}));
    const struct {
      int32_t typed, game;
    } cases[] = {{5, 5}, {6, 7}, {3, 3}, {8, 7}};
    for (const auto& c : cases) {
      f.services.calls.clear();
      f.services.numberAnswers = {c.typed};
      QTest::keyClick(list->Rows(), Qt::Key_G, Qt::ControlModifier);
      const std::vector<std::string> asked = f.services.CallsStartingWith("AskNumber");
      ASSERT_EQ(asked.size(), 1u);
      EXPECT_NE(asked[0].find("1..8]"), std::string::npos) << asked[0];
      EXPECT_EQ(list->RowToGame(list->CursorRow()), c.game) << c.typed;
    }
  });
}

}  // namespace
}  // namespace zh::test
