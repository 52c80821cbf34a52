// A copy between databases from the program's start-up, while the program waits with
// its wait pointer: the boxes that come up during the copy (the disk full, games that
// could not be read, the stop key's question) take the user's click, and the red Stop
// button of the database window or the stop key ends the copy soon, leaving the target
// whole with the games copied so far. The boxes are the program's own Qt boxes, each
// answered by a real mouse click that goes through the event system as a user's does.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <vector>

#include "core/rules/symbols.h"
#include "core/services.h"
#include "database/database_manager.h"
#include "database/file_database.h"
#include "database/game/game_item.h"
#include "dbwindow/ui/games_list_window.h"
#include "dbwindow_ui/db_window_support.h"
#include "gamewindow_ui/play_support.h"
#include "gamewindow/tool_buttons.h"
#include "gamewindow/ui/centered_text.h"
#include "gamewindow/ui/titled_touch_box.h"
#include "program/stop_key.h"
#include "program/zelko_app.h"
#include "shell/message_ids.h"

namespace zh::test {
namespace {

namespace fs = std::filesystem;

const std::string kPychess = std::string(ZH_SOURCE_DIR) + "/tests/data/pychess_games.pgn";
constexpr int kPychessGames = 1319;

// Answers every message box that comes up with a mouse click on its default button,
// delivered as the user's click is. A box that the click did not reach is closed by
// its button directly, so that the test goes on to report it.
class BoxClicker final : public QObject {
 public:
  struct Box {
    std::string text;
    bool tookClick;
  };

  BoxClicker() { qApp->installEventFilter(this); }
  ~BoxClicker() override { qApp->removeEventFilter(this); }
  std::vector<Box> seen;

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::Show)
      if (auto* box = qobject_cast<QMessageBox*>(object)) QTimer::singleShot(0, box, [this, box] { Answer(*box); });
    return false;
  }

 private:
  void Answer(QMessageBox& box) {
    QPushButton* button = box.defaultButton();
    if (!button) {
      ADD_FAILURE() << "a box without a default button: " << box.text().toStdString();
      box.close();
      return;
    }
    QTest::mouseClick(button, Qt::LeftButton);
    const bool took = !box.isVisible();
    seen.push_back({box.text().toStdString(), took});
    if (!took) button->click();
  }
};

// The texts of the boxes, each with " (no click)" when the click did not reach it.
std::vector<std::string> Answered(const BoxClicker& clicker) {
  std::vector<std::string> texts;
  for (const BoxClicker::Box& box : clicker.seen) texts.push_back(box.text + (box.tookClick ? "" : " (no click)"));
  return texts;
}

// The program's Qt boxes in place of the recorded ones of the start options.
Services QtBoxes() {
  Services boxes;
  boxes.boxes = dynamic_cast<MessageBoxService*>(&App());
  return boxes;
}

struct CopyFixture {
  ConfigFolder config;
  RecordingServices services;
  AppStartOptions Options() { return StartOptions(config, services, QSize(1280, 1024)); }
  // Ctrl+X: a new header set at `base`.
  void NewSet(DBWindow& window, const fs::path& base) {
    services.fileDialogAnswers = {Chosen(base, 1, "*.TQH")};
    QTest::keyClick(&window, Qt::Key_X, Qt::ControlModifier);
    ASSERT_NE(window.GetDatabase(), nullptr);
  }
  // Ctrl+O with the file dialog answering `path`.
  void Open(DBWindow& window, const fs::path& path) {
    const bool pgn = path.extension() == ".pgn";
    services.fileDialogAnswers = {Chosen(path, pgn ? 2 : 1, pgn ? "*.PGN" : "*.TQH")};
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    ASSERT_NE(window.GetDatabase(), nullptr) << path;
  }
  // Home, Shift+End, F5 into the set `target`.
  void CopyAllShownTo(DBWindow& window, const fs::path& target) {
    ASSERT_NE(window.List(), nullptr);
    window.List()->SelectAll();
    services.fileDialogAnswers = {Chosen(target, 1, "*.TQH")};
    QTest::keyClick(&window, Qt::Key_F5);
  }
};

// The games of the set at `tqh` as a fresh open finds them; -1 when it does not open.
// Every game must read back.
int ReadableGames(const fs::path& tqh) {
  DatabaseManager manager;
  TQFileDatabase* set = manager.Open(tqh.string(), DatabaseManager::kHeaderSet);
  if (!set) return -1;
  const int count = set->GetCount();
  TQGame game;
  for (int n = 1; n <= count; ++n)
    if (set->ReadGame(n, game, false) != 0) {
      ADD_FAILURE() << tqh << ": game " << n << " of " << count << " does not read back";
      break;
    }
  manager.Release(set);
  return count;
}

// A filesystem of 2 MB mounted for the test, or, where nothing can be mounted, a file
// size limit for the process that makes the writes fail in the same way.
class SmallDisk {
 public:
  explicit SmallDisk(fs::path folder) : folder_(std::move(folder)) {
    fs::create_directories(folder_);
    mounted_ = mount("tmpfs", folder_.c_str(), "tmpfs", 0, "size=2m") == 0;
  }
  ~SmallDisk() {
    Unlimit();
    if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
  }
  bool Mounted() const { return mounted_; }
  const fs::path& Folder() const { return folder_; }
  // Leaves about `spare` bytes for what is written next.
  void FillLeaving(uintmax_t spare) {
    if (!mounted_) {
      signal(SIGXFSZ, SIG_IGN);
      getrlimit(RLIMIT_FSIZE, &previous_);
      rlimit limit = previous_;
      limit.rlim_cur = spare;
      limited_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
      return;
    }
    const uintmax_t free = fs::space(folder_).available;
    std::ofstream filler(folder_ / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    for (uintmax_t n = free > spare ? (free - spare) / block.size() : 0; n > 0; --n) filler << block;
  }
  void Unlimit() {
    if (!limited_) return;
    setrlimit(RLIMIT_FSIZE, &previous_);
    signal(SIGXFSZ, SIG_DFL);
    limited_ = false;
  }

 private:
  fs::path folder_;
  bool mounted_ = false;
  bool limited_ = false;
  rlimit previous_{};
};

TEST(ProgramCopyWait, TheSaveErrorBoxOfAFullDiskTakesTheClickAndTheSetStaysWhole) {
  CopyFixture f;
  SmallDisk disk(f.config.folder / "small");
  if (!disk.Mounted()) std::cout << "no tmpfs could be mounted: a file size limit stands for the full disk\n";
  const fs::path target = disk.Folder() / "full.tqh";
  BoxClicker clicker;
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp&, DBWindow& window) {
    ScopedServices boxes(QtBoxes());
    f.NewSet(window, target);
    disk.FillLeaving(96 * 1024);
    f.Open(window, kPychess);
    f.CopyAllShownTo(window, target);
    disk.Unlimit();
  });
  // The question of the space (on the small disk only), then the error box, then the
  // copy's last word; all clicked.
  std::vector<BoxClicker::Box> boxes = clicker.seen;
  ASSERT_FALSE(boxes.empty());
  for (const BoxClicker::Box& box : boxes) EXPECT_TRUE(box.tookClick) << box.text;
  if (disk.Mounted()) {
    EXPECT_EQ(boxes.front().text, "There is probably not enough free space on the drive for this copy.\nCopy anyway?");
    boxes.erase(boxes.begin());
  }
  ASSERT_EQ(boxes.size(), 2u) << ::testing::PrintToString(Answered(clicker));
  // The games of a batch that could not be committed are not in the set; with none
  // kept the last word says that no game was copied.
  const int stored = ReadableGames(target);
  EXPECT_EQ(boxes[1].text, stored == 0 ? "No game was copied into " + target.string()
                                       : std::to_string(stored) + " games copied to " + target.string());
  const std::string prefix = "Save game error\ngame no ";
  ASSERT_EQ(boxes[0].text.substr(0, prefix.size()), prefix) << boxes[0].text;
  const int failedAt = std::stoi(boxes[0].text.substr(prefix.size()));
  EXPECT_GT(failedAt, 1);
  EXPECT_LT(failedAt, kPychessGames);
  // Room again: the set opens with every game it holds whole, none of them the game
  // that failed (a change that could not be committed is rolled back with its batch).
  fs::remove(disk.Folder() / "filler");
  const int kept = ReadableGames(target);
  EXPECT_GE(kept, 0);
  EXPECT_LT(kept, failedAt);
}

TEST(ProgramCopyWait, TheBoxOfGamesThatCouldNotBeReadTakesTheClick) {
  CopyFixture f;
  const fs::path damaged = f.config.folder / "damaged", copy = f.config.folder / "copy";
  CopyIntoHeaderSet(f.services, kPychess, damaged);
  const fs::path games = damaged.string() + ".tqg";
  fs::resize_file(games, fs::file_size(games) / 2);
  BoxClicker clicker;
  std::string endWord;
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp&, DBWindow& window) {
    ScopedServices boxes(QtBoxes());
    endWord = GetMessageText(msg::M_DB_FILE_END_WRONG);
    f.NewSet(window, copy);
    f.Open(window, damaged.string() + ".tqh");
    f.CopyAllShownTo(window, copy.string() + ".tqh");
  });
  // The open's word on the game file cut short (its stored end lies past its size),
  // then the box of the games left out, then the copy's last word with the games copied.
  ASSERT_EQ(clicker.seen.size(), 3u) << ::testing::PrintToString(Answered(clicker));
  EXPECT_EQ(clicker.seen[0].text, endWord + " damaged.tqg\n" + damaged.string() + ".tqh");
  EXPECT_TRUE(clicker.seen[0].tookClick);
  clicker.seen.erase(clicker.seen.begin());
  EXPECT_EQ(clicker.seen[1].text, std::to_string(ReadableGames(copy.string() + ".tqh")) + " games copied to " +
                                      copy.string() + ".tqh");
  const std::string prefix = "Games that could not be read and were not copied: ";
  const std::string& text = clicker.seen[0].text;
  ASSERT_EQ(text.substr(0, prefix.size()), prefix) << text;
  EXPECT_TRUE(clicker.seen[0].tookClick);
  const int skipped = std::stoi(text.substr(prefix.size()));
  EXPECT_GT(skipped, 100);
  EXPECT_EQ(ReadableGames(copy.string() + ".tqh"), kPychessGames - skipped);
}

// A mouse click on the red Stop button of the window's title bar.
void ClickStopButton(DBWindow& window) {
  TitledTouchBox& bar = window.Titled();
  for (int i = 0; i < bar.Count(); ++i)
    if (bar.Cell(i).Id() == kStopJobButton) {
      const Location& cell = bar.Cell(i);
      QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(cell.x + cell.Width() / 2, cell.y + bar.CellSize().height() / 2));
      return;
    }
  ADD_FAILURE() << "no Stop button while the copy runs";
}

// The red Stop button of the window's title bar, clicked; the stop key, answered Yes.
struct StopCase {
  const char* name;
  std::function<void(DBWindow&)> stop;
  std::vector<std::string> boxes;
};

TEST(ProgramCopyWait, StopEndsALongCopyAndTheTargetKeepsTheGamesCopiedSoFar) {
  const std::vector<StopCase> cases = {
      {"the Stop button", ClickStopButton, {}},
      {"the stop key",
       [](DBWindow& window) {
         const QKeyCombination key = StopKey::Sequence()[0];
         QTest::keyClick(&window, key.key(), key.keyboardModifiers());
       },
       {"'Copying games'\nStop this job?"}},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.name);
    CopyFixture f;
    const fs::path target = f.config.folder / "stopped.tqh";
    BoxClicker clicker;
    bool stopSent = false;
    RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp& app, DBWindow& window) {
      ScopedServices boxes(QtBoxes());
      f.NewSet(window, target);
      f.Open(window, kPychess);
      // Sent once, as soon as the copy lets the events run.
      std::function<void()> sendStop = [&] {
        if (!app.Jobs().IsProcessRunning()) return QTimer::singleShot(0, &window, sendStop);
        stopSent = true;
        c.stop(window);
      };
      QTimer::singleShot(0, &window, sendStop);
      f.CopyAllShownTo(window, target);
    });
    EXPECT_TRUE(stopSent);
    // The copy's last word says that it was stopped and how many games it stored.
    const int kept = ReadableGames(target);
    std::vector<std::string> boxes = c.boxes;
    boxes.push_back("Copy stopped: " + std::to_string(kept) + " games copied to " + target.string());
    // Then the tags of the games copied that a set cannot hold, first those of game 1.
    std::vector<std::string> answered = Answered(clicker);
    ASSERT_FALSE(answered.empty());
    const size_t lost = answered.back().find('\n');
    EXPECT_EQ(answered.back().substr(lost == std::string::npos ? answered.back().size() : lost).rfind(
                  "\nThe format of the target could not hold: tags: UTCDate, UTCTime, Variant, Opening", 0),
              0u)
        << answered.back();
    answered.back() = answered.back().substr(0, lost);
    EXPECT_EQ(answered, boxes);
    EXPECT_GT(kept, 0);
    EXPECT_LE(kept, 300);
  }
}

// Game i (from 1) of a written PGN file: White "W<i>", Black "B<i % 7>", and a result
// and moves that turn with i, so that a game stored in another's place, or with another
// game's moves or result, differs from its source.
struct WrittenGame {
  std::string white, black;
  int result;
  std::vector<std::string> moves;
};

WrittenGame WrittenGameNo(int i) {
  static const std::vector<std::string> kLines[] = {
      {"e2e4", "e7e5"}, {"d2d4", "d7d5", "c2c4"}, {"g1f3"}, {"e2e4", "c7c5", "g1f3", "d7d6"}, {"c2c4", "e7e5", "b1c3"}};
  static const int kResults[] = {kWhiteWon, kBlackWon, kDraw, kNoResult};
  return {"W" + std::to_string(i), "B" + std::to_string(i % 7), kResults[i % 4], kLines[i % 5]};
}

void WritePgnGames(const fs::path& pgn, int count) {
  static const char* const kSan[] = {"1. e4 e5", "1. d4 d5 2. c4", "1. Nf3", "1. e4 c5 2. Nf3 d6", "1. c4 e5 2. Nc3"};
  static const char* const kResultText[] = {"0-1", "1/2-1/2", "1-0", "*"};
  std::ofstream out(pgn);
  for (int i = 1; i <= count; ++i) {
    const WrittenGame game = WrittenGameNo(i);
    const char* result = kResultText[game.result];
    out << "[White \"" << game.white << "\"]\n[Black \"" << game.black << "\"]\n[Result \"" << result << "\"]\n\n"
        << kSan[i % 5] << " " << result << "\n\n";
  }
}

std::string Described(const std::string& white, const std::string& black, int result,
                      const std::vector<std::string>& moves) {
  return white + "-" + black + " result " + std::to_string(result) + ": " + ::testing::PrintToString(moves);
}

// Each game of the set at `tqh` against the game of the written file with its number:
// players, result and moves. The first game that differs is reported.
void ExpectTheWrittenGames(const fs::path& tqh) {
  DatabaseManager manager;
  TQFileDatabase* set = manager.Open(tqh.string(), DatabaseManager::kHeaderSet);
  ASSERT_NE(set, nullptr) << tqh;
  for (int n = 1; n <= set->GetCount(); ++n) {
    TQGame stored;
    if (set->ReadGame(n, stored, true) != 0) {
      ADD_FAILURE() << tqh << ": game " << n << " does not read back";
      break;
    }
    const WrittenGame source = WrittenGameNo(n);
    const std::string got = Described(stored.header.white.LastName(), stored.header.black.LastName(),
                                      stored.header.GetResult(), UciMoves(stored));
    const std::string expected = Described(source.white, source.black, source.result, source.moves);
    if (got != expected) {
      ADD_FAILURE() << "stored game " << n << " is " << got << ", its source " << expected;
      break;
    }
  }
  manager.Release(set);
}

// "Copy all games" of the list's menu takes the games of the shown PGN file out into a
// set; Stop, clicked once the copy has stored games, ends it part way: the last word
// counts the games stored, the set holds them, each as its source, and the shown
// file's list stays whole.
TEST(ProgramCopyWait, AStoppedCopyAllKeepsTheGamesItStoredInTheTarget) {
  CopyFixture f;
  constexpr int kGames = 500;
  const fs::path pgn = f.config.folder / "many.pgn";
  WritePgnGames(pgn, kGames);
  const fs::path target = f.config.folder / "shown.tqh";
  int stored = -1;
  RunWithDatabaseWindow(f.Options(), f.services, [&](ZelkoApp& app, DBWindow& window) {
    f.NewSet(window, target);
    f.services.fileDialogAnswers = {Chosen(pgn, 2, "*.PGN")};
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    auto* list = dynamic_cast<GamesListWindow*>(window.List());
    ASSERT_NE(list, nullptr);
    Database* shown = window.GetDatabase();
    ASSERT_EQ(shown->GetCount(), kGames);
    bool stopSent = false;
    // Sent once the copy lets the events run with games stored in the set.
    std::function<void()> sendStop = [&] {
      Database* copying = CurrentDatabaseManager()->Find(target.string());
      if (!app.Jobs().IsProcessRunning() || !copying || copying->GetCount() == 0)
        return QTimer::singleShot(0, &window, sendStop);
      stopSent = true;
      ClickStopButton(window);
    };
    QTimer::singleShot(0, &window, sendStop);
    f.services.calls.clear();
    f.services.fileDialogAnswers = {Chosen(target, 1, "*.TQH")};
    list->RunMenuItem(MenuGAMELIST::kCopyAll);
    QCoreApplication::processEvents();
    ASSERT_TRUE(stopSent);
    ASSERT_EQ(window.GetDatabase(), shown);
    EXPECT_EQ(list->FoundCount(), kGames);
    const std::string said = "InfoBox: " + GetMessageText(msg::M_COPY_STOPPED) + " ";
    const std::vector<std::string> boxes = f.services.CallsStartingWith(said);
    ASSERT_EQ(boxes.size(), 1u) << ::testing::PrintToString(f.services.calls);
    stored = std::stoi(boxes[0].substr(said.size()));
    ASSERT_GT(stored, 0);
    ASSERT_LT(stored, kGames);
    EXPECT_EQ(window.StatusLine().Text().toStdString(), pgn.string());
  });
  EXPECT_EQ(ReadableGames(target), stored);
  ExpectTheWrittenGames(target);
}

}  // namespace
}  // namespace zh::test
