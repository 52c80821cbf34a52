/*
 * Plays a queue of files through one open sink handle. QueueTalk fills the queue, PlayNext takes a
 * file and PlayWave starts it; the sink's report then reaches OnFinished, which goes on to the
 * next file until Close resets the state. A nonzero `deviceId_` marks the open file, and the play
 * flags decide what follows its end.
 */
#include "coach/sound_manager.h"

#include <filesystem>
#include <system_error>

namespace zh {

namespace {
constexpr const char* kSourcePath = "coach/sound_manager";
constexpr int kNormalPriority = 0;

bool FileExists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}
}  // namespace

SoundManager::SoundManager(AudioSink& sink)
    : sink_(sink), queue_(std::make_unique<TalkItem>(kQueueCapacity, 0)) {
  sink_.SetFinishedHandler([this](AudioHandle handle, bool ok) { OnFinished(handle, ok); });
}

// The handler captures `this`, so it must be gone before the object is.
SoundManager::~SoundManager() { sink_.SetFinishedHandler(nullptr); }

void SoundManager::QueueTalk(const TalkItem& item) {
  if (!queue_) return;
  if (item.Count() > 1) {
    sink_.StopEffect();
    savedPriority_ = kNormalPriority;
    priorityLowered_ = true;
  }
  const uint16_t f = item.Flags();
  const uint16_t q = queue_->Flags();
  // An interrupting item always replaces the queue. Otherwise it is appended if it carries
  // kTalkAppend or the queue has kTalkOpenQueue; an item with flags 0 replaces a queue with flags
  // 0.
  const bool replace = (f & (kTalkInterrupt | kTalkInterrupt2)) != 0 ||
                       ((q & kTalkOpenQueue) == 0 && (f & kTalkAppend) == 0);
  if (replace) {
    queue_->Assign(item);
    queue_->Seek(0);
    PlayNext();
    return;
  }
  queue_->Append(item);
  // Starting now would cut off the file being played.
  if (!playing_) PlayNext();
}

void SoundManager::PlayNext() {
  if (!queue_ || queue_->AtEnd()) {
    Close();
    return;
  }
  const std::string file = queue_->Next();
  if (!FileExists(file))
    ReportInconsistency("Sound: " + file + "\ndoesn't exist", kSourcePath, __LINE__);
  PlayWave(file, kPlayNextQueued);
}

void SoundManager::PlayWave(const std::string& path, uint32_t playFlags) {
  // Not done through Close, which would empty the queue that PlayNext is working through.
  if (deviceId_ != 0) {
    sink_.Close(deviceId_);
    deviceId_ = 0;
    playing_ = false;
    playFlags_ = 0;
  }
  const AudioHandle handle = sink_.Open(path);
  // A file that cannot be opened ends the whole talk, as Close drops the remaining queue.
  if (handle == 0) {
    Close();
    return;
  }
  deviceId_ = handle;
  playFlags_ = playFlags;
  // Set before the start: a sink may report the end before Start returns.
  playing_ = true;
  // A report during Start may already have closed this handle or opened the next file, which must
  // stay open.
  if (!sink_.Start(handle) && deviceId_ == handle) Close();
}

void SoundManager::OnFinished(AudioHandle handle, bool ok) {
  if (handle == 0 || handle != deviceId_) return;
  if (!ok) {
    Close();
    return;
  }
  // Close clears the flags: act on the flags the play was made with.
  const uint32_t flags = playFlags_;
  playing_ = false;
  if (flags & kPlayCloseAfter) Close();
  if (flags & kPlayNextQueued) PlayNext();
  if (flags & kPlayTellOwner) {
    onFinished.Call(0);
    // The owner's callback may have started another play, whose flags must survive.
    if (deviceId_ == handle) playFlags_ = 0;
  }
}

void SoundManager::Close() {
  if (deviceId_ != 0) sink_.Close(deviceId_);
  playFlags_ = 0;
  deviceId_ = 0;
  playing_ = false;
  if (queue_) queue_->Clear();
  if (priorityLowered_) priorityLowered_ = false;
}

// `deviceId_` and `playing_` are left alone here; OnFinished or Close updates them.
void SoundManager::Stop() {
  if (deviceId_ != 0) sink_.Stop(deviceId_);
  sink_.StopEffect();
}

bool SoundManager::StopIfPlaying() {
  if (!playing_) return false;
  Stop();
  return true;
}

void SoundManager::StopAll() {
  StopIfPlaying();
  // Needed because StopIfPlaying leaves the effect running when no file is playing.
  sink_.StopEffect();
  if (queue_) queue_->Clear();
}

void SoundManager::Shutdown() {
  if (deviceId_ != 0) {
    sink_.Stop(deviceId_);
    const uint64_t start = Clock().TicksMs();
    // Each round waits only for the time left: after 1200 ms, at most 1800 more.
    for (uint64_t waited = 0; deviceId_ != 0 && waited < kShutdownWaitMs; waited = Clock().TicksMs() - start)
      App().WaitForEvents(static_cast<int32_t>(kShutdownWaitMs - waited));
    if (deviceId_ != 0) Close();
  }
  sink_.StopEffect();
  // Without a queue, later QueueTalk calls do nothing.
  queue_.reset();
}

}  // namespace zh
