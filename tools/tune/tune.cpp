// Evaluation fit of ZelkoHome2's base tables (a Texel-style fit). Every labelled
// position is set up as a root, as a search sets it up, and evaluated from scratch;
// the base square tables enter that evaluation linearly (the root adds 8 times each
// entry to the piece-square table of the pieces that read it), so the evaluation
// with changed tables is the current one plus the changes times the counts of the
// pieces that read each entry. The fit minimises the mean squared difference between
// the label and the logistic of the evaluation, with a small pull towards the
// current values so that squares seldom stood on keep theirs, and writes the fitted
// tables back into eval_tables.h as integers.
//
//   zh_tune --data FILE[,FILE...] [--test FILE[,FILE...]] [--lambda L] [--iterations N]
//           [--rate R] [--pull P] [--fix NAME[,NAME...]] [--write eval_tables.h]
//
// --fix keeps the named tables as they are.
// --test reports the error on positions kept out of the fit, before and after it.
//
// A data line is "<fen> ; <stockfish centipawns, white's view> ; <result for white>";
// the label is lambda * result + (1 - lambda) * the score's expected result.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "enginemodule/zelkohome2/core/engine.h"
#include "enginemodule/zelkohome2/core/eval_tables.h"
#include "enginemodule/zelkohome2/core/fen.h"
#include "enginemodule/zelkohome2/core/root.h"

namespace zh::zelko2::tune {
namespace {

// A fitted table: its name in eval_tables.h and its current entries (64 squares of
// white's view with rank 8 first, or 8 entries by rank).
struct Table {
  const char* name;
  std::vector<int> values;
  bool by_rank;
};

enum TableId {
  kPawnMg,
  kPawnEg,
  kKnight_,
  kBishop_,
  kRook_,
  kQueen_,
  kKingMg,
  kKingEg,
  kWingK,
  kWingQ,
  kShield,
  kStorm,
  kNear,
  // Read by the piece and pawn routines through the root's evaluation setup; their
  // features are measured (see SetupFeatures), not counted.
  kOutpost,
  kBlockage,
  kPhalanx_,
  kPawnMove,
  kNoPawn,
  kShieldK,
  kShieldQ,
  kTableCount
};

std::vector<Table> Tables() {
  auto square = [](const char* name, const tables::SquareTable& t) {
    return Table{name, std::vector<int>(t.begin(), t.end()), false};
  };
  auto row = [](const char* name, const std::array<int8_t, 8>& t) {
    return Table{name, std::vector<int>(t.begin(), t.end()), true};
  };
  return {square("kPawnMiddlegame", tables::kPawnMiddlegame),
          square("kPawnEndgame", tables::kPawnEndgame),
          square("kKnight", tables::kKnight),
          square("kBishop", tables::kBishop),
          square("kRook", tables::kRook),
          square("kQueen", tables::kQueen),
          square("kKingMiddlegame", tables::kKingMiddlegame),
          square("kKingEndgame", tables::kKingEndgame),
          square("kKingWingAttack", tables::kKingWingAttack),
          square("kQueenWingAttack", tables::kQueenWingAttack),
          row("kKingShield", tables::kKingShield),
          row("kPawnStorm", tables::kPawnStorm),
          row("kNearKing", tables::kNearKing),
          square("kKnightOutpost", tables::kKnightOutpost),
          square("kBishopBlockage", tables::kBishopBlockage),
          square("kPhalanx", tables::kPhalanx),
          row("kPawnMoveBonus", tables::kPawnMoveBonus),
          row("kNoPawnFile", tables::kNoPawnFile),
          row("kShieldKingWing", tables::kShieldKingWing),
          row("kShieldQueenWing", tables::kShieldQueenWing)};
}

// Parameter number of a table entry.
struct Layout {
  std::array<int, kTableCount> first{};
  int count = 0;
  explicit Layout(const std::vector<Table>& t) {
    for (int i = 0; i < kTableCount; ++i)
      first[i] = count, count += static_cast<int>(t[i].values.size());
  }
};

// Entry index of a square table for a square of the owner's view.
int SquareEntry(int file, int rank) {
  return (7 - rank) * 8 + file;
}

struct Sample {
  double label;
  double eval;                                  // engine units, white's view
  std::vector<std::pair<int, float>> features;  // parameter, engine units per table step
};

// The counts of the pieces that read each entry, from white's view (black's pieces
// read the tables rank-mirrored and count against white).
void Features(const CorePosition& cp, bool endgame, const Layout& layout,
              std::vector<std::pair<int, float>>& out) {
  std::vector<float> dense(static_cast<size_t>(layout.count), 0.0f);
  int kings[2] = {0, 0};
  for (int s = 0; s < 64; ++s)
    if ((cp.board[s] & 7) == kKing) kings[(cp.board[s] & kBlackBit) ? 1 : 0] = s;
  for (int s = 0; s < 64; ++s) {
    const int code = cp.board[s];
    if (!code) continue;
    const int side = (code & kBlackBit) ? 1 : 0, type = code & 7;
    const float sign = side == 0 ? 8.0f : -8.0f;
    const int file = s & 7, rank = side == 0 ? s >> 3 : 7 - (s >> 3);
    const int own_file = kings[side] & 7, enemy_file = kings[side ^ 1] & 7;
    auto add = [&](int table, int entry) {
      dense[static_cast<size_t>(layout.first[table] + entry)] += sign;
    };
    const int entry = SquareEntry(file, rank);
    const int enemy = kings[side ^ 1];
    const int near = std::max(std::abs(file - (enemy & 7)), std::abs((s >> 3) - (enemy >> 3)));
    switch (type) {
      case kPawn:
        add(endgame ? kPawnEg : kPawnMg, entry);
        if (!endgame) {
          if ((enemy_file >= 5 && file >= 6) || (enemy_file <= 2 && file <= 2)) add(kStorm, rank);
          if ((own_file >= 5 && file >= 6) || (own_file <= 2 && file <= 2)) add(kShield, rank);
        }
        break;
      case kKnight:
      case kBishop:
      case kQueen:
        add(type == kKnight ? kKnight_ : type == kBishop ? kBishop_ : kQueen_, entry);
        if (!endgame && enemy_file >= 5) add(kWingK, entry);
        if (!endgame && enemy_file <= 2) add(kWingQ, entry);
        if (type == kQueen) add(kNear, near);
        break;
      case kRook:
        add(kRook_, entry);
        break;
      default:
        add(endgame ? kKingEg : kKingMg, entry);
        if (endgame) add(kNear, near);
        break;
    }
  }
  out.clear();
  for (int i = 0; i < layout.count; ++i)
    if (dense[static_cast<size_t>(i)] != 0) out.emplace_back(i, dense[static_cast<size_t>(i)]);
}

// The tables that the root copies into the evaluation setup are read under conditions
// of the piece and pawn routines (supported knights, pawns before bishops, pawn
// neighbours, files without pawns), so their features are measured: each entry is
// raised by one step in every setup slot that holds it, the position evaluated from
// scratch, and the change (white's view) is the entry's feature. Entries of the same
// table are independent in the evaluation, so the measurements add up.
void SetupFeatures(Position& position, int32_t base, uint8_t wings, const Layout& layout,
                   std::vector<std::pair<int, float>>& out) {
  EvalSetup& setup = position.eval_setup();
  auto measure = [&](int table, int entry, auto&& raise) {
    raise(+1);
    const int32_t changed = EvaluateFromScratch(position);
    raise(-1);
    if (changed != base) out.emplace_back(layout.first[table] + entry, static_cast<float>(changed - base));
  };
  // One table step is 8 engine units in the setup.
  auto bump = [](EvalSetup::SquareValues& values, size_t s, int d) {
    for (auto& side : values) side[s] = static_cast<int16_t>(side[s] + 8 * d);
  };
  for (int rank = 0; rank < 8; ++rank) {
    for (int file = 0; file < 8; ++file) {
      const size_t s = static_cast<size_t>(rank * 8 + file), mirrored = static_cast<size_t>(rank * 8 + 7 - file);
      const int entry = SquareEntry(file, rank);
      measure(kOutpost, entry, [&](int d) { bump(setup.outpost, s, d); });
      measure(kBlockage, entry, [&](int d) {
        bump(setup.block_lower, s, d);
        bump(setup.block_higher, mirrored, d);
      });
      measure(kPhalanx_, entry, [&](int d) { bump(setup.phalanx, s, d); });
    }
  }
  for (size_t f = 0; f < 8; ++f) {
    measure(kPawnMove, static_cast<int>(f), [&](int d) {
      for (auto& side : setup.pawn_move) side[f] = static_cast<int16_t>(side[f] + 8 * d);
    });
  }
  // Each side's file row is the one its king's wing chose at the root.
  for (int f = 0; f < 8; ++f) {
    for (int table : {kNoPawn, kShieldK, kShieldQ}) {
      measure(table, f, [&](int d) {
        for (int side = 0; side < 2; ++side) {
          const bool king_wing = wings & (side == 0 ? 0x40 : 0x80);
          const bool queen_wing = wings & (side == 0 ? 0x10 : 0x20);
          const int chosen = king_wing ? kShieldK : queen_wing ? kShieldQ : kNoPawn;
          if (chosen != table) continue;
          auto& row = setup.no_pawn_file[static_cast<size_t>(side)];
          row[static_cast<size_t>(f)] = static_cast<int8_t>(row[static_cast<size_t>(f)] + d);
        }
      });
    }
  }
}

double Sigmoid(double x) {
  return 1 / (1 + std::exp(-x));
}

struct Fit {
  std::vector<Sample> samples;
  std::vector<double> base;   // current entries
  std::vector<double> delta;  // fitted change
  double k = 1.0 / 240;       // logistic scale per engine unit
  double pull = 0;            // weight of the pull towards the current values
  std::vector<bool> fixed;    // entries kept as they are

  double Eval(const Sample& s) const {
    double e = s.eval;
    for (const auto& [i, x] : s.features) e += delta[static_cast<size_t>(i)] * x;
    return e;
  }
  double Error(double scale) const {
    double sum = 0;
    for (const Sample& s : samples) {
      const double d = s.label - Sigmoid(scale * Eval(s));
      sum += d * d;
    }
    return sum / static_cast<double>(samples.size());
  }
  // The scale that fits the current evaluation best (golden section).
  void FitScale() {
    double lo = 1e-4, hi = 0.05;
    for (int i = 0; i < 60; ++i) {
      const double a = lo + (hi - lo) * 0.382, b = lo + (hi - lo) * 0.618;
      if (Error(a) < Error(b))
        hi = b;
      else
        lo = a;
    }
    k = (lo + hi) / 2;
  }
  // Full-batch gradient descent with Adam steps, in table units.
  void Descend(int iterations, double rate) {
    const size_t n = delta.size();
    std::vector<double> m(n, 0), v(n, 0), g(n);
    for (int it = 1; it <= iterations; ++it) {
      std::fill(g.begin(), g.end(), 0.0);
      for (const Sample& s : samples) {
        const double p = Sigmoid(k * Eval(s));
        const double common = -2 * (s.label - p) * p * (1 - p) * k;
        for (const auto& [i, x] : s.features) g[static_cast<size_t>(i)] += common * x;
      }
      for (size_t i = 0; i < n; ++i) {
        if (fixed[i]) continue;
        g[i] = g[i] / static_cast<double>(samples.size()) + 2 * pull * delta[i];
        m[i] = 0.9 * m[i] + 0.1 * g[i];
        v[i] = 0.999 * v[i] + 0.001 * g[i] * g[i];
        const double mh = m[i] / (1 - std::pow(0.9, it)), vh = v[i] / (1 - std::pow(0.999, it));
        delta[i] -= rate * mh / (std::sqrt(vh) + 1e-12);
      }
      if (it % 50 == 0) std::fprintf(stderr, "iteration %d: error %.6f\n", it, Error(k));
    }
  }
};

bool Load(const std::string& path, double lambda, const Layout& layout, Fit& fit, int& skipped) {
  std::ifstream in(path);
  if (!in) {
    std::cerr << "cannot read " << path << "\n";
    return false;
  }
  static Engine engine;
  std::string line;
  while (std::getline(in, line)) {
    const size_t a = line.find(" ; "), b = line.rfind(" ; ");
    if (a == std::string::npos || b == a) {
      ++skipped;
      continue;
    }
    const std::string fen = line.substr(0, a);
    // Both numbers must read as such: a score that is not a finite number would turn
    // every error of the fit into NaN.
    const char* cp_text = line.c_str() + a + 3;
    const char* result_text = line.c_str() + b + 3;
    char* cp_end = nullptr;
    char* result_end = nullptr;
    const double cp = std::strtod(cp_text, &cp_end);
    const double result = std::strtod(result_text, &result_end);
    CorePosition cp_position;
    if (cp_end == cp_text || result_end == result_text || !std::isfinite(cp) || !ParseFen(fen, cp_position) ||
        !engine.SetPosition(cp_position) || !(result >= 0 && result <= 1)) {
      ++skipped;
      continue;
    }
    const RootInfo info = PrepareRoot(engine, 2);
    if (info.kbnk) {
      ++skipped;
      continue;
    }
    Sample s;
    s.label = lambda * result + (1 - lambda) * Sigmoid(cp / 150.0);
    const int32_t eval = EvaluateFromScratch(engine.position());
    s.eval = eval;
    Features(cp_position, info.endgame, layout, s.features);
    SetupFeatures(engine.position(), eval, info.king_wings, layout, s.features);
    fit.samples.push_back(std::move(s));
  }
  return true;
}

// The table's initialiser as source text, in the layout of eval_tables.h.
std::string Initialiser(const std::vector<int>& values, bool by_rank) {
  std::ostringstream out;
  if (by_rank) {
    out << "{";
    for (size_t i = 0; i < values.size(); ++i) out << (i ? ", " : "") << values[i];
    out << "}";
    return out.str();
  }
  // Columns as wide as their widest entry, each row ending in an empty comment.
  std::array<size_t, 8> width{};
  for (size_t i = 0; i < 64; ++i)
    width[i % 8] = std::max(width[i % 8], std::to_string(values[i]).size() + 1);
  out << "{\n";
  for (size_t r = 0; r < 8; ++r) {
    std::string row = "    ";
    for (size_t f = 0; f < 8; ++f) {
      std::string entry = std::to_string(values[r * 8 + f]) + (r * 8 + f < 63 ? "," : "");
      if (r * 8 + f < 63) entry.resize(width[f], ' ');
      row += entry + (f < 7 ? " " : "");
    }
    out << row << (r < 7 ? "  //\n" : "");
  }
  out << "}";
  return out.str();
}

bool WriteBack(const std::string& path, const std::vector<Table>& tables,
               const std::vector<std::vector<int>>& fitted) {
  std::ifstream in(path);
  if (!in) return false;
  std::stringstream text;
  text << in.rdbuf();
  std::string source = text.str();
  for (size_t t = 0; t < tables.size(); ++t) {
    const std::string head = std::string(tables[t].by_rank ? "constexpr std::array<int8_t, 8> "
                                                           : "constexpr SquareTable ") +
                             tables[t].name + " = ";
    const size_t at = source.find(head);
    const size_t close = at == std::string::npos ? at : source.find("};", at);
    if (close == std::string::npos) {
      std::cerr << "no table " << tables[t].name << " in " << path << "\n";
      return false;
    }
    source.replace(at + head.size(), close + 1 - (at + head.size()),
                   Initialiser(fitted[t], tables[t].by_rank));
  }
  std::ofstream out(path);
  out << source;
  out.flush();
  if (!out) {
    std::cerr << "cannot write " << path << "\n";
    return false;
  }
  return true;
}

int Run(int argc, char** argv) {
  std::vector<std::string> files, test_files;
  double lambda = 0.5, rate = 0.05;
  int iterations = 400;
  std::string write, fix;
  double pull = 2e-7;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i], value = argv[i + 1];
    if (key == "--data") {
      std::stringstream list(value);
      for (std::string f; std::getline(list, f, ',');) files.push_back(f);
    } else if (key == "--test") {
      std::stringstream list(value);
      for (std::string f; std::getline(list, f, ',');) test_files.push_back(f);
    } else if (key == "--lambda")
      lambda = std::atof(value.c_str());
    else if (key == "--iterations")
      iterations = std::atoi(value.c_str());
    else if (key == "--rate")
      rate = std::atof(value.c_str());
    else if (key == "--pull")
      pull = std::atof(value.c_str());
    else if (key == "--write")
      write = value;
    else if (key == "--fix")
      fix = "," + value + ",";
    else {
      std::cerr << "unknown option " << key << "\n";
      return 2;
    }
  }
  if (files.empty()) {
    std::cerr << "usage: zh_tune --data FILE[,FILE...] [--lambda L] [--iterations N] [--rate R] "
                 "[--pull P]"
                 " [--write eval_tables.h]\n";
    return 2;
  }
  const std::vector<Table> tables = Tables();
  const Layout layout(tables);
  Fit fit;
  int skipped = 0;
  for (const std::string& f : files)
    if (!Load(f, lambda, layout, fit, skipped)) return 1;
  if (fit.samples.empty()) {
    std::cerr << "no positions\n";
    return 1;
  }
  for (const Table& t : tables) fit.base.insert(fit.base.end(), t.values.begin(), t.values.end());
  fit.delta.assign(fit.base.size(), 0);
  for (const Table& t : tables)
    fit.fixed.insert(fit.fixed.end(), t.values.size(),
                     fix.find("," + std::string(t.name) + ",") != std::string::npos);
  Fit test;
  for (const std::string& f : test_files)
    if (!Load(f, lambda, layout, test, skipped)) return 1;
  auto report_test = [&](const char* when) {
    if (test.samples.empty()) return;
    test.delta = fit.delta;
    std::printf("test positions %zu %s: error %.6f\n", test.samples.size(), when,
                test.Error(fit.k));
  };
  fit.pull = pull;
  fit.FitScale();
  std::printf("positions %zu (skipped %d), scale %.6f per unit, error %.6f\n", fit.samples.size(),
              skipped, fit.k, fit.Error(fit.k));
  report_test("before the fit");
  fit.Descend(iterations, rate);
  // Whole table steps, within a signed byte.
  std::vector<std::vector<int>> fitted;
  for (int t = 0; t < kTableCount; ++t) {
    std::vector<int> v = tables[t].values;
    for (size_t i = 0; i < v.size(); ++i) {
      const size_t p = static_cast<size_t>(layout.first[t]) + i;
      const int value = static_cast<int>(std::lround(fit.base[p] + fit.delta[p]));
      v[i] = std::clamp(value, -127, 127);
      fit.delta[p] = v[i] - fit.base[p];
    }
    fitted.push_back(v);
  }
  std::printf("fitted (whole steps): error %.6f at scale %.6f\n", fit.Error(fit.k), fit.k);
  fit.FitScale();
  std::printf("refitted scale %.6f: error %.6f\n", fit.k, fit.Error(fit.k));
  report_test("after the fit");
  for (int t = 0; t < kTableCount; ++t)
    std::printf("%s = %s;\n", tables[t].name, Initialiser(fitted[t], tables[t].by_rank).c_str());
  if (!write.empty() && !WriteBack(write, tables, fitted)) return 1;
  return 0;
}

}  // namespace
}  // namespace zh::zelko2::tune

int main(int argc, char** argv) {
  return zh::zelko2::tune::Run(argc, argv);
}
