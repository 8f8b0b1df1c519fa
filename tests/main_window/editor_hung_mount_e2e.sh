#!/usr/bin/env bash
# The real program while mounted volumes do not answer, as a hung network
# share, a stuck card reader or a stopped FUSE server do: in a private mount
# namespace, one FUSE volume below /mnt and one elsewhere are stopped (every
# question to them hangs) beside a card mounted at /mnt/card.
#  1. Started with a card folder, the window must appear and close normally.
#  2. Started without one, the window must appear, load the mounted card
#     (the search gives up on the stopped volume after its time limit; the
#     card loaded is then remembered in the settings), and close normally.
# Needs root, /dev/fuse, fusefat, mkfs.vfat and Xvfb; skipped (77) without.
# Usage: editor_hung_mount_e2e.sh EXECUTABLE X11WINDOW_PY
set -euo pipefail
exe=$1
x11=$2
if [ "${KV3_IN_NAMESPACE:-}" != 1 ]; then
  if [ "$(id -u)" -ne 0 ] || [ ! -c /dev/fuse ] || ! command -v fusefat >/dev/null \
     || ! command -v mkfs.vfat >/dev/null || ! command -v xvfb-run >/dev/null \
     || ! unshare -m --propagation private true 2>/dev/null; then
    echo "needs root, a private mount namespace, /dev/fuse, fusefat, mkfs.vfat and xvfb-run"
    exit 77
  fi
  KV3_IN_NAMESPACE=1 exec unshare -m --propagation private bash "$0" "$@"
fi

work=$(mktemp -d)
stopped=()
cleanup() {
  for pid in "${stopped[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
  for pid in "${stopped[@]}"; do wait "$pid" 2>/dev/null || true; done
  umount -l "$work/share" 2>/dev/null || true
  umount -l /mnt 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Only this namespace sees the mounts below.
mount -t tmpfs kv3-mnt /mnt
mkdir -p /mnt/card /mnt/stuck "$work/share" "$work/named/KV_SCHED" "$work/config" "$work/temp" "$work/runtime"
mount -t tmpfs kv3-card /mnt/card
mkdir /mnt/card/KV_SCHED
truncate -s 4M "$work/fat.img"
mkfs.vfat "$work/fat.img" >/dev/null
for point in /mnt/stuck "$work/share"; do
  fusefat -f -o ro "$work/fat.img" "$point" >/dev/null 2>&1 &
  stopped+=($!)
  for _ in $(seq 100); do mountpoint -q "$point" && break; sleep 0.1; done
  mountpoint -q "$point" || { echo "fusefat did not mount $point"; exit 1; }
  kill -STOP "${stopped[-1]}"
done
if timeout 2 stat -f /mnt/stuck >/dev/null 2>&1; then
  echo "the stopped volume still answers"
  exit 1
fi

export QT_QPA_PLATFORM=xcb EDITOR="$exe" X11="$x11" NAMED="$work/named" XDG_CONFIG_HOME="$work/config" \
  TMPDIR="$work/temp" XDG_RUNTIME_DIR="$work/runtime"
chmod 700 "$work/runtime"
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  title="Редактор расписания KV3"
  close_and_wait() {
    python3 "$X11" close "$title" || { echo "no window to close"; kill -KILL $1; exit 1; }
    for _ in $(seq 100); do kill -0 $1 2>/dev/null || break; sleep 0.1; done
    if kill -0 $1 2>/dev/null; then echo "the program did not end"; kill -KILL $1; exit 1; fi
    wait $1 || { echo "the program ended with $?"; exit 1; }
  }
  "$EDITOR" "$NAMED" & pid=$!
  python3 "$X11" wait "$title" 30 >/dev/null || { echo "the window did not appear with a card named"; kill -KILL $pid; exit 1; }
  close_and_wait $pid

  "$EDITOR" & pid=$!
  python3 "$X11" wait "$title" 30 >/dev/null || { echo "the window did not appear without a card named"; kill -KILL $pid; exit 1; }
  for _ in $(seq 300); do
    grep -qs "LastCardFolder=/mnt/card$" "$XDG_CONFIG_HOME/kv3/Kv3ScheduleEditor.conf" && break
    sleep 0.1
  done
  grep -qs "LastCardFolder=/mnt/card$" "$XDG_CONFIG_HOME/kv3/Kv3ScheduleEditor.conf" \
    || { echo "the mounted card was not loaded"; kill -KILL $pid; exit 1; }
  close_and_wait $pid
'
echo "window shown and card loaded beside two stopped volumes; closed normally both times"
