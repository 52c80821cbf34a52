/*
 * Drives the talk queue of SoundManager by hand: a test queues files, then has the sink report
 * each one finished or aborted, and looks at what was started next. The manager has one sound open
 * at a time, and a DeviceId of 0 means that none is. A normal end moves the queue on; an abort, a
 * missing file or a failed start empties it. The later tests cover the bounded wait at shutdown
 * and run the same queue through the null and the deferred sink.
 */
#include "coach/sound_manager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "coach/recording_audio_sink.h"
#include "support/queued_poster.h"
#include "support/recording_services.h"

namespace zh {
namespace {

namespace fs = std::filesystem;
using test::RecordingAudioSink;

// Wave files that exist (their content does not matter to the queue).
class SoundManagerTest : public ::testing::Test {
 protected:
  // The process id and the test name keep the folders of tests that run at the same time apart.
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("zh_sound_manager_" + std::to_string(getpid()) +
            "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The temporary stream closes at the end of its statement, so the file is complete on disk
  // before its path is used. Calling it again with the same name writes the same file anew.
  std::string File(const std::string& name) {
    const std::string path = (dir_ / name).string();
    std::ofstream(path) << "RIFF";
    return path;
  }
  // Holds at most ten paths; Add answers false for more, and that answer isn't looked at here.
  TalkItem Item(std::initializer_list<std::string> paths, uint16_t flags) {
    TalkItem item(10, flags);
    for (const std::string& p : paths) item.Add(p);
    return item;
  }
  std::vector<std::string> Started() const { return sink_.started; }
  size_t ErrorBoxes() const { return services_.CallsStartingWith("ErrorBox").size(); }

  fs::path dir_;
  test::RecordingServices services_;
  // Declared before the manager, which is built on it and is destroyed first.
  RecordingAudioSink sink_;
  SoundManager manager_{sink_};
};

// The queue rule: which items replace the queue and which join it.
TEST_F(SoundManagerTest, QueueRules) {
  struct Case {
    const char* what;
    uint16_t first;   // flags of the item playing
    uint16_t second;  // flags of the item queued while it plays
    bool appended;    // the second item plays after the first one's files
  };
  // In these rows the second item joins when the first has bit 4 or the second has bit 16, but bit
  // 0 or 1 of the second overrules that: with 4 playing, 16 joins and 16 | 1 = 17 replaces.
  const Case cases[] = {
      {"append behind an open queue", 4, 16, true},
      {"bit 0 interrupts an open queue", 4, 16 | 1, false},
      {"bit 1 interrupts an open queue", 4, 16 | 2, false},
      {"an open queue takes an item without flags", 4, 0, true},
      {"an append item joins a queue that is not open", 0, 16, true},
      {"neither open nor append replaces", 0, 0, false},
      {"bit 0 replaces a queue that is not open", 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs its own manager, because an ended queue keeps its flags and would affect the
    // next case.
    RecordingAudioSink sink;
    SoundManager manager(sink);
    const std::string a = File("a.wav"), b = File("b.wav"), x = File("x.wav");
    manager.QueueTalk(Item({a, b}, c.first));
    ASSERT_EQ(sink.started, std::vector<std::string>{a});
    manager.QueueTalk(Item({x}, c.second));
    sink.FinishAll();
    // A replaced queue loses its waiting files too, so b never starts when x takes over.
    if (c.appended)
      EXPECT_EQ(sink.started, (std::vector<std::string>{a, b, x}));
    else
      EXPECT_EQ(sink.started, (std::vector<std::string>{a, x}));
    EXPECT_EQ(manager.DeviceId(), 0);
    EXPECT_FALSE(manager.Playing());
  }
}

TEST_F(SoundManagerTest, OneFileWhileIdleStartsAtOnceWithoutLoweringPriority) {
  const std::string a = File("a.wav");
  manager_.QueueTalk(Item({a}, 0));
  EXPECT_EQ(Started(), std::vector<std::string>{a});
  EXPECT_TRUE(manager_.Playing());
  EXPECT_FALSE(manager_.PriorityLowered());
  sink_.Finish();
  EXPECT_EQ(manager_.DeviceId(), 0);

  // Two files lower it until the queue ends, and stop a board sound.
  manager_.QueueTalk(Item({a, a}, 0));
  EXPECT_TRUE(manager_.PriorityLowered());
  // Counted from the end, because the calls of the first item are still in the list.
  EXPECT_EQ(sink_.calls[sink_.calls.size() - 3], "StopEffect");
  sink_.FinishAll();
  EXPECT_FALSE(manager_.PriorityLowered());
}

// An append normally waits for its turn. With nothing playing, no completion will come to start
// it, so the manager has to start it at once.
TEST_F(SoundManagerTest, AppendWhileIdleStartsTheAppendedFiles) {
  const std::string a = File("a.wav"), b = File("b.wav");
  manager_.QueueTalk(Item({a}, 4));
  sink_.FinishAll();
  // The ended queue was emptied, but it keeps its flags: bit 4 appends and starts.
  manager_.QueueTalk(Item({b}, 16));
  EXPECT_EQ(Started(), (std::vector<std::string>{a, b}));
  EXPECT_TRUE(manager_.Playing());
}

TEST_F(SoundManagerTest, MissingFileShowsOneBoxAndEndsTheQueue) {
  const std::string a = File("a.wav"), c = File("c.wav");
  const std::string missing = (dir_ / "missing.wav").string();
  // The missing file isn't noticed while queueing, only when its turn comes after a. It ends the
  // whole queue, so c isn't played although it exists.
  manager_.QueueTalk(Item({a, missing, c}, 4));
  sink_.Finish();
  const auto boxes = services_.CallsStartingWith("ErrorBox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].rfind("ErrorBox: Sound: " + missing + "\ndoesn't exist\n", 0), 0u) << boxes[0];
  // The source path and the line follow on lines of their own.
  EXPECT_NE(boxes[0].find("\ncoach/sound_manager\n"), std::string::npos);
  EXPECT_EQ(Started(), std::vector<std::string>{a});
  EXPECT_EQ(manager_.DeviceId(), 0);
  EXPECT_EQ(manager_.Queue()->Count(), 0);
  // Nothing is open any more, so further completions must not bring up a second box.
  sink_.FinishAll();
  EXPECT_EQ(ErrorBoxes(), 1u);
}

TEST_F(SoundManagerTest, AbortedCompletionClosesAndEmptiesTheQueue) {
  const std::string a = File("a.wav"), b = File("b.wav");
  manager_.QueueTalk(Item({a, b}, 4));
  // Read before the sound ends, to name the handle expected in the Close call.
  const AudioHandle handle = sink_.Current();
  // False reports an abort. Unlike a normal end, it must not start b.
  sink_.Finish(false);
  EXPECT_EQ(manager_.DeviceId(), 0);
  EXPECT_EQ(manager_.Queue()->Count(), 0);
  EXPECT_FALSE(manager_.PriorityLowered());
  EXPECT_EQ(sink_.calls.back(), "Close " + std::to_string(handle));
  EXPECT_EQ(Started(), std::vector<std::string>{a});
}

TEST_F(SoundManagerTest, CompletionOfAClosedHandleChangesNothing) {
  const std::string a = File("a.wav"), b = File("b.wav"), c = File("c.wav");
  manager_.QueueTalk(Item({a, b}, 4));
  const AudioHandle first = sink_.Current();
  manager_.QueueTalk(Item({c}, 1));  // replaces; the first handle is closed
  const AudioHandle current = sink_.Current();
  // The manager can tell a late completion from a current one only by the handle, so the two must
  // differ for this test to mean anything.
  ASSERT_NE(first, current);
  const size_t calls = sink_.calls.size();
  // A normal and an aborted end, both arriving late for the replaced sound. Acting on either would
  // close c while it plays.
  sink_.Finish(true, first);
  sink_.Finish(false, first);
  EXPECT_EQ(sink_.calls.size(), calls);
  EXPECT_EQ(manager_.DeviceId(), current);
  EXPECT_TRUE(manager_.Playing());
}

TEST_F(SoundManagerTest, PlayFlagsAreActedOnAfterTheClose) {
  struct Owner {
    int calls = 0;
    int32_t Tell(std::intptr_t) { return ++calls; }
  };
  const std::string a = File("a.wav"), b = File("b.wav");
  {
    SCOPED_TRACE("flags 3: close, then tell the owner once");
    Owner owner;
    manager_.onFinished = CallbackLink::Bind<Owner, &Owner::Tell>(&owner);
    // The flags combine as bits: 1 closes and 2 tells the owner, which makes 3.
    manager_.PlayWave(a, kPlayCloseAfter | kPlayTellOwner);
    sink_.Finish();
    EXPECT_EQ(owner.calls, 1);
    EXPECT_EQ(manager_.DeviceId(), 0);
    // Repeats the completion for handle 1, which is closed by now, so the owner must not be told
    // again.
    sink_.Finish(true, 1);
    EXPECT_EQ(owner.calls, 1);
  }
  {
    SCOPED_TRACE("flags 5: close, then play the next queued file");
    manager_.QueueTalk(Item({a, b}, 4));
    // Plays a outside the queue while a and b are still queued. Whether b follows depends on the
    // order of the two steps: the close comes first and empties the queue.
    manager_.PlayWave(a, kPlayCloseAfter | kPlayNextQueued);
    sink_.calls.clear();
    sink_.Finish();
    // Close empties the queue, so the next step finds it at its end.
    EXPECT_EQ(manager_.DeviceId(), 0);
    // A single call leaves no room for b to have been opened and started.
    EXPECT_EQ(sink_.calls.size(), 1u);
  }
}

TEST_F(SoundManagerTest, StartFailureAndOpenFailureEndTheQueueSilently) {
  const std::string a = File("a.wav");
  // The file exists, so this failure comes from the sink's Start. It ends the queue like a missing
  // file does, but without a box.
  sink_.startFails = true;
  manager_.QueueTalk(Item({a, a}, 4));
  EXPECT_EQ(manager_.DeviceId(), 0);
  EXPECT_EQ(manager_.Queue()->Count(), 0);
  EXPECT_EQ(ErrorBoxes(), 0u);
  sink_.startFails = false;
  // A folder where the file should be: it exists but cannot be opened as a file.
  const std::string folder = (dir_ / "folder.wav").string();
  fs::create_directory(folder);
  manager_.PlayWave(folder, kPlayCloseAfter);
  EXPECT_EQ(manager_.DeviceId(), 0);
}

TEST_F(SoundManagerTest, StopReportsAbortAndStopIfPlayingAnswersWhetherItWas) {
  const std::string a = File("a.wav");
  EXPECT_FALSE(manager_.StopIfPlaying());
  manager_.QueueTalk(Item({a, a}, 4));
  EXPECT_TRUE(manager_.StopIfPlaying());
  EXPECT_EQ(sink_.calls[sink_.calls.size() - 2], "Stop " + std::to_string(sink_.Current()));
  // StopIfPlaying only asks the sink to stop. The handle is closed and the queue emptied when the
  // aborted completion comes in.
  sink_.Finish(false);
  EXPECT_EQ(manager_.DeviceId(), 0);
  EXPECT_EQ(manager_.Queue()->Count(), 0);
}

// The shell's wait for events: each round the clock moves on; the sink may confirm
// the stop.
class PumpingApp final : public AppService {
 public:
  explicit PumpingApp(std::function<void()> round) : round_(std::move(round)) {}
  void SetWaitCursor(bool) override {}
  void Reschedule() override {}
  // Counts the round before running the callback, so the callback sees 1 on the first wait and can
  // act on a given round.
  void WaitForEvents(int32_t maxMs) override {
    ++rounds;
    waits.push_back(maxMs);
    round_();
  }
  std::vector<int32_t> waits;
  bool IsInputPending() override { return false; }
  bool BeginProcess(std::string_view) override { return true; }
  void EndProcess() override {}
  bool ProcessShouldStop() override { return false; }
  int rounds = 0;

 private:
  std::function<void()> round_;
};

TEST_F(SoundManagerTest, ShutdownWaitsForTheStopAtMostThreeSeconds) {
  const std::string a = File("a.wav");
  {
    SCOPED_TRACE("the sink confirms on the third round");
    RecordingAudioSink sink;
    SoundManager manager(sink);
    manager.QueueTalk(Item({a}, 0));
    // The callback may refer to app inside app's own initializer, because it runs only later,
    // during Shutdown.
    PumpingApp app([&] {
      // Shutdown measures its wait by this clock, so each round has to move it on.
      services_.ticks += 10;
      if (app.rounds == 3) sink.Finish(false);
    });
    ScopedServices installed(Services{.app = &app});
    const uint64_t start = services_.ticks;
    manager.Shutdown();
    EXPECT_EQ(app.rounds, 3);
    EXPECT_EQ(services_.ticks - start, 30u);
    // Each wait lasts at most what is left of the three seconds.
    EXPECT_EQ(app.waits, (std::vector<int32_t>{3000, 2990, 2980}));
    // Shutdown gives up the queue itself, so Queue() must be checked for null afterwards.
    EXPECT_EQ(manager.Queue(), nullptr);
  }
  {
    SCOPED_TRACE("the sink never confirms");
    RecordingAudioSink sink;
    SoundManager manager(sink);
    manager.QueueTalk(Item({a}, 0));
    // Seven doesn't divide 3000, so the limit is passed and not hit exactly: 428 rounds make 2996
    // ms and the next makes 3003, which is less than one round over.
    PumpingApp app([&] { services_.ticks += 7; });
    ScopedServices installed(Services{.app = &app});
    const uint64_t start = services_.ticks;
    manager.Shutdown();
    EXPECT_GE(services_.ticks - start, SoundManager::kShutdownWaitMs);
    EXPECT_LT(services_.ticks - start, SoundManager::kShutdownWaitMs + 7);
    // The handle is closed even though the sink never confirmed the stop.
    EXPECT_EQ(manager.DeviceId(), 0);
    EXPECT_EQ(sink.calls.back(), "StopEffect");
  }
  {
    SCOPED_TRACE("the recording services' clock passes while they wait");
    RecordingAudioSink sink;
    SoundManager manager(sink);
    // No PumpingApp is installed here, so the fixture's recording services do the waiting. Their
    // clock ends exactly on the limit.
    manager.QueueTalk(Item({a}, 0));
    const uint64_t start = services_.ticks;
    manager.Shutdown();
    EXPECT_EQ(services_.ticks - start, SoundManager::kShutdownWaitMs);
    EXPECT_EQ(manager.DeviceId(), 0);
  }
  {
    SCOPED_TRACE("nothing open: no wait");
    RecordingAudioSink sink;
    SoundManager manager(sink);
    PumpingApp app([&] {});
    ScopedServices installed(Services{.app = &app});
    manager.Shutdown();
    EXPECT_EQ(app.rounds, 0);
  }
}

TEST_F(SoundManagerTest, NullSinkRunsAQueueToItsEndThroughThePoster) {
  // Holds posted calls until Drain, which stands in for the event loop.
  test::QueuedPoster poster;
  NullAudioSink sink;
  SoundManager manager(sink);
  const std::string a = File("a.wav"), b = File("b.wav");
  manager.QueueTalk(Item({a, b}, 4));
  // Nothing finishes inside Start.
  EXPECT_TRUE(manager.Playing());
  // One completion for each file. The one for b is posted only while that of a is being handled,
  // and the same Drain still runs it.
  EXPECT_EQ(poster.Drain(), 2);
  EXPECT_EQ(manager.DeviceId(), 0);
  // A file that doesn't exist gives handle 0, which stands for no sound.
  EXPECT_EQ(sink.Open((dir_ / "none.wav").string()), 0);
  EXPECT_EQ(ErrorBoxes(), 0u);
}

TEST_F(SoundManagerTest, NullSinkWithAPosterThatRunsAtOnceStillEndsTheQueue) {
  // Without a shell the poster runs each call on the caller, inside Start.
  NullAudioSink sink;
  SoundManager manager(sink);
  const std::string a = File("a.wav"), b = File("b.wav"), c = File("c.wav");
  // The end of a arrives before its Start has returned, and handling it starts b inside that call,
  // then c inside b's. When the outer calls return, they must not bring back the state of a sound
  // that has already ended.
  manager.QueueTalk(Item({a, b, c}, 4));
  EXPECT_EQ(manager.DeviceId(), 0);
  EXPECT_FALSE(manager.Playing());
  EXPECT_EQ(manager.Queue()->Count(), 0);
}

// The deferred output opens with the first sound: stops and closes before it open
// nothing, and the manager's queue runs through it as through the output itself.
TEST_F(SoundManagerTest, DeferredSinkOpensTheOutputWithTheFirstSound) {
  // Only looks at the sink; the unique_ptr returned by the factory owns it. The pointer is good
  // while the deferred sink lives.
  RecordingAudioSink* output = nullptr;
  int made = 0;
  DeferredAudioSink deferred([&] {
    ++made;
    auto sink = std::make_unique<RecordingAudioSink>();
    output = sink.get();
    return sink;
  });
  SoundManager manager(deferred);
  // None of these calls needs an output, so none may run the factory. Start fails because handle 1
  // was never opened.
  manager.StopIfPlaying();
  deferred.StopEffect();
  deferred.Stop(1);
  deferred.Close(1);
  EXPECT_FALSE(deferred.Start(1));
  EXPECT_EQ(made, 0);
  EXPECT_EQ(deferred.Made(), nullptr);

  const std::string a = File("a.wav"), b = File("b.wav");
  manager.QueueTalk(Item({a, b}, 4));
  // Stops the test here if no output was made, since output would still be null below.
  ASSERT_EQ(made, 1);
  EXPECT_EQ(deferred.Made(), output);
  EXPECT_EQ(output->started, std::vector<std::string>{a});
  output->Finish();  // the end reaches the manager through the deferred sink
  EXPECT_EQ(output->started, (std::vector<std::string>{a, b}));
  // A board sound uses the output that the talk has already opened, so the factory isn't run a
  // second time.
  deferred.PlayOnce(a);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(ErrorBoxes(), 0u);
}

// Without a factory, or when it makes nothing, the sounds go to the null output.
TEST_F(SoundManagerTest, DeferredSinkWithoutAFactoryIsTheNullSink) {
  // The first factory is an empty function that can't be called, the second can be called but
  // returns a null pointer. Both must be caught before the output is used.
  for (DeferredAudioSink::Factory factory : {DeferredAudioSink::Factory{},
                                             DeferredAudioSink::Factory{[] { return std::unique_ptr<AudioSink>(); }}}) {
    DeferredAudioSink deferred(factory);
    // Made() stays null until a sound is asked for, so one has to be played before looking at its
    // type.
    deferred.PlayOnce(File("a.wav"));
    EXPECT_NE(dynamic_cast<NullAudioSink*>(deferred.Made()), nullptr);
  }
}

}  // namespace
}  // namespace zh
