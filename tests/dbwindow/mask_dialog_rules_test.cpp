// The rules of the search-mask dialogs without their windows: the motif editor's
// square tables, its load, store, clicks and current-position button, and the
// search and annotation dialogs' load and store between a mask and plain fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/rules/position.h"
#include "database/eco_text.h"
#include "dbwindow/motif_input.h"
#include "database/masks/search_mask.h"
#include "database/masks/search_mask_fields.h"
#include "dbwindow/square_table.h"
#include "dbwindow/trace_games.h"
#include "support/recording_services.h"
#include "support/test_fen.h"

namespace zh {
namespace {

using test::SquareOf;

// Returns the codes in stored order, so comparisons through it check the order of a square's list
// as well as its content.
std::vector<int> Codes(const SquareTable& t, int square) {
  std::vector<int> out;
  for (int i = 0; i < t.Count(square); ++i) out.push_back(t.Code(square, i));
  return out;
}

// Squares run file by file: file times 8 plus rank, so f3 is 5 * 8 + 2 = 42. The one must be 64
// bits wide, because a shift of 32 or more on a plain int is undefined.
uint64_t RuleSquareBit(const char* name) {
  return uint64_t{1} << SquareOf(name);
}

TEST(SquareTable, ListsKeepAtMostFourCodesOldestDroppedFirst) {
  SquareTable t;
  const int e4 = SquareOf("e4");
  for (int code : {1, 2, 2, 3, 18, 7}) t.AddCode(code, e4, false);
  EXPECT_EQ(Codes(t, e4), (std::vector<int>{2, 3, 18, 7}));  // the duplicate skipped, the fifth drops 1
  // With true as the last argument the code replaces the whole list instead of joining it. The
  // next two calls then build 23, 6, 22, and removing index 1 takes out the 6 and closes the gap.
  t.AddCode(23, e4, true);
  EXPECT_EQ(Codes(t, e4), (std::vector<int>{23}));
  t.AddCode(6, e4, false);
  t.AddCode(22, e4, false);
  t.RemoveAt(1, e4);
  EXPECT_EQ(Codes(t, e4), (std::vector<int>{23, 22}));
  t.RemoveAt(2, e4);  // beyond the count
  t.RemoveAt(-1, e4);
  EXPECT_EQ(Codes(t, e4), (std::vector<int>{23, 22}));
  // The last square is 63, so this call must change nothing. The comparison with a fresh table at
  // the end would show a code stored anywhere by mistake.
  t.AddCode(5, 64, false);  // off the board
  t.ClearSquare(e4);
  EXPECT_EQ(t.Count(e4), 0);
  EXPECT_EQ(t, SquareTable());
}

TEST(SquareTable, BoardsAndSquareSets) {
  SquareTable t;
  t.FromBoard(test::ParseFenForTest(test::kStartFen).board);
  // Each byte of the set is one file and its bit 1 is the second rank, hence 02 in all eight bytes
  // for the white pawns.
  EXPECT_EQ(t.SquaresWithCode(MotifCode(kPawn, 0)), 0x0202020202020202ull);
  EXPECT_EQ(t.SquaresWithCode(MotifCode(kKing, 1)), RuleSquareBit("e8"));
  EXPECT_EQ(t.SquaresWithCode(MotifCode(kKnight, 0)), RuleSquareBit("b1") | RuleSquareBit("g1"));
  EXPECT_EQ(t.Count(SquareOf("e4")), 0);
  EXPECT_EQ(Codes(t, SquareOf("d8")), (std::vector<int>{MotifCode(kQueen, 1)}));
  // A code is the piece kind, plus 16 for Black. Any piece counts as kind 7, so any black piece is
  // 23. Adding to a set appends to what a square already holds: b1 keeps its knight in front,
  // while the empty e4 gets 23 alone.
  t.AddCodeToSet(RuleSquareBit("b1") | RuleSquareBit("e4"), MotifCode(SquareTable::kAnyPiece, 1));
  EXPECT_EQ(Codes(t, SquareOf("b1")), (std::vector<int>{kKnight, 23}));
  EXPECT_EQ(t.SquaresWithCode(23), RuleSquareBit("b1") | RuleSquareBit("e4"));
}

// A motif with every layer and both colours in use, and its fields.
MotifMask SampleMotif() {
  MotifMask m;
  m.Set(MotifMask::kWhiteRequired, kKing) = RuleSquareBit("g1");
  m.Set(MotifMask::kBlackRequired, kPawn) = RuleSquareBit("e5") | RuleSquareBit("d6");
  // f3 is forbidden to both colours here, and c4 below is a one-of square for both. The load test
  // needs such shared squares to see in which order the codes of different sets are listed.
  m.Set(MotifMask::kWhiteForbidden, MotifMask::kAllPieces) = RuleSquareBit("f3");
  m.Set(MotifMask::kBlackForbidden, kKnight) = RuleSquareBit("f3") | RuleSquareBit("d4");
  m.Set(MotifMask::kWhiteOneOf, kBishop) = RuleSquareBit("b5") | RuleSquareBit("c4");
  m.Set(MotifMask::kBlackOneOf, MotifMask::kAllPieces) = RuleSquareBit("c4");
  m.firstMove = 3, m.requiredPlies = 2, m.lastMove = 12, m.colourReversed = 1, m.mirrored = 0;
  // The sets and fields above are written directly, so Recompute comes after the last write. The
  // round trip compares this mask as a whole with one filled by StoreMotif.
  m.Recompute();
  return m;
}

TEST(MotifInput, LoadAndStoreKeepTheMotif) {
  const MotifMask motif = SampleMotif();
  MotifInput input;
  input.layer = MotifInput::kOneOf;
  LoadMotif(motif, input);
  EXPECT_EQ(input.layer, MotifInput::kOneOf);
  // The black knight, 18, comes before White's any-piece code, 7, because the kind is compared
  // before the colour. Sorting by code value would turn the two round.
  EXPECT_EQ(Codes(input.tables[MotifInput::kForbidden], SquareOf("f3")), (std::vector<int>{16 + kKnight, 7}));  // by kind, White first
  EXPECT_EQ(Codes(input.tables[MotifInput::kOneOf], SquareOf("c4")), (std::vector<int>{kBishop, 23}));
  EXPECT_EQ(input.firstMove, 3);
  EXPECT_EQ(input.requiredPlies, 2);
  EXPECT_EQ(input.lastMove, 12);
  EXPECT_TRUE(input.colourReversed);
  MotifMask back;
  StoreMotif(input, back);
  EXPECT_EQ(back, motif);
}

// The first move and the plies are raised to at least 1, then the last move to at least one more
// than the first. The order matters: for -4, -1, 0 the first move becomes 1, and only then does
// the last move 0 become 2. Too low a last move is raised, and the first move is never lowered to
// fit it.
TEST(MotifInput, FieldsAreRaisedWhereTheyCannotHold) {
  struct Case {
    int first, plies, last;
    int16_t storedFirst, storedPlies, storedLast;
  } cases[] = {
      {30, 1, 20, 30, 1, 31}, {7, 3, 7, 7, 3, 8}, {0, 0, 10, 1, 1, 10}, {-4, -1, 0, 1, 1, 2}, {5, 2, 6, 5, 2, 6},
  };
  for (const Case& c : cases) {
    MotifInput input;
    input.firstMove = c.first, input.requiredPlies = c.plies, input.lastMove = c.last;
    MotifMask m;
    StoreMotif(input, m);
    EXPECT_EQ(m.firstMove, c.storedFirst) << c.first << " " << c.last;
    EXPECT_EQ(m.requiredPlies, c.storedPlies) << c.first << " " << c.last;
    EXPECT_EQ(m.lastMove, c.storedLast) << c.first << " " << c.last;
  }
}

TEST(MotifInput, ClicksOnEachLayer) {
  const int e4 = SquareOf("e4");
  SquareTable required;
  ClickSquare(required, MotifInput::kRequired, e4, 0, kKnight, false);
  EXPECT_EQ(Codes(required, e4), (std::vector<int>{kKnight}));
  // On the required layer a square holds a single piece, and a click on a filled square only
  // empties it: neither the quarter nor the new code counts, so the bishop is not placed.
  ClickSquare(required, MotifInput::kRequired, e4, 3, kBishop, false);  // a second click empties
  EXPECT_EQ(required.Count(e4), 0);
  ClickSquare(required, MotifInput::kRequired, e4, 0, kPawn + 16, false);
  ClickSquare(required, MotifInput::kRequired, e4, 2, kPawn, true);  // Ctrl empties too
  EXPECT_EQ(required.Count(e4), 0);

  SquareTable other;
  // On the other layers clicks add codes up to the table's limit of four, so the fifth click
  // pushes out code 1.
  for (int code : {1, 2, 3, 4, 5}) ClickSquare(other, MotifInput::kForbidden, e4, 0, code, false);
  EXPECT_EQ(Codes(other, e4), (std::vector<int>{2, 3, 4, 5}));
  ClickSquare(other, MotifInput::kOneOf, e4, 2, 0, true);  // the right half's top: the third
  EXPECT_EQ(Codes(other, e4), (std::vector<int>{2, 3, 5}));
  ClickSquare(other, MotifInput::kOneOf, e4, 3, 0, true);  // a quarter without a code
  EXPECT_EQ(Codes(other, e4), (std::vector<int>{2, 3, 5}));
  other.ClearSquare(e4);
  ClickSquare(other, MotifInput::kForbidden, e4, 0, 23, false);
  // Quarter 3 removes the only code here, yet did nothing above when the square held three. A
  // single code covers the whole square, so any quarter must hit it.
  ClickSquare(other, MotifInput::kForbidden, e4, 3, 0, true);  // one code fills the square
  EXPECT_EQ(other.Count(e4), 0);
}

TEST(MotifInput, TheCurrentPositionMatchesItselfAroundItsPly) {
  const char* line = "e2e4 e7e5 f2f4 e5f4";
  Position p = test::ParseFenForTest(test::kStartFen);
  for (const GameMove& m : test::CompleteMoves(test::kStartFen, line)) p.MakeMoveSquares(m.from, m.to, m.promotion);
  MotifInput input;
  // A leftover one-of code, placed so that the check below can show that taking a position empties
  // this layer.
  input.tables[MotifInput::kOneOf].AddCode(3, 0, false);
  TakeCurrentPosition(input, p.board, 4);
  EXPECT_EQ(input.firstMove, 1);
  EXPECT_EQ(input.lastMove, 3);
  EXPECT_EQ(input.requiredPlies, 1);
  EXPECT_EQ(input.tables[MotifInput::kOneOf], SquareTable());
  // A square that is empty on the board is stored as forbidden to any white and any black piece, 7
  // and 23. Without this a position with extra pieces would match as well. Occupied squares such
  // as f4 get no forbidden codes.
  EXPECT_EQ(Codes(input.tables[MotifInput::kForbidden], SquareOf("e5")), (std::vector<int>{7, 23}));
  EXPECT_EQ(input.tables[MotifInput::kForbidden].Count(SquareOf("f4")), 0);
  MotifMask motif;
  StoreMotif(input, motif);
  EXPECT_TRUE(motif.IsConsistent());
  GameTrace trace;
  struct Case {
    const char* moves;
    int32_t ply;
  } cases[] = {
      {line, 4},
      {"e2e4 e7e5 f2f4 e5f4 g1f3", 4},
      {"f2f4 e7e5 e2e4 e5f4", 4},       // by transposition
      {"e2e4 e7e5 f2f4 d7d6", kNoMatchingPly},
      {"g1f3 g8f6 f3g1 f6g8 e2e4 e7e5 f2f4 e5f4", kNoMatchingPly},  // too late for the window
  };
  for (const Case& c : cases) {
    test::TraceMoves(trace, test::kStartFen, c.moves);
    EXPECT_EQ(motif.FindMatch(trace), c.ply) << c.moves;
  }
  // The window is one move either side of ply / 2, with the first move at least 1 and the last at
  // least 2. Ply 41 gives move 20 and so 19 to 21; ply 5 gives move 2 and so 1 to 3; ply 0 would
  // give -1 to 1 and is raised to 1 to 2.
  struct Window {
    int ply, first, last;
  } windows[] = {{0, 1, 2}, {1, 1, 2}, {2, 1, 2}, {5, 1, 3}, {6, 2, 4}, {41, 19, 21}};
  for (const Window& w : windows) {
    TakeCurrentPosition(input, p.board, w.ply);
    EXPECT_EQ(input.firstMove, w.first) << w.ply;
    EXPECT_EQ(input.lastMove, w.last) << w.ply;
  }
  // The layer passed here does not limit the clearing: the tables of all layers must come out
  // empty.
  ClearMotifInput(input, MotifInput::kRequired);
  for (const SquareTable& t : input.tables) EXPECT_EQ(t, SquareTable());
}

// The written form of a mask, used beside the == comparison to show that nothing changes in what
// would be saved. A failed write is reported here but does not stop the calling test.
std::string Bytes(const SearchMask& m) {
  std::string out;
  EXPECT_EQ(m.Write(out), 0);
  return out;
}

// A mask with criteria in every part: header, material, motif, manoeuvre, annotations.
SearchMask FullMask() {
  SearchMask m;
  m.SetPlayers("Nunn", "John", "Lasker", "", true);
  m.header.tournamentText = "Hastings";
  m.header.annotatorText = "Tal";
  m.header.yearOn = true, m.header.yearFrom = 1990, m.header.yearTo = 1995;
  m.header.eloOn = true, m.header.eloMode = 2, m.header.eloMin = 2400, m.header.eloMax = 2600;
  // ECO codes count in hundreds by letter, so 110 is B10 and 119 is B19. The second number runs up
  // to 127, which makes the upper end take in all of B19.
  m.header.ecoOn = true, m.header.ecoFrom = MakeEco(110, 0), m.header.ecoTo = MakeEco(119, 127);
  m.header.moveCountOn = true, m.header.moveCountFrom = 20, m.header.moveCountTo = 40;
  // Bit 4 is a white win, 1 a black win and 2 a draw, so 5 asks for decided games. Bit 8 stands
  // for games without a result.
  m.header.resultMask = 5;
  m.header.textsOnly = true;
  m.finalCheck = 1;
  m.materialOn = 1;
  m.material.ranges[MaterialMask::kQueens].ownMin = 0;
  m.material.ranges[MaterialMask::kQueens].ownMax = 0;
  m.material.requiredPlies = 3;
  m.maneuverOn = 1;
  m.maneuver.count = 1;
  m.maneuver.entries[0].pieceKind = kKnight;
  m.maneuver.entries[0].toFile = 5;
  m.maneuver.colourReversedToo = 0;
  m.maneuver.inOrder = 1;
  m.motif = SampleMotif();
  m.motifOn = 1;
  m.severalPositionCriteria = 1;
  m.annotations.criteria[AnnotationMask::kPawnStructures] = 1;
  m.annotations.medalMask = 0x12;
  m.annotations.Recompute();
  m.annotationsOn = 1;
  return m;
}

TEST(SearchMaskFields, LoadThenStoreKeepsEveryCriterion) {
  test::RecordingServices services;
  const SearchMask full = FullMask();
  SearchMaskFields f;
  LoadMask(full, f);
  EXPECT_EQ(f.last1, "Nunn");
  EXPECT_EQ(f.first1, "John");
  EXPECT_EQ(f.last2, "Lasker");
  EXPECT_TRUE(f.ignoreColours);
  EXPECT_EQ(f.ecoFrom, "B10");
  EXPECT_EQ(f.ecoTo, "B19");
  EXPECT_TRUE(f.whiteWon && f.blackWon && !f.draw);
  EXPECT_EQ(f.medals, 0x12);
  SearchMask back;
  // Only the two switches are set in the target. The queen range and the knight entry of the full
  // mask have to come through the fields for the comparisons below to hold.
  back.materialOn = 1, back.maneuverOn = 1;  // carried as they stand
  EXPECT_EQ(FinishMaskDialog(true, f, back), 1);
  EXPECT_EQ(back, full);
  EXPECT_EQ(Bytes(back), Bytes(full));

  // A fresh mask shows no players with the colours box checked.
  SearchMaskFields fresh;
  // Both fields start out opposite to what is expected, so the checks pass only if LoadMask
  // overwrites old contents.
  fresh.ignoreColours = false, fresh.last1 = "x";
  LoadMask(SearchMask(), fresh);
  EXPECT_TRUE(fresh.last1.empty());
  EXPECT_TRUE(fresh.ignoreColours);
}

// The answer is 1 when OK leaves an active mask, -1 when OK leaves nothing to search for, and 0 on
// Cancel. Each case edits the fields of a fresh mask, so whatever it does not name keeps its
// default.
TEST(SearchMaskFields, StoreRules) {
  test::RecordingServices services;
  services.wallTime = 1781136000;  // 2026
  struct Case {
    const char* label;
    void (*edit)(SearchMaskFields&);
    int answer;
    void (*check)(const SearchMask&);
  } cases[] = {
      {"nothing set", [](SearchMaskFields&) {}, -1, [](const SearchMask& m) { EXPECT_FALSE(m.IsAnyActive()); }},
      {"texts only", [](SearchMaskFields& f) { f.textsOnly = true; }, 1,
       [](const SearchMask& m) { EXPECT_TRUE(m.header.textsOnly); }},
      {"reversed years", [](SearchMaskFields& f) { f.yearOn = true, f.yearFrom = 2001, f.yearTo = 1990; }, 1,
       [](const SearchMask& m) {
         // A reversed range is not swapped: the upper end is raised to the lower, so 2001 to 1990
         // becomes 2001 alone. Ratings, ECO codes and move counts follow the same rule.
         EXPECT_EQ(m.header.yearFrom, 2001);
         EXPECT_EQ(m.header.yearTo, 2001);
       }},
      {"reversed ratings", [](SearchMaskFields& f) { f.eloOn = true, f.eloMin = 2500, f.eloMax = 2200, f.eloMode = 1; }, 1,
       [](const SearchMask& m) {
         EXPECT_EQ(m.header.eloMin, 2500);
         EXPECT_EQ(m.header.eloMax, 2500);
         EXPECT_EQ(m.header.eloMode, 1);
       }},
      {"ECO upper text only", [](SearchMaskFields& f) { f.ecoOn = true, f.ecoFrom = "", f.ecoTo = "B12"; }, 1,
       [](const SearchMask& m) {
         EXPECT_TRUE(m.header.ecoOn);
         // A single text serves for both ends. The flag of TextToEco selects the lowest or the
         // highest code that the text covers.
         EXPECT_EQ(m.header.ecoFrom, TextToEco("B12", false));
         EXPECT_EQ(m.header.ecoTo, TextToEco("B12", true));
         EXPECT_EQ(EcoToText(m.header.ecoFrom), "B12");
       }},
      {"ECO lower text only", [](SearchMaskFields& f) { f.ecoOn = true, f.ecoFrom = "c4", f.ecoTo = ""; }, 1,
       [](const SearchMask& m) {
         // A shortened text covers every code that begins with it, and small letters are accepted:
         // c4 alone means C40 to C49, that is 240 to 249.
         EXPECT_EQ(m.header.ecoFrom, MakeEco(240, 0));
         EXPECT_EQ(m.header.ecoTo, MakeEco(249, 127));
       }},
      {"ECO reversed", [](SearchMaskFields& f) { f.ecoOn = true, f.ecoFrom = "E99", f.ecoTo = "A00"; }, 1,
       [](const SearchMask& m) { EXPECT_EQ(m.header.ecoTo, m.header.ecoFrom); }},
      {"ECO both empty", [](SearchMaskFields& f) { f.ecoOn = true, f.ecoFrom = "", f.ecoTo = ""; }, -1,
       [](const SearchMask& m) { EXPECT_FALSE(m.header.ecoOn); }},
      {"moves reversed", [](SearchMaskFields& f) { f.moveCountOn = true, f.moveCountFrom = 30, f.moveCountTo = 10; }, 1,
       [](const SearchMask& m) { EXPECT_EQ(m.header.moveCountTo, 30); }},
      {"motif box without squares", [](SearchMaskFields& f) { f.motifBox = true; }, -1,
       [](const SearchMask& m) { EXPECT_FALSE(m.motifOn); }},
      {"annotation box with whole words alone", [](SearchMaskFields& f) { f.annotationsBox = true; }, -1,
       [](const SearchMask& m) { EXPECT_FALSE(m.annotationsOn); }},
      {"results", [](SearchMaskFields& f) { f.whiteWon = f.draw = true; }, 1,
       [](const SearchMask& m) { EXPECT_EQ(m.header.resultMask, 6); }},
      {"medals alone", [](SearchMaskFields& f) { f.medals = 4; }, 1,
       [](const SearchMask& m) { EXPECT_TRUE(m.annotations.active); }},
      {"players", [](SearchMaskFields& f) { f.last2 = "Tal", f.first2 = "M", f.ignoreColours = false; }, 1,
       [](const SearchMask& m) {
         // The second player's name stays in slot 1 even though the first is empty; it does not
         // move up.
         EXPECT_EQ(m.PlayerLast(0), "");
         EXPECT_EQ(m.PlayerLast(1), "Tal");
         EXPECT_EQ(m.PlayerFirst(1), "M");
         EXPECT_FALSE(m.header.ignoreColours);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    SearchMaskFields f;
    LoadMask(SearchMask(), f);
    c.edit(f);
    SearchMask mask;
    EXPECT_EQ(FinishMaskDialog(true, f, mask), c.answer);
    c.check(mask);
    EXPECT_EQ(mask.header.resultMask & 8, 0);
  }

  // Cancel leaves every byte; a stored result mask loses the no-result bit.
  SearchMask full = FullMask();
  full.header.resultMask = 15;
  const std::string before = Bytes(full);
  SearchMaskFields f;
  LoadMask(full, f);
  f.last1 = "Karpov", f.textsOnly = false, f.motifBox = false;
  EXPECT_EQ(FinishMaskDialog(false, f, full), 0);
  EXPECT_EQ(Bytes(full), before);
  // The fields still hold the edits of the cancelled dialog, so they are loaded afresh. OK then
  // turns 15 into 7.
  LoadMask(full, f);
  EXPECT_EQ(FinishMaskDialog(true, f, full), 1);
  EXPECT_EQ(full.header.resultMask, 7);
}

TEST(AnnotationFields, BoxesMeanAnyTextOrSymbol) {
  AnnotationMask m;
  m.criteria[AnnotationMask::kTextAnnotations] = 1;
  m.criteria[AnnotationMask::kSymbolAnnotations] = 1;
  m.criteria[AnnotationMask::kPiecePaths] = 1;
  AnnotationFields f;
  // With no text or symbol given, a set byte means any text or any symbol, and that is what the
  // checked boxes show.
  LoadAnnotations(m, f);
  EXPECT_TRUE(f.boxes[AnnotationMask::kTextAnnotations]);
  EXPECT_TRUE(f.boxes[AnnotationMask::kSymbolAnnotations]);
  EXPECT_TRUE(f.boxes[AnnotationMask::kPiecePaths]);
  EXPECT_TRUE(f.boxes[AnnotationMask::kWholeWords]);
  EXPECT_TRUE(f.symbols.empty());

  m.text2 = "sacrifice";
  m.symbols.SetMoveSymbol(1);
  // The bytes are still 1, but now they stand for the given text and symbol, so the boxes checked
  // by the first load must be cleared again.
  LoadAnnotations(m, f);
  EXPECT_FALSE(f.boxes[AnnotationMask::kTextAnnotations]);
  EXPECT_FALSE(f.boxes[AnnotationMask::kSymbolAnnotations]);
  EXPECT_EQ(f.text2, "sacrifice");
  EXPECT_EQ(f.symbols, m.symbols.Text().ToUtf8());

  // Stored back: a text or a symbol sets its byte with its box unchecked.
  AnnotationMask back;
  StoreAnnotations(f, back);
  EXPECT_EQ(back.criteria[AnnotationMask::kTextAnnotations], 1);
  EXPECT_EQ(back.criteria[AnnotationMask::kSymbolAnnotations], 1);
  // The symbols pass through the fields as text, so this equality shows that the text is read back
  // into the same set.
  EXPECT_EQ(back.symbols, m.symbols);
  EXPECT_TRUE(back.active);

  struct Case {
    const char* label;
    AnnotationFields fields;
    uint8_t text, symbol;
    bool active;
  } cases[] = {
      {"nothing", {}, 0, 0, false},
      {"a text alone", {"Tal", "", "", {}}, 1, 0, true},
      {"the symbol box alone", [] {
         // The lambda is called on the spot, because a C++ initialiser list cannot set one array
         // element by its index.
         AnnotationFields a;
         a.boxes[AnnotationMask::kSymbolAnnotations] = true;
         return a;
       }(), 0, 1, true},
      {"whole words alone", [] {
         AnnotationFields a;
         // A fresh mask loads with this box checked. If it counted as a criterion, OK in an
         // untouched dialog would start a search for nothing.
         a.boxes[AnnotationMask::kWholeWords] = true;
         return a;
       }(), 0, 0, false},
  };
  for (const Case& c : cases) {
    AnnotationMask out;
    StoreAnnotations(c.fields, out);
    EXPECT_EQ(out.criteria[AnnotationMask::kTextAnnotations], c.text) << c.label;
    EXPECT_EQ(out.criteria[AnnotationMask::kSymbolAnnotations], c.symbol) << c.label;
    EXPECT_EQ(out.active != 0, c.active) << c.label;
  }
}

}  // namespace
}  // namespace zh
