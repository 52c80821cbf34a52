// The database manager's dialogs with scripted file dialogs: opening and creating by
// extension, copying between databases, the openings key's safety and archives.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "shell/message_ids.h"
#include "core/temp_dir.h"
#include "database/database_manager.h"
#include "database/file_database.h"
#include "database/game/game_item.h"
#include "database/headerset/archive.h"
#include "support/eco_lines.h"
#include "support/pgn_corpus.h"
#include "support/recording_services.h"

namespace zh {
namespace {

namespace fs = std::filesystem;

FileDialogAnswer Chose(const fs::path& path, int filter = 0, std::string pattern = {}) {
  FileDialogAnswer a;
  a.ok = true;
  a.path = path.string();
  a.filterIndex = filter;
  a.filterPattern = std::move(pattern);
  return a;
}

std::string Bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every file below a folder with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) files[fs::relative(e.path(), folder).string()] = Bytes(e.path());
  return files;
}

std::string Coordinates(const GameMove& m) {
  std::string s = SquareName(m.from) + SquareName(m.to);
  if (m.promotion) s += "?kqnbrp"[m.promotion & 7];
  return s;
}

struct Fixture {
  test::RecordingServices services;
  test::TempDir dir;
  fs::path folder = fs::weakly_canonical(dir.Path());
  DatabaseManager manager;
  Fixture() {
    services.settings.databaseFolder = folder.string();
    services.texts[msg::M_NOT_ENOUGH_DISK_SPACE] = "Not enough disk space on";
    services.texts[msg::M_CRC_ERROR] = "CRC error";
  }
  std::vector<std::string> Errors() const { return services.CallsStartingWith("ErrorBox: "); }
};

TEST(DatabaseDialogs, EcoFileOpensCopiesIntoANewHeaderSetAndIsShared) {
  Fixture f;
  fs::copy_file(test::kEcoFile, f.folder / "eco.pgn");
  f.services.fileDialogAnswers = {Chose(f.folder / "eco.pgn", 2, "*.PGN")};
  TQFileDatabase* eco = f.manager.OpenWithDialog();
  ASSERT_NE(eco, nullptr);
  EXPECT_EQ(eco->GetKind(), TQFileDatabase::kPgn);
  EXPECT_EQ(eco->GetCount(), 2014);
  EXPECT_EQ(f.services.settings.lastOpenFolder, f.folder.string());
  ASSERT_EQ(f.services.fileDialogRequests.size(), 1u);
  EXPECT_EQ(f.services.fileDialogRequests[0].initialDir, f.folder.string());
  EXPECT_EQ(f.services.fileDialogRequests[0].filters.size(), 6u);

  // The new database: the name typed without extension, the header-set filter.
  f.services.fileDialogAnswers = {Chose(f.folder / "games", 1, "*.TQH")};
  TQFileDatabase* games = f.manager.NewDatabaseDialog();
  ASSERT_NE(games, nullptr);
  EXPECT_TRUE(fs::exists(f.folder / "games.tqh"));
  const std::string ini = (f.folder / "games.ini").string();
  const std::string check = test::RunCommand(
      std::string(ZH_PYTHON3) + " -c \"import configparser,sys; c=configparser.ConfigParser(); "
      "c.optionxform=str; c.read(sys.argv[1]); s=c['DescrTQG']; print(s['Type']); print(s['Title'])\" " + ini);
  EXPECT_EQ(check, "1\n" + (f.folder / "games.tqh").string() + "\n");

  // Copying eco into the new database: every game, main lines as pgn-extract reads them.
  f.services.fileDialogAnswers = {Chose(f.folder / "games.tqh", 1, "*.TQH")};
  f.manager.CopyGamesTo(*eco, nullptr);
  ASSERT_EQ(games->GetCount(), 2014);
  const auto reference = test::EcoLinesUci(ZH_PGN_EXTRACT);
  ASSERT_EQ(reference.size(), 2014u);
  int wrong = 0;
  for (int n = 1; n <= 2014 && wrong < 3; ++n) {
    TQGame game;
    ASSERT_EQ(games->ReadGame(n, game, false), 0) << n;
    std::vector<std::string> line;
    for (const GameMove& m : game.body.mainLine) line.push_back(Coordinates(m));
    if (line != reference[static_cast<size_t>(n - 1)]) ADD_FAILURE() << "game " << n, ++wrong;
  }

  // Choosing eco again gives the open object; copying it into itself copies nothing.
  f.services.fileDialogAnswers = {Chose(f.folder / "eco.pgn", 2, "*.PGN")};
  EXPECT_EQ(f.manager.OpenWithDialog(), eco);
  EXPECT_EQ(f.manager.UseCount(eco), 2);
  f.manager.Release(eco);
  f.services.fileDialogAnswers = {Chose(f.folder / "eco.pgn")};
  f.manager.CopyGamesTo(*eco, nullptr);
  EXPECT_EQ(eco->GetCount(), 2014);
  EXPECT_EQ(f.manager.UseCount(eco), 1);
  EXPECT_EQ(Bytes(f.folder / "eco.pgn"), Bytes(test::kEcoFile));
  EXPECT_TRUE(f.Errors().empty());
}

// A copy into an old-format database: its last word names the kinds of data that the
// format could not hold (a site, month and day, names over its 63 characters; the
// zugzwang symbol travels in the record's text form); a copy that loses nothing says only how many games went.
TEST(DatabaseDialogs, ACopyIntoTheOldFormatSaysWhatItCouldNotHold) {
  Fixture f;
  f.services.texts[msg::M_COPY_GAMES_COPIED] = "games copied to";
  f.services.texts[msg::M_COPY_FORMAT_LOST] = "Not held:";
  f.services.texts[msg::M_LOST_SITE] = "site";
  f.services.texts[msg::M_LOST_MONTH_DAY] = "month and day";
  f.services.texts[msg::M_LOST_TEXTS] = "texts";
  f.services.texts[msg::M_LOST_SYMBOLS] = "symbols";
  f.services.texts[msg::M_LOST_RANGE] = "range";
  {
    std::ofstream out(f.folder / "rich.pgn", std::ios::binary);
    // The players' text of a record holds 63 characters: these two names need more.
    out << "[Event \"club\"]\n[Site \"Bled\"]\n[Date \"1961.09.05\"]\n"
        << "[White \"Tallinnovsky-Petrosianovich, Mikhail\"]\n"
        << "[Black \"Fischerbergstrom-Wallenius, Robert\"]\n[Result \"1-0\"]\n\n"
        << "1. e4 $22 e5 2. Nf3 1-0\n\n";
    std::ofstream plain(f.folder / "plain.pgn", std::ios::binary);
    plain << "[Event \"club\"]\n[Date \"1961.??.??\"]\n[White \"Tal, Mikhail\"]\n"
          << "[Black \"Fischer, Robert\"]\n[Result \"1-0\"]\n\n1. e4 $1 e5 2. Nf3 1-0\n\n";
  }
  f.services.fileDialogAnswers = {Chose(f.folder / "old", 3, "*.TQF")};
  TQFileDatabase* old = f.manager.NewDatabaseDialog();
  ASSERT_NE(old, nullptr);
  ASSERT_EQ(old->GetKind(), TQFileDatabase::kOldFormat);
  for (const char* name : {"rich.pgn", "plain.pgn"}) {
    SCOPED_TRACE(name);
    f.services.fileDialogAnswers = {Chose(f.folder / name, 2, "*.PGN")};
    TQFileDatabase* source = f.manager.OpenWithDialog();
    ASSERT_NE(source, nullptr);
    f.services.calls.clear();
    f.services.fileDialogAnswers = {Chose(f.folder / "old.tqf", 4, "*.TQF")};
    f.manager.CopyGamesTo(*source, nullptr);
    const std::vector<std::string> told = f.services.CallsStartingWith("InfoBox: ");
    ASSERT_EQ(told.size(), 1u);
    const std::string copied = "InfoBox: 1 games copied to " + old->GetFilePath();
    EXPECT_EQ(told[0], std::string(name) == "rich.pgn" ? copied + "\nNot held: site, month and day, texts"
                                                       : copied);
    f.manager.Release(source);
  }
  EXPECT_EQ(old->GetCount(), 2);
  EXPECT_TRUE(f.Errors().empty());
}

// A set-up game's half-move clock: the old format holds none and a set holds up to
// 127; a copy whose target could not hold the clock of a game says so, and one that
// keeps it says nothing of it.
TEST(DatabaseDialogs, ACopyNamesTheHalfMoveClocksItsTargetCouldNotHold) {
  Fixture f;
  f.services.texts[msg::M_COPY_GAMES_COPIED] = "games copied to";
  f.services.texts[msg::M_COPY_FORMAT_LOST] = "Not held:";
  f.services.texts[msg::M_LOST_CLOCK] = "clocks";
  struct Case {
    int clock;
    const char* target;
    int filter;
    const char* pattern;
    bool named;
    int stored;
  } cases[] = {
      {7, "old", 3, "*.TQF", true, 0},
      {7, "set", 1, "*.TQH", false, 7},
      {140, "set2", 1, "*.TQH", true, 127},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    const fs::path pgn = f.folder / (std::string(c.target) + ".pgn");
    std::ofstream(pgn, std::ios::binary)
        << "[Event \"study\"]\n[Result \"*\"]\n[SetUp \"1\"]\n[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - "
        << c.clock << " 60\"]\n\n60. e4 *\n\n";
    f.services.fileDialogAnswers = {Chose(f.folder / c.target, c.filter, c.pattern)};
    TQFileDatabase* target = f.manager.NewDatabaseDialog();
    ASSERT_NE(target, nullptr);
    f.services.fileDialogAnswers = {Chose(pgn, 2, "*.PGN")};
    TQFileDatabase* source = f.manager.OpenWithDialog();
    ASSERT_NE(source, nullptr);
    f.services.calls.clear();
    f.services.fileDialogAnswers = {Chose(target->GetFilePath(), c.filter, c.pattern)};
    f.manager.CopyGamesTo(*source, nullptr);
    const std::vector<std::string> told = f.services.CallsStartingWith("InfoBox: ");
    ASSERT_EQ(told.size(), 1u);
    const std::string copied = "InfoBox: 1 games copied to " + target->GetFilePath();
    EXPECT_EQ(told[0], c.named ? copied + "\nNot held: clocks" : copied);
    TQGame game;
    ASSERT_EQ(target->ReadGame(1, game, false), 0);
    EXPECT_EQ(game.body.start.halfmoveClock, c.stored);
    f.manager.Release(source);
  }
  EXPECT_TRUE(f.Errors().empty());
}

// Tags outside the header's fields: a PGN target writes them as read (pgn-extract reads
// them back), a set and the old format name them in the copy's last word; a game read
// from those afterwards carries none of them.
TEST(DatabaseDialogs, ACopyKeepsOrNamesTheTagsOutsideTheHeader) {
  Fixture f;
  f.services.texts[msg::M_COPY_GAMES_COPIED] = "games copied to";
  f.services.texts[msg::M_COPY_FORMAT_LOST] = "Not held:";
  f.services.texts[msg::M_LOST_TAGS] = "tags:";
  f.services.texts[msg::M_READ_TAGS_NOT_KEPT] = "Not read:";
  std::ofstream(f.folder / "eco.pgn", std::ios::binary)
      << "[ECO \"E60\"]\n[Opening \"King's \\\"Indian\\\"\"]\n[Variation \"3.Nf3\"]\n"
      << "[TimeControl \"40/7200\"]\n[Opening \"second\"]\n\n1. d4 Nf6 2. c4 g6 3. Nf3 *\n\n"
      << "[ECO \"A00\"]\n[Result \"*\"]\n\n1. g4 *\n\n";
  std::ofstream(f.folder / "out.pgn", std::ios::binary);
  f.services.fileDialogAnswers = {Chose(f.folder / "eco.pgn", 2, "*.PGN")};
  TQFileDatabase* source = f.manager.OpenWithDialog();
  ASSERT_NE(source, nullptr);
  struct Case {
    const char* target;
    int filter;
    const char* pattern;
    bool create;
  } cases[] = {{"set", 1, "*.TQH", true}, {"old", 3, "*.TQF", true}, {"out.pgn", 2, "*.PGN", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    TQFileDatabase* target = nullptr;
    f.services.fileDialogAnswers = {Chose(f.folder / c.target, c.filter, c.pattern)};
    target = c.create ? f.manager.NewDatabaseDialog() : f.manager.OpenWithDialog();
    ASSERT_NE(target, nullptr);
    f.services.calls.clear();
    f.services.fileDialogAnswers = {Chose(target->GetFilePath(), c.filter, c.pattern)};
    f.manager.CopyGamesTo(*source, nullptr);
    const std::vector<std::string> told = f.services.CallsStartingWith("InfoBox: ");
    ASSERT_EQ(told.size(), 1u);
    const std::string copied = "InfoBox: 2 games copied to " + target->GetFilePath();
    // The second Opening of the first game is no tag of it for any target.
    EXPECT_EQ(told[0], (c.create ? copied + "\nNot held: tags: Opening, Variation, TimeControl" : copied) +
                           "\nNot read: Opening");
    TQGame game;
    ASSERT_EQ(source->ReadGame(1, game, false), 0);
    ASSERT_EQ(game.header.extraTags.size(), 3u);
    ASSERT_EQ(target->ReadGame(1, game, false), 0);
    EXPECT_EQ(game.header.extraTags.size(), c.create ? 0u : 3u);
    if (!c.create) {
      // The target as pgn-extract reads it: the first game with its tags, the second
      // without any of them.
      f.manager.Release(target);
      EXPECT_EQ(test::PgnExtractErrors(ZH_PGN_EXTRACT, (f.folder / "out.pgn").string()), "");
      const std::string read =
          test::RunCommand(std::string(ZH_PGN_EXTRACT) + " -s " + (f.folder / "out.pgn").string() + " 2>&1");
      const size_t second = read.find("[ECO \"A00\"]");
      ASSERT_NE(second, std::string::npos) << read;
      for (const char* tag : {"[Opening \"King's \\\"Indian\\\"\"]", "[Variation \"3.Nf3\"]",
                              "[TimeControl \"40/7200\"]"}) {
        EXPECT_LT(read.find(tag), second) << tag << "\n" << read;
        EXPECT_EQ(read.find(tag, second), std::string::npos) << tag;
      }
      EXPECT_EQ(read.find("second"), std::string::npos);
    }
  }
  f.manager.Release(source);
  EXPECT_TRUE(f.Errors().empty());
}

// A PGN file with a note before its first game, an Event and a Site longer than the
// tournament's fields with an emoji, a comment in Cyrillic with typographic signs, a tag
// name met twice and a game with 257 tags outside the header. A PGN target keeps all
// of it as read (pgn-extract reads the copy), a set and the old format name what they
// cut; the tags that the reading dropped are named for every target.
TEST(DatabaseDialogs, ACopyKeepsPgnTextsWholeOrNamesWhatItsTargetCut) {
  Fixture f;
  f.services.texts[msg::M_COPY_GAMES_COPIED] = "games copied to";
  f.services.texts[msg::M_COPY_FORMAT_LOST] = "Not held:";
  f.services.texts[msg::M_LOST_TAGS] = "tags:";
  f.services.texts[msg::M_LOST_EVENT_SITE] = "Event or Site cut in";
  f.services.texts[msg::M_LOST_IN_GAMES] = "games";
  f.services.texts[msg::M_LOST_CHARACTERS] = "characters replaced by ? in";
  f.services.texts[msg::M_LOST_LEADING_TEXT] = "the text before the first game";
  f.services.texts[msg::M_READ_TAGS_NOT_KEPT] = "Not read:";
  const std::string note = "{ Lessons of a study: \xD0\xBF\xD1\x80\xD0\xB8\xD0\xBC\xD0\xB5\xD1\x80 \xE2\x80\x94 "
                           "free to share }\n; a line comment\n";
  const std::string event = "\xF0\x9F\x92\x8EGame Puzzles with Interactive Lessons!\xF0\x9F\x92\x8E: Puzzle 7";
  const std::string site = "https://lichess.org/study/Bhmd5jqq";
  const std::string comment = "\xD0\x91\xD0\xB5\xD0\xBB\xD1\x8B\xD0\xB5 \xE2\x80\x9Eq\xE2\x80\x9C don\xE2\x80\x99t "
                              "\xC2\xA3" "5 90\xC2\xB0 \xE2\x80\xA6";
  std::string many;
  for (int i = 1; i <= 257; ++i) many += "[T" + std::to_string(i) + " \"v\"]\n";
  std::ofstream(f.folder / "study.pgn", std::ios::binary)
      << note << "\n[Event \"" << event << "\"]\n[Site \"" << site << "\"]\n[Result \"*\"]\n"
      << "[Opening \"first\"]\n[Opening \"second\"]\n\n1. e4 {" << comment << "} e5 *\n\n"
      << "[Event \"plain\"]\n[Site \"here\"]\n" << many << "\n1. d4 *\n\n";
  std::ofstream(f.folder / "out.pgn", std::ios::binary);
  f.services.fileDialogAnswers = {Chose(f.folder / "study.pgn", 2, "*.PGN")};
  TQFileDatabase* source = f.manager.OpenWithDialog();
  ASSERT_NE(source, nullptr);
  ASSERT_EQ(source->GetCount(), 2);
  const std::string readTags = "\nNot read: Opening, T257";
  struct Case {
    const char* target;
    int filter;
    const char* pattern;
    bool create;
    const char* lost;  // the line of what the format could not hold
  } cases[] = {
      {"set", 1, "*.TQH", true,
       "\nNot held: tags: Opening, T1, T2, T3, T4, T5, T6, T7, T8, T9, T10, T11, ... (257), Event or Site cut in 1 "
       "games, characters replaced by ? in 1 games, the text before the first game"},
      {"out.pgn", 2, "*.PGN", false, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    f.services.fileDialogAnswers = {Chose(f.folder / c.target, c.filter, c.pattern)};
    TQFileDatabase* target = c.create ? f.manager.NewDatabaseDialog() : f.manager.OpenWithDialog();
    ASSERT_NE(target, nullptr);
    f.services.calls.clear();
    f.services.fileDialogAnswers = {Chose(target->GetFilePath(), c.filter, c.pattern)};
    f.manager.CopyGamesTo(*source, nullptr);
    EXPECT_EQ(f.services.CallsStartingWith("InfoBox: "),
              std::vector<std::string>{"InfoBox: 2 games copied to " + target->GetFilePath() + c.lost + readTags});
    f.manager.Release(target);
  }
  // The old format names the same kinds among its own.
  f.services.fileDialogAnswers = {Chose(f.folder / "old", 3, "*.TQF")};
  TQFileDatabase* old = f.manager.NewDatabaseDialog();
  ASSERT_NE(old, nullptr);
  f.services.calls.clear();
  f.services.fileDialogAnswers = {Chose(old->GetFilePath(), 3, "*.TQF")};
  f.manager.CopyGamesTo(*source, nullptr);
  const std::vector<std::string> told = f.services.CallsStartingWith("InfoBox: ");
  ASSERT_EQ(told.size(), 1u);
  for (const char* said : {"Event or Site cut in 1 games", "characters replaced by ? in 1 games",
                           "the text before the first game", "\nNot read: Opening, T257"})
    EXPECT_NE(told[0].find(said), std::string::npos) << said << "\n" << told[0];
  f.manager.Release(old);
  f.manager.Release(source);

  // The PGN copy as pgn-extract reads it: the note before the first game, Event, Site
  // and the comment as in the source, the second game with its 256 tags kept.
  const std::string copy = Bytes(f.folder / "out.pgn");
  EXPECT_EQ(copy.rfind(note, 0), 0u) << copy.substr(0, 300);
  EXPECT_EQ(test::PgnExtractErrors(ZH_PGN_EXTRACT, (f.folder / "out.pgn").string()), "");
  const std::string read =
      test::RunCommand(std::string(ZH_PGN_EXTRACT) + " -s " + (f.folder / "out.pgn").string() + " 2>&1");
  for (const std::string& kept : {"[Event \"" + event + "\"]", "[Site \"" + site + "\"]", "{ " + comment + " }",
                                  std::string("[Opening \"first\"]"), std::string("[T256 \"v\"]")})
    EXPECT_NE(read.find(kept), std::string::npos) << kept << "\n" << read.substr(0, 1500);
  EXPECT_EQ(read.find("second"), std::string::npos);
  EXPECT_EQ(read.find("T257"), std::string::npos);
  EXPECT_TRUE(f.Errors().empty());
}

TEST(DatabaseDialogs, NewDatabaseNamesAndRefusals) {
  struct Case {
    const char* typed;
    int filter;
    const char* pattern;
    const char* made;
  } cases[] = {
      {"games", 3, "*.PGN", "games.pgn"},           // the PGN filter names the kind
      {"games2.tqf", 4, "*.TQH;*.TQF;*.PGN", "games2.tqf"},  // "All": the typed kind
      {"games3.xyz", 4, "*.TQH;*.TQF;*.PGN", "games3.tqh"},  // "All", another one: tqh
      {"games4.db", 0, "", "games4.tqh"},            // a short extension gets tqh
      // A typed extension of a kind decides it under any filter.
      {"export.pgn", 1, "*.TQH", "export.pgn"},
      {"old.tqf", 3, "*.PGN", "old.tqf"},
      {"set.TQH", 2, "*.TQF", "set.tqh"},
      {"games5.tqg", 1, "*.TQH", "games5.tqh"},
  };
  Fixture f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    f.services.fileDialogAnswers = {Chose(f.folder / c.typed, c.filter, c.pattern)};
    TQFileDatabase* made = f.manager.NewDatabaseDialog();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(fs::exists(f.folder / c.made));
    f.manager.Release(made);
  }
  for (const char* other : {"export.tqh", "export.tqg", "old.pgn", "old.tqh", "set.tqf", "set.pgn"})
    EXPECT_FALSE(fs::exists(f.folder / other)) << other;
  // An existing name makes nothing.
  f.services.calls.clear();
  f.services.fileDialogAnswers = {Chose(f.folder / "games.pgn", 3, "*.PGN")};
  EXPECT_EQ(f.manager.NewDatabaseDialog(), nullptr);
  EXPECT_EQ(f.services.CallsStartingWith("Status: "),
            std::vector<std::string>{"Status: NOTEXT " + (f.folder / "games.pgn").string()});
  EXPECT_EQ(f.manager.OpenCount(), 0u);
}

TEST(DatabaseDialogs, OldFormatBesideAHeaderSetIsRefusedAndNothingChanges) {
  Fixture f;
  f.services.fileDialogAnswers = {Chose(f.folder / "games", 1, "*.TQH")};
  TQFileDatabase* set = f.manager.NewDatabaseDialog();
  ASSERT_NE(set, nullptr);
  f.manager.Release(set);
  // Keys that belong to the header set.
  for (const char* key : {"games.cko", "games.cpo", "games.ckn", "games.cpn"})
    std::ofstream(f.folder / key) << key;
  const auto before = Snapshot(f.folder);
  f.services.fileDialogAnswers = {Chose(f.folder / "games.tqf", 2, "*.TQF")};
  EXPECT_EQ(f.manager.NewDatabaseDialog(), nullptr);
  EXPECT_EQ(Snapshot(f.folder), before);
  EXPECT_EQ(f.services.CallsStartingWith("Status: ").size(), 1u);
}

// New over files of the name that outlived their database (a header set whose header
// file was deleted, the index of an old-format database without its games file) asks before it empties
// them, naming them; No (the default) keeps every byte. Empty left-overs go without a
// question.
TEST(DatabaseDialogs, NewOverFilesThatHoldDataAsksAndNoKeepsThem) {
  Fixture f;
  f.services.fileDialogAnswers = {Chose(f.folder / "games", 1, "*.TQH")};
  TQFileDatabase* set = f.manager.NewDatabaseDialog();
  ASSERT_NE(set, nullptr);
  TQGame game;
  game.header.record = HeaderRecord::Game();
  game.header.white = TQPlayer("Kept", "");
  ASSERT_EQ(set->AppendGame(game), kDbDone);
  f.manager.Release(set);
  fs::remove(f.folder / "games.tqh");
  std::ofstream(f.folder / "old.tqi") << "index of old.tqf";
  const auto before = Snapshot(f.folder);

  struct Case {
    const char* typed;
    int filter;
    const char* pattern;
    std::vector<std::string> named;
  } cases[] = {
      {"games", 1, "*.TQH", {"games.tqg", "games.tqa", "games.tqp", "games.tqt", "games.tqs", "games.tqc"}},
      {"games.tqh", 4, "*.TQH;*.TQF;*.PGN", {"games.tqg", "games.tqa"}},
      {"old", 2, "*.TQF", {"old.tqi"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    f.services.calls.clear();
    f.services.answers = {false};
    f.services.fileDialogAnswers = {Chose(f.folder / c.typed, c.filter, c.pattern)};
    EXPECT_EQ(f.manager.NewDatabaseDialog(), nullptr);
    const std::vector<std::string> asked = f.services.CallsStartingWith("AskYesNo: ");
    ASSERT_EQ(asked.size(), 1u);
    for (const std::string& name : c.named)
      EXPECT_NE(asked[0].find("\n" + (f.folder / name).string() + "\n"), std::string::npos) << name;
    EXPECT_EQ(Snapshot(f.folder), before);
    EXPECT_EQ(f.manager.OpenCount(), 0u);
  }

  // Yes empties them and makes the new set.
  f.services.calls.clear();
  f.services.answers = {true};
  f.services.fileDialogAnswers = {Chose(f.folder / "games", 1, "*.TQH")};
  set = f.manager.NewDatabaseDialog();
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->GetCount(), 0);
  EXPECT_EQ(f.services.CallsStartingWith("AskYesNo: ").size(), 1u);
  f.manager.Release(set);

  // Files of the name without a byte ask nothing.
  for (const char* ext : {".tqg", ".tqa", ".tqp"}) std::ofstream(f.folder / ("empty" + std::string(ext)));
  f.services.calls.clear();
  f.services.fileDialogAnswers = {Chose(f.folder / "empty", 1, "*.TQH")};
  set = f.manager.NewDatabaseDialog();
  ASSERT_NE(set, nullptr);
  EXPECT_TRUE(f.services.CallsStartingWith("AskYesNo: ").empty());
  f.manager.Release(set);
}

TEST(DatabaseDialogs, OpeningsKeyStaysWhenCancelledOrItsSourceIsMissing) {
  Fixture f;
  f.services.settings.programFolder = (f.folder / "program").string();
  fs::create_directories(f.folder / "program");
  f.services.fileDialogAnswers = {Chose(f.folder / "games", 1, "*.TQH")};
  TQFileDatabase* set = f.manager.NewDatabaseDialog();
  ASSERT_NE(set, nullptr);
  std::ofstream(f.folder / "games.cko") << "old key";
  std::ofstream(f.folder / "games.cpo") << "old positions";
  const auto before = Snapshot(f.folder);

  f.services.answers = {false};  // Cancel
  EXPECT_FALSE(f.manager.CreateOpeningsKey(*set, 2));
  EXPECT_EQ(Snapshot(f.folder), before);

  f.services.answers = {true};  // OK, but no STANDARD.CKO anywhere
  EXPECT_FALSE(f.manager.CreateOpeningsKey(*set, 2));
  EXPECT_EQ(Snapshot(f.folder), before);
  ASSERT_EQ(f.Errors().size(), 1u);
  EXPECT_NE(f.Errors()[0].find("STANDARD.CKO"), std::string::npos);

  // Only the position file missing: the same.
  std::ofstream(f.folder / "program" / "STANDARD.CKO") << "new key";
  f.services.answers = {true};
  EXPECT_FALSE(f.manager.CreateOpeningsKey(*set, 2));
  EXPECT_EQ(Bytes(f.folder / "games.cko"), "old key");
  EXPECT_EQ(Bytes(f.folder / "games.cpo"), "old positions");
  f.manager.Release(set);
}

// A header set "games" in the fixture's folder with `media` sound files.
void MakeSetWithMedia(Fixture& f, int media) {
  f.services.fileDialogAnswers = {Chose(f.folder / "games", 1, "*.TQH")};
  TQFileDatabase* set = f.manager.NewDatabaseDialog();
  ASSERT_NE(set, nullptr);
  f.manager.Release(set);
  fs::create_directories(f.folder / "games.wav");
  for (int i = 0; i < media; ++i) std::ofstream(f.folder / "games.wav" / (std::to_string(i) + ".wav")) << i;
}

TEST(DatabaseDialogs, ArchiveHoldsEveryMediaFile) {
  Fixture f;
  MakeSetWithMedia(f, 9000);
  fs::create_directories(f.folder / "store");
  f.services.fileDialogAnswers = {Chose(f.folder / "store" / "games.tqv")};
  ASSERT_TRUE(f.manager.CreateArchive((f.folder / "games.tqh").string()));
  EXPECT_EQ(f.services.CallsStartingWith("WarningBox: NOTEXT = ").size(), 1u);
  Archive archive(f.folder / "store" / "games.tqv");
  int media = 0;
  for (int32_t i = 0; !archive.EntryName(i).empty(); ++i)
    if (archive.EntryName(i).rfind("games.wav/", 0) == 0) ++media;
  EXPECT_EQ(media, 9000);
}

TEST(DatabaseDialogs, ArchiveOpensFromTheDialogUnlessTheDiskIsSmallOrItIsDamaged) {
  Fixture f;
  MakeSetWithMedia(f, 3);
  fs::create_directories(f.folder / "store");
  const fs::path packed = f.folder / "store" / "games.tqv";
  f.services.fileDialogAnswers = {Chose(packed)};
  ASSERT_TRUE(f.manager.CreateArchive((f.folder / "games.tqh").string()));
  const std::string bytes = Bytes(packed);

  // A small disk refuses, a flipped byte is a CRC error; neither opens anything.
  f.manager.SetFreeSpaceProbe([](const std::string&) { return uint64_t{0}; });
  f.services.calls.clear();
  EXPECT_EQ(f.manager.OpenArchive(packed.string()), nullptr);
  ASSERT_EQ(f.Errors().size(), 1u);
  EXPECT_EQ(f.Errors()[0].rfind("ErrorBox: Not enough disk space on ", 0), 0u) << f.Errors()[0];
  f.manager.SetFreeSpaceProbe({});

  fs::create_directories(f.folder / "bad");
  std::string flipped = bytes;
  flipped[flipped.size() - 3] = static_cast<char>(flipped[flipped.size() - 3] ^ 0x40);
  std::ofstream(f.folder / "bad" / "games.tqv", std::ios::binary) << flipped;
  f.services.calls.clear();
  EXPECT_EQ(f.manager.OpenArchive((f.folder / "bad" / "games.tqv").string()), nullptr);
  EXPECT_EQ(f.Errors(), std::vector<std::string>{"ErrorBox: CRC error"});

  // Chosen in the open dialog: unpacked beside the archive and opened.
  f.services.calls.clear();
  f.services.fileDialogAnswers = {Chose(packed, 5, "*.TQV")};
  TQFileDatabase* opened = f.manager.OpenWithDialog();
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(fs::path(opened->BasePath()), f.folder / "store" / "games");
  EXPECT_TRUE(fs::exists(f.folder / "store" / "games.wav" / "2.wav"));
  EXPECT_FALSE(fs::exists(packed));
  EXPECT_TRUE(f.Errors().empty());
  f.manager.Release(opened);
}

}  // namespace
}  // namespace zh
