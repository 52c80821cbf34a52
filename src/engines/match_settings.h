// The settings of an engine match as the match dialog collects them, the number of
// processors that decides whether both engines may think on the opponent's time, and
// the start of the match through the game manager.
#pragma once

#include <functional>
#include <string>

namespace zh {

class Database;
class GameManager;

// Games of a match without a database of start positions.
inline constexpr int kMatchGamesUnbounded = 32767;

struct MatchSettings {
  bool oneEngine = false;  // engine object 0 plays against itself
  int games = kMatchGamesUnbounded;
  bool alternate = true;
  bool permBrain = false;
  Database* database = nullptr;  // start positions; owned by the dialog's owner
  int firstGame = 1;
  std::string text;  // the tournament name
};

// A match over a database plays each of its games with either colour.
inline int MatchGamesOf(int databaseGames) { return 2 * databaseGames; }

// The processors of this computer (sysconf), or what a test installed.
int ProcessorCount();
// Null restores the system's answer.
void SetProcessorCountSource(std::function<int()> source);

// Engine object 0 against engine object 1 (against itself with oneEngine).
void StartMatch(GameManager& games, const MatchSettings& settings);

}  // namespace zh
