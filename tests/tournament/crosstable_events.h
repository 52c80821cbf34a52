// Events for the crosstable tests: games made as headers of an in-memory database,
// and the English message texts of the table installed as the text service.
#pragma once

#include <string>

#include "database/memory_database.h"
#include "tournament/crosstable_kinds.h"
#include "support/recording_services.h"

namespace zh::test {

struct EventGame {
  std::string white;  // "Last, First"
  std::string black;
  int result = 1;     // 0 black won, 1 draw, 2 white won, 3 none
  int round = 1;
  int whiteElo = 0;
  int blackElo = 0;
};

class EventDatabase {
 public:
  explicit EventDatabase(std::string title = "Test Event", int year = 2023) : title_(std::move(title)), year_(year) {}
  void Add(const EventGame& game, const std::string& title = "");
  void AddText(const std::string& title) { db.AddText(title); }
  int Count() { return db.GetCount(); }

  MemoryDatabase db{"events"};

 private:
  std::string title_;
  int year_;
};

// Recording services whose texts are the English column of data/messages.tsv.
void LoadEnglishMessages(RecordingServices& services);

// The generated events of the crosstable script: the file, the kind of its table and
// the script's check of the tab-filled text (null: none).
struct ReferenceEvent {
  const char* file;
  int kind;
  const char* check;
};
inline constexpr ReferenceEvent kReferenceEvents[] = {
    {"roundrobin", kRoundRobinKind, "roundrobin"}, {"swiss", kOpenKind, "open"},
    {"knockout", kKnockOutKind, nullptr},          {"simul", kSimulKind, nullptr},
    {"team", kTeamKind, nullptr},                  {"multi", kMultiKind, nullptr}};

// The standard output of a shell command, and that of the crosstable reference script
// (tests/tournament/crosstable_reference.py) with its arguments.
std::string CommandOutput(const std::string& command);
std::string RunReferenceScript(const std::string& arguments);

}  // namespace zh::test
