/*
 * Keeps the editable state of an engine tournament and moves it to and from its profile file.
 * Construction lays the file's values over the defaults; Read then corrects numbers that are out
 * of range. The dialog works on a copy, which TakeOver brings back through Assign, and only after
 * that may play begin. The `created` flag links this state to the playing code: while it is 0, the
 * next start writes a new schedule.
 */
#include "tournament/engine_tournament.h"

#include <algorithm>

#include "shell/message_ids.h"
#include "core/services.h"
#include "core/toolbox/profile_file.h"
#include "engines/book_manager.h"
#include "engines/chess_engine.h"
#include "engines/engine_manager.h"

namespace zh {

namespace {

constexpr char kGeneral[] = "General";
constexpr char kEngines[] = "Engines";
constexpr char kTimeControl[] = "TimeControl";

// Period 0 with "Time" gives the key "Tourn0Time". Write and Read both build their keys here, so
// the two stay in step.
std::string TournKey(int period, const char* field) { return "Tourn" + std::to_string(period) + field; }

}  // namespace

EngineTournament::EngineTournament(const std::filesystem::path& file, const TournamentContext& context)
    : path(file), context_(context) {
  // SetDefaults takes the title from `path` and the book from `context_`, so both are initialised
  // before it runs. Read comes last, since SetDefaults would wipe what it had loaded.
  SetDefaults();
  Read();
}

// The run state (database, sessions, engine ids) starts at its member defaults, so the copy holds
// nothing of a tournament in progress.
EngineTournament::EngineTournament(const EngineTournament& other) : HeldTournament() { Assign(other); }

EngineTournament::~EngineTournament() { ForgetSharedEngine(); }

// A new field that the dialog can edit must be added here, or its change is lost when the copy is
// taken over. The run state is left alone on purpose: it belongs to each object.
void EngineTournament::Assign(const EngineTournament& other) {
  if (this == &other) return;
  for (int i = 0; i < kMaxParticipants; ++i) participants[static_cast<size_t>(i)].Assign(other.participants[static_cast<size_t>(i)]);
  count = other.count;
  path = other.path;
  title = other.title;
  created = other.created;
  complete = other.complete;
  stopRequested = other.stopRequested;
  cycles = other.cycles;
  firstGame = other.firstGame;
  lastGame = other.lastGame;
  currentGame = other.currentGame;
  gamesInDatabase = other.gamesInDatabase;
  blitz = other.blitz;
  tournamentPeriods = other.tournamentPeriods;
  timeControlType = other.timeControlType;
  ponder = other.ponder;
  defaultBook = other.defaultBook;
  hasHuman = other.hasHuman;
  type = other.type;
  context_ = other.context_;
}

void EngineTournament::SetDefaults() {
  for (EngineSpec& participant : participants) participant = EngineSpec(kHashKb);
  count = 0;
  title = path.stem().string();
  created = complete = stopRequested = 0;
  cycles = 1;
  firstGame = 1;
  lastGame = 0;
  currentGame = 0;
  gamesInDatabase = 0;
  blitz = {{{24000, 200, 1000, 3}, {0, 0, 1000, 5}}};
  tournamentPeriods = {{{720000, 0, 40, 1}, {360000, 0, 20, 1}, {180000, 0, 1000, 0}}};
  timeControlType = 0;
  ponder = 0;
  defaultBook.clear();
  const ChessEngine* engine = context_.engines ? context_.engines->Engine() : nullptr;
  if (engine && engine->Book) defaultBook = engine->Book->FileName();
  hasHuman = 0;
  type = kRoundRobin;
}

bool EngineTournament::Write() {
  ProfileFile file;
  if (!file.Open(path)) return false;
  // Written afresh, so that the keys keep their order and no participant of an older
  // version of the file stays behind.
  file.DeleteGroup(kGeneral);
  file.DeleteGroup(kEngines);
  file.DeleteGroup(kTimeControl);

  file.SelectGroup(kGeneral);
  file.WriteString("Title", title);
  file.WriteFlag("Created", created != 0);
  file.WriteFlag("Complete", complete != 0);
  file.WriteLong("FirstGame", firstGame);
  file.WriteLong("LastGame", lastGame);
  file.WriteLong("Cycles", cycles);
  file.WriteLong("Type", type);
  file.WriteLong("NGamesDB", gamesInDatabase);
  if (defaultBook.empty())
    file.WriteString("DefaultBk", "");
  else
    file.WritePath("DefaultBk", defaultBook);

  file.SelectGroup(kEngines);
  file.WriteLong("NEngines", count);
  for (int i = 0; i < count; ++i) participants[static_cast<size_t>(i)].Write(file, i);

  file.SelectGroup(kTimeControl);
  file.WriteLong("TCType", timeControlType);
  file.WriteLong("BltzTime", blitz[0].Time);
  file.WriteLong("BltzMoveTime", blitz[0].TimePerMove);
  file.WriteLong("BltzType", blitz[0].ControlType);
  file.WriteLong("AddBltzTime", blitz[1].Time);
  file.WriteLong("AddBltzMoveTime", blitz[1].TimePerMove);
  for (int j = 0; j < 3; ++j) {
    const TimePeriod& period = tournamentPeriods[static_cast<size_t>(j)];
    file.WriteLong(TournKey(j, "Time"), period.Time);
    file.WriteLong(TournKey(j, "PerMove"), period.TimePerMove);
    file.WriteLong(TournKey(j, "Moves"), period.Moves);
    file.WriteLong(TournKey(j, "Type"), period.ControlType);
  }
  return file.Flush();
}

// False only when the file cannot be opened; values that had to be corrected still count as a
// successful read.
bool EngineTournament::Read() {
  ProfileFile file;
  if (!file.Open(path)) {
    ErrorBox(path.string());
    return false;
  }
  bool flag = false;
  file.SelectGroup(kGeneral);
  file.ReadString("Title", title);
  // ReadFlag works on a bool while the field is a byte, so the current value goes in and the
  // result comes back through `flag`.
  flag = created != 0;
  file.ReadFlag("Created", flag);
  created = flag ? 1 : 0;
  flag = complete != 0;
  file.ReadFlag("Complete", flag);
  complete = flag ? 1 : 0;
  file.ReadLong("FirstGame", firstGame);
  file.ReadLong("LastGame", lastGame);
  file.ReadLong("Cycles", cycles);
  file.ReadLong("Type", type);
  file.ReadLong("NGamesDB", gamesInDatabase);
  file.ReadString("DefaultBk", defaultBook);
  // A stored 0 becomes 1, and 300 becomes 255.
  cycles = std::clamp(cycles, 1, kMaxCycles);
  // A schedule whose numbers cannot be is no schedule: the next start writes one afresh.
  if (firstGame < 1 || firstGame > kMaxGameNumber || lastGame < firstGame - 1 || lastGame > kMaxGameNumber) {
    // The empty range 1 to 0, as in the defaults. A file with games 5 to 4 is also empty and
    // passes the test; 5 to 3 does not.
    firstGame = 1;
    lastGame = 0;
    created = complete = 0;
  }

  file.SelectGroup(kEngines);
  int32_t n = count;
  file.ReadLong("NEngines", n);
  if (n > kMaxParticipants) {
    LogLine(GetMessageText(msg::M_TOURN_TOO_MANY_ENGINES) + " " + path.string() + " (" + std::to_string(n) + ")");
    n = kMaxParticipants;
  }
  count = std::max(n, 0);
  for (int i = 0; i < count; ++i) participants[static_cast<size_t>(i)].Read(file, i);

  file.SelectGroup(kTimeControl);
  // 0 selects the blitz periods in SetLevels; a repeated Read thus does not start from the type
  // held before.
  timeControlType = 0;
  file.ReadLong("TCType", timeControlType);
  file.ReadLong("BltzTime", blitz[0].Time);
  file.ReadLong("BltzMoveTime", blitz[0].TimePerMove);
  file.ReadLong("BltzType", blitz[0].ControlType);
  file.ReadLong("AddBltzTime", blitz[1].Time);
  file.ReadLong("AddBltzMoveTime", blitz[1].TimePerMove);
  for (int j = 0; j < 3; ++j) {
    TimePeriod& period = tournamentPeriods[static_cast<size_t>(j)];
    file.ReadLong(TournKey(j, "Time"), period.Time);
    file.ReadLong(TournKey(j, "PerMove"), period.TimePerMove);
    // Read as 32 bits and clamped before narrowing: 70000 cast directly to 16 bits would turn into
    // 4464.
    int32_t moves = period.Moves;
    file.ReadLong(TournKey(j, "Moves"), moves);
    period.Moves = static_cast<int16_t>(std::clamp<int32_t>(moves, -1, TimeControl::kRestOfGame));
    file.ReadLong(TournKey(j, "Type"), period.ControlType);
  }
  // The human flag is not stored; it is derived, so the participants must be loaded first.
  HasHumanPlayer();
  return true;
}

bool EngineTournament::HasHumanPlayer() {
  hasHuman = 0;
  for (int i = 0; i < count; ++i)
    if (participants[static_cast<size_t>(i)].IsHuman()) hasHuman = 1;
  return hasHuman != 0;
}

// Titles must be unique because FillEngSpecs finds the players of a scheduled game by title; of
// two equal ones only the first would be found.
bool EngineTournament::AddParticipant(const EngineSpec& participant) {
  if (count >= kMaxParticipants || FindParticipant(participant.title)) return false;
  participants[static_cast<size_t>(count++)].Assign(participant);
  defaultBook = participant.book;
  return true;
}

bool EngineTournament::RemoveParticipant(int index) {
  if (index < 0 || index >= count) return false;
  // With four participants, removing index 1 moves 2 to 1 and 3 to 2, then resets slot 3. Pointers
  // from FindParticipant may afterwards show another participant.
  for (int i = index; i + 1 < count; ++i)
    participants[static_cast<size_t>(i)].Assign(participants[static_cast<size_t>(i + 1)]);
  participants[static_cast<size_t>(--count)] = EngineSpec(kHashKb);
  return true;
}

const EngineSpec* EngineTournament::FindParticipant(const std::string& name) const {
  for (int i = 0; i < count; ++i)
    if (participants[static_cast<size_t>(i)].title == name) return &participants[static_cast<size_t>(i)];
  return nullptr;
}

bool EngineTournament::RunDialog() {
  if (!context_.dialog) return false;
  EngineTournament copy(*this);
  bool modified = false;
  const int code = context_.dialog->Run(copy, modified);
  if (code == 0) return false;
  // Taken over before either start, so that play sees the edited participants and a cleared
  // `created`.
  TakeOver(copy, modified);
  if (code == TournamentDialog::kPlay) Play();
  if (code == TournamentDialog::kNextGame) StartNextGame();
  return true;
}

void EngineTournament::TakeOver(const EngineTournament& edited, bool modified) {
  // Only a tournament whose schedule was written has games to start afresh; a new
  // one is simply scheduled when it first plays.
  const bool scheduled = created != 0;
  // Overwrites `created` with the copy's value, which is why `scheduled` is noted first.
  Assign(edited);
  if (modified) {
    created = complete = 0;
    if (scheduled) WarningBox(GetMessageText(msg::M_TOURN_MODIFIED));
  }
  HasHumanPlayer();
}

// Four participants and two cycles give 12 round-robin games or 6 gauntlet games. CheckSchedule
// compares this with the length of the written schedule and writes a new one when they differ, so
// the formulas must match what the scheduler writes.
int EngineTournament::GameCount() const {
  const int n = count;
  if (type == kRoundRobin) return cycles * (n * (n - 1) / 2);
  if (type == kGauntlet) return cycles * std::max(n - 1, 0);
  return 0;
}

void EngineTournament::TakeElosFromList(const RatingList& list) {
  for (int i = 0; i < count; ++i) {
    EngineSpec& participant = participants[static_cast<size_t>(i)];
    // Looked up by `name`, not by the title that identifies a participant in the schedule.
    // WriteSchedule passes these ratings on, so a schedule already written does not change.
    participant.elo = list.RatingOf(participant.name, "");
  }
}

}  // namespace zh
