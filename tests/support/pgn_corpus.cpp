/*
 * Generates random games, has pgn-extract convert them, and reads its output back in forms that
 * tests can compare. Generator plays legal moves on a Position and writes them as coordinates, and
 * WritePgnCorpus passes that text to pgn-extract for SAN. For comparison, PgnExtractMovetexts
 * splits the output into tokens per game, which CompareMovesWithPgnExtract sets against the
 * caller's layout, while NormalisedPgn reduces a whole file to one canonical string. The external
 * calls go through RunCommand, which hands back text but no exit status.
 */
#include "support/pgn_corpus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <vector>

#include "core/rules/fen.h"
#include "core/rules/movelist.h"
#include "core/rules/position.h"

namespace zh::test {

std::string RunCommand(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  // A pipe that cannot be opened gives the same empty string as a command that prints nothing.
  if (!pipe) return out;
  char buffer[65536];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe.get())) out.append(buffer, n);
  return out;
}

std::string PgnExtractErrors(const std::string& pgnExtract, const std::string& file) {
  // The complaints travel through a log file beside the input, which is left there afterwards.
  const std::string log = file + ".log";
  RunCommand(pgnExtract + " -s -l " + log + " " + file + " > /dev/null 2>&1");
  std::ifstream errors(log);
  return {std::istreambuf_iterator<char>(errors), std::istreambuf_iterator<char>()};
}

std::vector<std::vector<std::string>> PgnExtractMovetexts(const std::string& pgnExtract,
                                                          const std::string& options, const std::string& file) {
  std::vector<std::vector<std::string>> games;
  std::istringstream out(RunCommand(pgnExtract + " " + options + " -s " + file + " 2>/dev/null"));
  std::string line;
  while (std::getline(out, line)) {
    if (line.rfind("[Event ", 0) == 0) games.emplace_back();
    // Tag lines, blank lines and anything before the first Event tag carry no moves.
    if (line.empty() || line[0] == '[' || games.empty()) continue;
    std::string spaced;
    // Parentheses get blanks around them so that they become tokens of their own: "(d4 d5)" splits
    // into "(", "d4", "d5" and ")".
    for (char c : line) spaced += c == '(' || c == ')' ? std::string(" ") + c + " " : std::string(1, c);
    std::istringstream tokens(spaced);
    std::string token;
    while (tokens >> token) {
      // A token of digits and dots alone is a move number, such as "12." or "12...".
      if (token.find_first_not_of("0123456789.") == std::string::npos || token == "*" || token == "1-0" ||
          token == "0-1" || token == "1/2-1/2")
        continue;
      std::string bare;
      // "e8=Q+" becomes "e8Q", the form that BareSan gives too.
      for (char c : token)
        if (c != '+' && c != '#' && c != '=') bare += c;
      games.back().push_back(bare);
    }
  }
  return games;
}

std::string BareSan(const std::string& text) {
  std::string out;
  // Cutting after the last dot handles both "12." and "12...": "12...0-0+" gives "O-O". Text
  // without a dot is taken from its start.
  const size_t dot = text.find_last_of('.');
  for (char c : text.substr(dot == std::string::npos ? 0 : dot + 1))
    if (c != ' ' && c != '+' && c != '#' && c != '=') out += c == '0' ? 'O' : c;
  return out;
}

void CompareMovesWithPgnExtract(const std::string& pgnExtract, const std::string& file, size_t games,
                                const std::function<std::vector<std::string>(const std::string&)>& layOut) {
  const auto coordinates = PgnExtractMovetexts(pgnExtract, "-Wlalg", file);
  const auto san = PgnExtractMovetexts(pgnExtract, "-Wsan", file);
  // A failed ASSERT leaves this function only, not the calling test. The two counts must hold
  // because the loop indexes both lists up to `games`.
  ASSERT_EQ(coordinates.size(), games);
  ASSERT_EQ(san.size(), games);
  int failures = 0;
  for (size_t g = 0; g < games && failures < 5; ++g) {
    std::string lowered;
    for (const std::string& token : coordinates[g]) {
      // Lower-casing affects the promotion letter as well: "e7e8Q" is passed on as "e7e8q".
      for (char c : token) lowered += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      lowered += ' ';
    }
    std::vector<std::string> laid = layOut(lowered);
    std::vector<std::string> expected;
    // layOut answers with moves alone, so the parentheses are dropped from the expected side.
    for (const std::string& token : san[g])
      if (token != "(" && token != ")") expected.push_back(token);
    // Accepts one or two extra characters after the piece letter: "Nge7" less one, or "Ng8e7" less
    // two, matches "Ne7". The size test keeps at least three characters after erasing. A missing
    // or surplus move is not forgiven, since the whole lists are compared below.
    for (size_t i = 0; i < laid.size() && i < expected.size(); ++i)
      for (size_t n = 1; n <= 2 && laid[i] != expected[i]; ++n)
        if (laid[i].size() > n + 2 && std::string(laid[i]).erase(1, n) == expected[i]) laid[i] = expected[i];
    if (laid != expected) {
      ++failures;
      std::string a, b;
      for (const auto& s : laid) a += s + " ";
      for (const auto& s : expected) b += s + " ";
      ADD_FAILURE() << file << " game " << g << "\nours:   " << a << "\ntheirs: " << b;
    }
  }
}

namespace {

// Words that look like moves, results, tags or variations test that comment text is left alone.
// None may contain a closing brace, which would end the comment early.
constexpr const char* kWords[] = {
    "good", "bad", "idea", "plan",  "with", "the",    "attack",     "(see",        "game)", "!",
    "a",    "b",   "x.y",  "d4-d5", "1-0?", "[note]", "\"quoted\"", "back\\slash", "end."};

// Writes one game per call of Game. All choices draw from the single rng_, so adding, removing or
// reordering a draw changes everything that follows for the same seed.
class Generator {
 public:
  Generator(uint32_t seed, bool nullMoves, bool firstMoveVariations, int mainPlies)
      : rng_(seed),
        nullMoves_(nullMoves),
        firstMoveVariations_(firstMoveVariations),
        mainPlies_(mainPlies) {}

  // Gives 0 to n - 1; n must be positive, as 0 would divide by zero.
  int Below(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }
  bool Chance(int percent) { return Below(100) < percent; }

  std::string Comment() {
    std::string text;
    // Usually one to six words; one time in ten the limit is 40, for comments that may run over
    // several lines.
    const int n = 1 + Below(Chance(10) ? 40 : 6);
    for (int i = 0; i < n; ++i) {
      if (i) text += ' ';
      text += kWords[Below(std::size(kWords))];
    }
    return "{" + text + "}";
  }

  std::string Glyphs() {
    static constexpr int kMove[] = {1, 2, 3, 4, 5, 6};
    static constexpr int kPosition[] = {10, 13, 14, 15, 16, 17, 18, 19, 36, 40, 44, 132};
    static constexpr int kPrefix[] = {140, 142, 145};
    std::vector<int> g;
    // Each class adds at most one glyph, in this fixed order and with a leading blank, for example
    // " $1 $14".
    if (Chance(15)) g.push_back(kMove[Below(std::size(kMove))]);
    if (Chance(8)) g.push_back(kPosition[Below(std::size(kPosition))]);
    if (Chance(4)) g.push_back(kPrefix[Below(std::size(kPrefix))]);
    std::string s;
    for (int v : g) s += " $" + std::to_string(v);
    return s;
  }

  static std::string Coord(const MoveCode& m) {
    std::string s = {static_cast<char>('a' + FileOf(m.from)),
                     static_cast<char>('1' + RankOf(m.from)), static_cast<char>('a' + FileOf(m.to)),
                     static_cast<char>('1' + RankOf(m.to))};
    // The promotion code indexes the string: 2 gives 'q', so the move reads like "e7e8q".
    if (m.kind & kPromotion) s += "?kqnbrp"[m.promotion];
    return s;
  }

  // Prefers promotions and captures now and then, so that games reach them.
  MoveCode Pick(const MoveList& list) {
    std::vector<MoveCode> promotions;
    for (const MoveCode& m : list)
      if (m.kind & kPromotion) promotions.push_back(m);
    // With promotions available, 70 percent of the picks come from them alone; the rest draw from
    // the whole list. The list must not be empty, which Line checks before calling.
    if (!promotions.empty() && Chance(70))
      return promotions[static_cast<size_t>(Below(int(promotions.size())))];
    return list.At(Below(list.Count()));
  }

  // A line of up to `plies` moves from the position; variations down to `depth`.
  void Line(Position p, int plies, int depth, bool variation, std::string& out) {
    if (variation && Chance(20)) out += Comment() + " ";
    for (int i = 0; i < plies; ++i) {
      MoveList list;
      list.GenerateLegal(p);
      // Mate or stalemate ends the line before its planned length.
      if (list.Count() == 0) return;
      // A null move is never the first of a line and never answers a check. With nullMoves_ off no
      // number is drawn, so the flag also changes the later choices.
      const bool null = nullMoves_ && !p.IsInCheck() && Chance(2) && i > 0;
      // Variations replace the move about to be played, so they need the position before it.
      const Position before = p;
      if (null) {
        out += "-- ";
        // Passing hands the move to the other side and drops the en passant chance.
        p.side ^= 1;
        p.epFile = 0;
      } else {
        const MoveCode m = Pick(list);
        out += Coord(m);
        p.MakeMove(Move::FromCode(m));
      }
      out += Glyphs();
      if (Chance(8)) out += " " + Comment();
      out += ' ';
      // Alternatives to this move, also at a variation's first move.
      const bool nested = i == 0 && variation;
      // The chance is 25 percent at a variation's first move and 4 elsewhere; at depth 0 nothing
      // is drawn and the nesting ends.
      if (depth > 0 && (firstMoveVariations_ || !nested) && Chance(nested ? 25 : 4)) {
        const int n = 1 + Below(2);
        for (int v = 0; v < n; ++v) {
          out += "( ";
          // The earlier position has a legal move, as checked above, so the parentheses are never
          // empty: "e2e4 ( d2d4 d7d5 ) e7e5".
          Line(before, 1 + Below(6), depth - 1, true, out);
          out += ") ";
        }
      }
    }
  }

  std::string Tags(const std::string& fen) {
    // Chained chances apply to what is left: Event is "?" in 10 percent, the escaped name in 20
    // percent of the other 90, thus 18, and "Cup" in 72.
    std::vector<std::string> tags = {
        "[Event \"" +
            std::string(Chance(10)   ? "?"
                        : Chance(20) ? "Open \\\"A\\\" \\\\ B"
                                     : "Cup") +
            "\"]",
        "[Site \"" + std::string(Chance(20) ? "?" : "Town") + "\"]",
        "[Date \"" +
            std::string(Chance(20)   ? "????.??.??"
                        : Chance(30) ? "1999.??.??"
                                     : "2001.07.14") +
            "\"]",
        "[Round \"" +
            std::string(Chance(20)   ? "?"
                        : Chance(30) ? "3.1"
                                     : "12") +
            "\"]",
        "[White \"" +
            std::string(Chance(10)   ? "?"
                        : Chance(30) ? "Smith, J."
                                     : "Miller, Anna") +
            "\"]",
        "[Black \"" + std::string(Chance(10) ? "?" : "Brown") + "\"]",
    };
    if (Chance(30)) tags.push_back("[ECO \"B" + std::to_string(10 + Below(90)) + "\"]");
    if (Chance(30)) tags.push_back("[WhiteElo \"" + std::to_string(1600 + Below(1200)) + "\"]");
    if (Chance(30)) tags.push_back("[BlackElo \"" + std::to_string(1600 + Below(1200)) + "\"]");
    if (Chance(20)) tags.push_back("[Annotator \"Ann Notator\"]");
    if (Chance(10)) tags.push_back("[EventDate \"2001.??.??\"]");
    if (Chance(10)) tags.push_back("[Source \"Weekly\"]");
    if (Chance(20)) tags.push_back("[Opening \"Unknown tag\"]");
    if (Chance(10)) tags.push_back("[TimeControl \"?\"]");
    if (!fen.empty()) {
      tags.push_back("[SetUp \"1\"]");
      tags.push_back("[FEN \"" + fen + "\"]");
    }
    // SetUp and FEN are already in the list, so they can end up apart and in either order.
    if (Chance(30)) std::shuffle(tags.begin(), tags.end(), rng_);
    std::string s;
    for (const std::string& t : tags) s += t + "\n";
    return s;
  }

  std::string Game() {
    Position start;
    std::string fen;
    if (Chance(10)) {
      // A set-up: the position after some random moves, written as FEN.
      for (int i = 0, n = 4 + Below(30); i < n; ++i) {
        MoveList list;
        list.GenerateLegal(start);
        if (list.Count() == 0) break;
        start.MakeMove(Move::FromCode(list.At(Below(list.Count()))));
      }
      StartRecord record;
      record.start = {start, 0};
      // The first move number is random and need not fit the number of moves played to reach the
      // position.
      record.firstMove = static_cast<int16_t>(1 + Below(40));
      fen = FormatFen(record);
    }
    std::string moves;
    if (Chance(10)) moves += Comment() + " ";
    // A mainPlies of 40 gives 35 to 45 plies, and 0 gives 10 to 79. Variations nest up to three
    // deep.
    Line(start, mainPlies_ > 0 ? mainPlies_ - 5 + Below(11) : 10 + Below(70), 3, false, moves);
    static constexpr const char* kResults[] = {"1-0", "0-1", "1/2-1/2", "*"};
    const char* result = kResults[Below(4)];
    std::string tags = Tags(fen);
    // Added after the shuffle, so Result is the last tag. It repeats the token that ends the
    // movetext; the value is random and does not depend on the final position.
    tags += std::string("[Result \"") + result + "\"]\n";
    return tags + "\n" + moves + result + "\n\n";
  }

 private:
  std::mt19937 rng_;
  bool nullMoves_;
  bool firstMoveVariations_;
  int mainPlies_;
};

}  // namespace

bool WritePgnCorpus(const std::string& pgnExtract, const std::string& coordinatePath,
                    const std::string& pgnPath, int count, uint32_t seed, bool nullMoves,
                    bool firstMoveVariations, int mainPlies) {
  {
    // The inner block closes the stream, which writes out its buffer before pgn-extract reads the
    // file.
    std::ofstream out(coordinatePath, std::ios::binary);
    Generator g(seed, nullMoves, firstMoveVariations, mainPlies);
    for (int i = 0; i < count; ++i) out << g.Game();
    if (!out) return false;
  }
  const std::string command = pgnExtract + " -Wsan --quiet --allownullmoves -w75 -o " + pgnPath +
                              " " + coordinatePath + " 2>&1";
  RunCommand(command);
  std::ifstream check(pgnPath);
  return static_cast<bool>(check);
}

// NormalisedPgn compares only tags listed here; a difference in another tag goes unnoticed.
bool WriteTagRoster(const std::string& path) {
  std::ofstream out(path);
  for (const char* tag :
       {"Event", "Site", "Date", "Round", "White", "Black", "Result", "ECO", "WhiteElo", "BlackElo",
        "Annotator", "SetUp", "FEN", "EventDate", "Source", "SourceDate"})
    out << tag << "\n";
  return static_cast<bool>(out);
}

namespace {

// Blanks collapsed, "} {" joined into one comment, runs of "$n" sorted.
std::string Normalise(const std::string& text) {
  std::vector<std::string> tokens;
  std::istringstream in(text);
  std::string word;
  while (in >> word) tokens.push_back(word);
  // Each token gets one blank before it, so neighbouring comments always meet as "} {". The final
  // loop repeats until none is left: "{a} {b} {c}" becomes "{a b} {c}", then "{a b c}".
  std::string out;
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i][0] == '$') {
      size_t j = i;
      while (j < tokens.size() && tokens[j][0] == '$') ++j;
      std::vector<int> glyphs;
      // Sorted as numbers, not text, so "$10 $2" becomes "$2 $10".
      for (size_t k = i; k < j; ++k) glyphs.push_back(std::atoi(tokens[k].c_str() + 1));
      std::sort(glyphs.begin(), glyphs.end());
      for (int g : glyphs) out += " $" + std::to_string(g);
      // The loop's own increment then lands on the first token after the run.
      i = j - 1;
      continue;
    }
    out += ' ';
    out += tokens[i];
  }
  // Adjacent comments.
  for (size_t at; (at = out.find("} {")) != std::string::npos;) out.replace(at, 3, " ");
  return out;
}

}  // namespace

std::string NormalisedPgn(const std::string& pgnExtract, const std::string& rosterPath,
                          const std::string& pgnPath) {
  const std::string command = pgnExtract + " -s --quiet --allownullmoves -R" + rosterPath +
                              " --xroster -w2000 " + pgnPath + " 2>/dev/null";
  return Normalise(RunCommand(command));
}

}  // namespace zh::test
