// The trace and the material and motif criteria against independent references:
// pgn-extract writes the position after every move of the search corpus and of random
// games full of castling, en passant and promotions, a Python script reads the
// material from those positions, and pgn-extract's own material and position
// selections pick the games the masks must pick.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/temp_dir.h"
#include "database/game/game_item.h"
#include "database/pgn/pgn_database.h"
#include "database/masks/game_trace.h"
#include "database/masks/material_mask.h"
#include "database/masks/motif_mask.h"
#include "dbwindow/trace_games.h"
#include "support/eco_lines.h"
#include "support/recording_services.h"
#include "support/search_corpus.h"

namespace zh {
namespace {

// Builds one corpus of games for the whole suite, lets pgn-extract rewrite it as short algebraic
// PGN and again with a FEN after every move, and compares what the database code reads from the
// first file with what the outside tools report. The fixture's TraceAll feeds the games one by one
// through a single GameTrace to a callback of the test. Results are matched by game number, which
// is the corpus index plus one, so the order and count of games must survive each conversion. The
// tools' error output is dropped, so a failed command shows up as missing lines or a wrong count.
std::string TraceShell(const std::string& command) {
  // pclose is the deleter, so the pipe is closed on every way out; unique_ptr does not call it
  // when popen returned null.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  // A pipe that can't be opened gives the same empty text as a silent command.
  if (!pipe) return out;
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0) out.append(buffer, n);
  return out;
}

// Blank lines are dropped, so the results can be compared index by index whatever blank lines the
// tool prints.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

// Pads to 16 lower-case digits, so bit 28 alone gives 0000000010000000. The cast is needed because
// uint64_t may be unsigned long, while the format expects unsigned long long.
std::string Hex16(uint64_t v) {
  char text[20];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
  return text;
}

// The script's line for a ply of the trace.
std::string PlyLine(const GameTrace& trace, int round, int ply) {
  // The line is compared as text with the script's, so the order of the fields is fixed: round and
  // ply, then for each side five piece counts, pawn count, material, five piece sets and pawn
  // squares. That makes 2 + 2 * 13 = 28 fields.
  std::string line = std::to_string(round) + " " + std::to_string(ply);
  for (int side = 0; side < 2; ++side) {
    const TraceSide& s = trace.Side(ply, side);
    for (int k : {kKing, kQueen, kKnight, kBishop, kRook}) line += " " + std::to_string(s.Count(k));
    // Pawns are kept apart from the pieces in the trace, so they are fetched by their own call and
    // follow the piece loop.
    line += " " + std::to_string(trace.Pawns(ply, side).count);
    line += " " + std::to_string(s.material);
    for (int k : {kKing, kQueen, kKnight, kBishop, kRook}) line += " " + Hex16(s.Set(k));
    line += " " + Hex16(trace.Pawns(ply, side).squares);
  }
  return line;
}

// The board after the first `plies` moves of a corpus game, and its FEN board field.
Board BoardAfter(const test::CorpusGame& game, int plies) {
  std::string moves;
  // A game shorter than `plies` just gives its final position.
  for (int i = 0; i < plies && i < static_cast<int>(game.moves.size()); ++i) moves += game.moves[i] + " ";
  Position p;
  // The moves are completed from the start position, so p has to begin there as well for the
  // squares to fit.
  for (const GameMove& m : test::CompleteMoves(test::kStartFen, moves))
    p.MakeMoveSquares(m.from, m.to, m.promotion);
  return p.board;
}

char Letter(int code) {
  // The string is indexed by piece type, so its order has to follow the type constants, with the
  // blank for type 0.
  const char c = " KQNBRP"[TypeOf(code)];
  return ColourOf(code) ? static_cast<char>(c - 'A' + 'a') : c;
}

// Rank 8 first; empty squares as digits, or as `any` when it is given.
std::string Pattern(const Board& board, char any = 0, bool mirror = false) {
  std::string text;
  for (int rank = 7; rank >= 0; --rank) {
    int empty = 0;
    for (int file = 0; file < 8; ++file) {
      // Mirroring swaps the a and h files but leaves the ranks: a back rank RNBQKBNR reads
      // RNBKQBNR.
      const int code = board[MakeSquare(mirror ? 7 - file : file, rank)];
      if (code == 0 && !any) {
        ++empty;
        continue;
      }
      if (empty) text += std::to_string(empty);
      empty = 0;
      text += code ? Letter(code) : any;
    }
    if (empty) text += std::to_string(empty);
    if (rank) text += '/';
  }
  return text;
}

// Directory and corpus are static because the conversions are slow to repeat: the three tests
// share them, read the corpus only, and add files under names of their own.
class Reference : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new test::TempDir();
    const auto lines = test::EcoLinesUci(ZH_PGN_EXTRACT);
    ASSERT_FALSE(lines.empty());
    corpus_ = new std::vector<test::CorpusGame>(test::SearchCorpus(lines, test::ReferenceGames(2000), 63));
    int n = 0;
    // The random games go behind the corpus games, so the index of a corpus game still equals its
    // place in the list before they were added.
    for (auto& moves : test::RichRandomGames(200, 300, 6300))
      corpus_->push_back({"Random, Game" + std::to_string(++n), "Random, Reply", std::move(moves)});
    // Our reader takes the moves in short algebraic, as pgn-extract writes them.
    const std::string coordinates = (*dir_ / "coordinates.pgn").string();
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the next command reads it.
    std::ofstream(coordinates) << test::CorpusPgn(*corpus_);
    TraceShell(std::string(ZH_PGN_EXTRACT) + " -s " + coordinates + " > " + PgnPath() + " 2>/dev/null");
    // This run reads the output of the one before it, so both files hold the same games in the
    // same order.
    TraceShell(std::string(ZH_PGN_EXTRACT) + " --fencomments -s " + PgnPath() + " > " + FenPath() +
        " 2>/dev/null");
  }
  static void TearDownTestSuite() {
    // Deleting null does nothing, so this also works when set-up stopped before the corpus was
    // made.
    delete corpus_;
    delete dir_;
  }
  static std::string PgnPath() { return (*dir_ / "games.pgn").string(); }
  static std::string FenPath() { return (*dir_ / "fens.pgn").string(); }

  // Traces every game of the PGN file in turn.
  template <class Visit>
  void TraceAll(Visit visit) {
    // The database is opened by the path without its extension; the file behind it is the one
    // PgnPath names.
    PgnDatabase db((*dir_ / "games").string(), false, false);
    ASSERT_EQ(db.ErrorState(), 0);
    // With a different count, game n would no longer be corpus entry n - 1. A failed ASSERT here
    // leaves TraceAll only; the calling test goes on to its own comparisons.
    ASSERT_EQ(db.GetCount(), static_cast<int>(corpus_->size()));
    GameTrace trace;
    for (int n = 1; n <= db.GetCount(); ++n) {
      TQGame game;
      // The trace is reused, and a visitor may have shortened it, so each game starts from length
      // zero.
      trace.length = 0;
      ASSERT_EQ(db.ReadGameTrace(n, trace, game, -1), 0) << n;
      visit(n, trace);
    }
  }

  static test::TempDir* dir_;
  static std::vector<test::CorpusGame>* corpus_;
  test::RecordingServices services;
};

test::TempDir* Reference::dir_ = nullptr;
std::vector<test::CorpusGame>* Reference::corpus_ = nullptr;

TEST_F(Reference, TraceEqualsTheReplayedPositions) {
  const auto expected = Lines(TraceShell(std::string(ZH_PYTHON3) + " " + ZH_SOURCE_DIR +
                                  "/tests/dbwindow/fen_material.py plies " + FenPath()));
  std::vector<std::string> actual;
  int enPassant = 0;
  TraceAll([&](int n, const GameTrace& trace) {
    for (int ply = 0; ply < trace.length; ++ply) {
      actual.push_back(PlyLine(trace, n, ply));
      // The kind is a set of flags, hence the bit test instead of a comparison.
      enPassant += (trace.MoveAt(ply).kind & kEnPassant) != 0;
    }
  });
  // The sizes must agree first, because the loop below indexes both lists with one counter.
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) ASSERT_EQ(actual[i], expected[i]) << "line " << i;
  // The random games did what they are for.
  int promotions = 0, underPromotions = 0, castlings = 0;
  for (const auto& game : *corpus_)
    for (const auto& m : game.moves) {
      // A promotion is the only coordinate move with five characters, as in e7e8n; the fifth names
      // the piece, and anything but q counts as an underpromotion.
      if (m.size() == 5) ++promotions, underPromotions += m[4] != 'q';
      if (m == "e1g1" || m == "e1c1" || m == "e8g8" || m == "e8c8") ++castlings;
    }
  EXPECT_GT(promotions, 100);
  EXPECT_GT(underPromotions, 50);
  EXPECT_GT(castlings, 100);
  EXPECT_GT(enPassant, 50);
}

// A side's material as pgn-extract writes it ("R2", "P3-", "B1+") and as ranges.
struct MaterialSide {
  // The order matches the letters in TraceBalanceText and the indexes used to fill the ranges, so
  // all of them have to change together.
  const char* text[5];  // queens, rooks, bishops, knights, pawns: "d", "d-" or "d+"
};

// Turns the text into inclusive bounds: "2" gives 2 to 2, "3-" gives 0 to 3, "4+" gives 4 to 8.
// For a plain digit t[1] is the terminating zero and neither sign applies.
MaterialMask::Range TraceRangeOf(const char* own, const char* other) {
  const auto bounds = [](const char* t, int16_t& lo, int16_t& hi) {
    const int16_t d = static_cast<int16_t>(t[0] - '0');
    lo = t[1] == '-' ? 0 : d;
    hi = t[1] == '+' ? 8 : d;
  };
  MaterialMask::Range r;
  bounds(own, r.ownMin, r.ownMax);
  bounds(other, r.otherMin, r.otherMax);
  return r;
}

// Writes one side as a single word: 0, 1, 0, 0, 3- becomes Q0R1B0N0P3-.
std::string TraceBalanceText(const MaterialSide& side) {
  std::string text;
  for (int i = 0; i < 5; ++i) text += std::string(1, "QRBNP"[i]) + side.text[i];
  return text;
}

// Six balances, two stabilities and two colour modes make 24 runs. Each is checked twice: the
// first matching ply against the script, the selected games against pgn-extract.
TEST_F(Reference, MaterialMaskSelectsWhatPgnExtractSelects) {
  struct Case {
    MaterialSide white, black;
  } balances[] = {
      {{{"0", "1", "0", "0", "3-"}}, {{"0", "1", "0", "0", "3-"}}},
      {{{"0", "2-", "1-", "1-", "4+"}}, {{"0", "2-", "1-", "1-", "4+"}}},
      {{{"1", "2", "1-", "1-", "8-"}}, {{"1", "2", "1-", "1-", "8-"}}},
      {{{"0", "1+", "0", "0", "8-"}}, {{"0", "0", "1-", "1-", "8-"}}},
      {{{"1+", "1+", "0", "0", "5-"}}, {{"0", "1+", "1-", "1+", "5-"}}},
      {{{"0", "0", "0", "0", "8-"}}, {{"0", "0", "0", "0", "8-"}}},
  };
  struct Run_ {
    MaterialMask mask;
    // pgn-extract's stability s asks for s half-moves after the position that first
    // has the balance, i.e. s + 1 positions, and it never tests the last position.
    MaterialMask pgnExtractMask;
    std::string label;
    // Being a set, it yields the game numbers in ascending order for the comparison with
    // pgn-extract's list.
    std::set<int32_t> rounds;
    std::vector<std::pair<int32_t, int32_t>> plies;  // round, first ply
  };
  std::vector<Run_> runs;
  std::string cases;
  for (const Case& c : balances)
    for (int stability : {2, 10})
      for (int either : {0, 1}) {
        Run_ r;
        r.mask.requiredPlies = static_cast<int16_t>(stability);
        r.mask.eitherColour = static_cast<uint8_t>(either);
        r.mask.ranges[MaterialMask::kQueens] = TraceRangeOf(c.white.text[0], c.black.text[0]);
        r.mask.ranges[MaterialMask::kRooks] = TraceRangeOf(c.white.text[1], c.black.text[1]);
        r.mask.ranges[MaterialMask::kBishops] = TraceRangeOf(c.white.text[2], c.black.text[2]);
        r.mask.ranges[MaterialMask::kKnights] = TraceRangeOf(c.white.text[3], c.black.text[3]);
        r.mask.ranges[MaterialMask::kPawns] = TraceRangeOf(c.white.text[4], c.black.text[4]);
        // Minors and pieces appear neither in the label nor in the script's case line, which carry
        // the five single kinds only.
        r.mask.ranges[MaterialMask::kMinors] = {0, 0, 16, 16};
        r.mask.ranges[MaterialMask::kPieces] = {0, 0, 16, 16};
        // Copied after the ranges are filled, so the two masks differ in the required plies alone:
        // 2 becomes 3, 10 becomes 11.
        r.pgnExtractMask = r.mask;
        r.pgnExtractMask.requiredPlies = static_cast<int16_t>(stability + 1);
        r.label = std::to_string(stability) + " " + TraceBalanceText(c.white) + " " + TraceBalanceText(c.black);
        const auto& g = r.mask.ranges;
        // A case line has 22 numbers: stability, colour mode, then minimum and maximum of the five
        // kinds for the own side and for the other. The first balance with stability 2 starts "2 0
        // 0 0 1 1 0 0 0 0 0 3".
        cases += std::to_string(stability) + " " + std::to_string(either);
        for (bool own : {true, false})
          for (int k : {MaterialMask::kQueens, MaterialMask::kRooks, MaterialMask::kBishops,
                        MaterialMask::kKnights, MaterialMask::kPawns})
            cases += " " + std::to_string(own ? g[k].ownMin : g[k].otherMin) + " " +
                     std::to_string(own ? g[k].ownMax : g[k].otherMax);
        cases += "\n";
        // The case line and the run are added in the same pass, so line i of the file belongs to
        // runs[i]; the script answers with that index.
        runs.push_back(std::move(r));
      }
  TraceAll([&](int n, GameTrace& trace) {
    for (Run_& r : runs) {
      const int32_t ply = r.mask.FindMatch(trace);
      if (ply != kNoMatchingPly) r.plies.emplace_back(n, ply);
    }
    // The last position is cut off only after the first loop, which needs the full trace.
    --trace.length;
    for (Run_& r : runs)
      if (r.pgnExtractMask.FindMatch(trace) != kNoMatchingPly) r.rounds.insert(n);
  });

  const std::string casesPath = (*dir_ / "cases.txt").string();
  std::ofstream(casesPath) << cases;
  std::vector<std::vector<std::pair<int32_t, int32_t>>> scriptPlies(runs.size());
  for (const auto& line : Lines(TraceShell(std::string(ZH_PYTHON3) + " " + ZH_SOURCE_DIR +
                                    "/tests/dbwindow/fen_material.py balance " + FenPath() + " " +
                                    casesPath))) {
    int index = 0, round = 0, ply = 0;
    std::istringstream(line) >> index >> round >> ply;
    scriptPlies[index].emplace_back(round, ply);
  }
  // After a promotion pgn-extract matches no balance any more, not even one that
  // allows any material, so the games with promotions are compared with the script
  // alone.
  size_t selected = 0;
  // Holds game numbers from 1, like the rounds it filters.
  std::set<int32_t> promoting;
  for (size_t g = 0; g < corpus_->size(); ++g)
    for (const auto& m : (*corpus_)[g].moves)
      if (m.size() == 5) promoting.insert(static_cast<int32_t>(g + 1));
  for (size_t i = 0; i < runs.size(); ++i) {
    const Run_& r = runs[i];
    const std::string file = (*dir_ / ("balance" + std::to_string(i))).string();
    std::ofstream(file) << r.label << "\n";
    std::vector<int32_t> expected;
    // -z lets either side have the first half of the balance, -y ties it to White; the file name
    // follows the option directly.
    for (int32_t round : test::PgnExtractRounds(ZH_PGN_EXTRACT, (r.mask.eitherColour ? "-z" : "-y") + file, PgnPath()))
      if (!promoting.count(round)) expected.push_back(round);
    std::vector<int32_t> actual;
    for (int32_t round : r.rounds)
      if (!promoting.count(round)) actual.push_back(round);
    EXPECT_EQ(actual, expected)
        << r.label << (r.mask.eitherColour ? " either" : "");
    EXPECT_EQ(r.plies, scriptPlies[i]) << r.label << (r.mask.eitherColour ? " either" : "");
    selected += !expected.empty();
  }
  // Two empty lists are equal too, so at least half of the runs must really select a game.
  EXPECT_GE(selected, runs.size() / 2);
}

TEST_F(Reference, MotifSelectsWhatPgnExtractSelects) {
  // Boards after 8 and 12 plies of some corpus games, often reached by other games too.
  std::vector<Board> boards;
  // Four games at two depths give eight boards, and four forms of each give 32 probes.
  for (int g : {0, 3, 10, 40}) {
    boards.push_back(BoardAfter((*corpus_)[g], 8));
    boards.push_back(BoardAfter((*corpus_)[g], 12));
  }
  enum Form { kExact, kRequired, kReversed, kMirrored };
  struct Probe {
    MotifMask motif;
    std::string label;
    std::string arguments;  // for pgn-extract
    std::vector<int32_t> rounds;
  };
  std::vector<Probe> probes;
  int fileNumber = 0;
  for (const Board& board : boards)
    for (Form form : {kExact, kRequired, kReversed, kMirrored}) {
      Probe p;
      p.motif.SetFromBoard(board, -1);
      // Dropping the "no piece here" squares leaves only the required pieces, which corresponds to
      // '?' on the empty squares of the pattern.
      if (form != kExact) {
        p.motif.Set(MotifMask::kWhiteForbidden, MotifMask::kAllPieces) = 0;
        p.motif.Set(MotifMask::kBlackForbidden, MotifMask::kAllPieces) = 0;
      }
      p.motif.colourReversed = form == kReversed;
      p.motif.mirrored = form == kMirrored;
      // Has to follow the direct changes to the sets and flags above.
      p.motif.Recompute();
      const std::string pattern = Pattern(board, form == kExact ? 0 : '?');
      p.label = pattern + " form " + std::to_string(form);
      if (form == kExact || form == kRequired) {
        // The quotes keep the shell from expanding the question marks.
        p.arguments = "\"-Tf" + pattern + "\"";
      } else {
        const std::string file = (*dir_ / ("tags" + std::to_string(++fileNumber))).string();
        // The stream ends with this block, so the file is written out before pgn-extract is run
        // further down.
        std::ofstream tags(file);
        if (form == kReversed)
          tags << "FENPatternI \"" << pattern << "\"\n";
        else
          tags << "FENPattern \"" << pattern << "\"\nFENPattern \"" << Pattern(board, '?', true) << "\"\n";
        p.arguments = "-t" + file;
      }
      probes.push_back(std::move(p));
    }
  TraceAll([&](int n, const GameTrace& trace) {
    for (Probe& p : probes)
      if (p.motif.FindMatch(trace) != kNoMatchingPly) p.rounds.push_back(n);
  });
  int selected = 0;
  for (const Probe& p : probes) {
    EXPECT_EQ(p.rounds, test::PgnExtractRounds(ZH_PGN_EXTRACT, p.arguments, PgnPath())) << p.label;
    selected += !p.rounds.empty();
  }
  // Each board was taken from a corpus game, so a probe that selects nothing points to an error on
  // both sides.
  EXPECT_EQ(selected, static_cast<int>(probes.size()));
}

}  // namespace
}  // namespace zh
