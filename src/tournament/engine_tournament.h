// A tournament between engines, with the user as a possible human participant, kept
// in a tournament file (*.trn). Its schedule is written as empty games into the
// engine tournament database; the games are then played one after another by the
// tournament controller and stored back under their scheduled numbers, so that a
// tournament can be stopped and continued.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "engines/engine_entry.h"
#include "engines/search_params.h"
#include "engines/time_control.h"
#include "engines/tournament/tournament_controller.h"

namespace zh {

class BookManager;
class ChessEngine;
class CoachView;
class DatabaseManager;
class EngineInstance;
class EngineManager;
class GameManager;
class ProfileFile;
class TQFileDatabase;
class TournamentDisplay;
class EngineTournament;

// The rated games of the user, as far as a tournament game against the human
// participant concerns them: the game is rated in tournament mode, and the rated-game
// side calls EngineTournament::StoreGame when it ends.
class TournamentRatedGames {
 public:
  virtual ~TournamentRatedGames() = default;
  // `humanColour` 0 White, 1 Black.
  virtual void EnterTournamentMode(EngineTournament& tournament, int humanColour) {
    (void)tournament, (void)humanColour;
  }
};

// The dialog that edits a tournament (on a copy): its end code, 0 when cancelled,
// kPlay or kNextGame for the two start buttons, any other non-zero for OK; `modified`
// tells whether participants were added or removed.
class TournamentDialog {
 public:
  static constexpr int kPlay = 20;
  static constexpr int kNextGame = 21;
  virtual ~TournamentDialog() = default;
  virtual int Run(EngineTournament& copy, bool& modified) = 0;
};

// What a tournament plays with. Every pointer may stay null in a tournament that is
// only edited; Play and StartNextGame need the game, the engines, the controller and
// the databases.
struct TournamentContext {
  GameManager* game = nullptr;
  EngineManager* engines = nullptr;
  TournamentController* controller = nullptr;
  DatabaseManager* databases = nullptr;
  TournamentDisplay* display = nullptr;
  TournamentRatedGames* rated = nullptr;
  TournamentDialog* dialog = nullptr;
  // The switch of the coach's live commentary, off while the tournament plays, and
  // the coach that announces the engine games.
  bool* commentary = nullptr;
  CoachView* coach = nullptr;
};

class EngineTournament final : public HeldTournament {
 public:
  static constexpr int kMaxParticipants = 50;
  // Round numbers are stored in one byte; game numbers stay far from overflow.
  static constexpr int32_t kMaxCycles = 255;
  static constexpr int32_t kMaxGameNumber = 1 << 30;
  static constexpr int32_t kHashKb = 4096;
  enum Type : int32_t { kRoundRobin = 0, kGauntlet = 1 };

  // The defaults, then the file's values (a missing file keeps the defaults).
  explicit EngineTournament(const std::filesystem::path& path, const TournamentContext& context = {});
  EngineTournament(const EngineTournament& other);
  ~EngineTournament() override;
  EngineTournament& operator=(const EngineTournament&) = delete;
  void Assign(const EngineTournament& other);
  void SetContext(const TournamentContext& context) { context_ = context; }

  void SetDefaults();
  // The file through a temporary file renamed over the old one; false when it could
  // not be written (the old file stays whole).
  bool Write() override;
  bool Read();
  bool HasHumanPlayer();

  // Refused (false) with 50 participants or one of the same title; the participant's
  // book becomes the default book.
  bool AddParticipant(const EngineSpec& participant);
  // Refused (false) for an index that names no participant.
  bool RemoveParticipant(int index);
  const EngineSpec* FindParticipant(const std::string& title) const;
  int GameCount() const;

  // The dialog on a copy, taken over on OK; then the tournament plays (kPlay) or
  // starts its next game against the human participant (kNextGame). False when the
  // dialog was cancelled or there is none.
  bool RunDialog() override;
  // The dialog's copy taken over; a modified one starts afresh, with the warning
  // "Tournament modified, starting afresh." when its schedule had been written.
  void TakeOver(const EngineTournament& edited, bool modified);
  // Plays every unplayed engine game of the schedule, writing it first when needed.
  void Play();
  // The next game against the human participant, the engine moving first when the
  // human has Black.
  void StartNextGame() override;
  void RequestStop() override { stopRequested = 1; }
  // The finished game against the human participant into its scheduled record.
  void StoreGame();
  // The crosstable of the tournament's games.
  void ShowCrosstable();
  // Every participant's Elo from the list (0 for a name it does not know).
  void TakeElosFromList(const RatingList& list);

  // Steps of Play, public for the dialog and the tests.
  int WriteSchedule();
  // The first unplayed game from `from` up to lastGame; 0 when none.
  int FindNextUnplayed(int from);
  bool FillEngSpecs(int number, EngineSpec& white, EngineSpec& black);
  bool LoadEngines(const EngineSpec& white, const EngineSpec& black);
  bool LoadEngineForHuman(const EngineSpec& white, const EngineSpec& black);
  void SetLevels();
  void SetBooks(const EngineSpec& white, const EngineSpec& black);
  int PlayGame();
  void ReleaseEngines();

  std::array<EngineSpec, kMaxParticipants> participants;
  int32_t count = 0;
  std::filesystem::path path;
  std::string title;
  uint8_t created = 0;
  uint8_t complete = 0;
  uint8_t stopRequested = 0;
  int32_t cycles = 1;
  int32_t firstGame = 1;
  int32_t lastGame = 0;
  int32_t currentGame = 0;
  int32_t gamesInDatabase = 0;
  std::array<TimePeriod, 2> blitz;
  std::array<TimePeriod, 3> tournamentPeriods;
  int32_t timeControlType = 0;
  uint8_t ponder = 0;
  std::string defaultBook;
  uint8_t hasHuman = 0;
  int32_t type = kRoundRobin;

  // The result codes of the games Play has played, in order (for the lead's record).
  struct PlayedGame {
    int32_t number;
    int32_t result;
  };
  std::vector<PlayedGame> played;

 private:
  void ClearRun();
  // The coach's live commentary off for the run (false) and back as it was (true).
  void SetCommentary(bool restore);
  TQFileDatabase* OpenDatabase();
  void ReleaseDatabase();
  // The database holds a schedule of this tournament: asks for the first game when it
  // grew, writes a new schedule when it must; false when the user cancelled.
  bool CheckSchedule();
  // The loaded module's engine id, 0 when it could not be loaded.
  int32_t LoadModule(const EngineSpec& participant, int side);
  // The user's engine object and its engine and book, noted before the tournament's
  // games take engines over.
  void NoteUserEngine();
  // The user's own engine as it is loaded now, or null.
  EngineInstance* UserInstance() const;
  int SessionIndex(const ChessEngine* engine) const;
  // Two participants of one engine module: the module runs one engine, which plays
  // both sides of the game. Before each move it goes to the mover's engine object and
  // takes the mover's hash size and parameters (those the participant has not set
  // keep the values that the engine started with).
  void HandSharedEngineTo(int side);
  void ForgetSharedEngine();
  // The failure of a load that the table did not report: "Cannot load (w)/(b): ".
  void ReportLoadFailure(const EngineSpec& participant, int side);
  BookManager* BookFor(const std::string& bookPath);
  void ShowStatus(const std::string& text);
  int32_t Today() const;

  TournamentContext context_;
  TQFileDatabase* database_ = nullptr;
  // The engines loaded for the current game, by engine id: the table may end an
  // engine (its host gone) while the tournament waits.
  int32_t instanceIds_[2] = {0, 0};
  int32_t userEngineId_ = 0;
  std::string userEnginePath_;
  // The user's choice among his engine object's slots (0: automatic).
  int32_t userEngineType_ = kNoSlot;
  ChessEngine* sessions_[2] = {nullptr, nullptr};
  ChessEngine* userSession_ = nullptr;
  BookManager* userBook_ = nullptr;
  BookManager* books_[2] = {nullptr, nullptr};
  bool savedChatter_ = true;
  // The players of the current game when they share one engine, and the side whose
  // settings the engine holds (-1: none yet).
  bool shared_ = false;
  int sharedSide_ = -1;
  EngineSpec sharedPlayers_[2];
  eng::ParameterList* sharedDefaults_ = nullptr;  // the engine's own list, Func12 copy
  int whiteSession_ = -1;
  int blackSession_ = -1;
};

}  // namespace zh
