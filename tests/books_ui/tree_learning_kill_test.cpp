// From the program's start-up: the engine plays Black from its tree book and mates,
// the user starts a new game, and the tree learns the game on the way, as the
// program does after every game. The program is killed by SIGKILL at a spread of the
// file changes of that learning. Opened again, by the program and by itself, the tree
// has status 0 and holds the game learned whole or not at all, and no other record
// changed. The programs run in children forked from a small server.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "shell/playing_params.h"
#include "shell/shell_hooks.h"
#include "app/temp_folder.h"
#include "program/zelko_app.h"
#include "books/commands/engine_tree_learner.h"
#include "books/learning/tree_learning.h"
#include "books/tree/opening_tree.h"
#include "books/ui/tree_commands_install.h"
#include "core/rules/position_key.h"
#include "database/game/game_cursor.h"
#include "database/game/game_item.h"
#include "database/killed_child.h"
#include "engines/chess_engine.h"
#include "database/pgn/pgn_reader.h"
#include "database/storage/file_set_journal.h"
#include "engines/engine_manager.h"
#include "engines/game/game_manager.h"
#include "gamewindow/ui/game_window.h"
#include "gamewindow_ui/play_support.h"
#include "gamewindow_ui/start_up_support.h"

namespace zh::test {
namespace {

namespace fs = std::filesystem;

// Black wins by a trap of the open games: seven moves of Black, the last one mate.
constexpr char kTrap[] =
    "[Result \"0-1\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bc4 Nd4 4. Nxe5 Qg5 5. Nxf7 Qxg2 6. Rf1 Qxe4+ "
    "7. Be2 Nf3# 0-1\n";
constexpr int kTrapCopies = 3;
// Other games of the tree share no position with the trap but the first, and their
// records must stay as they are.
constexpr int kOtherGames = 40;
constexpr int kKillPoints = 5;

TQGame ReadGame(std::string_view text) {
  TQGame game;
  ReadPgnGame(text, game, PgnSource{"trap"}, true);
  return game;
}

std::vector<uint8_t> KeyOf(const Position& position) {
  uint8_t key[64] = {};
  CompressPosition(position, key);
  return std::vector<uint8_t>(key, key + PositionKeyLength(key));
}

// The keys of the positions after each move of the game.
std::set<std::vector<uint8_t>> KeysAfterMoves(const TQGame& game) {
  std::set<std::vector<uint8_t>> keys;
  Position p = game.body.start.start.position;
  for (const GameMove& m : game.body.mainLine) {
    p.DoGameMove(m);
    Position normal = p;
    normal.Normalize();
    keys.insert(KeyOf(normal));
  }
  return keys;
}

std::vector<TQGame> OtherGames(const TQGame& trap) {
  const std::set<std::vector<uint8_t>> avoided = KeysAfterMoves(trap);
  std::ifstream in(std::string(ZH_SOURCE_DIR) + "/tests/data/pychess_games.pgn", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  const std::string text = s.str();
  const std::vector<uint64_t> starts = FindPgnGames(text);
  std::vector<TQGame> games;
  for (size_t g = 0; g + 1 < starts.size() && games.size() < kOtherGames; ++g) {
    TQGame game;
    ReadPgnGame(std::string_view(text).substr(starts[g], starts[g + 1] - starts[g]), game, PgnSource{"pychess"}, true);
    const std::set<std::vector<uint8_t>> keys = KeysAfterMoves(game);
    if (std::none_of(keys.begin(), keys.end(), [&](const auto& key) { return avoided.count(key) > 0; }))
      games.push_back(std::move(game));
  }
  return games;
}

// Every record of the tree's pages by its key.
std::map<std::vector<uint8_t>, std::vector<uint8_t>> Records(OpeningTree& tree) {
  std::map<std::vector<uint8_t>, std::vector<uint8_t>> records;
  TreePageFile& pages = tree.Files().Pages();
  const TreePageRecords layout = pages.Records();
  const std::vector<bool> free = pages.FreePages();
  std::vector<uint8_t> page(pages.PageSize());
  for (uint32_t p = 0; p < pages.PageCount(); ++p) {
    if (free[p] || pages.ReadPageInto(p, page.data()) != 0) continue;
    uint32_t offset = sizeof(TreePageHeader);
    for (uint32_t i = 0; i < TreePageRecords::Count(page.data()); ++i) {
      const uint8_t* record = page.data() + offset;
      const uint32_t length = layout.RecordLength(record);
      records[std::vector<uint8_t>(record, record + PositionKeyLength(record))] =
          std::vector<uint8_t>(record, record + length);
      offset += length;
    }
  }
  return records;
}

void CopyTree(const std::string& from, const std::string& to) {
  for (const char* e : {".ctg", ".ctb", ".cto"})
    fs::copy_file(from + e, to + e, fs::copy_options::overwrite_existing);
}

// The program's learner, with the kill armed at the `killAt`-th file change of the
// learning (0: counted only). Unkilled, it writes the side and the changes counted.
class KillingLearner final : public TreeLearner {
 public:
  KillingLearner(TreeLearner& learner, int64_t killAt, fs::path note)
      : learner_(learner), killAt_(killAt), note_(std::move(note)) {}
  void Learn(const TQGame& game, int engine, int side) override {
    ArmKillAtFileChange(killAt_ > 0 ? killAt_ : INT64_MAX);
    learner_.Learn(game, engine, side);
    const int64_t changes = FileChangeCount();
    ArmKillAtFileChange(0);
    std::ofstream(note_) << side << ' ' << changes << '\n';
  }

 private:
  TreeLearner& learner_;
  int64_t killAt_;
  fs::path note_;
};

struct ProgramRun {
  fs::path folder;  // the settings folder, the tree and the note
  std::string Tree() const { return (folder / "General").string(); }
  fs::path Note() const { return folder / "learned.txt"; }
};

AppStartOptions OptionsFor(const ProgramRun& run, const fs::path& engines, RecordingServices& services) {
  AppStartOptions options;
  options.screenSize = QSize(1280, 1024);
  options.colourCount = 0;
  options.physicalMemoryKb = 524288;
  options.defaultBook = run.Tree() + ".ctg";
  options.enginesFolder = engines;
  options.boxes = &services;
  options.clock = &services;
  options.logon = [] { return false; };
  options.pump = [&services] { services.ticks += 100; };
  return options;
}

// Events and engine reports for a moment; the recording clock follows real time.
void Step(RecordingServices& services) {
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  QCoreApplication::processEvents();
  services.ticks += static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

// The child's work: the program plays the trap with the user's White and learns it at
// the new game. Ends with 7 when the game went otherwise.
void PlayAndLearn(const ProgramRun& run, const fs::path& engines, int64_t killAt) {
  setenv("XDG_CONFIG_HOME", run.folder.c_str(), 1);
  RecordingServices services;
  ShellHooks hooks;
  InstallTreeCommands(hooks);
  KillingLearner learner(*hooks.learner, killAt, run.Note());
  hooks.learner = &learner;
  ScopedHooks installed(hooks);
  InstallGameWindowFactories();
  AppStartOptions options = OptionsFor(run, engines, services);
  options.pump = [&services] { Step(services); };
  std::unique_ptr<ZelkoApp> app;
  bool played = false;
  options.runEventLoop = [&] {
    auto* window = dynamic_cast<GameWindow*>(app->GameWindow());
    auto* board = window ? dynamic_cast<BoardWindow2D*>(window->BoardWidget()) : nullptr;
    GameManager* game = app->Games();
    if (board && game) {
      window->resize(1280, 1024);
      const std::vector<std::string> moves = UciMoves(ReadGame(kTrap));
      const auto square = [](const std::string& m, size_t at) { return (m[at] - 'a') * 8 + (m[at + 1] - '1'); };
      played = true;
      for (size_t i = 0; played && i < moves.size(); i += 2) {
        DragMove(*board, square(moves[i], 0), square(moves[i], 2));
        const int ply = static_cast<int>(i) + 2;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while ((game->Cursor().Ply() != ply || game->IsEngineToMove()) && std::chrono::steady_clock::now() < end)
          Step(services);
        played = game->Cursor().Ply() == ply && UciMoves(game->Game()) ==
                                                               std::vector<std::string>(moves.begin(), moves.begin() + ply);
      }
      // The engine mated; the new game leaves the game, which is saved and learned.
      if (played) QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier);
    }
    return app->Frame()->close() ? 0 : 1;
  };
  app = std::make_unique<ZelkoApp>(options);
  app->Main({QString(ZH_DATA_DIR) + "/../ZelkoHome"});
  app.reset();
  if (!played) _exit(7);
}

TEST(TreeLearningKill, AGameLearnedInPlayIsInTheTreeWholeOrNotAtAll) {
  TempFolder scratch;
  const fs::path root = scratch.path();
  const fs::path engines = root / "Engines";
  test::ChildServer server([&engines](const std::string& job, const std::function<void(int)>&) {
    std::istringstream in(job);
    int64_t killAt = 0;
    std::string folder;
    in >> killAt;
    std::getline(in >> std::ws, folder);
    PlayAndLearn(ProgramRun{folder}, engines, killAt);
  });
  fs::create_directories(engines);
  fs::copy_file(ZH_ZELKOHOME2_MODULE, engines / "ZelkoHome2.eng");
  const TQGame trap = ReadGame(kTrap);
  const std::string base = (root / "base").string();
  {
    OpeningTree tree(base);
    ASSERT_EQ(tree.Status(), 0);
    for (int i = 0; i < kTrapCopies; ++i) ASSERT_EQ(tree.AddGameToTree(trap), 0);
    const std::vector<TQGame> others = OtherGames(trap);
    ASSERT_EQ(others.size(), static_cast<size_t>(kOtherGames));
    for (const TQGame& game : others) ASSERT_EQ(tree.AddGameToTree(game), 0);
  }
  const auto prepare = [&](const std::string& name) {
    ProgramRun run{root / name};
    fs::create_directories(run.folder);
    CopyTree(base, run.Tree());
    return run;
  };
  std::map<std::vector<uint8_t>, std::vector<uint8_t>> before, learned;
  {
    OpeningTree tree(base);
    before = Records(tree);
  }

  // Not killed: the whole game is learned as the learning step computes it.
  const ProgramRun whole = prepare("whole");
  const ChildOutcome out = server.Run("0 " + whole.folder.string());
  ASSERT_TRUE(out.ok && !out.killed) << "the game went otherwise";
  int side = -1;
  int64_t changes = 0;
  std::ifstream(whole.Note()) >> side >> changes;
  ASSERT_EQ(side, 1) << "the engine played Black";
  ASSERT_GT(changes, 1) << "the learning wrote";
  {
    OpeningTree tree(whole.Tree());
    ASSERT_EQ(tree.Status(), 0);
    learned = Records(tree);
  }
  {
    const ProgramRun reference = prepare("reference");
    OpeningTree tree(reference.Tree());
    TQGame game = trap;
    ASSERT_EQ(LearnGameInTree(TreeLearning{&tree, &game}, 1, TreeSettings().factLearn), 0);
    EXPECT_TRUE(Records(tree) == learned);
  }
  ASSERT_FALSE(learned == before);
  ASSERT_EQ(learned.size(), before.size());

  // Killed at a spread of the learning's file changes, the first and the last among them.
  const int points = static_cast<int>(std::min<int64_t>(kKillPoints, changes));
  int cut = 0;
  for (int i = 0; i < points; ++i) {
    const int64_t killAt = points == 1 ? 1 : 1 + i * (changes - 1) / (points - 1);
    SCOPED_TRACE("killed at change " + std::to_string(killAt) + " of " + std::to_string(changes));
    const ProgramRun run = prepare("kill" + std::to_string(i));
    const ChildOutcome killed = server.Run(std::to_string(killAt) + " " + run.folder.string());
    ASSERT_TRUE(killed.ok);
    EXPECT_TRUE(killed.killed);
    if (i == points / 2) {
      // The program's restart opens the tree as its engines' book without a word.
      ConfigFolder config;
      RecordingServices services;
      int status = -1;
      RunProgramOnce(OptionsFor(run, engines, services), [&](ZelkoApp&) {
        EngineManager* manager = EngineManager::Current();
        OpeningTree* tree = manager ? TreeOfEngine(manager->Engine()) : nullptr;
        status = tree ? tree->Status() : -1;
      });
      EXPECT_EQ(status, 0);
      EXPECT_TRUE(services.CallsStartingWith("ErrorBox").empty());
    }
    OpeningTree tree(run.Tree());
    ASSERT_EQ(tree.Status(), 0);
    const auto now = Records(tree);
    EXPECT_TRUE(now == before || now == learned) << "the game was learned in part";
    cut += now == before;
    EXPECT_EQ(tree.Files().Pages().GameCount(), static_cast<uint32_t>(kTrapCopies + kOtherGames));
  }
  // The first kill comes before anything of the game is written.
  EXPECT_GT(cut, 0);
}

}  // namespace
}  // namespace zh::test


