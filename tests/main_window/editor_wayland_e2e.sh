#!/usr/bin/env bash
# The real program on Wayland, as in Debian's GNOME session, with Qt's own
# Wayland plugin and a headless weston as the compositor: the window must be
# created with its title and configured by the compositor, and the program
# must end when the session tells it to (SIGTERM ends it through its normal
# clean-up with 128 + 15).
# Usage: editor_wayland_e2e.sh EXECUTABLE CARD_FOLDER
set -euo pipefail
exe=$1
card=$2
runtime=$(mktemp -d)
work=$(mktemp -d)
chmod 700 "$runtime"
weston_pid=""
cleanup() {
  [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null && wait "$weston_pid" 2>/dev/null
  rm -rf "$runtime" "$work"
}
trap cleanup EXIT
if [ -d "$card" ]; then
  cp -r "$card/." "$work/"
fi

# The card it remembers goes to a settings folder of the run, not the user's.
export XDG_RUNTIME_DIR=$runtime XDG_CONFIG_HOME=$runtime/config
weston --backend=headless-backend.so --socket=kv3-e2e --idle-time=0 >"$runtime/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 100); do [ -S "$runtime/kv3-e2e" ] && break; sleep 0.1; done
[ -S "$runtime/kv3-e2e" ] || { echo "weston did not start"; cat "$runtime/weston.log"; exit 1; }

# The protocol log shows what the compositor saw and answered.
WAYLAND_DISPLAY=kv3-e2e QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client \
  "$exe" "$work" 2>"$runtime/client.log" &
pid=$!
configured=""
for _ in $(seq 200); do
  if grep -q 'xdg_toplevel@[0-9]*\.set_title("Редактор расписания KV3")' "$runtime/client.log" \
     && grep -q '^\[[0-9. ]*\] xdg_surface@[0-9]*\.configure' "$runtime/client.log"; then
    configured=yes
    break
  fi
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$configured" ]; then
  echo "the window was not configured by the compositor"
  grep -v '^\[' "$runtime/client.log" | tail -20
  kill "$pid" 2>/dev/null || true
  exit 1
fi
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
if [ "$status" != 143 ]; then
  echo "the program ended with exit code $status after SIGTERM"
  exit 1
fi
echo "shown on Wayland, ended on SIGTERM"
