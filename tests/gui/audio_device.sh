# Sourced by the virtual-screen tests: the audio device that the program finds.
#
#   audio_device NAME FOLDER absent|present
#     absent:  no sound server and no sound card configuration; the program finds no
#              audio output and says so once in its log.
#     present: a sound server of the test's own (PulseAudio, no configuration read) on a
#              socket in FOLDER, whose one output device plays into nothing.
#   Answers 1, saying why prefixed by NAME, when the device cannot be made.
#   end_audio_device ends the server of "present"; the caller's exit trap calls it.
audio_device_pid=
audio_device() {
  local name=$1 folder=$2 kind=$3
  export ALSA_CONFIG_PATH="$folder/no-alsa.conf"
  if [[ "$kind" == absent ]]; then
    export PULSE_SERVER="unix:$folder/no-sound-server"
    return 0
  fi
  if ! command -v pulseaudio >/dev/null || ! command -v pactl >/dev/null; then
    echo "$name: pulseaudio is missing (scripts/setup installs it)" >&2
    return 1
  fi
  mkdir -p "$folder/sound/run"
  local socket="$folder/sound/socket"
  # Its own home and runtime folder: nothing of the machine's sound setting is read.
  HOME="$folder/sound" XDG_RUNTIME_DIR="$folder/sound/run" DISPLAY= \
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --disable-shm=yes --use-pid-file=no \
      --log-target=file:"$folder/sound/server.log" \
      -L "module-null-sink sink_name=test_output" \
      -L "module-native-protocol-unix socket=$socket auth-anonymous=1" &
  audio_device_pid=$!
  export PULSE_SERVER="unix:$socket"
  for _ in $(seq 1 100); do
    if pactl list short sinks 2>/dev/null | grep -q test_output; then return 0; fi
    kill -0 "$audio_device_pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "$name: the test's sound server did not start:" >&2
  cat "$folder/sound/server.log" >&2 2>/dev/null || true
  return 1
}

end_audio_device() {
  if [[ -n "$audio_device_pid" ]]; then
    kill "$audio_device_pid" 2>/dev/null || true
    wait "$audio_device_pid" 2>/dev/null || true
    audio_device_pid=
  fi
}
