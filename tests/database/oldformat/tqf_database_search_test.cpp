// The old format's search with its search booster: the same hits with a booster over
// all games, over the first ones and without one; the two passes and the stop; the
// booster records a reorganisation carries; a booster that does not fit the games.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "core/temp_dir.h"
#include "core/toolbox/int_array.h"
#include "core/toolbox/path_list.h"
#include "database/game/game_item.h"
#include "database/keys/booster_criteria.h"
#include "database/keys/search_booster.h"
#include "database/masks/search_mask.h"
#include "database/oldformat/tqf_database.h"
#include "database/pgn/pgn_reader.h"
#include "support/file_bytes.h"
#include "support/recording_services.h"

namespace zh {
namespace {

namespace fs = std::filesystem;

// From the start; two queens and two rooks for White from a set-up; a rook ending.
constexpr const char* kOpening = "1. e4 e5 2. Nf3 Nc6 *";
constexpr const char* kQueens =
    "[SetUp \"1\"]\n[FEN \"r3k3/8/8/8/8/8/8/RQQ1K2R w - - 0 1\"]\n\n1. Kd2 Kd7 *";
constexpr const char* kEnding = "[SetUp \"1\"]\n[FEN \"4k2r/8/8/8/8/8/8/R3K3 w - - 0 1\"]\n\n1. Kd2 Kd7 *";

// White (or Black) holds two queens and two rooks.
SearchMask TwoQueens() {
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

// At least one rook for the side: every game of the opening.
SearchMask AnyRook() {
  SearchMask m = TwoQueens();
  m.material.ranges[MaterialMask::kQueens] = {0, 0, 9, 9};
  m.material.ranges[MaterialMask::kRooks] = {1, 0, 10, 10};
  return m;
}

std::vector<int32_t> Numbers(const SortedLONGArr& hits) {
  return {hits.Data(), hits.Data() + hits.Count()};
}

class TqfSearch : public ::testing::Test {
 protected:
  std::string Base() const { return (dir.Path() / "games").string(); }

  // The games of the texts, in turn, `count` of them.
  void Fill(TqfDatabase& db, const std::vector<const char*>& texts, int count) {
    for (int i = 0; i < count; ++i) {
      TQGame game;
      ReadPgnGame(texts[static_cast<size_t>(i) % texts.size()], game, {"t", 1, false});
      ASSERT_EQ(db.AppendGame(game), kDbDone);
    }
    db.FlushAll();
  }
  // A .cgi booster over games 1..covered: each game's record from its main line, or
  // `record` for every game when given.
  // Written beside the database of `base` when given.
  void WriteBooster(TqfDatabase& db, int covered, const BoosterRecord* record = nullptr,
                    const std::string& base = {}) {
    const std::string to = base.empty() ? Base() : base;
    fs::remove(to + ".cgi");
    SearchBooster booster(to, "cgi", true, SearchBooster::kScanKind);
    ASSERT_EQ(booster.Status(), 0);
    std::vector<uint8_t> bytes(static_cast<size_t>(covered) * 52);
    for (int n = 1; n <= covered; ++n) {
      TQGame game;
      ASSERT_EQ(db.ReadGame(n, game, false), kDbDone);
      booster.Pack(record ? *record : BoosterRecordOf(game), &bytes[static_cast<size_t>(n - 1) * 52]);
    }
    ASSERT_EQ(booster.WriteRecords(1, static_cast<uint32_t>(covered), bytes.data()), 0);
  }
  std::vector<uint8_t> BoosterRecordBytes(uint32_t n) {
    SearchBooster booster(Base(), "cgi", false, SearchBooster::kScanKind);
    std::vector<uint8_t> bytes(52);
    EXPECT_EQ(booster.ReadRecord(n, bytes.data()), 0) << n;
    return bytes;
  }

  test::TempDir dir;
  test::RecordingServices services;
};

TEST_F(TqfSearch, SameHitsWithAFullAHalfAndNoBooster) {
  { TqfDatabase made(Base(), true); Fill(made, {kOpening, kQueens, kEnding, kOpening, kEnding}, 40); }
  std::vector<int32_t> expected;
  for (int n = 2; n <= 40; n += 5) expected.push_back(n);
  SearchMask mask = TwoQueens();

  struct Case {
    int covered;
    std::vector<std::string> status;
  } cases[] = {
      {0, {}},
      {40, {"Status: Pass 1: 40", "Status: Pass 2: 8"}},
      {20, {"Status: Pass 1: 40", "Status: Pass 2: 4"}},
  };
  for (const Case& c : cases) {
    TqfDatabase opened(Base(), false);
    ASSERT_EQ(opened.ErrorState(), 0);
    ASSERT_EQ(opened.GetCount(), 40);
    if (c.covered) WriteBooster(opened, c.covered);
    services.calls.clear();
    EXPECT_EQ(Numbers(*opened.Search(mask, nullptr)), expected) << c.covered;
    EXPECT_EQ(services.CallsStartingWith("Status: Pass"), c.status) << c.covered;
    // Only the games the booster left and the ones it does not cover are loaded.
    const std::vector<std::string> lines = services.CallsStartingWith("ProgressLine: Load games");
    std::vector<std::string> want;
    if (c.covered) want.push_back("ProgressLine: Load games / " + std::to_string(c.covered / 5));
    if (c.covered < 40) want.push_back("ProgressLine: Load games / " + std::to_string(40 - c.covered));
    EXPECT_EQ(lines, want) << c.covered;
  }
  // With a list the booster takes no part.
  SortedLONGArr list;
  for (int32_t n : {1, 2, 7, 8}) list.Append(n);
  TqfDatabase opened(Base(), false);
  EXPECT_EQ(Numbers(*opened.Search(mask, &list)), (std::vector<int32_t>{2, 7}));
  // A game replaced by one with the queens is found: the booster's records from it on
  // are gone.
  TQGame queens;
  ReadPgnGame(kQueens, queens, {"t", 1, false});
  ASSERT_EQ(opened.ReplaceGame(4, queens), kDbDone);
  expected.insert(expected.begin() + 1, 4);
  EXPECT_EQ(Numbers(*opened.Search(mask, nullptr)), expected);
}

// A stop in the pass over the candidates ends the search; one in the pass over the
// games the booster does not cover ends that pass.
TEST_F(TqfSearch, StopEndsEachPass) {
  {
    TqfDatabase made(Base(), true);
    Fill(made, {kOpening}, 1500);
    const BoosterRecord open = OpenBoosterRecord();
    WriteBooster(made, 450, &open);
  }
  SearchMask mask = AnyRook();
  struct Case {
    std::deque<bool> answers;
    size_t hits;
  } cases[] = {{{true}, 200}, {{false, false, true}, 1450}, {{}, 1500}};
  for (const Case& c : cases) {
    services.stopAnswers = c.answers;
    TqfDatabase opened(Base(), false);
    const auto hits = opened.Search(mask, nullptr);
    EXPECT_EQ(hits->Count(), c.hits);
    for (uint32_t i = 0; i < hits->Count(); ++i) ASSERT_EQ(hits->Get(i), static_cast<int32_t>(i + 1));
  }
}

// Kept games in a new order: the new booster holds their records in that order; the
// kept games the old booster did not cover get records from their main lines.
TEST_F(TqfSearch, ReorganiseCarriesTheKeptGamesBoosterRecords) {
  {
    TqfDatabase db(Base(), true);
    Fill(db, {kOpening, kQueens, kEnding}, 6);
    WriteBooster(db, 4);
    // Records of their own, so that each shows where it went.
    SearchBooster booster(Base(), "cgi", false, SearchBooster::kScanKind);
    for (uint32_t n = 1; n <= 4; ++n) {
      uint8_t bytes[52];
      ASSERT_EQ(booster.ReadRecord(n, bytes), 0);
      bytes[20] = static_cast<uint8_t>(n);  // a square-set byte: it refuses nothing
      ASSERT_EQ(booster.WriteRecords(n, 1, bytes), 0);
    }
  }
  std::vector<std::vector<uint8_t>> old;
  for (uint32_t n = 1; n <= 4; ++n) old.push_back(BoosterRecordBytes(n));
  TqfDatabase db(Base(), false);
  TQGame sixth;
  ASSERT_EQ(db.ReadGame(6, sixth, false), kDbDone);
  ASSERT_EQ(db.Reorganise({3, 5, 0, 1}, false, false), kDbDone);
  ASSERT_EQ(db.GetCount(), 4);
  {
    SearchBooster carried(Base(), "cgi", false, SearchBooster::kScanKind);
    ASSERT_EQ(carried.Status(), 0);
    EXPECT_EQ(carried.RecordCount(), 5u);
  }
  EXPECT_EQ(BoosterRecordBytes(1), old[3]);
  std::vector<uint8_t> traced(52);
  SearchBooster(Base() + "x", "cgi", true, SearchBooster::kScanKind).Pack(BoosterRecordOf(sixth), traced.data());
  EXPECT_EQ(BoosterRecordBytes(2), traced);
  EXPECT_EQ(BoosterRecordBytes(3), old[0]);
  EXPECT_EQ(BoosterRecordBytes(4), old[1]);
  // The new set's booster narrows its search: game 4 (the old second) has the queens.
  services.calls.clear();
  SearchMask mask = TwoQueens();
  EXPECT_EQ(Numbers(*db.Search(mask, nullptr)), (std::vector<int32_t>{4}));
  EXPECT_EQ(services.CallsStartingWith("Status: Pass 2: "), (std::vector<std::string>{"Status: Pass 2: 1"}));
}

// A booster of other games, with more records than there are games or with as many,
// is not used by the search, nor after a replace that cut it, and a reorganisation
// drops it.
TEST_F(TqfSearch, ABoosterOfOtherGamesIsNotUsed) {
  { TqfDatabase made(Base(), true); Fill(made, {kQueens, kOpening}, 6); }
  TqfDatabase other((dir.Path() / "other").string(), true);
  Fill(other, {kOpening, kQueens}, 7);
  SearchMask mask = TwoQueens();
  for (const int covered : {7, 6}) {
    WriteBooster(other, covered, nullptr, Base());
    services.calls.clear();
    TqfDatabase opened(Base(), false);
    ASSERT_EQ(opened.ErrorState(), 0);
    EXPECT_EQ(Numbers(*opened.Search(mask, nullptr)), (std::vector<int32_t>{1, 3, 5})) << covered;
    EXPECT_TRUE(services.CallsStartingWith("Status: Pass").empty()) << covered;
  }
  // The replace cuts the booster's records from game 6 on; the search and the
  // reorganisation of the same session check the rest as before.
  TqfDatabase opened(Base(), false);
  TQGame queens;
  ReadPgnGame(kQueens, queens, {"t", 1, false});
  ASSERT_EQ(opened.ReplaceGame(6, queens), kDbDone);
  services.calls.clear();
  EXPECT_EQ(Numbers(*opened.Search(mask, nullptr)), (std::vector<int32_t>{1, 3, 5, 6}));
  EXPECT_TRUE(services.CallsStartingWith("Status: Pass").empty());
  ASSERT_EQ(opened.Reorganise({0, 1, 2}, false, false), kDbDone);
  EXPECT_FALSE(fs::exists(Base() + ".cgi"));
}

// A .cgi that another program wrote: the material summary with arbitrary placement
// bits and no mark in record 0. A material search tests only its counts and finds what
// the search without it finds, also after a reorganisation, which carries it unmarked.
TEST_F(TqfSearch, AnUnmarkedBoosterIsTestedWithoutMaterialClasses) {
  constexpr int kCount = 12;
  {
    TqfDatabase made(Base(), true);
    Fill(made, {kOpening, kQueens, kEnding}, kCount);
    WriteBooster(made, kCount);
  }
  const std::string cgi = Base() + ".cgi";
  std::vector<uint8_t> bytes = test::FileBytes(cgi);
  ASSERT_EQ(bytes.size(), (kCount + 1u) * 52);
  EXPECT_TRUE(SearchBooster(Base(), "cgi", false, SearchBooster::kScanKind).ClassesMarked());
  // Either colour, no queens and no minor pieces: the endings.
  SearchMask ending = AnyRook();
  ending.material.eitherColour = 1;
  ending.material.ranges[MaterialMask::kQueens] = {0, 0, 0, 0};
  for (auto g : {MaterialMask::kBishops, MaterialMask::kKnights}) ending.material.ranges[g] = {0, 0, 0, 0};
  SearchMask masks[] = {TwoQueens(), AnyRook(), ending};
  const std::vector<int32_t> expected[] = {{2, 5, 8, 11}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {3, 6, 9, 12}};

  // Arbitrary bits but for the counts, record 0 without the mark; the first and last
  // records as the program makes them, so that the check of a found booster takes it.
  std::fill(bytes.begin() + 8, bytes.begin() + 52, uint8_t{0});
  std::mt19937 random(145);
  for (size_t at = 2 * 52; at + 52 < bytes.size(); at += 52)
    for (size_t i = 6; i < 52; ++i) bytes[at + i] = static_cast<uint8_t>(random());
  test::WriteFileBytes(cgi, bytes);
  for (const bool reorganised : {false, true}) {
    TqfDatabase opened(Base(), false);
    if (reorganised) {
      std::vector<int32_t> kept(kCount);
      for (int i = 0; i < kCount; ++i) kept[static_cast<size_t>(i)] = i;
      ASSERT_EQ(opened.Reorganise(kept, false, false), kDbDone);
    }
    {
      SearchBooster booster(Base(), "cgi", false, SearchBooster::kScanKind);
      EXPECT_FALSE(booster.ClassesMarked()) << reorganised;
      EXPECT_EQ(booster.RecordCount(), kCount + 1u) << reorganised;
    }
    for (size_t i = 0; i < std::size(masks); ++i) {
      services.calls.clear();
      EXPECT_EQ(Numbers(*opened.Search(masks[i], nullptr)), expected[i]) << reorganised << " " << i;
      // The booster took part: it left the candidates for a second pass.
      EXPECT_EQ(services.CallsStartingWith("Status: Pass 1").size(), 1u) << reorganised << " " << i;
    }
  }
}

}  // namespace
}  // namespace zh
