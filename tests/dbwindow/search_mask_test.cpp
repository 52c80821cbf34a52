// The full search mask on its own: header criteria, the combined ply search over a
// trace, the final position, the annotation test and the bounds the boosters read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/rules/position.h"
#include "core/temp_dir.h"
#include "database/game/annotation_set.h"
#include "database/game/game_header.h"
#include "database/storage/annotation_file.h"
#include "dbwindow/alloc_counter.h"
#include "database/masks/search_mask.h"
#include "dbwindow/trace_games.h"
#include "support/recording_services.h"
#include "support/test_fen.h"

namespace zh {
namespace {

// Squares are numbered up the files, a1 being bit 0 and a2 bit 1: f3 gives 5 * 8 + 2, so bit 42.
// The name is not checked, so it must be a lower-case file letter followed by a rank digit.
uint64_t MaskSquareBit(const char* name) {
  return uint64_t{1} << ((name[0] - 'a') * 8 + (name[1] - '1'));
}

// An Elo of 0 stands for an unrated player. Names, year and opening stay at the header's defaults,
// so a criterion on those sees an empty value.
GameHeader Game(int whiteElo, int blackElo, int result = kDraw) {
  GameHeader h;
  h.record = HeaderRecord::Game();
  h.SetWhiteElo(whiteElo);
  h.SetBlackElo(blackElo);
  h.record.resultByte = static_cast<uint8_t>(result);
  return h;
}

// Black is a fixed name without a first name or rating, so that a player pattern under test can
// only be met by White unless the caller replaces Black.
GameHeader Players(const char* whiteLast, const char* whiteFirst) {
  GameHeader h = Game(0, 0);
  h.white.SetLastName(whiteLast);
  h.white.SetFirstName(whiteFirst);
  h.black.SetLastName("Other");
  return h;
}

TEST(SearchMask, FreshAndResetMasks) {
  test::RecordingServices services;
  // The clock has to be set before the mask is constructed, because the mask takes its default
  // years from it.
  services.wallTime = 1781136000;  // 2026-06-11
  SearchMask mask;
  EXPECT_FALSE(mask.IsActive());
  EXPECT_FALSE(mask.IsAnyActive());
  EXPECT_EQ(mask.header.yearFrom, 2026);
  EXPECT_EQ(mask.header.yearTo, 2026);
  EXPECT_EQ(mask.annotations.criteria[AnnotationMask::kWholeWords], 1);

  // Only the result mask, all four results: active, yet every game passes.
  mask.header.resultMask = 15;
  EXPECT_TRUE(mask.IsActive());
  for (int result : {kBlackWon, kDraw, kWhiteWon, kNoResult}) EXPECT_EQ(mask.MatchHeader(Game(0, 0, result)), 1);
  // The result code is itself the bit number, which is why 15 covers the four codes above and this
  // single bit lets only White's wins through.
  mask.header.resultMask = 1 << kWhiteWon;
  EXPECT_EQ(mask.MatchHeader(Game(0, 0, kWhiteWon)), 1);
  EXPECT_EQ(mask.MatchHeader(Game(0, 0, kDraw)), 0);

  // Reset keeps the further selection word; only the constructor clears it.
  mask.extraSelection = 7;
  // A final-position criterion and a player name give Reset something to clear in two different
  // parts of the mask.
  mask.finalCheck = 1;
  mask.SetPlayers("Kas", "", "", "", false);
  EXPECT_TRUE(mask.IsAnyActive());
  mask.Reset();
  EXPECT_FALSE(mask.IsActive());
  EXPECT_EQ(mask.extraSelection, 7u);
  // The surviving selection word alone keeps this true, while IsActive does not count it. A caller
  // that asks only IsActive would take this mask for an empty one.
  EXPECT_TRUE(mask.IsAnyActive());
  EXPECT_EQ(SearchMask().extraSelection, 0u);
}

TEST(SearchMask, HeaderEdgeCases) {
  test::RecordingServices services;
  SearchMask mask;
  // The Elo bounds stay at their defaults. The cases rely on that range holding 2550, 2600 and
  // 2700 but neither 1799 nor an unrated 0.
  mask.header.eloOn = true;
  struct Case {
    int mode, white, black;
    int expected;
  } cases[] = {
      {1, 0, 2600, 0},     // the unrated counts 999: the average 1799 is too low
      {1, 2500, 2600, 1},  // average 2550
      {2, 2600, 0, 1},     // either player: one in range suffices
      {2, 0, 0, 0},
      {4, 2600, 0, 0},     // both players
      {4, 2600, 2700, 1},
  };
  for (const Case& c : cases) {
    mask.header.eloMode = static_cast<int16_t>(c.mode);
    EXPECT_EQ(mask.MatchHeader(Game(c.white, c.black)), c.expected)
        << "mode " << c.mode << " " << c.white << " " << c.black;
  }
}

// MatchWildcard returns 0 for a miss and otherwise the 1-based place where the match begins:
// "Kasp" starts at the fifth character of "AbcdKasparov". A closing quote demands that the word
// end there, so "Smith Jr" passes and "Smithson" does not. A star may stand for nothing or for
// many characters, a question mark needs exactly one, hence its miss on the empty subject.
TEST(SearchMask, WildcardAndPlayerPatterns) {
  struct Case {
    const char* subject;
    const char* pattern;
    int expected;
  } cases[] = {
      {"Karpov and Kasparov", "Karpov*Kasparov", 1},
      {"Kasparov", "Kas*Karpov", 0},
      {"AbcdKasparov", "Kasp", 5},
      {"Van Wely", "Wely", 5},
      {"Smith", "Smith\"", 1},
      {"Smith Jr", "Smith\"", 1},
      {"Smithson", "Smith\"", 0},
      {"Anand", "A?and", 1},
      {"Anand", "*", 1},
      {"", "?", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchWildcard(c.subject, c.pattern), c.expected) << c.subject << " / " << c.pattern;

  SearchMask mask;
  mask.SetPlayers("Kasparov", "Garry", "", "", false);
  // The second player was given as empty strings and does not count.
  EXPECT_EQ(mask.CountPlayers(), 1);
  // First names match when one is the beginning of the other, so a game that stores only the
  // initial is still found, as is one with a longer name. "Garey" parts from "Garry" at the fourth
  // letter and fails, and a game without a first name fails too.
  EXPECT_TRUE(mask.MatchPlayers(Players("Kasparov", "G")));
  EXPECT_TRUE(mask.MatchPlayers(Players("Kasparov", "Garry Kimovich")));
  EXPECT_FALSE(mask.MatchPlayers(Players("Kasparov", "Garey")));
  EXPECT_FALSE(mask.MatchPlayers(Players("Kasparov", "")));
  TQPlayer player;
  mask.GetPlayer(0, player);
  EXPECT_EQ(player.LastName(), "Kasparov");
  EXPECT_EQ(player.FirstName(), "Garry");
  // The same object is reused on purpose: reading an unset player must overwrite the Kasparov left
  // from the call before.
  mask.GetPlayer(1, player);
  EXPECT_EQ(player.LastName(), "");
}

TEST(SearchMask, HeaderTestAllocatesNothing) {
  test::RecordingServices services;
  SearchMask mask;
  // "M*r" need not reach the end of the name, so it fits Martínez by "Mar" as well as Müller and
  // Mayer. The accented letters take the comparison through its non-ASCII path.
  mask.SetPlayers("M*r", "Jö", "Ø", "", true);
  mask.header.tournamentText = "Wijk";
  mask.header.annotatorText = "Kee";
  mask.header.yearOn = mask.header.eloOn = mask.header.ecoOn = true;
  // The headers below set neither a year nor an opening, so these ranges are widened to let the
  // empty values pass while the criteria stay switched on. Elo mode 2 is needed for the same
  // reason, as only White gets a rating.
  mask.header.yearFrom = 0;
  mask.header.eloMode = 2;
  mask.header.ecoFrom = 0;
  mask.header.ecoTo = 65535;
  std::vector<GameHeader> headers;
  for (const char* name : {"Müller", "Østergaard", "Mayer", "Martínez"}) {
    GameHeader h = Players(name, "Jörg");
    h.black.SetLastName("Østergaard");
    h.SetWhiteElo(2600);
    h.tournament.SetTitle("Wijk aan Zee");
    h.annotator.SetName("Keene");
    headers.push_back(h);
  }
  int passed = 0;
  // Taken after the headers are built, since filling the vector and the names allocates. From here
  // to the comparison nothing but MatchHeader may run, or its allocations would be counted too.
  const int64_t before = test::AllocationCount();
  for (int round = 0; round < 100; ++round)
    for (const GameHeader& h : headers) passed += mask.MatchHeader(h);
  EXPECT_EQ(test::AllocationCount(), before);
  // Three of the four headers pass in each of the 100 rounds.
  EXPECT_EQ(passed, 300);  // not Østergaard against himself
}

// White's knight goes to f3 and back twice: it stands there after plies 1, 2, 5, 6.
constexpr char kKnightDance[] = "g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8";

// Builds a mask whose material part holds at every ply, so the motif, a white knight on f3,
// decides where the combined search hits. Both parts ask for three plies. The optional manoeuvre
// asks for a knight move to that same square.
SearchMask KnightOnF3(bool maneuver) {
  SearchMask mask;
  mask.materialOn = 1;
  // The order is own minimum, other side's minimum, own maximum, other side's maximum. From 0 to
  // 16 no position is ever refused.
  for (auto& r : mask.material.ranges) r = {0, 0, 16, 16};
  mask.material.requiredPlies = 3;
  mask.motifOn = 1;
  mask.motif.firstMove = 1;
  mask.motif.requiredPlies = 3;
  mask.motif.Set(MotifMask::kWhiteRequired, kKnight) = MaskSquareBit("f3");
  // Recompute has to follow Set, as it brings the motif's derived data into line with the new
  // square.
  mask.motif.Recompute();
  if (maneuver) {
    mask.maneuverOn = 1;
    mask.maneuver.firstMove = 1;
    mask.maneuver.count = 1;
    mask.maneuver.entries[0] = ManeuverEntry{};
    mask.maneuver.entries[0].pieceKind = kKnight;
    // File and rank count from 0 here, so 5 and 2 are f3.
    mask.maneuver.entries[0].toFile = 5;
    mask.maneuver.entries[0].toRank = 2;
  }
  mask.severalPositionCriteria = 1;
  return mask;
}

// In the combined search the required plies add up over the whole game and need not be
// consecutive. With 8 plies the third qualifying one is ply 5, yet the answer is the first, ply 1.
TEST(SearchMask, MatchingPlyCountsPliesApart) {
  GameTrace trace;
  struct Case {
    int plies;
    bool maneuver;
    int32_t expected;
  } cases[] = {
      {8, false, 1},               // plies 1, 2 and 5 qualify: the first of them
      {4, false, kNoMatchingPly},  // only 1 and 2
      {4, true, 1},                // a manoeuvre needs one ply
      {8, true, 1},
  };
  for (const Case& c : cases) {
    std::string moves(kKnightDance);
    // Each move takes four characters and a space, and the last has no space: 4 plies are 5 * 4 -
    // 1 = 19 characters.
    moves = moves.substr(0, static_cast<size_t>(5 * c.plies - 1));
    // One trace serves all the cases. TraceMoves starts it afresh, so the 4-ply case must not see
    // plies left by the 8-ply case before it.
    test::TraceMoves(trace, test::kStartFen, moves);
    const SearchMask mask = KnightOnF3(c.maneuver);
    EXPECT_EQ(mask.FindMatchingPly(trace), c.expected) << c.plies << " " << c.maneuver;
    // The same trace seen through its base type has to give the same answer.
    EXPECT_EQ(mask.FindMatchingPly(static_cast<const TraceSink&>(trace)), c.expected);
  }
  // The plain motif wants three plies in a row, which the dance never has.
  test::TraceMoves(trace, test::kStartFen, kKnightDance);
  EXPECT_EQ(KnightOnF3(false).MotifFindMatch(trace), kNoMatchingPly);
  GameTrace empty;
  // The material ranges would accept any position, but a trace without plies offers none to
  // report.
  EXPECT_EQ(KnightOnF3(false).FindMatchingPly(empty), kNoMatchingPly);
}

TEST(SearchMask, PlyLimitAndTrace) {
  SearchMask mask;
  // With nothing to look for on the board no plies are needed. The motif alone stops at 80, and
  // adding material raises the limit to 600, so the widest demand wins.
  EXPECT_EQ(mask.GetPlyLimit(), 0);
  mask.motifOn = 1;
  EXPECT_EQ(mask.GetPlyLimit(), 80);
  mask.materialOn = 1;
  EXPECT_EQ(mask.GetPlyLimit(), 600);
  auto trace = mask.MakeTrace();
  ASSERT_NE(trace, nullptr);
  // MakeTrace hands over ownership through the base type, and the cast shows which trace lies
  // behind it.
  EXPECT_NE(dynamic_cast<GameTrace*>(trace.get()), nullptr);
}

Position FromFen(const char* fen) { return test::ParseFenForTest(fen); }

TEST(SearchMask, FinalPosition) {
  const Position mated = FromFen("rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3");
  const Position stalemate = FromFen("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
  const Position check = FromFen("4k3/8/8/8/8/8/4R3/4K3 b - - 0 1");
  // The mate criterion also accepts a position where the side to move can mate at once, here by
  // Ra8.
  const Position mateInOne = FromFen("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
  const Position quiet = FromFen("4k3/8/8/8/8/8/8/4K2R w - - 0 1");
  struct Case {
    int criterion;  // 0 mate, 1 stalemate, 2 check
    const Position* position;
    bool hit;
  } cases[] = {
      {0, &mated, true}, {0, &mateInOne, true}, {0, &quiet, false}, {0, &stalemate, false},
      {1, &stalemate, true}, {1, &mated, false}, {2, &check, true}, {2, &mated, true}, {2, &quiet, false},
  };
  for (const Case& c : cases) {
    SearchMask mask;
    (c.criterion == 0 ? mask.finalMate : c.criterion == 1 ? mask.finalStalemate : mask.finalCheck) = 1;
    EXPECT_TRUE(mask.FinalPositionOn());
    // The hit is reported at the last ply counted from 0, so 40 plies give 39. With 0 plies there
    // is no last ply, and even a mated position is a miss.
    EXPECT_EQ(mask.MatchFinalPosition(*c.position, GameMove(), 40), c.hit ? 39 : kNoMatchingPly)
        << c.criterion << " case " << (&c - cases);
    EXPECT_EQ(mask.MatchFinalPosition(*c.position, GameMove(), 0), kNoMatchingPly);
  }
  // Mate comes first: a mask with mate and check asks for mate only.
  SearchMask both;
  both.finalMate = both.finalCheck = 1;
  // This position satisfies the check criterion alone in the cases above. It misses here because
  // the king can step aside, so it is no mate.
  EXPECT_EQ(both.MatchFinalPosition(check, GameMove(), 5), kNoMatchingPly);
  // Without a final criterion the answer is a miss, not a pass. Callers have to ask
  // FinalPositionOn first.
  EXPECT_EQ(SearchMask().MatchFinalPosition(mated, GameMove(), 5), kNoMatchingPly);
}

// Case is ignored on both sides, for accented letters too. A whole word must have neither letter
// nor digit next to it: "Nf3!" passes, while "Nf3x" and "2Nf3" fail.
TEST(SearchMask, UpperCaseComparison) {
  struct Case {
    const char* text;
    const char* needle;
    bool whole, expected;
  } cases[] = {
      {"Nf3! wins", "nf3", true, true},
      {"Nf3x", "nf3", true, false},
      {"Nf3x", "nf3", false, true},
      {"ein schöner Zug", "SCHÖNER", true, true},
      {"ÉTUDE", "étude", true, true},
      {"Schönerer", "schöner", true, false},
      {"2Nf3", "nf3", true, false},
      {"übel", "Ü", false, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ContainsUpperCase(c.text, c.needle, c.whole), c.expected) << c.text << " / " << c.needle;
}

// One game's annotation block in a fresh annotation file.
class Annotations : public ::testing::Test {
 protected:
  // Write and Match have to use the same number, since the block is stored under it.
  static constexpr int kNumber = 12;

  void SetUp() override { file_ = std::make_unique<FileTqa>((dir_ / "games").string(), "tqa", true); }

  // Sets by key: after move `key`.
  GameHeader Write(const std::vector<std::pair<uint32_t, AnnotationSet>>& sets, uint16_t medals = 0) {
    EXPECT_EQ(file_->BeginBlock(kNumber), 0);
    for (const auto& [key, set] : sets) EXPECT_EQ(file_->WriteSet(set, key), 0);
    // The kind flags are read while the block is still open, and FinishBlock then supplies the
    // offset. The header needs both: the flags for the quick rejection, the offset to find the
    // block.
    const uint32_t content = file_->KindFlags();
    uint32_t offset = 0;
    EXPECT_EQ(file_->FinishBlock(offset), 0);
    GameHeader h;
    h.record = HeaderRecord::Game();
    h.record.tqaOffset = offset;
    h.SetContentFlags(content);
    // The medals are not gathered from the sets, so a caller that writes a medal has to pass it
    // here as well.
    h.SetMedals(medals);
    return h;
  }

  int32_t Match(const AnnotationMask& mask, const GameHeader& h) { return mask.Match(h, kNumber, file_.get()); }

  // Declared before file_, so that the file object is destroyed first and the directory it lives
  // in afterwards.
  test::TempDir dir_;
  std::unique_ptr<FileTqa> file_;
};

AnnotationSet TextAfter(const std::string& text) {
  AnnotationSet set;
  set.SetTextAfter(text, 0, 0);
  return set;
}

TEST_F(Annotations, TextHitsAtTheirPly) {
  const GameHeader h = Write({{2, TextAfter("Nf3x is a slip")}, {5, TextAfter("Nf3! wins")}});
  AnnotationMask mask;
  mask.criteria[AnnotationMask::kTextAnnotations] = 1;
  mask.text1 = "nf3";
  mask.Recompute();
  EXPECT_EQ(Match(mask, h), 5);  // whole words: not the "Nf3x" of ply 2
  // Takes effect without another Recompute, as do the changes of text1 below.
  mask.criteria[AnnotationMask::kWholeWords] = 0;
  EXPECT_EQ(Match(mask, h), 2);
  mask.text1 = "nothing";
  EXPECT_EQ(Match(mask, h), kNoMatchingPly);
  mask.text1.clear();
  EXPECT_EQ(Match(mask, h), 2);  // any text
  // The game's content flags are required: a symbol criterion misses at once.
  mask.criteria[AnnotationMask::kSymbolAnnotations] = 1;
  EXPECT_EQ(Match(mask, h), kNoMatchingPly);
  // A text item is never a hit.
  GameHeader text = h;
  // Everything else is copied from a game that passes, so the record type alone causes the miss,
  // even for a mask that asks for nothing.
  text.record.type = kTextRecord;
  EXPECT_EQ(Match(AnnotationMask(), text), kNoMatchingPly);
  // Without criteria the game passes as a whole.
  EXPECT_EQ(Match(AnnotationMask(), h), 0);
}

// The quick test on the header: three content bits and bit 7 of the type word, each
// asked for by its own criterion.
TEST(AnnotationFlags, EachCriterionAsksForItsBit) {
  const struct {
    AnnotationMask::Criterion criterion;
    uint32_t content;
    uint16_t typeBits;
  } cases[] = {
      {AnnotationMask::kTextAnnotations, 4, 0},
      {AnnotationMask::kSetUpPosition, 1, 0},
      {AnnotationMask::kContentBit1, 2, 0},
      {AnnotationMask::kTypeBit7, 0, 0x80},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.criterion));
    AnnotationMask mask;
    mask.criteria[c.criterion] = 1;
    GameHeader with;
    with.record = HeaderRecord::Game();
    with.record.type = static_cast<uint16_t>(with.record.type | c.typeBits);
    with.SetContentFlags(c.content);
    // A game with every other content bit, its type word without bit 7.
    GameHeader without;
    without.record = HeaderRecord::Game();
    // For the type-bit case the content is 0 and its complement sets every content bit, so only
    // the missing bit 7 can reject this game.
    without.SetContentFlags(~c.content);
    EXPECT_EQ(mask.MatchFlags(with), 0);
    EXPECT_EQ(mask.MatchFlags(without), kNoMatchingPly);
  }
}

// Text and symbols are reported at their own key, but these two at key + 1: the critical position
// after move 3 gives 4, the medal after move 7 gives 8.
TEST_F(Annotations, CriticalPositionsAndMedalsCountOnePlyLater) {
  AnnotationSet critical, medal;
  critical.SetCriticalPos(2);
  medal.SetMedal(4);
  const GameHeader h = Write({{3, critical}, {7, medal}}, 4);
  AnnotationMask mask;
  mask.criteria[AnnotationMask::kCriticalKind2] = 1;
  mask.Recompute();
  EXPECT_EQ(Match(mask, h), 4);
  mask.criteria[AnnotationMask::kCriticalKind2] = 0;
  // The stored position is of kind 2, so asking for kind 1 must miss although the game does hold a
  // critical position.
  mask.criteria[AnnotationMask::kCriticalKind1] = 1;
  mask.Recompute();
  EXPECT_EQ(Match(mask, h), kNoMatchingPly);
  AnnotationMask medals;
  medals.medalMask = 4;
  medals.Recompute();
  EXPECT_EQ(Match(medals, h), 8);
  // A medal the game does not carry rejects; without a file the game's medal decides.
  medals.medalMask = 8;
  EXPECT_EQ(Match(medals, h), kNoMatchingPly);
  medals.medalMask = 4;
  // With no block to read there is no ply to name, so the game passes as a whole with 0.
  EXPECT_EQ(medals.Match(h, kNumber, nullptr), 0);
}

TEST_F(Annotations, SymbolsByCodeAndByText) {
  // Two codes that show the same text.
  int a = 0, b = 0;
  // Stops at the first pair of codes with equal text. Empty texts are skipped, since they would
  // all equal one another, and b doubles as the found mark, which works because codes start at 1.
  for (int i = 1; i < kSymbolCount && !b; ++i)
    for (int j = i + 1; j < kSymbolCount && !b; ++j)
      if (!SymbolBytes(i).empty() && SymbolBytes(i) == SymbolBytes(j)) a = i, b = j;
  AnnotationSet set;
  MoveSymbols stored;
  ASSERT_NE(b, 0) << "the symbol table has texts shown by two codes";
  stored.position = static_cast<uint8_t>(b);
  set.SetSymbols(stored.Pack());
  AnnotationSet other;
  MoveSymbols move;
  // A symbol in another slot at an earlier ply. It answers the search for any symbol and must be
  // passed over once a position symbol is asked for.
  move.move = 1;
  other.SetSymbols(move.Pack());
  const GameHeader h = Write({{1, other}, {6, set}});
  AnnotationMask mask;
  mask.criteria[AnnotationMask::kSymbolAnnotations] = 1;
  mask.Recompute();
  EXPECT_EQ(Match(mask, h), 1);  // any symbol
  mask.symbols.position = stored.position;
  EXPECT_EQ(Match(mask, h), 6);  // by code
  // The file holds code b and the mask now asks for code a. The hit can only come from comparing
  // the shown texts.
  mask.symbols.position = static_cast<uint8_t>(a);
  EXPECT_EQ(Match(mask, h), 6) << "codes " << a << " and " << b;  // by text
  // Clears the position symbol, so that the miss below rests on the move symbol alone.
  mask.symbols = MoveSymbols{};
  mask.symbols.move = 2;
  EXPECT_EQ(Match(mask, h), kNoMatchingPly);
}

// Boosters discard games by these bounds before the full test runs. A bound that is too low costs
// only time, while one that is too high would lose games the mask accepts.
TEST(SearchMask, BoosterBoundsNeverExceedTheTest) {
  SearchMask mask;
  EXPECT_FALSE(mask.BoosterOption(0));
  EXPECT_EQ(mask.MinimumMen(), 0);
  mask.materialOn = 1;
  mask.material.ranges[MaterialMask::kRooks] = {2, 1, 2, 1};
  mask.material.ranges[MaterialMask::kPawns] = {3, 5, 8, 8};
  // Either colour: White's minimums are the own side's, Black's the other's, and the
  // colour-reversed pattern takes the games where the own side is Black.
  mask.material.eitherColour = 1;
  EXPECT_EQ(mask.MaterialMinimum(0, kRook), 2);
  EXPECT_EQ(mask.MaterialMinimum(1, kRook), 1);
  EXPECT_EQ(mask.MaterialMinimum(0, kPawn), 3);
  EXPECT_EQ(mask.MaterialMinimum(1, kPawn), 5);
  EXPECT_TRUE(mask.BoosterOption(0));
  mask.material.eitherColour = 0;
  EXPECT_EQ(mask.MaterialMinimum(0, kRook), 2);
  EXPECT_EQ(mask.MaterialMinimum(1, kPawn), 5);
  EXPECT_FALSE(mask.BoosterOption(0));
  mask.material.differenceMode = 1;
  // Ranges then speak of a difference between the sides, which says nothing about how many men the
  // other side has.
  EXPECT_EQ(mask.MaterialMinimum(1, kPawn), 0);
  // Own: one piece (the default) and 2 rooks at least, plus 3 pawns.
  EXPECT_EQ(mask.MinimumMen(), 5);
  mask.maneuverOn = 1;
  // The weakest active criterion sets the bound. This manoeuvre guarantees no men, so the 5 from
  // the material drops to 0.
  EXPECT_EQ(mask.MinimumMen(), 0);
  mask.maneuverOn = 0;
  mask.motifOn = 1;
  mask.motif.Set(MotifMask::kWhiteRequired, kKing) = MaskSquareBit("g1");
  mask.motif.mirrored = 1;
  // Material is still on with its bound of 5, but the motif vouches only for the king on g1, so 1
  // is left.
  EXPECT_EQ(mask.MinimumMen(), 1);
  EXPECT_TRUE(mask.BoosterOption(1));
  EXPECT_FALSE(mask.BoosterOption(0));
  mask.motifOn = 0;
  mask.maneuverOn = 1;
  mask.maneuver.colourReversedToo = 0;
  mask.maneuver.count = 1;
  // A manoeuvre open to either side needs the colour-reversed pattern even with its own reversal
  // switched off.
  mask.maneuver.entries[0].side = ManeuverEntry::kEither;
  EXPECT_TRUE(mask.BoosterOption(0));
}

}  // namespace
}  // namespace zh
