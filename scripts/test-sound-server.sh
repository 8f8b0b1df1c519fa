# Sourced by the test script: starts a private PulseAudio daemon with a null
# sink as the default device and points this shell's PULSE_SERVER at it, so
# playback tests use a real sound server without touching a desktop's own.
KV3_SOUND_DIR=${KV3_SOUND_DIR:-$(mktemp -d /tmp/kv3-sound.XXXXXX)}
export HOME_FOR_PULSE="$KV3_SOUND_DIR/home"
mkdir -p "$HOME_FOR_PULSE"
export PULSE_SERVER="unix:$KV3_SOUND_DIR/native"
export PULSE_RUNTIME_PATH="$KV3_SOUND_DIR/runtime"
export PULSE_STATE_PATH="$KV3_SOUND_DIR/state"
if ! pactl info >/dev/null 2>&1; then
  # No shared memory: with it, PulseAudio 16 now and then aborts on a
  # client's memfd block ("n_imported > 0" in memblock.c) and every test
  # after that finds no server.
  HOME="$HOME_FOR_PULSE" pulseaudio -n --daemonize=no --exit-idle-time=-1 \
    --use-pid-file=no --system=false --disallow-exit --disable-shm=yes \
    --log-target=file:"$KV3_SOUND_DIR/pulse.log" \
    -L "module-null-sink sink_name=kv3null rate=44100 channels=2" \
    -L "module-native-protocol-unix auth-anonymous=1 socket=$KV3_SOUND_DIR/native" \
    -L "module-always-sink" \
    --high-priority=no --realtime=no 2>>"$KV3_SOUND_DIR/pulse.log" </dev/null >/dev/null &
  KV3_SOUND_PID=$!
  # The server and its folder go with the shell that started them.
  trap 'kill "$KV3_SOUND_PID" 2>/dev/null; wait "$KV3_SOUND_PID" 2>/dev/null; rm -rf "$KV3_SOUND_DIR"' EXIT
  for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
  pactl set-default-sink kv3null >/dev/null 2>&1 || true
fi
pactl info >/dev/null 2>&1 && echo "sound server: $PULSE_SERVER" || echo "sound server: not available (see $KV3_SOUND_DIR/pulse.log)"
