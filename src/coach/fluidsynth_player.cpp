#include "coach/fluidsynth_player.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>
#include <fluidsynth.h>

#include <fstream>
#include <iterator>

#include "shell/message_ids.h"

namespace zh {
namespace {

// Background pieces are small; a larger file is not taken for one.
constexpr size_t kMaxMidiBytes = 4 << 20;
// How often the player is asked whether the piece has ended.
constexpr int32_t kPollMs = 100;
// Tried in this order when no driver is named.
constexpr const char* kDrivers[] = {"pulseaudio", "alsa"};

uint32_t Big32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}
uint16_t Big16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b[at] << 8 | b[at + 1]);
}
bool ChunkIs(const std::vector<uint8_t>& b, size_t at, const char* id) {
  return b[at] == id[0] && b[at + 1] == id[1] && b[at + 2] == id[2] && b[at + 3] == id[3];
}

std::optional<std::vector<uint8_t>> ReadSmallFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<uint8_t> bytes;
  char buffer[4096];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    bytes.insert(bytes.end(), buffer, buffer + in.gcount());
    if (bytes.size() > kMaxMidiBytes) return std::nullopt;
  }
  if (in.bad()) return std::nullopt;
  return bytes;
}

// The synthesiser's functions. The library and the many it needs (audio servers,
// sound files) are opened with the first piece or question, not with the program.
#define ZH_FLUID_FUNCTIONS                                                                   \
  ZH_FLUID(new_fluid_settings) ZH_FLUID(delete_fluid_settings) ZH_FLUID(fluid_settings_setstr) \
  ZH_FLUID(fluid_settings_setint) ZH_FLUID(new_fluid_synth) ZH_FLUID(delete_fluid_synth)       \
  ZH_FLUID(fluid_synth_sfload) ZH_FLUID(new_fluid_audio_driver)                                \
  ZH_FLUID(delete_fluid_audio_driver) ZH_FLUID(new_fluid_player) ZH_FLUID(delete_fluid_player) \
  ZH_FLUID(fluid_player_add_mem) ZH_FLUID(fluid_player_play) ZH_FLUID(fluid_player_stop)       \
  ZH_FLUID(fluid_player_get_status) ZH_FLUID(fluid_set_log_function)

struct FluidLibrary {
#define ZH_FLUID(name) decltype(&::name) name = nullptr;
  ZH_FLUID_FUNCTIONS
#undef ZH_FLUID
};

// The sound library's own error printer, silenced: without a sound card every driver
// probe would print its failures on the terminal.
void SilentAlsaError(const char*, int, const char*, int, const char*, ...) {}

// fluidsynth would write its errors, warnings and notes to the terminal, and so would
// the sound library under its alsa driver; the player reports what went wrong itself.
void QuietLog(const FluidLibrary& fluid) {
  if (void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL)) {
    if (auto set = reinterpret_cast<decltype(&snd_lib_error_set_handler)>(dlsym(alsa, "snd_lib_error_set_handler")))
      set(&SilentAlsaError);
  }
  for (int level : {FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) fluid.fluid_set_log_function(level, nullptr, nullptr);
}

// The library, opened once and for good (its audio threads keep running inside it);
// null when it or one of its functions is missing.
const FluidLibrary* Fluid() {
  static const FluidLibrary* const library = []() -> const FluidLibrary* {
    static FluidLibrary lib;
    void* handle = dlopen("libfluidsynth.so.3", RTLD_NOW | RTLD_LOCAL);
    if (!handle) return nullptr;
    bool complete = true;
#define ZH_FLUID(name) \
  complete = (lib.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name))) != nullptr && complete;
    ZH_FLUID_FUNCTIONS
#undef ZH_FLUID
    if (!complete) return nullptr;
    QuietLog(lib);
    return &lib;
  }();
  return library;
}

// The named driver, or the first of kDrivers that starts.
fluid_audio_driver_t* StartDriver(const FluidLibrary& fluid, fluid_settings_t* settings, fluid_synth_t* synth,
                                  const std::string& named) {
  if (!named.empty()) {
    fluid.fluid_settings_setstr(settings, "audio.driver", named.c_str());
    return fluid.new_fluid_audio_driver(settings, synth);
  }
  for (const char* driver : kDrivers) {
    fluid.fluid_settings_setstr(settings, "audio.driver", driver);
    if (fluid_audio_driver_t* started = fluid.new_fluid_audio_driver(settings, synth)) return started;
  }
  return nullptr;
}

}  // namespace

std::optional<std::string> CheckMidiFile(const std::vector<uint8_t>& bytes) {
  const std::string bad = GetMessageText(msg::M_MIDI_NOT_SMF);
  if (bytes.size() < 14 || !ChunkIs(bytes, 0, "MThd")) return bad;
  const uint32_t headerLength = Big32(bytes, 4);
  const uint16_t format = Big16(bytes, 8);
  const uint16_t tracks = Big16(bytes, 10);
  const uint16_t division = Big16(bytes, 12);
  if (headerLength < 6 || headerLength > bytes.size() - 8) return bad;
  if (format > 2 || tracks == 0 || division == 0) return bad;
  size_t at = 8 + size_t{headerLength};
  for (uint16_t t = 0; t < tracks; ++t) {
    if (bytes.size() - at < 8 || !ChunkIs(bytes, at, "MTrk")) return bad;
    const uint32_t length = Big32(bytes, at + 4);
    if (length > bytes.size() - at - 8) return bad;
    at += 8 + size_t{length};
  }
  return std::nullopt;
}

FluidSynthPlayer::FluidSynthPlayer(FluidSynthOptions options) : options_(std::move(options)) {
  poll_ = Timers().MakeTimer([this] { CheckEnd(); });
}

FluidSynthPlayer::~FluidSynthPlayer() {
  done_ = nullptr;
  Close();
}

bool FluidSynthPlayer::OpenSynth() {
  const FluidLibrary* fluid = Fluid();
  if (!fluid) return false;
  settings_ = fluid->new_fluid_settings();
  if (!settings_) return false;
  if (!options_.fileName.empty())
    fluid->fluid_settings_setstr(settings_, "audio.file.name", options_.fileName.c_str());
  synth_ = fluid->new_fluid_synth(settings_);
  if (!synth_ || fluid->fluid_synth_sfload(synth_, options_.soundFont.c_str(), 1) == FLUID_FAILED) {
    CloseSynth();
    return false;
  }
  return true;
}

void FluidSynthPlayer::CloseSynth() {
  // Nothing made, nothing to close: a player that never played leaves the library
  // unopened, also at exit.
  if (!driver_ && !player_ && !synth_ && !settings_) return;
  // Something made means the library is open.
  const FluidLibrary* fluid = Fluid();
  // The audio thread ends first; only then may the player and the synthesiser go.
  if (driver_) fluid->delete_fluid_audio_driver(driver_);
  if (player_) fluid->delete_fluid_player(player_);
  if (synth_) fluid->delete_fluid_synth(synth_);
  if (settings_) fluid->delete_fluid_settings(settings_);
  driver_ = nullptr, player_ = nullptr, synth_ = nullptr, settings_ = nullptr;
}

bool FluidSynthPlayer::IsAvailable() {
  if (player_) available_ = true;
  if (!available_) {
    const FluidLibrary* fluid = Fluid();
    // Only the soundfont's structure is read here, not its samples.
    settings_ = fluid ? fluid->new_fluid_settings() : nullptr;
    bool ok = settings_ != nullptr;
    if (ok) {
      fluid->fluid_settings_setint(settings_, "synth.dynamic-sample-loading", 1);
      if (!options_.fileName.empty())
        fluid->fluid_settings_setstr(settings_, "audio.file.name", options_.fileName.c_str());
      synth_ = fluid->new_fluid_synth(settings_);
      ok = synth_ && fluid->fluid_synth_sfload(synth_, options_.soundFont.c_str(), 1) != FLUID_FAILED;
    }
    if (ok) driver_ = StartDriver(*fluid, settings_, synth_, options_.driver);
    available_ = ok && driver_ != nullptr;
    CloseSynth();
  }
  return *available_;
}

std::optional<std::string> FluidSynthPlayer::Open(const std::string& path) {
  Close();
  const std::optional<std::vector<uint8_t>> bytes = ReadSmallFile(path);
  if (!bytes) return GetMessageText(msg::M_MIDI_CANNOT_READ);
  if (auto error = CheckMidiFile(*bytes)) return error;
  if (!OpenSynth()) return GetMessageText(msg::M_MIDI_NO_SYNTH);
  const FluidLibrary& fluid = *Fluid();
  player_ = fluid.new_fluid_player(synth_);
  if (!player_ || fluid.fluid_player_add_mem(player_, bytes->data(), bytes->size()) != FLUID_OK) {
    CloseSynth();
    return GetMessageText(msg::M_MIDI_NOT_SMF);
  }
  driver_ = StartDriver(fluid, settings_, synth_, options_.driver);
  if (!driver_) {
    CloseSynth();
    return GetMessageText(msg::M_MIDI_NO_SYNTH);
  }
  return std::nullopt;
}

std::optional<std::string> FluidSynthPlayer::Play(Completion done) {
  if (!player_) return GetMessageText(msg::M_MIDI_NOTHING_OPEN);
  Stop();
  // A player exists only where the library was opened.
  if (Fluid()->fluid_player_play(player_) != FLUID_OK) return GetMessageText(msg::M_MIDI_NO_SYNTH);
  done_ = std::move(done);
  playing_ = true;
  poll_->StartPeriodic(kPollMs);
  return std::nullopt;
}

void FluidSynthPlayer::CheckEnd() {
  if (!playing_ || !player_ || Fluid()->fluid_player_get_status(player_) != FLUID_PLAYER_DONE) return;
  playing_ = false;
  poll_->Stop();
  if (Completion done = std::move(done_)) done(true);
}

void FluidSynthPlayer::Stop() {
  if (!playing_) return;
  playing_ = false;
  poll_->Stop();
  Fluid()->fluid_player_stop(player_);
  if (Completion done = std::move(done_)) done(false);
}

void FluidSynthPlayer::Close() {
  Stop();
  CloseSynth();
}

}  // namespace zh
