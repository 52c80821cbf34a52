/*
 * Turns short descriptions of games into database headers, fills a recording text service from the
 * message table and runs shell commands for their output. A test loads the messages, adds its
 * games to an EventDatabase and builds a crosstable from the db member, while the reference script
 * is reached through CommandOutput.
 */
#include "tournament/crosstable_events.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace zh::test {

void EventDatabase::Add(const EventGame& game, const std::string& title) {
  MemoryDatabase::Item item;
  item.header.record = HeaderRecord::Game();
  item.header.Clear();
  item.header.white = TQPlayer::FromText(game.white);
  item.header.black = TQPlayer::FromText(game.black);
  item.header.SetResult(game.result);
  item.header.SetRound(game.round);
  item.header.SetWhiteElo(game.whiteElo);
  item.header.SetBlackElo(game.blackElo);
  // An empty title means the event's own; another one puts a foreign game into the event.
  item.header.tournament.SetTitle(title.empty() ? title_ : title);
  // The year goes above the low nine bits, which stay zero: 2023 becomes 1035776.
  item.header.SetDate(static_cast<uint32_t>(year_) << 9);
  db.items.push_back(item);
}

void LoadEnglishMessages(RecordingServices& services) {
  std::ifstream in(std::string(ZH_SOURCE_DIR) + "/data/messages.tsv");
  for (std::string line; std::getline(in, line);) {
    // The heading line must be skipped because std::stoi throws on an id that is no number.
    if (line.empty() || line[0] == '#' || line.starts_with("id\t")) continue;
    std::istringstream cells(line);
    std::string id, name, english;
    std::getline(cells, id, '\t');
    std::getline(cells, name, '\t');
    std::getline(cells, english, '\t');
    services.texts[std::stoi(id)] = english;
  }
}

std::string CommandOutput(const std::string& command) {
  std::string output;
  // If popen fails the result is an empty string.
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    pclose(pipe);
  }
  return output;
}

std::string RunReferenceScript(const std::string& arguments) {
  return CommandOutput(std::string(ZH_PYTHON3) + " " + ZH_SOURCE_DIR + "/tests/tournament/crosstable_reference.py " +
                       arguments);
}

}  // namespace zh::test
