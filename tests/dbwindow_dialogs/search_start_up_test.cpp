// The search dialogs from the program's start-up: the database window's search button
// runs the real dialog, typed into with QTest, and its games list shows the games the
// mask selects in a header set of the search corpus and in pgn-extract's ECO file;
// pgn-extract selects the same games with tag files.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app_ui/qt_app.h"
#include "board/ui/board_window_2d.h"
#include "core/temp_dir.h"
#include "core/toolbox/int_array.h"
#include "database/corpus_game.h"
#include "database/database_manager.h"
#include "database/eco_text.h"
#include "database/file_database.h"
#include "database/game/game_item.h"
#include "database/headerset/tqg_database.h"
#include "database/masks/search_mask.h"
#include "dbwindow/ui/games_list_window.h"
#include "gamewindow/ui/centered_text.h"
#include "dbwindow/ui/motif_input_dialog.h"
#include "dbwindow/ui/search_mask_dialog.h"
#include "dbwindow_dialogs/dialog_support.h"
#include "dbwindow_ui/db_window_support.h"
#include "shell/playing_params.h"
#include "engines/game/game_manager.h"
#include "gamewindow/ui/game_window.h"
#include "gamewindow_ui/play_support.h"
#include "gamewindow_ui/start_up_support.h"
#include "support/eco_lines.h"
#include "support/recording_services.h"
#include "support/search_corpus.h"

namespace zh::test {
namespace {

using D = SearchMaskDialog;

// The corpus games with ratings, years, ECO codes and results, as PGN and stored.
struct Extra {
  // The ranges drawn in WriteCorpus: ratings 1800 to 2799, years 1950 to 2025, ECO indexes 0 to
  // 499. The result 0 to 3 is both an index into kResultTexts and the byte stored in the header.
  int whiteElo, blackElo, year, eco, result;
};
// The order is fixed by the stored result byte: 0 is a Black win, 1 a draw, 2 a White win, 3 no
// result. Reordering the texts would make the PGN and the header set disagree.
const char* const kResultTexts[] = {"0-1", "1/2-1/2", "1-0", "*"};

// Index 0 gives 128 and index 499 gives 64000, so the drawn codes fit 16 bits and none of them
// becomes 0.
uint16_t EcoValue(int code) { return static_cast<uint16_t>((code + 1) * 128); }

// Each game goes into the PGN text and the header set with the same values. Its Round tag is its
// position counted from 1, which lets the rounds pgn-extract reports be compared with the game
// numbers of the list.
void WriteCorpus(const std::string& base, const std::string& pgnPath, int games) {
  const auto corpus = SearchCorpus(EcoLinesUci(ZH_PGN_EXTRACT), games, 64);
  // The fixed seed gives the same ratings, years, codes and results on each run, so a failing
  // filling can be repeated.
  std::mt19937 random(1964);
  std::ostringstream pgn;
  TqgDatabase db(base, true);
  ASSERT_EQ(db.ErrorState(), 0);
  ASSERT_EQ(db.CheckDiskSpace(db, games), 0);
  for (size_t i = 0; i < corpus.size(); ++i) {
    // A braced list is evaluated from left to right, so the draws reach the fields in a set order;
    // as plain function arguments their order would be left to the compiler.
    const Extra e{1800 + static_cast<int>(random() % 1000), 1800 + static_cast<int>(random() % 1000),
                  1950 + static_cast<int>(random() % 76), static_cast<int>(random() % 500),
                  static_cast<int>(random() % 4)};
    const CorpusGame& g = corpus[i];
    pgn << "[Event \"Corpus\"]\n[Site \"?\"]\n[Date \"" << e.year << ".??.??\"]\n[Round \"" << i + 1
        << "\"]\n[White \"" << g.white << "\"]\n[Black \"" << g.black << "\"]\n[Result \"" << kResultTexts[e.result]
        << "\"]\n[WhiteElo \"" << e.whiteElo << "\"]\n[BlackElo \"" << e.blackElo << "\"]\n[ECO \""
        << EcoToText(EcoValue(e.eco)) << "\"]\n\n";
    // A move number stands before White's moves only: m = 0 writes "1. ", m = 1 nothing, m = 2 "2.
    // ".
    for (size_t m = 0; m < g.moves.size(); ++m) {
      if (m % 2 == 0) pgn << m / 2 + 1 << ". ";
      pgn << g.moves[m] << " ";
    }
    pgn << kResultTexts[e.result] << "\n\n";
    TQGame game = CorpusGameOf(g);
    // The shift leaves the nine low bits zero, as the PGN date gives only a year: 1993 is stored
    // as 1020416.
    game.header.SetDate(static_cast<uint32_t>(e.year) << 9);
    game.header.SetEco(EcoValue(e.eco));
    game.header.SetWhiteElo(e.whiteElo);
    game.header.SetBlackElo(e.blackElo);
    game.header.record.resultByte = static_cast<uint8_t>(e.result);
    ASSERT_EQ(db.AppendGame(game), 0) << i;
  }
  db.EndUpdate();
  // The temporary stream is closed at the end of the statement, so the file is complete before
  // pgn-extract reads it.
  std::ofstream(pgnPath) << pgn.str();
}

// Runs pgn-extract over the PGN with `tags` as its selection file and gives the rounds of the
// games it picks. The static counter gives each call a new file name, tags1, tags2 and so on.
std::vector<int32_t> TagSelection(const TempDir& dir, const std::string& tags, const std::string& pgnPath) {
  static int n = 0;
  const std::string file = (dir / ("tags" + std::to_string(++n))).string();
  std::ofstream(file) << tags;
  return PgnExtractRounds(ZH_PGN_EXTRACT, "-t" + file, pgnPath);
}

// The database window's search button with the dialog reset, filled by `fill` and
// confirmed; the games the list shows then (all games when it is not filtered).
std::vector<int32_t> SearchFromButton(DBWindow& window, std::function<void(D&)> fill) {
  // The handler is set before the click because the dialog is modal: the click returns only after
  // the dialog has closed. It resets first, since a field left from an earlier search would narrow
  // this one.
  OnNextModal<D>([fill](D& d) {
    Click(d.ControlAs<QPushButton>(ControlKind::PushButton, D::kResetButton));
    fill(d);
    Click(d.ControlAs<QPushButton>(ControlKind::OkButton, 1));
  });
  // EXPECT rather than ASSERT, because ASSERT's bare return does not compile in a function that
  // returns a value.
  EXPECT_TRUE(ClickButton(window.ButtonBar(), 22));
  auto* list = dynamic_cast<GamesListWindow*>(window.List());
  std::vector<int32_t> shown;
  if (!list) return shown;
  // Rows are turned into game numbers in list order, so the callers' comparisons check the order
  // as well as the selection.
  for (int64_t row = 0; row < list->FoundCount(); ++row) shown.push_back(list->RowToGame(row));
  return shown;
}

TEST(SearchStartUp, TypedMasksSelectWhatPgnExtractSelects) {
  TestApp();
  TempDir dir;
  const int games = ReferenceGames(20000);
  const std::string base = (dir / "headers").string(), pgn = (dir / "headers.pgn").string();
  WriteCorpus(base, pgn, games);
  ConfigFolder config;
  RecordingServices services;
  InstallSearchMaskDialogs();
  // A failed ASSERT in the lambda leaves only the lambda, so the dialog runner is still cleared at
  // the end of the test.
  RunWithDatabaseWindow(StartOptions(config, services, QSize(1280, 1024)), services, [&](ZelkoApp&, DBWindow& window) {
    DatabaseManager* manager = CurrentDatabaseManager();
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(dynamic_cast<SearchMask*>(&manager->GetSearchMask()), nullptr);
    services.fileDialogAnswers = {Chosen(base + ".tqh", 1, "*.TQH")};
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    ASSERT_NE(window.GetDatabase(), nullptr);
    ASSERT_EQ(window.GetDatabase()->GetCount(), games);
    // One search said twice: `fill` types it into the dialog, `tags` states it for pgn-extract.
    // There, lines with the same tag are alternatives, while different tags must all match.
    struct Filling {
      const char* label;
      std::string tags;
      std::function<void(D&)> fill;
    } fillings[] = {
        {"last-name prefix, colours ignored", "Player \"Mü\"\n",
         [](D& d) { Type(d.EditField(D::kLast1), QString::fromUtf8("Mü")); }},
        {"White and Black", "White \"M\"\nBlack \"Z\"\n",
         [](D& d) {
           // After the reset the names match either colour, as the first filling relies on. The
           // click on the colours box turns that off, so the first name is White's and the second
           // Black's.
           Type(d.EditField(D::kLast1), "M");
           Type(d.EditField(D::kLast2), "Z");
           Click(d.Box(D::kIgnoreColours));
         }},
        {"years typed in reverse", "Date \"1993\"\n",
         [](D& d) {
           // With the upper year below the lower one, the games of 1993 alone are expected,
           // neither the span 1990 to 1993 nor an empty list.
           Type(d.EditField(D::kYearFrom), "1993");
           Type(d.EditField(D::kYearTo), "1990");
         }},
        {"both ratings at least", "WhiteElo >= \"2500\"\nBlackElo >= \"2500\"\n",
         [](D& d) {
           // The upper bound lies far above the corpus's highest rating, 2799, so only the lower
           // one selects. The radio button asks it of both players.
           Type(d.EditField(D::kEloMin), "2500");
           Type(d.EditField(D::kEloMax), "32767");
           Click(d.ControlAs<QRadioButton>(ControlKind::RadioButton, 4));
         }},
        {"ECO upper text only", "ECO \"B1\"\n",
         [](D& d) {
           // Only the upper code is given, and the games expected are those whose code begins with
           // B1, not all codes up to it.
           Type(d.EditField(D::kEcoFrom), "");
           Type(d.EditField(D::kEcoTo), "B1");
         }},
        {"White wins and draws", "Result \"1-0\"\nResult \"1/2-1/2\"\n",
         [](D& d) {
           Click(d.Box(D::kWhiteWon));
           Click(d.Box(D::kDraw));
         }},
        {"player, years and Black wins",
         "Player \"Sch\"\nDate \"1980\"\nDate \"1981\"\nDate \"1982\"\nResult \"0-1\"\n",
         [](D& d) {
           Type(d.EditField(D::kLast1), "Sch");
           Type(d.EditField(D::kYearFrom), "1980");
           Type(d.EditField(D::kYearTo), "1982");
           Click(d.Box(D::kBlackWon));
         }},
    };
    for (const Filling& f : fillings) {
      SCOPED_TRACE(f.label);
      const std::vector<int32_t> shown = SearchFromButton(window, f.fill);
      const std::vector<int32_t> expected = TagSelection(dir, f.tags, pgn);
      // Two empty lists would compare equal and prove nothing, so each filling has to select
      // something.
      EXPECT_FALSE(expected.empty());
      EXPECT_EQ(shown, expected);
      EXPECT_EQ(window.StatusLine().Text().toStdString(),
                "Games found: " + std::to_string(expected.size()) + " out of " + std::to_string(games));
    }
  });
  // The runner outlives the program run, so it is removed here to keep it from the tests that
  // follow.
  SetMaskDialogRunner(nullptr);
}

// Search, then Search with the dialog reset and OK: the list shows every game again,
// and the status counts them all instead of keeping the earlier search's count.
TEST(SearchStartUp, AResetSearchListsAllGamesAndTheStatusCountsThemAll) {
  TestApp();
  TempDir dir;
  const std::string pgn = (dir / "club.pgn").string();
  {
    std::ofstream out(pgn);
    // Odd numbers get Adams, so a search for that name must find games 1, 3 and 5.
    for (int i = 1; i <= 6; ++i)
      out << "[Event \"Club\"]\n[White \"" << (i % 2 ? "Adams" : "Brown") << "\"]\n[Black \"Clark\"]\n"
          << "[Result \"*\"]\n\n1. e4 e5 *\n\n";
  }
  ConfigFolder config;
  RecordingServices services;
  InstallSearchMaskDialogs();
  RunWithDatabaseWindow(StartOptions(config, services, QSize(1280, 1024)), services, [&](ZelkoApp&, DBWindow& window) {
    services.fileDialogAnswers = {Chosen(pgn, 2, "*.PGN")};
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    ASSERT_NE(window.GetDatabase(), nullptr);
    // Before a search the status line shows the path of the open database; the searches below
    // replace it with their counts.
    const std::string path = window.StatusLine().Text().toStdString();
    EXPECT_EQ(path, pgn);
    EXPECT_EQ(SearchFromButton(window, [](D& d) { Type(d.EditField(D::kLast1), "Adams"); }),
              (std::vector<int32_t>{1, 3, 5}));
    EXPECT_EQ(window.StatusLine().Text().toStdString(), "Games found: 3 out of 6");
    EXPECT_EQ(SearchFromButton(window, [](D&) {}), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(window.StatusLine().Text().toStdString(), "Games found: 6 out of 6");
  });
  SetMaskDialogRunner(nullptr);
}

// pgn-extract's ECO file with a Round tag numbering its games.
std::string NumberedEcoFile(const TempDir& dir) {
  // A Round tag goes before the first tag line of each game. A line starting with "[" after one
  // that does not opens a new header; the header's other tags are copied without a number.
  std::ifstream in(kEcoFile);
  std::ostringstream out;
  std::string line;
  int n = 0;
  bool inHeader = false;
  while (std::getline(in, line)) {
    const bool tag = line.rfind("[", 0) == 0;
    if (tag && !inHeader) out << "[Round \"" << ++n << "\"]\n";
    inHeader = tag;
    out << line << "\n";
  }
  const std::string path = (dir / "eco.pgn").string();
  std::ofstream(path) << out.str();
  return path;
}

// Swaps the a-file with the h-file by reversing each rank: "4Pp2" becomes "2pP4". Each digit is a
// single character, so its count of empty squares survives. The added "/" makes the loop write out
// the last rank too.
std::string Mirrored(const std::string& placement) {
  std::string out, rank;
  for (char c : placement + "/") {
    if (c != '/') {
      rank.insert(rank.begin(), c);
      continue;
    }
    out += (out.empty() ? "" : "/") + rank;
    rank.clear();
  }
  return out;
}

TEST(SearchStartUp, TheCurrentPositionAsMotifSelectsWhatPgnExtractSelects) {
  TestApp();
  TempDir dir;
  const std::string eco = NumberedEcoFile(dir);
  ConfigFolder config;
  RecordingServices services;
  InstallSearchMaskDialogs();
  RunWithDatabaseWindow(StartOptions(config, services, QSize(1280, 1024)), services, [&](ZelkoApp& app, DBWindow& dbWindow) {
    auto* window = dynamic_cast<GameWindow*>(app.GameWindow());
    ASSERT_NE(window, nullptr);
    auto* board = dynamic_cast<BoardWindow2D*>(window->Board());
    ASSERT_NE(board, nullptr);
    // The user plays both sides.
    app.Playing()->enginePlays = false;
    // Called after the flag is changed, so that the window takes up the new setting before the
    // first move is dragged.
    window->SyncGameSettings();
    // Squares are numbered file by file from a1 = 0: e2 is 4 * 8 + 1 = 33 and e4 is 35.
    const auto sq = [](const char* s) { return (s[0] - 'a') * 8 + (s[1] - '1'); };
    for (const char* move : {"e2e4", "e7e5", "f2f4", "e5f4"}) DragMove(*board, sq(move), sq(move + 2));
    // Four plies show that each drag was accepted; otherwise the board would not hold the position
    // of `pattern` below.
    ASSERT_EQ(app.Games()->Cursor().Ply(), 4);

    services.fileDialogAnswers = {Chosen(eco, 2, "*.PGN")};
    QTest::keyClick(&dbWindow, Qt::Key_O, Qt::ControlModifier);
    ASSERT_NE(dbWindow.GetDatabase(), nullptr);
    ASSERT_EQ(dbWindow.GetDatabase()->GetCount(), 2014);
    // The piece placement after 1. e4 e5 2. f4 exf4, from rank 8 down to rank 1.
    const std::string pattern = "rnbqkbnr/pppp1ppp/8/8/4Pp2/8/PPPP2PP/RNBQKBNR";
    struct Variant {
      const char* label;
      int box;  // 0 none
      std::string tags;
    } variants[] = {
        {"as played", 0, "FENPattern \"" + pattern + "\"\n"},
        {"colours reversed", MotivInputDialog::kColoursReversedBox, "FENPatternI \"" + pattern + "\"\n"},
        {"mirrored", MotivInputDialog::kMirroredBox,
         "FENPattern \"" + pattern + "\"\nFENPattern \"" + Mirrored(pattern) + "\"\n"},
    };
    // Filled by the variant without a box, which therefore has to stay first in the table; the
    // other two are compared with it.
    std::vector<int32_t> plain;
    for (const Variant& v : variants) {
      SCOPED_TRACE(v.label);
      const int box = v.box;
      const std::vector<int32_t> shown = SearchFromButton(dbWindow, [box](D& d) {
        // The motif dialog opens on top of the search dialog, so its handler is set inside the
        // outer one, before the click that opens it.
        OnNextModal<MotivInputDialog>([box](MotivInputDialog& m) {
          Click(m.ControlAs<QPushButton>(ControlKind::PushButton, MotivInputDialog::kCurrentButton));
          if (box) Click(m.ControlAs<QCheckBox>(ControlKind::CheckBox, box));
          Click(m.ControlAs<QPushButton>(ControlKind::OkButton, 1));
        });
        Click(d.ControlAs<QPushButton>(ControlKind::PushButton, D::kMotifButton));
        // Nothing here clicks this box: confirming the motif dialog must have ticked it.
        EXPECT_TRUE(d.Box(D::kMotif)->isChecked());
      });
      const std::vector<int32_t> expected = TagSelection(dir, v.tags, eco);
      EXPECT_EQ(shown, expected);
      // The game window's game stays as played.
      EXPECT_EQ(app.Games()->Cursor().Ply(), 4);
      if (!box) {
        plain = expected;
        // A fixed count for the unchanged position, so that an error shared by both searches would
        // still show.
        EXPECT_EQ(expected.size(), 101u);
      } else {
        // Reversing or mirroring may only add games to the plain result. std::includes needs
        // sorted ranges, which the rounds are, as they rise in file order.
        EXPECT_TRUE(std::includes(expected.begin(), expected.end(), plain.begin(), plain.end()));
      }
    }
  });
  SetMaskDialogRunner(nullptr);
}

}  // namespace
}  // namespace zh::test
