// The program's coach between the game manager and the sound services: the generated
// board sounds, the talk data and the music folder, played into a recording sink and a
// silent MIDI player.
#include "coach/program_coach.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "coach/chatter.h"
#include "coach/commentator_fixture.h"
#include "coach/fake_midi_player.h"
#include "coach/music_player.h"
#include "coach/numbered_scripts.h"
#include "coach/recording_audio_sink.h"
#include "coach/sound_effects.h"
#include "coach/sound_manager.h"
#include "core/temp_dir.h"
#include "database/game/annotation_set.h"
#include "database/game/move_tree.h"
#include "database/headerset/tqg_database.h"
#include "engines/game/game_doubles.h"
#include "engines/game/game_fixture.h"
#include "support/fake_board.h"
#include "support/fake_timers.h"
#include "support/recording_services.h"

namespace zh {
namespace {

namespace fs = std::filesystem;

// The wave files that the talk script's source gives event `code`, read from the
// source independently of the coach's parser.
std::set<std::string> TalkFiles(int code) {
  const std::string symbol = test::ChatSymbolNames().at(static_cast<size_t>(code));
  std::ifstream in(fs::path(ZH_SOURCE_DIR) / "data/src/chat/talk.cht.txt");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  const size_t open = text.find("\n" + symbol + " {");
  EXPECT_NE(open, std::string::npos) << symbol;
  const std::string block = text.substr(open, text.find('}', open) - open);
  // Each alternative is a transcript, a comma and the wave's number: "text", 82;
  std::set<std::string> files;
  std::istringstream lines(block);
  for (std::string line; std::getline(lines, line);) {
    const size_t comma = line.rfind(','), end = line.rfind(';');
    if (comma == std::string::npos || end == std::string::npos || end < comma) continue;
    files.insert(std::to_string(std::stoi(line.substr(comma + 1, end - comma - 1))) + ".wav");
  }
  return files;
}

// The coach speaks the talk data of the program's data folder.
test::CoachSettings TalkingCoach() {
  test::CoachSettings settings;
  settings.talkFolder = ZH_DATA_DIR;
  return settings;
}

struct ProgramCoachTest : ::testing::Test {
  test::RecordingServices services;
  test::FakeTimers timers{services.ticks};
  test::RecordingAudioSink sink;
  SoundManager manager{sink};
  SoundEffects effects{sink, &manager, SoundSetup{ZH_SOUNDS_DIR, {}, {}, {}}};
  test::CoachSettings settings = TalkingCoach();
  Chatter chatter{ChatterFolders{std::string(ZH_DATA_DIR) + "/Chatter", "English"}, settings, &manager};
  test::FakeMidiPlayer midi;
  MusicPlayer music{midi, std::string(ZH_DATA_DIR) + "/music"};
  ProgramCoach coach{LiveVoice{[this] { return &chatter; }, [this] { return &effects; },
                               [this] { return &manager; }, [this] { return &music; }}};
  test::FakeEngineControl engine;
  test::FakeWindow window;
  test::FakeBoard board;
  std::unique_ptr<GameManager> game;
  std::unique_ptr<LiveCommentator> live;

  ProgramCoachTest() {
    GameManager::Links links;
    links.coach = &coach;
    links.engine = &engine;
    links.window = &window;
    game = std::make_unique<GameManager>(links);
    game->settings.enginePlays = 0;
    game->SetBoard(&board);
    // As at the program's start-up: the commentator comes after the game manager.
    LiveCommentator::Links liveLinks;
    liveLinks.chatter = [this] { return &chatter; };
    live = std::make_unique<LiveCommentator>(liveLinks);
    live->AttachGame(game.get());
    coach.SetLive(live.get());
  }
  ~ProgramCoachTest() override { coach.SetLive(nullptr); }

  void Start(std::string_view fen) {
    const Position start = test::ParseFenForTest(fen);
    game->NewGame(&start);
    sink.calls.clear();
    sink.started.clear();
  }
  std::string Board(const char* name) const { return effects.BoardFolder() + "/" + name; }
};

TEST_F(ProgramCoachTest, ANewGameStopsWhatPlaysAndPlaysItsSoundUnlessTheCoachTalks) {
  struct Case {
    bool sound, talk;
  };
  for (const Case& c : {Case{true, false}, Case{true, true}, Case{false, false}}) {
    SCOPED_TRACE(std::to_string(c.sound) + std::to_string(c.talk));
    game->settings.sound = c.sound;
    game->settings.talk = c.talk;
    manager.PlayWave(Board("move.wav"), kPlayCloseAfter);
    const std::string stop = "Stop " + std::to_string(manager.DeviceId());
    sink.calls.clear();
    game->NewGame();
    const auto newGameSounds = std::count(sink.calls.begin(), sink.calls.end(), "PlayOnce " + Board("newgame.wav"));
    if (!c.sound) {
      EXPECT_TRUE(sink.calls.empty());
      EXPECT_TRUE(manager.Playing());
      manager.Close();
      continue;
    }
    // The queue is stopped first; the new game's sound is the last thing played.
    ASSERT_FALSE(sink.calls.empty());
    EXPECT_EQ(sink.calls.front(), stop);
    EXPECT_EQ(newGameSounds, c.talk ? 0 : 1);
    if (!c.talk) {
      EXPECT_EQ(sink.calls.back(), "PlayOnce " + Board("newgame.wav"));
    }
    sink.Finish(false);
    EXPECT_EQ(manager.DeviceId(), 0);
  }
}

TEST_F(ProgramCoachTest, ANewGameStartsAPieceOfMusicOnlyWhenNonePlays) {
  game->settings.music = true;
  game->NewGame();
  EXPECT_TRUE(midi.opened.empty());  // the second switch is off
  game->settings.cantus = true;
  game->NewGame();
  ASSERT_EQ(midi.opened.size(), 1u);
  EXPECT_TRUE(midi.IsPlaying());
  game->NewGame();
  EXPECT_EQ(midi.opened.size(), 1u);  // one plays: it goes on
  midi.End(false);
  game->NewGame();
  EXPECT_EQ(midi.opened.size(), 2u);
  EXPECT_EQ(fs::path(midi.opened[1]).extension(), ".mid");
}

TEST_F(ProgramCoachTest, MatesAndStalematesAreSpokenWithTheirTalkWhenTheCoachTalks) {
  struct Case {
    const char* name;
    const char* fen;
    const char* move;
    bool byEngine;
    int event;
  };
  const Case cases[] = {
      {"the user mates", "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "a1a8", false, 75},
      {"the engine mates", "r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1", "a8a1", true, 74},
      {"stalemate", "k7/8/8/2Q5/8/8/8/7K w - - 0 1", "c5b6", false, 77},
  };
  for (bool talk : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (talk ? " talking" : " silent"));
      game->settings.talk = talk;
      Start(c.fen);
      const int from = test::SquareOf(std::string_view(c.move).substr(0, 2));
      const int to = test::SquareOf(std::string_view(c.move).substr(2, 2));
      if (c.byEngine) {
        Move move = Move::FromSquares(from, to, 0);
        engine.moves.push_back(move);
        game->OnEngineMove();
      } else {
        board.Drag(from, to);
      }
      ASSERT_EQ(game->Cursor().Ply(), 1);
      if (!talk) {
        EXPECT_TRUE(sink.started.empty());
        continue;
      }
      ASSERT_EQ(sink.started.size(), 1u);
      EXPECT_EQ(fs::path(sink.started[0]).parent_path(), fs::path(ZH_DATA_DIR) / "Chatter");
      EXPECT_TRUE(TalkFiles(c.event).count(fs::path(sink.started[0]).filename().string()))
          << sink.started[0];
      sink.FinishAll();
    }
  }
}

TEST_F(ProgramCoachTest, AMovesSoundAnnotationPlaysOnReplayAndTheNextGameStopsIt) {
  test::TempDir dir;
  const std::string base = (dir.Path() / "media").string();
  auto db = std::make_unique<TqgDatabase>(base, true);
  ASSERT_EQ(db->ErrorState(), 0);
  std::string sound, name;
  ASSERT_TRUE(db->LocateMediaFile(sound, name, TqgDatabase::kAudio));
  fs::copy_file(Board("tick.wav"), sound);
  {
    test::TestGame source;
    ASSERT_TRUE(test::PlayMoves(source.cursor, "e2e4 e7e5 g1f3"));
    GetAnnotations(*const_cast<GameMove*>(source.cursor.GetMove(0)))->SetAudio(name);
    // A video on the third move stops the sound, as a new game does.
    GetAnnotations(*const_cast<GameMove*>(source.cursor.GetMove(2)))->SetVideo("../../outside");
    ASSERT_EQ(db->AppendGame(source.game), 0);
  }
  ASSERT_EQ(game->LoadGame(db.get(), 1, 0, false), 0);
  // The database may close behind its game: its media are still found.
  db.reset();
  sink.calls.clear();
  game->ReplayForward();
  ASSERT_EQ(sink.calls, (std::vector<std::string>{"Open " + sound + " = 1", "Start 1"}));
  EXPECT_EQ(manager.PlayFlags(), kPlayCloseAfter);
  game->ReplayForward();
  EXPECT_EQ(sink.calls.size(), 2u);  // no medium
  // A video that names no plain file of the database is left alone.
  game->ReplayForward();
  EXPECT_EQ(sink.calls.size(), 2u);
  EXPECT_TRUE(services.CallsStartingWith("Status: ..").empty());

  game->settings.sound = true;
  game->settings.talk = true;
  game->NewGame();
  ASSERT_GE(sink.calls.size(), 3u);
  EXPECT_EQ(sink.calls[2], "Stop 1");
  EXPECT_EQ(manager.DeviceId(), 1);
  sink.Finish(false);
  EXPECT_EQ(manager.DeviceId(), 0);
}

TEST_F(ProgramCoachTest, GamesOfTournamentsAndDeviceMatchesMakeNoGameCountRemark) {
  class RunningTournament final : public TournamentState {
   public:
    bool IsRunning() const override { return true; }
  } running;
  // The game manager's own first game came before the commentator: the user's first
  // new game is the second of the run and makes no remark.
  EXPECT_EQ(live->gamesStarted, 1);
  game->NewGame();
  EXPECT_EQ(live->gamesStarted, 2);
  EXPECT_TRUE(window.lines.empty());

  game->SetDeviceMatchRunning(true);
  game->NewGame();
  game->SetDeviceMatchRunning(false);
  GameManager::Links links;
  links.coach = &coach;
  links.tournament = &running;
  links.window = &window;
  GameManager tournament(links);
  tournament.NewGame();
  EXPECT_EQ(live->gamesStarted, 2);
  EXPECT_TRUE(window.lines.empty());

  game->NewGame();
  EXPECT_EQ(live->gamesStarted, 3);
  ASSERT_EQ(window.lines.size(), 1u);
  EXPECT_EQ(window.lines[0].front(), '"');
  EXPECT_GT(window.lines[0].size(), 2u);
}

TEST_F(ProgramCoachTest, TheClockTicksUntilStoppedAndTheWarningBeeps) {
  CoachCalls& calls = coach;
  calls.PlayTick();
  EXPECT_EQ(sink.loopingEffect, Board("tick.wav"));
  manager.PlayWave(Board("move.wav"), kPlayCloseAfter);
  calls.StopTick();
  EXPECT_TRUE(sink.loopingEffect.empty());
  EXPECT_TRUE(manager.Playing());  // a spoken file plays on
  coach.WarningBeep();
  EXPECT_EQ(services.CallsStartingWith("Beep").size(), 1u);
}

}  // namespace
}  // namespace zh
