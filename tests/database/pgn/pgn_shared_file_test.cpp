// One PGN file written by more than one program: a save goes after the games that
// another program appended meanwhile, and is refused, with the file left as it is, when
// the file was changed in any other way; a replace in a changed file is refused too.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "core/temp_dir.h"
#include "database/database.h"
#include "database/game/game_item.h"
#include "database/headerset/tqg_database.h"
#include "database/pgn/pgn_database.h"
#include "database/pgn/pgn_reader.h"
#include "shell/message_ids.h"
#include "support/pgn_corpus.h"
#include "support/recording_services.h"

namespace zh {
namespace {

namespace fs = std::filesystem;

constexpr const char* kThreeGames =
    "[Event \"one\"]\n\n1. e4 e5 *\n\n[Event \"two\"]\n\n1. d4 d5 2. c4 *\n\n[Event \"three\"]\n\n1. c4 *\n";

TQGame Game(const std::string& pgn) {
  TQGame game;
  ReadPgnGame(pgn, game, {"t", 1, false});
  return game;
}

std::string Text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// pgn-extract's moves of every game in the file.
std::vector<std::vector<std::string>> Moves(const fs::path& path) {
  return test::PgnExtractMovetexts(ZH_PGN_EXTRACT, "-Wsan", path.string());
}

class PgnSharedFileTest : public ::testing::Test {
 protected:
  void SetUp() override { Write(pgn_, kThreeGames); }

  test::TempDir scratch_;
  std::string base_ = (scratch_.Path() / "games").string();
  fs::path pgn_ = base_ + ".pgn";
};

// Two programs save in turn, each with the file indexed before the other's save: every
// save lands after the other's games, and what was in the file stays byte for byte.
TEST_F(PgnSharedFileTest, TwoDatabasesOverOneFileKeepEachOthersGames) {
  PgnDatabase first(base_, false), second(base_, false);
  ASSERT_EQ(first.GetCount(), 3);
  ASSERT_EQ(second.GetCount(), 3);
  TQGame a = Game("[Event \"first\"]\n1. Nf3 Nf6 *"), b = Game("[Event \"second\"]\n1. b3 e5 *"),
         c = Game("[Event \"first again\"]\n1. g3 g6 *");
  ASSERT_EQ(first.AppendGame(a), kDbDone);
  const std::string afterFirst = Text(pgn_);
  ASSERT_EQ(second.AppendGame(b), kDbDone);
  EXPECT_EQ(b.number, 5);
  EXPECT_EQ(second.GetCount(), 5);
  const std::string afterSecond = Text(pgn_);
  EXPECT_EQ(afterSecond.substr(0, afterFirst.size()), afterFirst);
  ASSERT_EQ(first.AppendGame(c), kDbDone);
  EXPECT_EQ(first.GetCount(), 6);
  EXPECT_EQ(Text(pgn_).substr(0, afterSecond.size()), afterSecond);

  const auto moves = Moves(pgn_);
  ASSERT_EQ(moves.size(), 6u);
  EXPECT_EQ(moves[3], (std::vector<std::string>{"Nf3", "Nf6"}));
  EXPECT_EQ(moves[4], (std::vector<std::string>{"b3", "e5"}));
  EXPECT_EQ(moves[5], (std::vector<std::string>{"g3", "g6"}));
  // Both read every game as it stands.
  for (PgnDatabase* db : {&first, &second}) {
    GameHeader header;
    ASSERT_EQ(db->ReadHeader(5, header), kDbDone);
    EXPECT_EQ(header.tournament.Title(), "second");
  }
}

// A third writer changes the file between the open and the save. Whole games (or blank
// lines) after the old end are read in and the save goes after them; anything else
// refuses the save and leaves the file as the writer left it, with the database now
// showing the file as it is, so that the next save goes in. A replace is refused on
// every change.
TEST_F(PgnSharedFileTest, ASaveIntoAFileChangedByAnotherWriterKeepsItsGamesOrIsRefused) {
  const std::string twoMore = "\n[Event \"third\"]\n\n1. h3 *\n\n[Event \"fourth\"]\n\n1. a3 a6 *\n";
  const std::string text = kThreeGames;
  const struct Case {
    const char* name;
    std::function<void(const fs::path&)> change;
    int games;   // in the file after the change
    bool kept;   // the save goes in after them
  } cases[] = {
      {"grown by two games", [&](const fs::path& p) { std::ofstream(p, std::ios::app) << twoMore; }, 5, true},
      {"grown by blank lines", [](const fs::path& p) { std::ofstream(p, std::ios::app) << "\n\n"; }, 3, true},
      {"last game given a comment", [](const fs::path& p) { std::ofstream(p, std::ios::app) << "{ late }\n"; },
       3, false},
      {"last game cut off", [&](const fs::path& p) { fs::resize_file(p, text.find("[Event \"three\"]")); }, 2,
       false},
      {"last move changed in place",
       [&](const fs::path& p) {
         std::string t = text;
         t.replace(t.rfind("c4"), 2, "d4");
         Write(p, t);
       },
       3, false},
      {"first game changed, renamed over",
       [&](const fs::path& p) {
         std::string t = text;
         t.replace(t.find("e5"), 2, "c5");
         Write(p.string() + ".new", t);
         fs::rename(p.string() + ".new", p);
       },
       3, false},
      {"a game put in front",
       [&](const fs::path& p) { Write(p, "[Event \"zero\"]\n\n1. f4 *\n\n" + text); }, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(pgn_, text);
    PgnDatabase saving(base_, false), replacing(base_, false);
    ASSERT_EQ(saving.GetCount(), 3);
    c.change(pgn_);
    const std::string changed = Text(pgn_);

    TQGame game = Game("[Event \"saved\"]\n1. Nc3 Nc6 *");
    EXPECT_EQ(replacing.ReplaceGame(2, game), kDbChangedElsewhere);
    EXPECT_EQ(Text(pgn_), changed);
    EXPECT_EQ(replacing.GetCount(), c.games);

    if (c.kept) {
      ASSERT_EQ(saving.AppendGame(game), kDbDone);
      EXPECT_EQ(saving.GetCount(), c.games + 1);
      EXPECT_EQ(Text(pgn_).substr(0, changed.size()), changed);
      const auto moves = Moves(pgn_);
      ASSERT_EQ(moves.size(), static_cast<size_t>(c.games + 1));
      EXPECT_EQ(moves.back(), (std::vector<std::string>{"Nc3", "Nc6"}));
    } else {
      EXPECT_EQ(saving.AppendGame(game), kDbChangedElsewhere);
      EXPECT_EQ(Text(pgn_), changed);
      EXPECT_EQ(saving.GetCount(), c.games);
      // Saved again, the game goes after the file as it now is.
      ASSERT_EQ(saving.AppendGame(game), kDbDone);
      EXPECT_EQ(Text(pgn_).substr(0, changed.size()), changed);
      EXPECT_EQ(saving.GetCount(), c.games + 1);
    }
  }
}

// Another program in the middle of its writes holds the file's lock: the save and the
// replace say that the file is in use and leave it alone.
TEST_F(PgnSharedFileTest, AFileLockedByAnotherWriterIsInUse) {
  PgnDatabase db(base_, false);
  ASSERT_EQ(db.GetAccess(), 3);
  const int holder = open(pgn_.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
  TQGame game = Game("[Event \"saved\"]\n1. Nc3 Nc6 *");
  EXPECT_EQ(db.AppendGame(game), kDbInUse);
  EXPECT_EQ(db.ReplaceGame(1, game), kDbInUse);
  EXPECT_EQ(Text(pgn_), kThreeGames);
  close(holder);
  EXPECT_EQ(db.AppendGame(game), kDbDone);
  EXPECT_EQ(db.GetCount(), 4);
}

// Another program cuts the file short while the list shows it: the games past the new
// end can no longer be read and say so (the map's pages past a file's end cannot be
// touched), and those before it still read.
TEST_F(PgnSharedFileTest, GamesPastTheEndOfAFileCutShortElsewhereAreReadErrors) {
  std::string many;
  for (int i = 1; i <= 40; ++i)
    many += "[Event \"game " + std::to_string(i) + "\"]\n{" + std::string(400, 'x') + "}\n1. e4 e5 *\n\n";
  Write(pgn_, many);
  PgnDatabase db(base_, false);
  ASSERT_EQ(db.GetCount(), 40);
  TQGame game;
  GameHeader header;
  ASSERT_EQ(db.ReadGame(40, game, true), kDbDone);
  fs::resize_file(pgn_, 1000);
  EXPECT_EQ(db.ReadGame(40, game, true), kDbReadError);
  EXPECT_EQ(db.ReadHeader(39, header), kDbReadError);
  EXPECT_EQ(db.ReadGame(1, game, true), kDbDone);
  EXPECT_EQ(game.header.tournament.Title(), "game 1");
}

// Another program rewrites the file in place (as a copy over it does: emptied, then
// written) and cuts it, over and over, while its games are listed, read and copied:
// each read gives the game or a read error, a copy stores what it could read, and the
// program goes on. The file is never mapped, so no page of it vanishes under a read.
TEST_F(PgnSharedFileTest, AFileRewrittenAndCutWhileItIsReadNeverEndsTheProgram) {
  constexpr int kGames = 300;
  std::string whole;
  for (int i = 1; i <= kGames; ++i)
    whole += "[Event \"game " + std::to_string(i) + "\"]\n{" + std::string(200, 'x') + "}\n1. e4 e5 2. Nf3 Nc6 *\n\n";
  Write(pgn_, whole);
  std::atomic<bool> done{false};
  std::thread other([&] {
    while (!done) {
      Write(pgn_, whole);
      if (truncate(pgn_.c_str(), static_cast<off_t>(whole.size() * 3 / 10)) != 0) break;
    }
  });
  const auto readable = [](int rc) { return rc == kDbDone || rc == kDbReadError; };
  for (int round = 0; round < 200; ++round) {
    PgnDatabase db(base_, false);
    const int count = db.GetCount();
    ASSERT_LE(count, kGames);
    for (int k = 1; k <= count; ++k) {
      GameHeader header;
      EXPECT_TRUE(readable(db.ReadHeader(k, header))) << k;
      if (k % 10 == 0) {
        TQGame game;
        EXPECT_TRUE(readable(db.ReadGame(k, game, false))) << k;
      }
    }
  }
  const std::string target = (scratch_.Path() / "copied").string();
  for (int round = 0; round < 3; ++round) {
    PgnDatabase source(base_, false);
    int last = source.GetCount();
    {
      TqgDatabase set(target, true);
      ASSERT_EQ(set.ErrorState(), kDbDone);
      CopyOptions options;
      const int rc = set.CopyGameRange(source, 1, last, options);
      EXPECT_TRUE(rc == kDbDone || rc == kDbStopped) << rc;
      EXPECT_LE(set.GetCount(), last);
    }
    for (const char* e : {".tqh", ".tqg", ".tqa", ".tqp", ".tqt", ".tqc", ".tqs", ".tqb", ".tqj"})
      fs::remove(target + e);
  }
  done = true;
  other.join();
  Write(pgn_, whole);
  PgnDatabase again(base_, false);
  EXPECT_EQ(again.GetCount(), kGames);
}

// A file whose last game stops inside a comment, a variation or its tags takes no game
// after it (it would be read as part of that game, by pgn-extract as well): the save is
// refused and the file stays as it was. A last game that only lacks its result or its
// line end takes the save, which pgn-extract then reads as the file's last game.
TEST_F(PgnSharedFileTest, NoGameGoesAfterALastGameLeftInsideACommentAVariationOrItsTags) {
  const struct Case {
    const char* name;
    std::string text;
    bool refused;
  } cases[] = {
      {"comment", "[Event \"one\"]\n\n1. e4 e5 {a note cut", true},
      {"comment with a line end", "[Event \"one\"]\r\n\r\n1. e4 e5 {a note\r\n", true},
      {"variation", "[Event \"one\"]\n\n1. e4 e5 (1... c5 2. Nf3", true},
      {"comment in a variation", "[Event \"one\"]\n\n1. e4 e5 (1... c5 {why", true},
      {"tags", "[Event \"one\"]\n[White \"W\"]\n", true},
      {"tag line", "[Event \"one\"]\n[Whi", true},
      {"no result", "[Event \"one\"]\n\n1. e4 e5", false},
      {"closed comment and variation", "[Event \"one\"]\n\n1. e4 {a} (1. d4 {b}) e5 *\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(pgn_, c.text);
    PgnDatabase db(base_, false);
    ASSERT_EQ(db.GetCount(), 1);
    TQGame game = Game("[Event \"saved\"]\n1. Nc3 Nc6 *");
    if (c.refused) {
      EXPECT_EQ(db.AppendGame(game), kDbLastGameOpen);
      EXPECT_EQ(Text(pgn_), c.text);
      EXPECT_EQ(db.GetCount(), 1);
      continue;
    }
    ASSERT_EQ(db.AppendGame(game), kDbDone);
    EXPECT_EQ(Text(pgn_).substr(0, c.text.size()), c.text);
    const auto moves = Moves(pgn_);
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves.back(), (std::vector<std::string>{"Nc3", "Nc6"}));
    PgnDatabase again(base_, false);
    ASSERT_EQ(again.GetCount(), 2);
    GameHeader header;
    ASSERT_EQ(again.ReadHeader(2, header), kDbDone);
    EXPECT_EQ(header.tournament.Title(), "saved");
  }
}

// A copy into such a file stops at its first game with the save error, which says why
// and names the file; the file stays as it was.
TEST_F(PgnSharedFileTest, ACopyIntoAFileWhoseLastGameIsLeftOpenSaysWhy) {
  test::RecordingServices services;
  services.texts[msg::M_PGN_LAST_GAME_OPEN] = "Left open.";
  const std::string open = "[Event \"one\"]\n\n1. e4 e5 {a note cut";
  const std::string source = (scratch_.Path() / "source").string();
  Write(source + ".pgn", kThreeGames);
  Write(pgn_, open);
  PgnDatabase from(source, false), into(base_, false);
  int last = 3;
  CopyOptions options;
  EXPECT_EQ(into.CopyGameRange(from, 1, last, options), kDbWriteError);
  EXPECT_EQ(services.CallsStartingWith("ErrorBox"),
            std::vector<std::string>{"ErrorBox: Save game error\ngame no 1\nLeft open.\n" + pgn_.string()});
  EXPECT_EQ(Text(pgn_), open);
}

// A UTF-16 file (either byte order, with or without its byte-order mark) is not read as
// games: it opens with its own error, lists nothing, and no save goes into it.
TEST_F(PgnSharedFileTest, AUtf16FileIsNeitherReadAsGamesNorWritten) {
  for (const bool little : {true, false})
  for (const bool marked : {true, false}) {
    SCOPED_TRACE(std::string(little ? "little-endian" : "big-endian") + (marked ? ", marked" : ", no mark"));
    std::string bytes = !marked ? "" : little ? "\xFF\xFE" : "\xFE\xFF";
    for (const char c : std::string(kThreeGames)) bytes += little ? std::string{c, '\0'} : std::string{'\0', c};
    Write(pgn_, bytes);
    PgnDatabase db(base_, false);
    EXPECT_EQ(db.ErrorState(), kDbUtf16Text);
    EXPECT_EQ(db.GetCount(), 0);
    TQGame game = Game("[Event \"saved\"]\n1. Nc3 Nc6 *");
    EXPECT_NE(db.AppendGame(game), kDbDone);
    EXPECT_NE(db.ReplaceGame(1, game), kDbDone);
    EXPECT_EQ(Text(pgn_), bytes);
  }
}

// A UTF-16 file without a mark whose text opens with letters outside the 8-bit range
// (a Cyrillic comment, whose letters hold no NUL byte) is told by the NULs of the longer
// start, in either byte order; a start with NULs that is no UTF-16 text is read, but
// no game is written into it.
TEST_F(PgnSharedFileTest, AFileWhoseStartHoldsNulsIsNeverWritten) {
  std::u16string text = u"{\u0416\u0443\u043a \u043f\u0430\u0440\u0442\u0438\u0438}\n";
  for (const char c : std::string(kThreeGames)) text += static_cast<char16_t>(c);
  for (const bool little : {true, false}) {
    SCOPED_TRACE(little ? "little-endian" : "big-endian");
    std::string bytes;
    for (const char16_t unit : text) {
      const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
      bytes += little ? std::string{low, high} : std::string{high, low};
    }
    Write(pgn_, bytes);
    PgnDatabase db(base_, false);
    EXPECT_EQ(db.ErrorState(), kDbUtf16Text);
    EXPECT_EQ(db.GetCount(), 0);
    TQGame game = Game("[Event \"saved\"]\n1. Nc3 Nc6 *");
    EXPECT_NE(db.AppendGame(game), kDbDone);
    EXPECT_EQ(Text(pgn_), bytes);
  }
  // NULs on both sides, or a stray two on one side (in a UTF-8 comment): no UTF-16
  // text, but no 8-bit text either. The games are listed; a save says why it is refused.
  test::RecordingServices services;
  services.texts[msg::M_PGN_NUL_BYTES] = "NUL bytes.";
  const std::string source = (scratch_.Path() / "source").string();
  Write(source + ".pgn", kThreeGames);
  const std::string utf8 = "{Schl\xC3\xBCssel}\n" + std::string(kThreeGames);
  for (const std::vector<size_t>& nuls : {std::vector<size_t>{3, 8, 15}, std::vector<size_t>{2, 8}}) {
    SCOPED_TRACE(nuls.size());
    std::string bytes = utf8;
    for (const size_t at : nuls) bytes[at] = '\0';
    Write(pgn_, bytes);
    PgnDatabase db(base_, false);
    EXPECT_EQ(db.ErrorState(), kDbDone);
    EXPECT_EQ(db.GetCount(), 3);
    TQGame game = Game("[Event \"saved\"]\n1. Nc3 Nc6 *");
    EXPECT_EQ(db.AppendGame(game), kDbNulBytes);
    EXPECT_NE(db.ReplaceGame(1, game), kDbDone);
    PgnDatabase from(source, false);
    int last = 3;
    CopyOptions options;
    services.calls.clear();
    EXPECT_EQ(db.CopyGameRange(from, 1, last, options), kDbWriteError);
    EXPECT_EQ(services.CallsStartingWith("ErrorBox"),
              std::vector<std::string>{"ErrorBox: Save game error\ngame no 1\nNUL bytes.\n" + pgn_.string()});
    EXPECT_EQ(Text(pgn_), bytes);
  }
}

// The file as the list shows it is read again when another program changed it:
// appended games come in, and an unchanged file keeps its index.
TEST_F(PgnSharedFileTest, ARefreshReadsAFileThatAnotherProgramChanged) {
  PgnDatabase db(base_, false);
  ASSERT_EQ(db.GetCount(), 3);
  EXPECT_EQ(db.GetFilePath(), pgn_.string());
  std::ofstream(pgn_, std::ios::app) << "\n[Event \"four\"]\n\n1. h3 *\n";
  EXPECT_EQ(db.GetCount(), 3);
  db.Refresh();
  EXPECT_EQ(db.GetCount(), 4);
  GameHeader header;
  ASSERT_EQ(db.ReadHeader(4, header), kDbDone);
  EXPECT_EQ(header.tournament.Title(), "four");
}

}  // namespace
}  // namespace zh
