// The key list in the running program on pgn-extract's eco.pgn copied into a header
// set: Ctrl+K builds and shows the openings key, the user descends and goes up with
// the keys, counts games, steps through an entry's games from the game window, filters
// them with the search mask (Escape stops that pass); Ctrl+C, the key choice, the
// further keys, key links clicked in a text window, and the rows as drawn.
#include <gtest/gtest.h>

#include <QImage>
#include <QKeyEvent>
#include <QTest>
#include <algorithm>
#include <climits>
#include <filesystem>
#include <map>
#include <regex>
#include <set>

#include "shell/app_params.h"
#include "app/ui/title_bars.h"
#include "shell/message_ids.h"
#include "app/ui/small_dialogs.h"
#include "core/services.h"
#include "core/toolbox/int_array.h"
#include "database/game/game_cursor.h"
#include "database/corpus_game.h"
#include "database/game/game_item.h"
#include "database/headerset/tqg_database.h"
#include "database/keys/key_file.h"
#include "database/masks/search_mask.h"
#include "dbwindow/ui/games_list_window.h"
#include "dbwindow/ui/key_list_window.h"
#include "dbwindow_dialogs/dialog_support.h"
#include "dbwindow_ui/db_window_support.h"
#include "engines/game/game_manager.h"
#include "gamewindow/ui/centered_text.h"
#include "support/eco_lines.h"
#include "support/search_corpus.h"
#include "text/buffer.h"
#include "text/document/text_document.h"
#include "text/links/hyper_link.h"
#include "text/links/link_context.h"
#include "text/links/link_factory.h"
#include "text/links/plain_links.h"
#include "text/ui/edit_window.h"
#include "text/ui/modeless_text_window.h"
#include "text/ui/program_link_actions.h"
#include "text/ui/text_startup.h"

namespace zh::test {
namespace {

namespace fs = std::filesystem;

struct KeyListFixture {
  ConfigFolder config;
  RecordingServices services;
  fs::path pgn, base;
  KeyListFixture() {
    pgn = config.folder / "eco.pgn";
    base = config.folder / "eco";
    WriteNumberedEco(pgn);
    CopyIntoHeaderSet(services, pgn, base);
  }
  std::string Tqh() const { return base.string() + ".tqh"; }
  AppStartOptions Options() { return StartOptions(config, services, QSize(1280, 1024)); }
  size_t Count(const std::string& prefix) const { return services.CallsStartingWith(prefix).size(); }
};

KeyListWindow* KeyList(DBWindow& window) { return dynamic_cast<KeyListWindow*>(window.List()); }

void Key(KeyListWindow* list, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::keyClick(list->Rows(), key, modifiers);
}

// The first row of a kind: sub-entry (entries) or game.
int FirstRow(const KeyListRows& rows, bool entry) {
  for (int r = 0; r < rows.Count(); ++r)
    if (entry ? rows.IsEntryRow(r) : rows.IsGameRow(r)) return r;
  return -1;
}

std::vector<int32_t> GameRows(const KeyListRows& rows) {
  std::vector<int32_t> games;
  for (int r = 0; r < rows.Count(); ++r)
    if (rows.IsGameRow(r)) games.push_back(static_cast<int32_t>(rows.Value(r)));
  return games;
}

// The key choice answered with a button: 1, 2, or 0 for Cancel.
void ChooseKey(DBWindow& window, int choice) {
  using Choice = ModalDialogCHOICE_OF_TWO;
  OnNextModal<Choice>([choice](Choice& d) {
    if (choice == 0) return Click(d.ControlAs<QWidget>(ControlKind::CancelButton, 1));
    Click(d.ControlAs<QWidget>(ControlKind::RadioButton, choice));
    Click(d.ControlAs<QWidget>(ControlKind::OkButton, 1));
  });
  QTest::keyClick(&window, Qt::Key_O, Qt::AltModifier);
}

// A theme key (Alt+2) with the entries "Gambits" (games 3 and 9) and "Sacrifices"
// (none); answers the first entry.
uint32_t WriteThemeKey(const fs::path& base) {
  uint32_t theme = 0, other = 0;
  KeyFile themes(base.string(), true, KeyFile::kWriteThrough, 0x200000);
  EXPECT_EQ(themes.Status(), 0);
  EXPECT_EQ(themes.AddEntry(0, "Gambits", theme), 0);
  EXPECT_EQ(themes.AddEntry(0, "Sacrifices", other), 0);
  for (uint32_t g : {3u, 9u}) EXPECT_EQ(themes.AddToKey(theme, g, 1), 0);
  return theme;
}

// A text item behind the games of the header set whose text holds a link to `entry`
// of the key of `kind`.
void AppendKeyLinkText(const std::string& tqh, int32_t entry, int32_t kind) {
  const std::string text = "The gambits:  are filed there.";
  CTextDocument source{std::string_view(text)};
  CTextCursor at(source, static_cast<uint32_t>(text.find(": ") + 2));
  ASSERT_TRUE(source.InsertLink(at, std::make_unique<CKeyLink>(nullptr, entry, kind)));
  TQTextItem item;
  item.header.record = HeaderRecord::Text();
  item.header.text = "Themes";
  item.SetTitle(0, "Themes");
  std::string stored, info;
  ASSERT_TRUE(source.GetFormattedText(stored, info));
  item.SetFormattedText(0, stored);
  item.SetFormatData(0, info);
  DatabaseManager manager;
  TQFileDatabase* database = manager.Open(tqh, DatabaseManager::kHeaderSet);
  ASSERT_NE(database, nullptr);
  ASSERT_NE(database->AsTqgDatabase(), nullptr);
  ASSERT_EQ(database->AsTqgDatabase()->AppendText(item), 0);
  database->FlushAll();
  manager.Release(database);
}

// Where the editor draws the first link of a type, in its own pixels.
QPoint LinkPoint(EditWindow& editor, uint16_t type) {
  for (const PaintRun& run : editor.Document().PaintRuns({0, 0, 4000, 4000}))
    if (run.link && run.link->Type() == type) return QPoint(run.x + 4, run.baseline - 4) + editor.Origin();
  ADD_FAILURE() << "no link of type " << type;
  return {};
}

// The horizontal extent of what is drawn in a rectangle of a grab: pixels other than
// the background. `left` > `right` when nothing is.
struct Ink {
  int left = INT_MAX, right = -1;
  bool Any() const { return right >= left; }
};
Ink InkIn(const QImage& image, const QRect& rect, QColor background) {
  Ink ink;
  const QRect area = rect.intersected(image.rect());
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (image.pixelColor(x, y) != background) ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
  return ink;
}

// The boxes that name the key that cannot be shown.
const std::string kKeyNotLoaded = "ErrorBox: The openings key cannot be loaded or made.";
const std::string kThemeKeyNotLoaded = "ErrorBox: The theme key cannot be loaded or made.";

// As a new user first meets it (settings as they come), Ctrl+K lists the codes of the
// openings key each with its opening's name and its number of games; the numbers of
// all codes add up to every game of the database.
TEST(ProgramKeyList, CodeRowsShowTheirOpeningNamesAndGameCounts) {
  KeyListFixture f;
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp&, DBWindow& window) {
    f.services.fileDialogAnswers = {Chosen(f.Tqh(), 1, "*.TQH")};
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    QTest::keyClick(&window, Qt::Key_K, Qt::ControlModifier);
    KeyListWindow* list = KeyList(window);
    ASSERT_NE(list, nullptr);
    const KeyListRows& rows = list->KeyRows();
    ASSERT_EQ(rows.Count(), 500);
    const std::map<std::string, std::string> names = {
        {"B20", "Sicilian Defense"}, {"C42", "Petrov's Defense"}, {"D06", "Queen's Gambit"}};
    const std::regex shape(R"(([A-E][0-9][0-9])  (.+) \(([0-9]+)(\.\.)?\))");
    int total = 0;
    size_t named = 0;
    for (int r = 0; r < rows.Count(); ++r) {
      const std::string text = list->RowText(r);
      std::smatch m;
      ASSERT_TRUE(std::regex_match(text, m, shape)) << text;
      total += std::stoi(m[3].str());
      if (const auto it = names.find(m[1].str()); it != names.end()) {
        EXPECT_EQ(m[2].str(), it->second);
        ++named;
      }
    }
    EXPECT_EQ(named, names.size());
    EXPECT_EQ(total, kEcoGames);
  });
}

TEST(ProgramKeyList, BrowsingTheOpeningsKeyOfTheEcoFile) {
  KeyListFixture f;
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp& app, DBWindow& window) {
    f.services.fileDialogAnswers = {Chosen(f.Tqh(), 1, "*.TQH")};
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    ASSERT_NE(window.GetDatabase(), nullptr);

    // Ctrl+K makes the openings key (by name, whose families hold the games of their
    // own line beside their variations) and shows its root: no up row, every game filed.
    app.App()->ckoType = 1;
    f.services.calls.clear();
    QTest::keyClick(&window, Qt::Key_K, Qt::ControlModifier);
    KeyListWindow* list = KeyList(window);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(f.services.CallsStartingWith("ErrorBox").empty()) << ::testing::PrintToString(f.services.calls);
    EXPECT_EQ(list->CurrentEntry(), 0);
    const KeyListRows& rows = list->KeyRows();
    ASSERT_GT(rows.Count(), 1);
    EXPECT_FALSE(rows.HasUpRow());
    EXPECT_NE(list->RowText(0), "..");
    KeyFile* key = window.GetDatabase()->AsFileDatabase()->Key(KeyListWindow::kOpeningsKind);
    ASSERT_NE(key, nullptr);
    int32_t filed = 0;
    ASSERT_EQ(key->CountGames(0, filed, 64), 0);
    EXPECT_EQ(filed, kEcoGames);

    // Return on a sub-entry descends: the up row first, the sub-entries before the
    // games. Find a family that has both.
    int32_t code = -1;
    for (int r = 0; r < rows.Count() && code < 0; ++r) {
      list->GoToRow(r);
      const uint32_t entry = rows.EntryOf(r);
      Key(list, Qt::Key_Return);
      ASSERT_EQ(list->CurrentEntry(), static_cast<int32_t>(entry));
      EXPECT_EQ(list->RowText(0), "..");
      EXPECT_TRUE(rows.IsUpRow(0));
      const int firstGame = FirstRow(rows, false), firstEntry = FirstRow(rows, true);
      for (int g = firstGame; g >= 0 && g < rows.Count(); ++g) EXPECT_FALSE(rows.IsEntryRow(g)) << g;
      if (firstEntry > 0 && firstGame > 0 && GameRows(rows).size() >= 3) {
        code = static_cast<int32_t>(entry);
        break;
      }
      // Return on ".." goes up with the entry left as the current row.
      list->GoToRow(0);
      Key(list, Qt::Key_Return);
      ASSERT_EQ(list->CurrentEntry(), 0);
      EXPECT_EQ(list->CursorRow(), r);
    }
    ASSERT_GT(code, 0) << "no family with sub-entries and games";
    EXPECT_EQ(window.StatusLine().Text().toStdString(), key->GetEntryTitle(static_cast<uint32_t>(code)));

    // Counts show from the start: " (n)" after an entry, " (n..)" when it has entries
    // of its own; Alt+N hides them and shows them again.
    const int sub = FirstRow(rows, true);
    ASSERT_TRUE(list->ShowCounts());
    const std::string shown = list->RowText(sub);
    Key(list, Qt::Key_N, Qt::AltModifier);
    ASSERT_FALSE(list->ShowCounts());
    const std::string plain = list->RowText(sub);
    Key(list, Qt::Key_N, Qt::AltModifier);
    ASSERT_TRUE(list->ShowCounts());
    EXPECT_EQ(list->RowText(sub), shown);
    int32_t count = 0;
    key->CountGames(rows.EntryOf(sub), count, 64);
    std::vector<uint32_t> items;
    key->ReadItems(rows.EntryOf(sub), items);
    const bool nested = !items.empty() && (items.front() & kSubEntryBit);
    EXPECT_EQ(list->RowText(sub), plain + " (" + std::to_string(count) + (nested ? "..)" : ")"));
    {
      // The family holds sub-entries.
      const int32_t here = list->CurrentEntry();
      Key(list, Qt::Key_Backspace);
      const std::string root = list->RowText(list->CursorRow());
      EXPECT_NE(root.find("..)"), std::string::npos) << root;
      EXPECT_EQ(list->KeyRows().EntryOf(static_cast<int>(list->CursorRow())), static_cast<uint32_t>(here));
      list->GoToRow(list->CursorRow());
      Key(list, Qt::Key_Return);
    }
    Key(list, Qt::Key_N, Qt::AltModifier);
    EXPECT_FALSE(list->ShowCounts());
    EXPECT_EQ(list->RowText(sub), plain);

    // F10 from the game window steps through the entry's games, wrapping from the last
    // game to the first game row (never to a sub-entry) with one beep; Ctrl+F10 back.
    const std::vector<int32_t> games = GameRows(rows);
    GameManager& game = *app.Games();
    QWidget* gameWindow = app.GameWindow();
    const size_t beeps = f.Count("Beep");
    for (size_t i = 0; i <= games.size(); ++i) {
      QTest::keyClick(gameWindow, Qt::Key_F10);
      ASSERT_EQ(game.Game().number, games[i % games.size()]) << i;
      EXPECT_TRUE(rows.IsGameRow(static_cast<int>(list->CursorRow())));
    }
    EXPECT_EQ(f.Count("Beep"), beeps + 1);
    QTest::keyClick(gameWindow, Qt::Key_F10, Qt::ControlModifier);
    EXPECT_EQ(game.Game().number, games.back());
    EXPECT_EQ(f.Count("Beep"), beeps + 2);

    // The sub-entries-only view of an entry, then Shift+F3 goes up in the view with
    // games; F3 and Backspace go up.
    list->CycleRowLayout(sub);
    const int32_t subEntry = static_cast<int32_t>(list->CurrentEntry());
    EXPECT_TRUE(list->EntriesOnly());
    EXPECT_TRUE(GameRows(rows).empty());
    Key(list, Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_FALSE(list->EntriesOnly());
    EXPECT_EQ(list->CurrentEntry(), code);
    EXPECT_EQ(list->KeyRows().EntryOf(static_cast<int>(list->CursorRow())), static_cast<uint32_t>(subEntry));
    EXPECT_FALSE(GameRows(rows).empty());
    Key(list, Qt::Key_F3);
    EXPECT_EQ(list->CurrentEntry(), 0);
    Key(list, Qt::Key_Backspace);  // nothing above the root
    EXPECT_EQ(list->CurrentEntry(), 0);

    // A filtered entry keeps its sub-entries before the games the mask matches: the
    // shortest games of the family.
    list->GoToRow(rows.RowOfEntry(static_cast<uint32_t>(code)));
    Key(list, Qt::Key_Return);
    const std::vector<int32_t> all = GameRows(rows);
    const int subEntries = FirstRow(rows, false) - 1;
    DatabaseManager* manager = CurrentDatabaseManager();
    auto* mask = dynamic_cast<SearchMask*>(&manager->GetSearchMask());
    ASSERT_NE(mask, nullptr);
    std::vector<int32_t> expected;
    for (int16_t moves = 1; moves < 30 && (expected.empty() || expected == all); ++moves) {
      mask->Reset();
      mask->header.moveCountOn = true;
      mask->header.moveCountFrom = 1;
      mask->header.moveCountTo = moves;
      const auto own = window.GetDatabase()->Search(*mask, nullptr);
      ASSERT_NE(own, nullptr);
      expected.clear();
      for (int32_t g : all)
        if (std::find(own->Data(), own->Data() + own->Count(), g) != own->Data() + own->Count()) expected.push_back(g);
    }
    ASSERT_FALSE(expected.empty());
    ASSERT_NE(expected, all);
    manager->SetMaskDialogRunner([](SearchCriteria&, bool) { return 1; });
    ASSERT_TRUE(ClickButton(window.ButtonBar(), 22));
    ASSERT_EQ(KeyList(window), list);
    EXPECT_TRUE(list->Filtered());
    EXPECT_EQ(GameRows(rows), expected);
    EXPECT_EQ(FirstRow(rows, false) - 1, subEntries);
    for (int r = 1; r <= subEntries; ++r) EXPECT_TRUE(rows.IsEntryRow(r)) << r;
    // Going up in the openings key keeps the filter.
    Key(list, Qt::Key_Backspace);
    EXPECT_TRUE(list->Filtered());
    mask->Reset();

    // Without moves in the rows (as a list starts) the title shows the family's ECO
    // code (when its first games share one) and the moves of the game that reaches
    // the key first.
    list->Update(0, false);
    EXPECT_FALSE(list->Filtered());
    list->ShowEntry(code);
    const QString title = list->TitleLine();
    EXPECT_FALSE(title.isEmpty());
    const int titlePlies = list->MovePlies();
    EXPECT_GE(titlePlies, 1);
    EXPECT_TRUE(title.contains("1.")) << title.toStdString();
    // A game loaded from the entry goes to that ply.
    list->GoToRow(FirstRow(rows, false));
    Key(list, Qt::Key_Return);
    EXPECT_EQ(game.Game().number, GameRows(rows).front());
    EXPECT_EQ(game.Cursor().Ply(), std::min(titlePlies, game.Cursor().LineEnd()));
  });
}

TEST(ProgramKeyList, TheGameAtItsEntryTheKeyChoiceFurtherKeysAndLinks) {
  KeyListFixture f;
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp& app, DBWindow& window) {
    // The PGN file has no keys: message 123, and no key files are made beside it.
    f.services.fileDialogAnswers = {Chosen(f.pgn, 2, "*.PGN")};
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    ASSERT_NE(window.GetDatabase(), nullptr);
    QTest::keyClick(&window, Qt::Key_K, Qt::ControlModifier);
    ASSERT_EQ(f.services.CallsStartingWith(kKeyNotLoaded).size(), 1u);
    // It says why, and how to come to keys for these games.
    EXPECT_NE(f.services.CallsStartingWith(kKeyNotLoaded)[0].find("\nOnly databases of the program's own kind (.tqh) "
                                                                   "have keys. To classify these games, make a new "
                                                                   "database with New and copy the games into it"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(f.base.string() + ".cko"));
    EXPECT_NE(dynamic_cast<GamesListWindow*>(window.List()), nullptr);
    f.services.calls.clear();

    f.services.fileDialogAnswers = {Chosen(f.Tqh(), 1, "*.TQH")};
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    Database* database = window.GetDatabase();
    ASSERT_NE(database, nullptr);

    // Alt+2: the theme key is not there; a box names it and the games list stays.
    QTest::keyClick(&window, Qt::Key_2, Qt::AltModifier);
    EXPECT_EQ(f.services.CallsStartingWith("ErrorBox"), std::vector<std::string>{kThemeKeyNotLoaded});
    EXPECT_NE(dynamic_cast<GamesListWindow*>(window.List()), nullptr);

    // A theme key with one entry and two games, and an empty strategy key.
    const uint32_t theme = WriteThemeKey(f.base);
    {
      KeyFile empty(f.base.string(), true, KeyFile::kWriteThrough, 0x400000);
      ASSERT_EQ(empty.Status(), 0);
    }

    // Alt+3: an empty key shows message 125 in place of rows.
    QTest::keyClick(&window, Qt::Key_3, Qt::AltModifier);
    KeyListWindow* list = KeyList(window);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Kind(), 0x400000);
    EXPECT_EQ(list->GetRowCount(), 1);
    EXPECT_EQ(list->RowText(0), GetMessageText(msg::M_DB_KEY_EMPTY));
    EXPECT_EQ(list->RowToGame(0), 0);
    EXPECT_FALSE(window.List()->grab().isNull());

    // Alt+2: the theme key. A filtered entry of a further key; going up turns the
    // filter off.
    QTest::keyClick(&window, Qt::Key_2, Qt::AltModifier);
    list = KeyList(window);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Kind(), 0x200000);
    list->GoToRow(list->KeyRows().RowOfEntry(theme));
    Key(list, Qt::Key_Return);
    EXPECT_EQ(GameRows(list->KeyRows()), (std::vector<int32_t>{3, 9}));
    DatabaseManager* manager = CurrentDatabaseManager();
    auto* mask = dynamic_cast<SearchMask*>(&manager->GetSearchMask());
    mask->Reset();
    mask->header.moveCountOn = true;  // game 3 has one move, game 9 three
    mask->header.moveCountFrom = 1;
    mask->header.moveCountTo = 2;
    manager->SetMaskDialogRunner([](SearchCriteria&, bool) { return 1; });
    Key(list, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(list->Filtered());
    EXPECT_EQ(GameRows(list->KeyRows()), std::vector<int32_t>{3});
    Key(list, Qt::Key_Backspace);
    EXPECT_FALSE(list->Filtered());
    EXPECT_EQ(list->CurrentEntry(), 0);
    mask->Reset();

    // Ctrl+C: the openings key at the game window's game, with the game as the
    // current row; a set without an openings key gets it made first, as Ctrl+K makes
    // it; then again after Ctrl+K.
    GameManager& game = *app.Games();
    ASSERT_EQ(game.LoadGame(database, 1500, 0, false), 0);
    ASSERT_FALSE(fs::exists(f.base.string() + ".cko"));
    f.services.calls.clear();
    QTest::keyClick(&window, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(f.services.CallsStartingWith("ErrorBox").empty()) << ::testing::PrintToString(f.services.calls);
    list = KeyList(window);
    ASSERT_NE(list, nullptr);
    EXPECT_GT(list->CurrentEntry(), 0);
    EXPECT_EQ(list->RowToGame(list->CursorRow()), 1500);
    QTest::keyClick(&window, Qt::Key_K, Qt::ControlModifier);
    ASSERT_EQ(game.LoadGame(database, 1500, 0, false), 0);
    f.services.calls.clear();
    QTest::keyClick(&window, Qt::Key_C, Qt::ControlModifier);
    list = KeyList(window);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Kind(), KeyListWindow::kOpeningsKind);
    EXPECT_GT(list->CurrentEntry(), 0);
    EXPECT_EQ(list->RowToGame(list->CursorRow()), 1500);
    EXPECT_TRUE(f.services.CallsStartingWith("ErrorBox").empty()) << ::testing::PrintToString(f.services.calls);
    const int32_t atGame = list->CurrentEntry();

    // A key link of a text, followed with the program's link actions, shows its entry.
    ProgramLinkActions links(ProgramLinkActions::ProgramServices(nullptr));
    LinkContext context(database, &links);
    auto link = MakeLink(kKeyLinkType, &context, false);
    std::string stored;  // the entry, then the kind, little-endian
    for (const uint32_t value : {static_cast<uint32_t>(atGame), uint32_t{KeyListWindow::kOpeningsKind}})
      for (int shift = 0; shift < 32; shift += 8) stored += static_cast<char>((value >> shift) & 0xFF);
    CBuffer in(stored);
    link->Load(in);
    ASSERT_EQ(link->State(), kLinkUsable);
    QTest::keyClick(&window, Qt::Key_L, Qt::ControlModifier);
    ASSERT_EQ(KeyList(window), nullptr);
    link->Follow();
    list = KeyList(window);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->CurrentEntry(), atGame);
    const std::vector<int32_t> linked = GameRows(list->KeyRows());
    EXPECT_NE(std::find(linked.begin(), linked.end(), 1500), linked.end());

    // The key choice: Cancel changes nothing; the second choice (by name) makes the key
    // again, and the root lists opening names, not codes.
    KeyFile* key = database->AsFileDatabase()->Key(KeyListWindow::kOpeningsKind);
    ASSERT_NE(key, nullptr);
    ChooseKey(window, 0);
    EXPECT_EQ(KeyList(window), list);
    EXPECT_EQ(list->CurrentEntry(), atGame);
    EXPECT_TRUE(f.services.CallsStartingWith("AskOkCancel").empty());
    f.services.answers = {true};  // replace the key
    ChooseKey(window, 2);
    EXPECT_EQ(app.App()->ckoType, 1);
    list = KeyList(window);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(f.services.CallsStartingWith("ErrorBox").empty()) << ::testing::PrintToString(f.services.calls);
    key = database->AsFileDatabase()->Key(KeyListWindow::kOpeningsKind);
    ASSERT_NE(key, nullptr);
    std::vector<uint32_t> top;
    ASSERT_EQ(key->ReadItems(0, top), 0);
    ASSERT_FALSE(top.empty());
    EXPECT_EQ(key->GetEntryTitle(top.front() & ~kSubEntryBit), "Alekhine Defense");
    int32_t filed = 0;
    key->CountGames(0, filed, 64);
    EXPECT_EQ(filed, kEcoGames);

    // A failure to make it (a folder where the new key file goes): message 123 and
    // the games list.
    fs::create_directory(f.base.string() + ".cko.new");
    f.services.answers = {true};
    ChooseKey(window, 1);
    EXPECT_EQ(app.App()->ckoType, 2);
    EXPECT_EQ(f.services.CallsStartingWith(kKeyNotLoaded).size(), 1u) << ::testing::PrintToString(f.services.calls);
    EXPECT_NE(dynamic_cast<GamesListWindow*>(window.List()), nullptr);
    EXPECT_EQ(window.GetDatabase(), database);
    fs::remove(f.base.string() + ".cko.new");
  });
}

// The user opens a text item from the games list and clicks its key link: the key
// list shows the linked entry, the text window stays open.
TEST(ProgramKeyList, AKeyLinkClickedInATextWindowShowsItsEntry) {
  KeyListFixture f;
  const uint32_t theme = WriteThemeKey(f.base);
  AppendKeyLinkText(f.Tqh(), static_cast<int32_t>(theme), 0x200000);
  InstallTextWindows();
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp& app, DBWindow& window) {
    app.ShowDBWindow();
    f.services.fileDialogAnswers = {Chosen(f.Tqh(), 1, "*.TQH")};
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    ASSERT_NE(window.GetDatabase(), nullptr);
    ASSERT_EQ(window.GetDatabase()->GetCount(), kEcoGames + 1);
    DatabaseListWindow* games = window.List();
    ASSERT_NE(dynamic_cast<GamesListWindow*>(games), nullptr);
    games->GoToRow(kEcoGames);
    QTest::keyClick(games->Rows(), Qt::Key_Return);
    ASSERT_EQ(window.TextWindows().size(), 1u);
    ModelessTextWindow* text = window.TextWindows().back();
    ASSERT_TRUE(text->isVisible());
    EXPECT_EQ(text->Number(), kEcoGames + 1);

    f.services.calls.clear();
    EditWindow& editor = text->Editor();
    QTest::mouseClick(&editor, Qt::LeftButton, Qt::NoModifier, LinkPoint(editor, kKeyLinkType));
    EXPECT_TRUE(f.services.CallsStartingWith("Beep").empty()) << ::testing::PrintToString(f.services.calls);
    KeyListWindow* list = KeyList(window);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Kind(), 0x200000);
    EXPECT_EQ(list->CurrentEntry(), static_cast<int32_t>(theme));
    EXPECT_EQ(GameRows(list->KeyRows()), (std::vector<int32_t>{3, 9}));
    EXPECT_EQ(list->RowText(0), "..");
    EXPECT_EQ(window.TextWindows().size(), 1u);
    // The language shown last is the one the next text window opens in.
    text->SwitchLanguage(2);
    EXPECT_EQ(app.App()->inputLang, 2);
    text->close();
  });
}

// Escape while the filter pass of a full key entry runs stops it: the rows kept so far
// stay, the job ends, and the game window does not come to the front.
TEST(ProgramKeyList, EscapeStopsTheFilterOfALargeEntry) {
  KeyListFixture f;
  const auto lines = EcoLinesUci(ZH_PGN_EXTRACT);
  ASSERT_FALSE(lines.empty());
  // The games of the large search corpus, as many as one entry's screen holds.
  constexpr int kGames = KeyListRows::kMaxRows - 1;
  const auto corpus = SearchCorpus(lines, kGames, 31);
  const std::string base = f.config.folder / "corpus";
  uint32_t entry = 0;
  {
    TqgDatabase db(base, true);
    ASSERT_EQ(db.ErrorState(), 0);
    for (const auto& c : corpus) {
      TQGame game = CorpusGameOf(c);
      ASSERT_EQ(db.AppendGame(game), 0);
    }
    db.EndUpdate();
    KeyFile themes(base, true, KeyFile::kWriteThrough, 0x200000);
    ASSERT_EQ(themes.AddEntry(0, "Everything", entry), 0);
    for (uint32_t g = 1; g <= static_cast<uint32_t>(kGames); ++g) ASSERT_EQ(themes.AddToKey(entry, g, 1), 0);
  }
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp& app, DBWindow& window) {
    app.ShowDBWindow();
    f.services.fileDialogAnswers = {Chosen(base + ".tqh", 1, "*.TQH")};
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    ASSERT_NE(window.GetDatabase(), nullptr);
    QTest::keyClick(&window, Qt::Key_2, Qt::AltModifier);
    KeyListWindow* list = KeyList(window);
    ASSERT_NE(list, nullptr);
    // The root's lone entry is shown at once.
    ASSERT_EQ(list->CurrentEntry(), static_cast<int32_t>(entry));
    const std::vector<int32_t> all = GameRows(list->KeyRows());
    ASSERT_EQ(all.size(), static_cast<size_t>(kGames));

    // A mask every game matches, so that the rows kept show how far the pass went.
    DatabaseManager* manager = CurrentDatabaseManager();
    auto* mask = dynamic_cast<SearchMask*>(&manager->GetSearchMask());
    ASSERT_NE(mask, nullptr);
    mask->Reset();
    mask->header.moveCountOn = true;
    mask->header.moveCountFrom = 1;
    mask->header.moveCountTo = 999;
    // Escape reaches the window while the pass runs.
    manager->SetMaskDialogRunner([&window](SearchCriteria&, bool) {
      QCoreApplication::postEvent(&window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
      return 1;
    });
    ASSERT_TRUE(ClickButton(window.ButtonBar(), 22));
    ASSERT_EQ(KeyList(window), list);
    EXPECT_FALSE(list->Searching());
    EXPECT_FALSE(app.Jobs().IsProcessRunning());
    EXPECT_TRUE(list->Filtered());
    const std::vector<int32_t> kept = GameRows(list->KeyRows());
    EXPECT_FALSE(kept.empty());
    EXPECT_LT(kept.size(), 100u);
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), all.begin())) << "the first games, in order";
    EXPECT_TRUE(list->KeyRows().IsUpRow(0));
    EXPECT_EQ(app.CurrentWorkWindow(), &window);

    // Without Escape the pass keeps every game.
    manager->SetMaskDialogRunner([](SearchCriteria&, bool) { return 1; });
    ASSERT_TRUE(ClickButton(window.ButtonBar(), 22));
    EXPECT_EQ(GameRows(list->KeyRows()), all);
    mask->Reset();
  });
}

// The rows of a screen as drawn: ".." at the first column, a sub-entry's title from
// the entry indent on (followed by its count with Alt+N), a game row from its number
// in the first column over the name columns.
// What heads a screen of the key list, as the database window shows it: the games
// list's column headers only over a further key's screen of games; over a screen of
// key entries the title is empty, and over an entry of the openings key it is the line
// of the entry's games.
TEST(ProgramKeyList, TheTitleHeadsTheScreenItShows) {
  KeyListFixture f;
  const uint32_t theme = WriteThemeKey(f.base);
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp& app, DBWindow& window) {
    app.ShowDBWindow();
    f.services.fileDialogAnswers = {Chosen(f.Tqh(), 1, "*.TQH")};
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    ASSERT_NE(window.GetDatabase(), nullptr);
    // The title bar as the window shows it: its ink above its groove line, and
    // whether its column splitter shows.
    struct Heading {
      Ink ink;
      bool columns = false;
    };
    const auto heading = [&](DatabaseListWindow& list) {
      const QImage image = window.grab().toImage();
      const QWidget& title = list.Title();
      EXPECT_TRUE(title.isVisible());
      const QRect bar(title.mapTo(&window, QPoint(0, 0)), QSize(title.width(), title.height() - 3));
      Heading h{InkIn(image, bar, list.Background()), false};
      for (const QWidget* child : title.findChildren<QWidget*>()) h.columns = h.columns || child->isVisible();
      return h;
    };
    const Heading games = heading(*window.List());
    ASSERT_TRUE(games.ink.Any());
    EXPECT_TRUE(games.columns);

    struct Screen {
      const char* name;
      Qt::Key key;
      int32_t entry;  // descended into from the root; -1: the root
      bool ink, columns;
    } screens[] = {
        {"openings root", Qt::Key_K, -1, false, false},
        {"openings entry", Qt::Key_K, 0, true, false},
        {"theme root", Qt::Key_2, -1, false, false},
        {"theme entry", Qt::Key_2, static_cast<int32_t>(theme), true, true},
    };
    for (const Screen& s : screens) {
      SCOPED_TRACE(s.name);
      QTest::keyClick(&window, s.key, s.key == Qt::Key_K ? Qt::ControlModifier : Qt::AltModifier);
      KeyListWindow* list = KeyList(window);
      ASSERT_NE(list, nullptr);
      if (s.entry >= 0) {
        // The entry named, or the first entry down from the root to one with games.
        for (int depth = 0; depth < 8 && FirstRow(list->KeyRows(), false) == -1; ++depth) {
          list->GoToRow(s.entry == 0 ? FirstRow(list->KeyRows(), true) : list->KeyRows().RowOfEntry(s.entry));
          Key(list, Qt::Key_Return);
        }
        ASSERT_NE(FirstRow(list->KeyRows(), false), -1) << "a screen with games";
      } else {
        ASSERT_EQ(FirstRow(list->KeyRows(), false), -1) << "a screen of entries";
      }
      const Heading h = heading(*list);
      EXPECT_EQ(h.ink.Any(), s.ink);
      EXPECT_EQ(h.columns, s.columns);
    }
  });
}

TEST(ProgramKeyList, RowsOnAGrab) {
  KeyListFixture f;
  uint32_t gambits = 0, sacrifices = 0, kings = 0;
  {
    KeyFile key(f.base.string(), true, KeyFile::kWriteThrough, 0x800000);
    ASSERT_EQ(key.AddEntry(0, "Gambits", gambits), 0);
    ASSERT_EQ(key.AddEntry(0, "Sacrifices", sacrifices), 0);
    ASSERT_EQ(key.AddEntry(gambits, "Kings Gambit", kings), 0);
    for (uint32_t g : {3u, 9u}) ASSERT_EQ(key.AddToKey(gambits, g, 1), 0);
    ASSERT_EQ(key.AddToKey(kings, 5, 1), 0);
  }
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp& app, DBWindow& window) {
    app.ShowDBWindow();
    f.services.fileDialogAnswers = {Chosen(f.Tqh(), 1, "*.TQH")};
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    ASSERT_NE(window.GetDatabase(), nullptr);
    QTest::keyClick(&window, Qt::Key_4, Qt::AltModifier);
    KeyListWindow* list = KeyList(window);
    ASSERT_NE(list, nullptr);
    list->GoToRow(list->KeyRows().RowOfEntry(gambits));
    Key(list, Qt::Key_Return);
    ASSERT_EQ(list->CurrentEntry(), static_cast<int32_t>(gambits));
    const KeyListRows& rows = list->KeyRows();
    ASSERT_EQ(rows.Count(), 4);
    ASSERT_TRUE(rows.IsUpRow(0));
    ASSERT_EQ(rows.EntryOf(1), kings);
    ASSERT_EQ(GameRows(rows), (std::vector<int32_t>{3, 9}));
    // The cursor, drawn inverted, stands on the last game: the rows probed are plain.
    // The counts, shown from the start, are hidden first.
    list->GoToRow(3);
    Key(list, Qt::Key_N, Qt::AltModifier);
    ASSERT_FALSE(list->ShowCounts());
    ASSERT_EQ(list->TopRow(), 0);

    const QFontMetrics metrics(list->ListFont());
    const QColor background = list->Background();
    const auto grab = [&] { return list->Rows()->grab().toImage(); };
    QImage image = grab();
    ASSERT_FALSE(image.isNull());
    const auto inkOf = [&](int row) { return InkIn(image, list->RowRect(row), background); };

    const Ink up = inkOf(0);
    ASSERT_TRUE(up.Any());
    EXPECT_LT(up.left, 8);
    EXPECT_LE(up.right - up.left, metrics.horizontalAdvance(".."));

    const Ink entry = inkOf(1);
    ASSERT_TRUE(entry.Any());
    EXPECT_GE(entry.left, KeyListWindow::kEntryIndent);
    EXPECT_LE(entry.right - entry.left, metrics.horizontalAdvance("Kings Gambit") + 2);

    const Ink game = inkOf(2);
    ASSERT_TRUE(game.Any());
    EXPECT_LT(game.left, KeyListWindow::kEntryIndent);  // the game's number
    EXPECT_GT(game.right, entry.left);                   // the players and more

    // Alt+N: the entry's title is followed by its count, " (1)".
    Key(list, Qt::Key_N, Qt::AltModifier);
    image = grab();
    const Ink counted = inkOf(1);
    EXPECT_EQ(counted.left, entry.left);
    const int grown = counted.right - entry.right;
    EXPECT_GE(grown, metrics.horizontalAdvance("(1)") - 3);
    EXPECT_LE(grown, metrics.horizontalAdvance(" (1)") + 3);
    // The other rows stay as they were.
    EXPECT_EQ(inkOf(0).right, up.right);
    EXPECT_EQ(inkOf(2).left, game.left);
  });
}

}  // namespace
}  // namespace zh::test
