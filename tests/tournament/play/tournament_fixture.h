// A headless program for engine tournaments: the engine table and report inbox of the
// engine tests, the game manager on a fake board, the tournament controller, the
// databases, and a folder of engine modules, each under its own file name.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/temp_dir.h"
#include "database/database_manager.h"
#include "database/file_database.h"
#include "database/game/game_header.h"
#include "database/game/game_item.h"
#include "engines/engine_fixture.h"
#include "engines/book_manager.h"
#include "engines/engine_manager.h"
#include "engines/engine_pool.h"
#include "engines/game/game_doubles.h"
#include "engines/game/game_manager.h"
#include "engines/game/manager_engine_control.h"
#include "engines/tournament/tournament_controller.h"
#include "support/fake_board.h"
#include "tournament/engine_tournament.h"
#include "tournament/tournament_display.h"

namespace zh::test {

// Builds what a tournament needs to run without a user interface and records what it shows and
// asks. The fixture's constructor wires engine manager, controller and game manager together and
// gathers raw pointers to them in a context, which MakeTournament hands to each tournament. While
// games run, AtPly hooks into the wait loop to act in the middle of a game. Afterwards StoredGames
// and HeaderBytes open the database again and read back what was stored.
class RecordingDisplay : public TournamentDisplay {
 public:
  void SetTitle(std::string_view title) override { titles.emplace_back(title); }
  void ShowMessageLine(std::string_view text) override {
    messages.emplace_back(text);
    // The line is stored before the hook runs, so the hook can look at state at the very moment of
    // the message.
    if (onMessage) onMessage(messages.back());
  }
  void ShowStatusLine(std::string_view text) override { status.emplace_back(text); }
  void SetToolButtons(bool on) override { buttons.push_back(on); }
  void SetDisplayUpdates(bool on) override { updates.push_back(on); }
  void SetSeriousMode(bool on) override { serious.push_back(on); }
  void TurnBoard(bool blackAtBottom) override { turns.push_back(blackAtBottom); }
  // Takes over the games; a later crosstable replaces the earlier one.
  void ShowCrosstable(Database&, std::unique_ptr<SortedLONGArr> games) override { crosstable = std::move(games); }

  std::vector<std::string> titles, messages, status;
  std::vector<bool> buttons, updates, serious, turns;
  std::unique_ptr<SortedLONGArr> crosstable;
  std::function<void(const std::string&)> onMessage;
};

class RecordingRated : public TournamentRatedGames {
 public:
  void EnterTournamentMode(EngineTournament& tournament, int humanColour) override {
    entered.push_back({&tournament, humanColour});
  }
  struct Entry {
    // Not owned: usable only while the test keeps its tournament alive.
    EngineTournament* tournament;
    int colour;
  };
  std::vector<Entry> entered;
};

// The adjudication question answered from a queue (Cancel when it is empty).
class ScriptedAdjudication : public AdjudicationAsker {
 public:
  // Answers are used up front first. Without one, code stays untouched and 0 is returned; the
  // outlook is recorded in both cases.
  int Ask(int outlook, int32_t& code) override {
    outlooks.push_back(outlook);
    if (answers.empty()) return 0;
    code = answers.front();
    answers.erase(answers.begin());
    return 1;
  }
  std::vector<int32_t> answers;
  std::vector<int> outlooks;
};

// Loaded books that only keep what they were asked to load.
class RecordingBooks : public LoadedBooks {
 public:
  class Book : public BookManager {
   public:
    explicit Book(std::string path) : path_(std::move(path)) {}
    std::string FileName() const override { return path_; }

   private:
    std::string path_;
  };
  // Returns the new book's index. The same path added twice gives two entries, so added shows each
  // request.
  int AddBook(std::string_view path) override {
    added.emplace_back(path);
    books.push_back(std::make_unique<Book>(std::string(path)));
    return static_cast<int>(books.size()) - 1;
  }
  BookManager* At(int index) override {
    // The books are held by unique_ptr, so a pointer handed out here stays valid when the vector
    // grows.
    return index >= 0 && index < Count() ? books[static_cast<size_t>(index)].get() : nullptr;
  }
  int Count() const override { return static_cast<int>(books.size()); }
  std::vector<std::string> added;
  std::vector<std::unique_ptr<Book>> books;
};

// Members are destroyed in reverse order, so dir, declared first, outlives the databases and
// engines that use files in it.
class TournamentPlayTest : public EngineTest {
 protected:
  TournamentPlayTest() {
    // Real time: the engines' clocks and the games' time controls run on it.
    RunOnTheRealClock(2);
    services.settings.engineTournamentDatabase = (dir / "Tourn.tqh").string();
    services.settings.autosaveDatabase = (dir / "AutoSave.tqh").string();
    services.settings.engineMatchDatabase = (dir / "EngMatch.tqh").string();
    // This sets a global pointer to a member, which the destructor has to take back.
    SetCurrentDatabaseManager(&databases);
    std::filesystem::create_directories(dir / "Engines");
    // Each copy is named after a title, because MakeTournament forms an engine's path as title +
    // ".eng".
    for (const char* name : {"ZelkoA", "ZelkoB"})
      std::filesystem::copy_file(ZH_ZELKOHOME2_MODULE, dir / "Engines" / (std::string(name) + ".eng"));
    for (const char* name : {"RandomA", "RandomB", "RandomC", "RandomD"})
      std::filesystem::copy_file(std::string(ZH_RANDOM_FOLDER) + "/Random Mover.eng",
                                 dir / "Engines" / (std::string(name) + ".eng"));

    // The raw pointer is taken before ownership moves to the manager; books is valid as long as
    // the manager lives.
    auto ownBooks = std::make_unique<RecordingBooks>();
    books = ownBooks.get();
    manager = std::make_unique<EngineManager>(token, std::move(ownBooks));
    manager->SetEnginesFolder((dir / "Engines").string());
    // This session exists before a test creates its own, so tests must use the index CreateSession
    // returns and not assume 0.
    const int user = manager->Pool().CreateSession();
    manager->SetEngine(manager->Pool().GetSession(user));
    control = std::make_unique<ManagerEngineControl>(*manager);
    controller = std::make_unique<TournamentController>(manager.get());
    // A default that a test may change before it starts play, as the book test does with 5000.
    controller->moveDeadlineMs = 60000;
    controller->endgameConsult = [](const Position&, EvalValue&) { return false; };
    // GameManager needs the control in its links, and the control needs the game. The control is
    // therefore built first and gets the game through Attach afterwards.
    GameManager::Links links;
    links.engine = control.get();
    links.window = &window;
    links.adjudication = &adjudication;
    game = std::make_unique<GameManager>(links);
    control->Attach(game.get());
    game->SetTournamentRunner(controller.get());
    game->SetBoard(&board);
    // Commentary and coach are not set here; a test that needs them fills them in before
    // MakeTournament.
    context = {game.get(), manager.get(), controller.get(), &databases, &display, &rated};
  }
  ~TournamentPlayTest() override {
    // Detached first, so the control is not left pointing at a destroyed game.
    if (control) control->Attach(nullptr);
    // Reset by hand because window, board and display are declared after game and would otherwise
    // be destroyed before it.
    game.reset();
    SetCurrentDatabaseManager(nullptr);
  }

  // After `ply` plies the wait loop runs `action` once.
  void AtPly(int ply, std::function<void()> action) {
    // The earlier script is kept and called first on each wait, so the clock goes on and several
    // AtPly calls can be stacked.
    auto pump = services.waitScript;
    services.waitScript = [this, ply, action, pump, done = false](int32_t ms) mutable {
      pump(ms);
      // Uses >= because the game may pass the exact ply between two waits.
      if (!done && game->Cursor().Ply() >= ply) {
        // Set before the action, so an action that itself waits cannot start a second time.
        done = true;
        action();
      }
    };
  }

  // Name and title are equal here, so stored player names can be compared with the titles
  // directly.
  static EngineSpec Participant(const std::string& title, const std::string& path) {
    EngineSpec entry;
    entry.title = title;
    entry.name = title;
    entry.path = path;
    entry.hash = 1024;
    return entry;
  }

  std::unique_ptr<EngineTournament> MakeTournament(const std::vector<std::string>& titles, int cycles) {
    auto t = std::make_unique<EngineTournament>(dir / "test.trn", context);
    for (const std::string& title : titles)
      EXPECT_TRUE(t->AddParticipant(Participant(title, title == "You" ? "human" : title + ".eng")));
    // Four titles and 2 cycles give 6 pairs * 2 = 12 games in a round robin.
    t->cycles = cycles;
    // 5 s + 0.05 s a move.
    t->blitz[0] = TimePeriod{500, 5, 1000, 3};
    return t;
  }

  // Appends games outside any tournament: `results` gives each one's result.
  void AppendOtherGames(const std::vector<int>& results, const std::string& white = "Other A",
                        const std::string& black = "Other B") {
    TQFileDatabase* database = databases.OpenConfiguredDatabase(2);
    ASSERT_NE(database, nullptr);
    // Records are numbered from 1, so after two such games a tournament's first game is number 3.
    for (int result : results) {
      TQGame other;
      other.header.record = HeaderRecord::Game();
      other.header.Clear();
      other.header.white = TQPlayer::FromNames(white, "");
      other.header.black = TQPlayer::FromNames(black, "");
      other.header.SetResult(result);
      ASSERT_EQ(database->AppendGame(other), 0);
    }
    database->FlushAll();
    databases.Release(database);
  }

  // Every header of the database as its packed record bytes. The places of the game
  // bodies are left out: a replaced game that outgrows its place moves the bodies
  // behind it.
  std::vector<std::vector<uint8_t>> HeaderBytes() {
    std::vector<std::vector<uint8_t>> all;
    TQFileDatabase* database = databases.OpenConfiguredDatabase(2);
    // A database that cannot be opened gives an empty list, the same as one without games.
    if (!database) return all;
    for (int n = 1; n <= database->GetCount(); ++n) {
      GameHeader header;
      EXPECT_EQ(database->ReadHeaderRecord(n, header), 0);
      // The buffer starts as zeros, so bytes that Pack does not write compare equal between two
      // snapshots.
      std::vector<uint8_t> bytes(kHeaderRecordBuffer);
      header.record.ClearOffsets();
      header.record.Pack(bytes.data());
      all.push_back(bytes);
    }
    databases.Release(database);
    return all;
  }

  std::vector<std::unique_ptr<TQGame>> StoredGames() {
    std::vector<std::unique_ptr<TQGame>> games;
    TQFileDatabase* database = databases.OpenConfiguredDatabase(2);
    if (!database) return games;
    for (int n = 1; n <= database->GetCount(); ++n) {
      // The entry is added before the read, so index n - 1 belongs to record n even if a read
      // fails.
      games.push_back(std::make_unique<TQGame>());
      EXPECT_EQ(database->ReadGame(n, *games.back(), true), 0) << n;
    }
    databases.Release(database);
    return games;
  }

  TempDir dir;
  RecordingBooks* books = nullptr;
  DatabaseManager databases;
  ScriptedAdjudication adjudication;
  std::unique_ptr<EngineManager> manager;
  std::unique_ptr<ManagerEngineControl> control;
  std::unique_ptr<TournamentController> controller;
  std::unique_ptr<GameManager> game;
  FakeWindow window;
  FakeBoard board;
  RecordingDisplay display;
  RecordingRated rated;
  TournamentContext context;
};

}  // namespace zh::test
