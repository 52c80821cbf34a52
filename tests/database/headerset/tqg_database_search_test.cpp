// The search of a header set: name pre-filter, booster fast path and plain loop, and
// the walks that find a stored game or text again; checked against pgn-extract's
// selections of the same games.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/rules/board.h"
#include "core/temp_dir.h"
#include "core/toolbox/big_endian.h"
#include "shell/message_ids.h"
#include "database/game/game_cursor.h"
#include "database/file_database.h"
#include "database/game/game_item.h"
#include "database/headerset/header_library.h"
#include "database/keys/booster_criteria.h"
#include "database/keys/search_booster.h"
#include "database/masks/motif_mask.h"
#include "database/masks/search_mask.h"
#include "database/pgn/pgn_reader.h"
#include "database/headerset/tqg_database.h"
#include "database/game_test_util.h"
#include "database/corpus_game.h"
#include "database/position_mask.h"
#include "support/search_masks.h"
#include "support/eco_lines.h"
#include "support/file_bytes.h"
#include "support/recording_services.h"
#include "support/search_corpus.h"

namespace zh {
namespace {

std::vector<int32_t> Numbers(const SortedLONGArr& hits) {
  return {hits.Data(), hits.Data() + hits.Count()};
}

class TqgSearch : public ::testing::Test {
 protected:
  std::string Base() const { return (dir / "games").string(); }
  // Without `booster` the new set's own search booster goes before the games do, so
  // that a test can write one of its own.
  std::unique_ptr<TqgDatabase> Fill(const std::vector<test::CorpusGame>& games, bool booster = true) {
    if (!booster) {
      { TqgDatabase made(Base(), true); }
      std::filesystem::remove(Base() + ".tqb");
    }
    auto db = std::make_unique<TqgDatabase>(Base(), booster);
    EXPECT_EQ(db->ErrorState(), 0);
    // One update, as an import makes it: the games are committed in batches.
    EXPECT_EQ(db->CheckDiskSpace(*db, static_cast<int>(games.size())), 0);
    for (const auto& c : games) {
      TQGame game = test::CorpusGameOf(c);
      EXPECT_EQ(db->AppendGame(game), 0);
    }
    db->EndUpdate();
    return db;
  }

  test::TempDir dir;
  test::RecordingServices services;
};

// Last-name prefixes as pgn-extract selects them by White, Black or both, and a
// position reached, over the same games as PGN.
TEST_F(TqgSearch, SelectsTheGamesPgnExtractSelects) {
  const auto lines = test::EcoLinesUci(ZH_PGN_EXTRACT);
  ASSERT_FALSE(lines.empty());
  const auto corpus = test::SearchCorpus(lines, test::ReferenceGames(20000), 31);
  const auto db = Fill(corpus);
  const std::string pgnPath = (dir / "games.pgn").string();
  std::ofstream(pgnPath) << test::CorpusPgn(corpus);

  struct Case {
    const char* white;
    const char* black;
  } cases[] = {
      {"M", ""},   {"Mü", ""},  {"Möller", ""}, {"Ö", ""},  {"", "S"},       {"", "Šimek"},
      {"Z", "Z"},  {"Ø", "M"},  {"", "Sch"},    {"Mz", ""}, {"Mayer", "Nu"}, {"Q", ""},
  };
  for (const Case& c : cases) {
    std::string arguments;
    if (*c.white) arguments += " \"-Tw" + std::string(c.white) + "\"";
    if (*c.black) arguments += " \"-Tb" + std::string(c.black) + "\"";
    const auto expected = test::PgnExtractRounds(ZH_PGN_EXTRACT, arguments, pgnPath);
    test::PositionMask mask;
    mask.header.SetPlayers(c.white, "", c.black, "", false);
    services.calls.clear();
    const auto hits = db->Search(mask, nullptr);
    EXPECT_EQ(Numbers(*hits), expected) << arguments;
    const auto plain = [](const char* name) { return !*name || (name[0] >= 'A' && name[0] <= 'Z'); };
    if (plain(c.white) && plain(c.black)) {
      EXPECT_TRUE(services.CallsStartingWith("Status: Scanning").empty()) << arguments;
    }
  }

  // The position after 1.e4 c5 2.Nf3 d6 3.d4 cxd4, also reached by transposition.
  const char* line = "e2e4 c7c5 g1f3 d7d6 d2d4 c5d4";
  std::ofstream(dir / "line.pgn") << "1. e2e4 c7c5 2. g1f3 d7d6 3. d2d4 c5d4 *\n";
  const auto expected = test::PgnExtractRounds(ZH_PGN_EXTRACT, "-x" + (dir / "line.pgn").string(), pgnPath);
  ASSERT_GT(expected.size(), 5u);
  test::PositionMask mask;
  mask.motifOn = true;
  mask.SetTarget(line);
  EXPECT_EQ(Numbers(*db->Search(mask, nullptr)), expected);
}

// A search booster of kind 1 over games 1..records whose record admits a motif
// square exactly for the games in `admitted`.
void WriteBooster(const std::string& base, int records, const std::vector<int>& admitted) {
  SearchBooster booster(base, "tqb", true, SearchBooster::kScanKind);
  ASSERT_EQ(booster.Status(), 0);
  std::vector<uint8_t> bytes(static_cast<size_t>(records) * 52);
  for (int n = 1; n <= records; ++n) {
    BoosterRecord record;
    record.words[0] = 0;  // every count 7 or more, no material bits needed
    record.words[2] = record.words[4] = 0xFFFFFFFFu;  // every material class
    const bool admit = std::find(admitted.begin(), admitted.end(), n) != admitted.end();
    record.words[8] = admit ? 0xFFFFFFFFu : 0;
    booster.Pack(record, bytes.data() + (n - 1) * 52);
  }
  ASSERT_EQ(booster.WriteRecords(1, static_cast<uint32_t>(records), bytes.data()), 0);
}

// The booster a set gets as games are appended is what the program makes again from
// the stored games: for a missing booster, one that fell behind, one of another set
// that runs past the games, and for the games of a fast copy from a source with its
// booster or without.
TEST_F(TqgSearch, ABoosterFilledLaterHoldsTheRecordsOfTheAppends) {
  const auto corpus = test::SearchCorpus(test::EcoLinesUci(ZH_PGN_EXTRACT), 240, 7);
  Fill(corpus).reset();
  const std::string booster = Base() + ".tqb";
  const std::vector<uint8_t> appended = test::FileBytes(booster);
  ASSERT_EQ(appended.size(), 241u * 52);
  const auto records = [&](const std::string& path) {
    std::vector<uint8_t> bytes = test::FileBytes(path);
    bytes.resize(std::min(bytes.size(), appended.size()));
    return bytes;
  };
  {
    // A longer set's booster past the games.
    TqgDatabase longer((dir / "longer").string(), true);
    for (int i = 0; i < 2; ++i)
      for (const auto& c : corpus) {
        TQGame game = test::CorpusGameOf(c);
        ASSERT_EQ(longer.AppendGame(game), 0);
      }
  }
  const std::vector<std::pair<const char*, std::function<void()>>> damages = {
      {"missing", [&] { std::filesystem::remove(booster); }},
      {"behind", [&] {
         SearchBooster b(Base(), "tqb", false, SearchBooster::kScanKind);
         ASSERT_EQ(b.LowerRecordCount(100), 0);
         ASSERT_EQ(b.File().WriteBack(), 0);
       }},
      {"past the games", [&] {
         std::filesystem::copy_file((dir / "longer.tqb"), booster,
                                    std::filesystem::copy_options::overwrite_existing);
       }}};
  for (const auto& [label, damage] : damages) {
    SCOPED_TRACE(label);
    damage();
    TqgDatabase db(Base(), false);
    ASSERT_EQ(db.CompleteSearchBooster(true), 0);
    ASSERT_EQ(db.GetSearchBooster()->RecordCount(), 241u);
    db.FlushAll();
    EXPECT_EQ(records(booster), appended);
  }

  for (const bool sourceBooster : {true, false}) {
    SCOPED_TRACE(sourceBooster);
    if (!sourceBooster) std::filesystem::remove(booster);
    TqgDatabase source(Base(), false);
    const std::string name = sourceBooster ? "copy" : "traced";
    {
      TqgDatabase target((dir / name).string(), true);
      int last = 240;
      CopyOptions options;
      ASSERT_EQ(target.CopyGameRange(source, 1, last, options), 0);
      target.EndUpdate();
      ASSERT_EQ(target.GetCount(), 240);
    }
    EXPECT_EQ(records((dir / name).string() + ".tqb"), appended);
  }
}

// Filling 5,000 records or more shows the count on the status line as it goes; a
// smaller fill shows nothing.
TEST_F(TqgSearch, ALargeBoosterFillShowsItsCount) {
  const std::vector<test::CorpusGame> games(5001, {"Lasker, Emanuel", "Nunn, John", {"e2e4"}});
  const auto db = Fill(games, false);
  services.texts[msg::M_SEARCH_BOOSTER_FILL] = "Filling";
  services.calls.clear();
  ASSERT_EQ(db->CompleteSearchBooster(true), 0);
  EXPECT_EQ(services.CallsStartingWith("Status: Filling"),
            (std::vector<std::string>{"Status: Filling: 5000/5001", "Status: Filling: 5001/5001"}));
  ASSERT_EQ(db->GetSearchBooster()->LowerRecordCount(3), 0);
  services.calls.clear();
  ASSERT_EQ(db->CompleteSearchBooster(false), 0);
  EXPECT_TRUE(services.CallsStartingWith("Status: Filling").empty());
  EXPECT_EQ(db->GetSearchBooster()->RecordCount(), 5002u);
}

TEST_F(TqgSearch, EmptyMaskSearchesNothing) {
  const auto db = Fill({{"Lasker, Emanuel", "Nunn, John", {"e2e4"}}});
  test::PositionMask mask;
  EXPECT_EQ(db->SearchBegin(mask), 999999999);
  db->SearchEnd();
  EXPECT_EQ(db->Search(mask, nullptr)->Count(), 0u);
}

// 1,000 games that all reach the position; the booster knows games 1-900 and admits
// the odd ones, game 5 is deleted.
TEST_F(TqgSearch, BoostersNarrowTheGamesTheyCover) {
  std::vector<test::CorpusGame> games(1000, {"Lasker, Emanuel", "Nunn, John", {"e2e4", "e7e5", "g1f3"}});
  const auto db = Fill(games, false);
  ASSERT_EQ(db->SetDeleted(5, true), 0);
  std::vector<int> odd;
  for (int n = 1; n <= 900; n += 2) odd.push_back(n);
  WriteBooster(Base(), 900, odd);
  ASSERT_EQ(db->OpenSearchBooster(false), 0);

  services.texts[630] = "Candidates";
  services.texts[631] = "Games";
  test::PositionMask mask;
  mask.motifOn = true;
  mask.squares[0] = 1;
  mask.SetTarget("e2e4 e7e5");
  std::vector<int32_t> expected;
  for (int n : odd)
    if (n != 5) expected.push_back(n);
  for (int n = 901; n <= 1000; ++n) expected.push_back(n);
  EXPECT_EQ(Numbers(*db->Search(mask, nullptr)), expected);
  EXPECT_EQ(services.CallsStartingWith("ProgressLine"),
            (std::vector<std::string>{"ProgressLine: Candidates / 450", "ProgressLine: Games / 450",
                                      "ProgressLine: Games / 100"}));

  // With a header criterion the fast path is not taken; the booster still refuses.
  mask.header.SetPlayers("Lasker", "", "", "", false);
  const auto hits = db->Search(mask, nullptr);
  EXPECT_EQ(hits->Count(), expected.size() + 1);  // the deleted game matches the loop
  EXPECT_EQ(db->GetSearchCounters().boosterRefused, 450);
}

TEST_F(TqgSearch, BoosterOfAnotherKindPassesEveryGame) {
  std::vector<test::CorpusGame> games(50, {"Lasker, Emanuel", "Nunn, John", {"d2d4", "d7d5"}});
  games[7].moves = {"e2e4"};
  const auto db = Fill(games, false);
  { SearchBooster booster(Base(), "tqb", true, 0); ASSERT_EQ(booster.Status(), 0); }
  ASSERT_EQ(db->OpenSearchBooster(false), 0);
  test::PositionMask mask;
  mask.motifOn = true;
  mask.squares[0] = ~0ull;
  mask.SetTarget("d2d4");
  std::vector<int32_t> expected;
  for (int n = 1; n <= 50; ++n)
    if (n != 8) expected.push_back(n);
  EXPECT_EQ(Numbers(*db->Search(mask, nullptr)), expected);
}

// Men taken do not come back: a trace stops once fewer are left than the mask needs,
// and the search still finds what the whole main line holds.
TEST_F(TqgSearch, TracesStopOnceTooFewMenAreLeft) {
  const auto db = Fill({{"Lasker, Emanuel", "Nunn, John", {"e2e4", "d7d5", "e4d5", "d8d5", "b1c3", "d5a5", "g1f3"}}});
  TQGame game;
  for (const auto& [floor, plies] : {std::pair{0, 7}, std::pair{31, 4}, std::pair{32, 3}, std::pair{33, 0}}) {
    MainLineTrace trace;
    trace.menFloor = floor;
    ASSERT_EQ(db->ReadGameTrace(1, trace, game, 600), 0);
    EXPECT_EQ(trace.moves.size(), static_cast<size_t>(plies)) << floor;
  }
  test::PositionMask mask;
  mask.motifOn = true;
  mask.SetTarget("e2e4 d7d5 e4d5 d8d5 b1c3");
  EXPECT_EQ(mask.MinimumMen(), 30);
  EXPECT_EQ(db->Search(mask, nullptr)->Count(), 1u);
  mask.SetTarget("e2e4 d7d5 e4d5 d8d5 b1c3 d5a5 g1f3");
  EXPECT_EQ(db->Search(mask, nullptr)->Count(), 1u);
}

// Games of the item tests: a rook ending with pawns, an opening, two queens and two
// rooks for White, a rook ending without pawns.
constexpr const char* kPawnEnding =
    "[SetUp \"1\"]\n[FEN \"4k2r/pp6/8/8/8/8/PP6/R3K3 w - - 0 1\"]\n\n1. Kd2 Kd7 2. Kd3 Kd6 *";
constexpr const char* kOpeningLine = "1. e4 e5 2. Nf3 Nc6 *";
constexpr const char* kTwoQueens =
    "[SetUp \"1\"]\n[FEN \"r3k3/8/8/8/8/8/8/RQQ1K2R w - - 0 1\"]\n\n1. Kd2 Kd7 *";
constexpr const char* kBareEnding = "[SetUp \"1\"]\n[FEN \"4k2r/8/8/8/8/8/8/R3K3 w - - 0 1\"]\n\n1. Kd2 Kd7 *";

TQGame PgnGame(const char* text) {
  TQGame game;
  EXPECT_EQ(ReadPgnGame(text, game, {"t", 1, false}), 0);
  return game;
}

// White holds two queens and two rooks.
SearchMask QueensAndRooks() {
  SearchMask m;
  m.materialOn = 1;
  MaterialMask& mm = m.material;
  mm.requiredPlies = 1;
  mm.ranges[MaterialMask::kQueens] = {2, 0, 9, 9};
  mm.ranges[MaterialMask::kRooks] = {2, 0, 10, 10};
  for (auto g : {MaterialMask::kBishops, MaterialMask::kKnights}) mm.ranges[g] = {0, 0, 10, 10};
  mm.ranges[MaterialMask::kPawns] = {0, 0, 8, 8};
  mm.ranges[MaterialMask::kMinors] = {0, 0, 16, 16};
  mm.ranges[MaterialMask::kPieces] = {0, 0, 16, 16};
  return m;
}

// No pawns on the board, any pieces.
SearchMask NoPawns() {
  SearchMask m = QueensAndRooks();
  m.material.eitherColour = 1;
  m.material.ranges[MaterialMask::kQueens] = {0, 0, 9, 9};
  m.material.ranges[MaterialMask::kRooks] = {0, 0, 10, 10};
  m.material.ranges[MaterialMask::kPawns] = {0, 0, 0, 0};
  return m;
}

// White's king on d3 at any move.
SearchMask KingOnD3() {
  SearchMask m;
  m.motifOn = 1;
  m.motif.firstMove = 1;
  m.motif.lastMove = kMotifWholeGameLastMove;
  m.motif.Set(MotifMask::kWhiteRequired, kKing) = uint64_t{1} << (3 * 8 + 2);
  m.motif.Recompute();
  return m;
}

std::unique_ptr<SortedLONGArr> ItemList(int count) {
  auto list = std::make_unique<SortedLONGArr>();
  for (int n = 1; n <= count; ++n) list->Append(n);
  return list;
}

// A text right after a game that meets a material or motif criterion is no game: no
// path of the search lists it, neither the booster's candidates, nor the games past its
// records, nor the search without a booster, nor one over a list of the items.
TEST_F(TqgSearch, ATextAfterAMatchingGameIsNoHit) {
  {
    TqgDatabase db(Base(), true);
    TQGame ending = PgnGame(kPawnEnding), opening = PgnGame(kOpeningLine);
    TQTextItem text;
    text.SetTitle(2, "Report");
    ASSERT_EQ(db.AppendGame(ending), 0);
    ASSERT_EQ(db.AppendText(text), 0);
    ASSERT_EQ(db.AppendGame(opening), 0);
  }
  const auto all = ItemList(3);
  const std::vector<std::pair<const char*, std::function<void()>>> boosters = {
      {"booster of every item", [] {}},
      {"booster of game 1", [&] { ASSERT_EQ(SearchBooster(Base(), "tqb", false, 1).LowerRecordCount(2), 0); }},
      {"no booster", [&] { std::filesystem::remove(Base() + ".tqb"); }}};
  for (const auto& [label, change] : boosters) {
    change();
    for (SearchMask mask : {test::RookEndingMask(), KingOnD3()}) {
      TqgDatabase db(Base(), false);
      ASSERT_EQ(db.GetCount(), 3);
      EXPECT_EQ(Numbers(*db.Search(mask, nullptr)), (std::vector<int32_t>{1})) << label << mask.materialOn;
      EXPECT_EQ(Numbers(*db.Search(mask, all.get())), (std::vector<int32_t>{1})) << label << mask.materialOn;
    }
  }
}

// A booster that another program wrote holds the material summary of its games and
// placement bits of its own where this program keeps material classes. Without the
// program's mark in its record 0 a material search tests only the counts and finds what
// the plain search finds; a reorganisation and a fill keep it unmarked, a copy makes the
// copied games' records anew. The program's own booster carries the mark, and its
// classes refuse the games they refuse.
TEST_F(TqgSearch, OnlyAMarkedBoosterIsTestedForMaterialClasses) {
  const char* texts[] = {kPawnEnding, kOpeningLine, kTwoQueens, kBareEnding};
  constexpr int kCount = 16;
  {
    TqgDatabase db(Base(), true);
    for (int n = 0; n < kCount; ++n) {
      TQGame game = PgnGame(texts[n % 4]);
      ASSERT_EQ(db.AppendGame(game), 0);
    }
  }
  const std::string tqb = Base() + ".tqb", aside = Base() + ".aside";
  const std::vector<uint8_t> own = test::FileBytes(tqb);
  ASSERT_EQ(own.size(), (kCount + 1u) * 52);
  const SearchMask masks[] = {test::RookEndingMask(), QueensAndRooks(), NoPawns()};
  const auto all = ItemList(kCount);
  std::vector<std::vector<int32_t>> plain;
  std::filesystem::rename(tqb, aside);
  for (SearchMask mask : masks) {
    TqgDatabase db(Base(), false);
    plain.push_back(Numbers(*db.Search(mask, nullptr)));
  }
  std::filesystem::rename(aside, tqb);
  ASSERT_EQ(plain[0], (std::vector<int32_t>{1, 4, 5, 8, 9, 12, 13, 16}));
  ASSERT_EQ(plain[1], (std::vector<int32_t>{3, 7, 11, 15}));
  ASSERT_EQ(plain[2], (std::vector<int32_t>{3, 4, 7, 8, 11, 12, 15, 16}));

  // The program's booster: marked, and the opening's classes (queens on the board in
  // every position) refuse it a rook ending that its counts admit.
  {
    SearchBooster booster(Base(), "tqb", false, SearchBooster::kScanKind);
    ASSERT_EQ(booster.Status(), 0);
    EXPECT_TRUE(booster.ClassesMarked());
    booster.Prepare(BoosterCriteriaOf(masks[0]));
    EXPECT_FALSE(booster.Matches(2));
    EXPECT_TRUE(booster.Matches(1));
  }

  // The other program's booster: the counts (record bytes 0-5) as the program has them,
  // arbitrary bits in the rest, record 0 without the mark. Its first and last records
  // are the program's, so that the check of a found booster takes it.
  std::vector<uint8_t> foreign = own;
  std::fill(foreign.begin() + 8, foreign.begin() + 52, uint8_t{0});
  std::mt19937 random(145);
  for (size_t at = 2 * 52; at + 52 < foreign.size(); at += 52)
    for (size_t i = 6; i < 52; ++i) foreign[at + i] = static_cast<uint8_t>(random());
  test::WriteFileBytes(tqb, foreign);
  const auto searchesGivePlainHits = [&](const std::string& base, const char* label) {
    for (size_t i = 0; i < std::size(masks); ++i) {
      SearchMask mask = masks[i];
      TqgDatabase db(base, false);
      EXPECT_EQ(Numbers(*db.Search(mask, nullptr)), plain[i]) << label << " " << i;
      EXPECT_EQ(Numbers(*db.Search(mask, all.get())), plain[i]) << label << " " << i;
    }
  };
  const auto marked = [](const std::string& base) {
    return SearchBooster(base, "tqb", false, SearchBooster::kScanKind).ClassesMarked();
  };
  EXPECT_FALSE(marked(Base()));
  searchesGivePlainHits(Base(), "foreign");

  {
    TqgDatabase db(Base(), false);
    std::vector<int32_t> kept(kCount);
    for (int i = 0; i < kCount; ++i) kept[static_cast<size_t>(i)] = i;
    ASSERT_EQ(db.Reorganise(kept, false, false), 0);
  }
  EXPECT_FALSE(marked(Base()));
  searchesGivePlainHits(Base(), "reorganised");

  ASSERT_EQ(SearchBooster(Base(), "tqb", false, 1).LowerRecordCount(kCount / 2), 0);
  {
    TqgDatabase db(Base(), false);
    ASSERT_EQ(db.CompleteSearchBooster(false), 0);
    ASSERT_EQ(db.GetSearchBooster()->RecordCount(), kCount + 1u);
  }
  EXPECT_FALSE(marked(Base()));
  searchesGivePlainHits(Base(), "filled");

  const std::string copy = (dir / "copy").string();
  {
    TqgDatabase source(Base(), false);
    TqgDatabase target(copy, true);
    int last = kCount;
    CopyOptions options;
    ASSERT_EQ(target.CopyGameRange(source, 1, last, options), 0);
    target.EndUpdate();
  }
  EXPECT_TRUE(marked(copy));
  EXPECT_EQ(test::FileBytes(copy + ".tqb"), own);
  searchesGivePlainHits(copy, "copied");
}

TQGame HeaderGame(const char* white, const char* black, const char* tournament, int result, int round) {
  TQGame game;
  game.header.record = HeaderRecord::Game();
  game.header.Clear();
  game.header.white = TQPlayer::FromText(white);
  game.header.black = TQPlayer::FromText(black);
  int16_t r = 0, sub = 0;
  game.header.tournament = TQTournament(tournament, 2001, r, sub);
  game.header.SetResult(result);
  game.header.record.round = static_cast<uint16_t>(round);
  GameCursor cursor(&game);
  test::Enter(cursor, "e2e4");
  return game;
}

TEST_F(TqgSearch, FindsTheSameGameAndATournamentsText) {
  TqgDatabase db(Base(), true);
  ASSERT_EQ(db.ErrorState(), 0);
  TQGame games[] = {
      HeaderGame("Anand, V", "Berg, E", "Open", 1, 1), HeaderGame("Carlsen, M", "Dreev, A", "Open", 2, 2),
      HeaderGame("Anand, V", "Berg, E", "Open", 0, 3), HeaderGame("Anand, V", "Berg, E", "Cup", 1, 1),
  };
  for (TQGame& g : games) ASSERT_EQ(db.AppendGame(g), 0);
  const std::pair<const char*, const char*> texts[] = {  // tournament, title
      {"Open", "Opening report"}, {"Open", "Final report"}, {"Cup", "Final report"}};
  for (const auto& [tournament, caption] : texts) {
    TQTextItem text;
    int16_t r = 0, sub = 0;
    text.header.tournament = TQTournament(tournament, 2001, r, sub);
    text.SetTitle(2, caption);
    ASSERT_EQ(db.AppendText(text), 0);
  }

  EXPECT_EQ(db.FindSameGame(games[0].header, 1), 1);
  EXPECT_EQ(db.FindSameGame(games[2].header, 1), 3);
  EXPECT_EQ(db.FindSameGame(games[3].header, 1), 4);
  EXPECT_EQ(db.FindSameGame(games[0].header, 0), 0);
  // A player the libraries do not know: the game agreeing in most fields.
  TQGame stranger = HeaderGame("Anand, V", "Zed, Z", "Open", 1, 2);
  EXPECT_EQ(db.FindSameGame(stranger.header, 1), 1);

  int32_t open = -1, cup = -1;
  int16_t r = 0, sub = 0;
  TQTournament t("Open", 2001, r, sub);
  ASSERT_EQ(db.Tournaments()->Find(t, open), 0);
  t = TQTournament("Cup", 2001, r, sub);
  ASSERT_EQ(db.Tournaments()->Find(t, cup), 0);
  EXPECT_EQ(db.FindTournamentText("Final report", open), 6);
  EXPECT_EQ(db.FindTournamentText("report", open), 5);  // loosely, the first
  EXPECT_EQ(db.FindTournamentText("Final report", cup), 7);
  EXPECT_EQ(db.FindTournamentText("Preview", open), 0);
}

}  // namespace
}  // namespace zh
