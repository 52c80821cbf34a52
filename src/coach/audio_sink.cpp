/*
 * Gives the coach two outputs: a silent one that holds a single open file and posts its
 * completion, and one that is built on first use, falls back to the silent one and passes
 * completions on as its own.
 */
#include "coach/audio_sink.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "core/services.h"

namespace zh {

AudioHandle NullAudioSink::Open(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return 0;
  if (++next_ <= 0) next_ = 1;
  // A second Open displaces the first handle, which Start and Stop then ignore.
  open_ = next_;
  return open_;
}

bool NullAudioSink::Start(AudioHandle handle) {
  if (handle == 0 || handle != open_) return false;
  PostFinished(handle, true);
  return true;
}

void NullAudioSink::Stop(AudioHandle handle) {
  if (handle == 0 || handle != open_) return;
  PostFinished(handle, false);
}

void NullAudioSink::Close(AudioHandle handle) {
  if (handle == open_) open_ = 0;
}

void NullAudioSink::PostFinished(AudioHandle handle, bool ok) {
  std::weak_ptr<int> alive = alive_;
  Poster().Post([this, alive, handle, ok] {
    // The token is tested first because open_ belongs to the sink.
    if (!alive.expired() && handle == open_) Finished(handle, ok);
  });
}

DeferredAudioSink::DeferredAudioSink(Factory make) : make_(std::move(make)) {}

AudioSink& DeferredAudioSink::Output() {
  if (!output_) {
    output_ = make_ ? make_() : nullptr;
    if (!output_) output_ = std::make_unique<NullAudioSink>();
    output_->SetFinishedHandler([this](AudioHandle handle, bool ok) { Finished(handle, ok); });
  }
  return *output_;
}

}  // namespace zh
