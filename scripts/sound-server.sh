# Sourced by the test scripts: a user-space PulseAudio server with a null sink,
# so that ALSA's "default" device and mixer exist on a machine without a card.
start_sound_server() {
  if ! command -v pulseaudio >/dev/null; then return 0; fi
  export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
  chmod 700 "$XDG_RUNTIME_DIR"
  if pactl info >/dev/null 2>&1; then return 0; fi
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit \
    -L module-null-sink -L module-native-protocol-unix -L module-always-sink \
    >/dev/null 2>&1 &
  VELMORA_PULSE_PID=$!
  for _ in $(seq 50); do pactl info >/dev/null 2>&1 && return 0; sleep 0.1; done
  echo "warning: the sound server did not start" >&2
}
stop_sound_server() {
  if [ -n "${VELMORA_PULSE_PID:-}" ]; then kill "$VELMORA_PULSE_PID" 2>/dev/null || true; fi
}
