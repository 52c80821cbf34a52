/*
 * Supplies the coach tests with games and positions, and with helpers to read pawn facts and run a
 * Python script. Games come from opening lines or random play as a start position plus move codes,
 * and can be turned into a full game object or a list of distinct positions.
 */
#include "coach/coach_games.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include "core/rules/game_move.h"
#include "core/rules/movelist.h"
#include "support/eco_lines.h"
#include "support/random_games.h"
#include "support/test_fen.h"

namespace zh::test {

// Matches the text against the legal moves, so an illegal move gives false and leaves the output
// argument unchanged.
bool FindUciMove(const Position& position, const std::string& uci, MoveCode& move) {
  MoveList list;
  list.GenerateLegal(position);
  for (const MoveCode& m : list)
    if (UciMove(m) == uci) {
      move = m;
      return true;
    }
  return false;
}

std::unique_ptr<TQGame> MakeGame(const CoachGame& source) {
  auto game = std::make_unique<TQGame>();
  const Position standard;
  if (FenForTest(source.start) != FenForTest(standard)) game->body.SetSetUpStart(source.start, 1);
  Position position = source.start;
  for (const MoveCode& code : source.moves) {
    GameMove move = GameMove::FromSquares(code.from, code.to, code.kind & kPromotion ? code.promotion : 0);
    // Complete needs the position before the move, so it must precede DoGameMove.
    move.Complete(position);
    position.DoGameMove(move);
    game->body.mainLine.Append(move);
  }
  return game;
}

std::vector<CoachGame> EcoGames() {
  std::vector<CoachGame> games;
  for (const auto& line : EcoLinesUci(ZH_PGN_EXTRACT)) {
    CoachGame game;
    Position position = game.start;
    for (const std::string& uci : line) {
      MoveCode move;
      // The line ends at its first unmatched move, but the game is kept with the moves before it,
      // possibly none.
      if (!FindUciMove(position, uci, move)) break;
      game.moves.push_back(move);
      position.MakeMove(Move::FromCode(move));
    }
    games.push_back(std::move(game));
  }
  return games;
}

std::vector<CoachGame> RandomCoachGames(size_t count) {
  std::vector<CoachGame> games;
  for (const PerftCase& start : PerftCases()) {
    for (auto& moves : RandomGames(start)) {
      // Tested before adding, so a count of 0 gives no games. Fewer come back when the start
      // positions run out.
      if (games.size() == count) return games;
      games.push_back({ParseFenForTest(start.fen), std::move(moves)});
    }
  }
  return games;
}

std::vector<Position> DistinctPositions(const std::vector<CoachGame>& games) {
  std::vector<Position> positions;
  std::set<std::string> seen;
  for (const CoachGame& game : games) {
    Position position = game.start;
    for (size_t i = 0;; ++i) {
      if (seen.insert(FenForTest(position)).second) positions.push_back(position);
      // Leaves before indexing past the end, after the final position was recorded: two moves give
      // three positions.
      if (i == game.moves.size()) break;
      position.MakeMove(Move::FromCode(game.moves[i]));
    }
  }
  return positions;
}

// Reads one "name=first/second" field: "x=a2,b3/-" gives a2 and b3 for side 0 and nothing for side
// 1. A missing field gives an empty set too.
std::set<std::string> PawnFactSquares(const std::string& facts, const std::string& name, int side) {
  std::istringstream in(facts);
  for (std::string field; in >> field;) {
    if (field.rfind(name + "=", 0) != 0) continue;
    const std::string value = field.substr(name.size() + 1);
    const size_t slash = value.find('/');
    const std::string part = side == 0 ? value.substr(0, slash) : value.substr(slash + 1);
    std::set<std::string> squares;
    std::istringstream list(part);
    for (std::string s; std::getline(list, s, ',');)
      if (s != "-") squares.insert(s);
    return squares;
  }
  return {};
}

std::vector<std::string> RunCoachScript(const std::string& script,
                                        const std::vector<std::string>& input) {
  char inputPath[] = "/tmp/zh_coach_XXXXXX";
  const int fd = mkstemp(inputPath);
  if (fd < 0) return {};
  close(fd);
  {
    std::ofstream out(inputPath);
    // The inner block closes the file, so its contents are written out before the script reads
    // them.
    for (const auto& line : input) out << line << '\n';
  }
  const std::string command = std::string(ZH_PYTHON3) + " " + ZH_SOURCE_DIR + "/tests/coach/" +
                              script + " < " + inputPath;
  std::vector<std::string> lines;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    // Collected whole before splitting, as a line may straddle two reads.
    std::string all;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) all.append(buffer, n);
    pclose(pipe);
    std::istringstream in(all);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  std::remove(inputPath);
  return lines;
}

}  // namespace zh::test
