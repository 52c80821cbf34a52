// The game-end test along seeded random games, beside the code that the reference
// engine's own view of each position gives: its legal-move count and checkers, its
// halfmove clock and its positions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/rules/movelist.h"
#include "database/game/game_cursor.h"
#include "database/game/game_item.h"
#include "engines/game/game_end_tester.h"
#include "support/test_fen.h"
#include "support/uci_engine.h"

namespace zh::test {
namespace {

using namespace std::chrono_literals;

int ReferenceGames() {
  const char* text = std::getenv("ZH_REFERENCE_GAMES");
  return text ? std::max(1, std::atoi(text)) : 2000;
}

// What the reference engine says of the current position.
struct View {
  std::string fen;
  std::string key;
  bool inCheck = false;
  uint64_t legalMoves = 0;
};

// Asks for the current position's view: its board and checkers, then its legal moves.
// The answers are read by ReadLooks, so that the questions of many positions go out
// before the first answer is read.
void AskLook(UciEngine& engine) {
  engine.Send("d");
  engine.Send("go perft 1");
}

// The views of the last `count` positions asked. The engine counts the moves in a
// thread of its own while it reads on, so the count of one position may come after the
// board of the next; each kind of answer comes in the order asked, and the n-th of each
// kind is the n-th position's.
std::vector<View> ReadLooks(UciEngine& engine, size_t count) {
  std::vector<View> views(count);
  size_t fens = 0, checkers = 0, nodes = 0;
  while (checkers < count || nodes < count) {
    const auto line = engine.ReadLine(30s);
    EXPECT_TRUE(line.has_value()) << "the reference stopped answering";
    if (!line) break;
    if (line->rfind("Fen: ", 0) == 0 && fens < count) {
      views[fens++].fen = line->substr(5);
    } else if (line->rfind("Checkers:", 0) == 0 && checkers < count) {
      std::istringstream squares(line->substr(sizeof "Checkers:" - 1));
      std::string square;
      views[checkers++].inCheck = static_cast<bool>(squares >> square);
    } else if (line->rfind("Nodes searched:", 0) == 0 && nodes < count) {
      views[nodes++].legalMoves = std::stoull(line->substr(sizeof "Nodes searched:" - 1));
    }
  }
  // The position's identity: the first four FEN fields. The engine writes the
  // en-passant square only when a pawn stands ready to take; its printed Key is no use
  // here, since it is changed by the halfmove clock from 14 plies on.
  for (View& view : views) {
    std::istringstream fields(view.fen);
    for (int i = 0; i < 4; ++i) {
      std::string field;
      fields >> field;
      view.key += field + " ";
    }
  }
  return views;
}

// No side can mate: the cases of the rules, read from the FEN's placement.
bool DeadMaterial(const std::string& fen) {
  std::map<char, int> count;
  int whiteBishops = 0, blackBishops = 0;  // bit 0 dark squares, bit 1 light squares
  int rank = 7, file = 0;
  for (char c : fen.substr(0, fen.find(' '))) {
    if (c == '/') {
      --rank, file = 0;
    } else if (c >= '1' && c <= '8') {
      file += c - '0';
    } else {
      ++count[static_cast<char>(std::tolower(c))];
      const int colour = (file + rank) % 2 ? 2 : 1;
      if (c == 'B') whiteBishops |= colour;
      if (c == 'b') blackBishops |= colour;
      ++file;
    }
  }
  if (count['q'] || count['r'] || count['p']) return false;
  if (count['b'] == 0 && count['n'] <= 1) return true;
  if (count['n'] == 0 && count['b'] <= 1) return true;
  return count['n'] == 0 && whiteBishops < 3 && blackBishops < 3 &&
         (whiteBishops == 0 || blackBishops == 0 || whiteBishops == blackBishops);
}

std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += word + " ";
  return text;
}

int HalfmoveClock(const std::string& fen) {
  std::istringstream in(fen);
  std::string field;
  for (int i = 0; i < 5; ++i) in >> field;
  return std::stoi(field);
}

// The code in the tester's order: ply limit, mate and stalemate, material, then
// whichever of repetition and the 100-ply count the walk back meets first.
int ReferenceCode(const View& view, const std::vector<std::string>& keys, int ply) {
  if (ply >= kGamePlyLimit) return kGameTooLong;
  if (view.legalMoves == 0) return view.inCheck ? kGameMate : kGameStalemate;
  if (DeadMaterial(view.fen)) return kGameNoMaterial;
  if (ply <= 5) return kGameGoesOn;
  int seen = 0, secondVisit = -1;
  for (int i = ply - 2; i >= 0; i -= 2) {
    if (keys[i] == view.key && ++seen == 2) {
      secondVisit = i;
      break;
    }
  }
  const bool fifty = HalfmoveClock(view.fen) >= 100;
  if (secondVisit >= 0 && (!fifty || secondVisit > ply - 100)) return kGameRepetition;
  return fifty ? kGameHundredPlies : kGameGoesOn;
}

// Random legal positions: seeded walks from the start position of 10 to 80 plies that
// stop early at an ended game.
std::vector<std::string> RandomStarts(int count, std::mt19937& random) {
  std::vector<std::string> fens;
  while (static_cast<int>(fens.size()) < count) {
    Position position;
    const int plies = 10 + static_cast<int>(random() % 71);
    bool alive = true;
    for (int i = 0; i < plies && alive; ++i) {
      MoveList moves;
      if (moves.GenerateLegal(position) == 0) alive = false;
      else position.MakeMove(Move::FromCode(moves.At(static_cast<int>(random() % moves.Count()))));
    }
    MoveList moves;
    if (alive && moves.GenerateLegal(position) > 0) fens.push_back(FenForTest(position));
  }
  return fens;
}

TEST(GameEndReference, RandomGamesEndAsTheReferenceSays) {
  UciEngine engine;
  ASSERT_TRUE(engine.IsRunning());
  std::mt19937 random(20261211);
  const int games = ReferenceGames();
  const std::vector<std::string> starts = RandomStarts(200, random);
  std::map<int, int> ends;
  GameEndTester tester;
  for (int g = 0; g < games; ++g) {
    // Half the games from the start position, half from the random positions.
    const std::string fen = g % 2 ? starts[(g / 2) % starts.size()] : std::string();
    TQGame game;
    if (fen.empty()) game.SetStandardStart();
    else game.body.SetSetUpStart(ParseFenForTest(fen), 1);
    GameCursor cursor(&game);
    cursor.ToStartPosition();
    const std::string startFen = fen.empty() ? FenForTest(Position()) : fen;
    // The game is played first, the tester's code noted at every ply, until the tester
    // ends it; the reference then looks at every position of it in turn, and the first
    // ply where the two differ fails. Where they agree all along, the moves are those
    // of a game stopped where the reference ends it.
    std::vector<std::string> moves;
    std::vector<int> codes, plies;
    for (;;) {
      codes.push_back(tester.Test(cursor));
      plies.push_back(cursor.Ply());
      if (codes.back() != kGameGoesOn || cursor.Ply() > kGamePlyLimit) break;
      // Half of the time a capture when there is one, so that games reach their ends.
      MoveList legal;
      legal.GenerateLegal(cursor.GetPosition());
      std::vector<MoveCode> captures;
      for (const MoveCode& m : legal)
        if (m.kind & (kCapture | kEnPassant)) captures.push_back(m);
      const bool capture = !captures.empty() && random() % 2;
      const MoveCode move = capture ? captures[random() % captures.size()]
                                    : legal.At(static_cast<int>(random() % legal.Count()));
      ASSERT_EQ(cursor.AddMove(move.from, move.to, (move.kind & kPromotion) ? move.promotion : 0, 2), 0);
      moves.push_back(UciMove(move));
    }
    // The questions go out a batch of positions at a time; a batch's answers fit the
    // pipe, so neither side waits on the other's writing.
    constexpr size_t kBatch = 16;
    std::vector<std::string> keys;
    int expected = kGameGoesOn;
    std::string position = "position fen " + startFen + " moves";  // grows by a move a ply
    for (size_t first = 0; first < codes.size() && expected == kGameGoesOn; first += kBatch) {
      const size_t last = std::min(codes.size(), first + kBatch);
      for (size_t i = first; i < last; ++i) {
        if (i > 0) position += " " + moves[i - 1];
        engine.Send(position);
        AskLook(engine);
      }
      const std::vector<View> views = ReadLooks(engine, last - first);
      for (size_t i = first; i < last && expected == kGameGoesOn; ++i) {
        const View& view = views[i - first];
        const int ply = plies[i];
        keys.push_back(view.key);
        expected = ReferenceCode(view, keys, ply);
        if (codes[i] != expected) {
          const std::vector<std::string> played(moves.begin(), moves.begin() + static_cast<std::ptrdiff_t>(i));
          FAIL() << "game " << g << " ply " << ply << ": tester " << codes[i] << ", reference " << expected
                 << ", fen " << view.fen << "\nfrom " << startFen << " moves " << Joined(played);
        }
      }
    }
    ASSERT_NE(expected, kGameGoesOn) << "game " << g << ": the reference sees no end";
    ++ends[expected];
  }
  for (const auto& [code, count] : ends) std::cout << "end code " << code << ": " << count << " games\n";
  // Every kind of end but the ply limit comes up along this many games.
  if (games >= 500) {
    for (int code : {kGameMate, kGameStalemate, kGameNoMaterial, kGameRepetition, kGameHundredPlies})
      EXPECT_GT(ends[code], 0) << "no game ended with code " << code;
  }
}

}  // namespace
}  // namespace zh::test
