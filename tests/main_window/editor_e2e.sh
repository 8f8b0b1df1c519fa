#!/usr/bin/env bash
# The real program, end to end: a copy of a card folder with the executable
# inside it, as a technician carries it, started under a bare X server. The
# window must appear, get its icon in every size, close when asked the way a window manager asks, end the
# program with exit code 0, and leave the card's files as they were. Started
# again, it must end on SIGTERM through its normal clean-up (exit code 143)
# and leave nothing in its temporary folder.
# Usage: editor_e2e.sh EXECUTABLE CARD_FOLDER X11WINDOW_PY
set -euo pipefail
exe=$1
card=$2
x11=$3
work=$(mktemp -d)
temp=$(mktemp -d)
runtime=$(mktemp -d)
trap 'rm -rf "$work" "$temp" "$runtime"' EXIT
if [ -d "$card" ]; then
  cp -r "$card/." "$work/"
fi
cp "$exe" "$work/"
before=$(cd "$work" && find . -type f ! -name "$(basename "$exe")" -exec md5sum {} + | sort)

# The card it remembers goes to a settings folder of the run, not the user's.
export QT_QPA_PLATFORM=xcb EDITOR="$work/$(basename "$exe")" X11="$x11" TMPDIR="$temp" XDG_RUNTIME_DIR="$runtime" \
  XDG_CONFIG_HOME="$runtime/config"
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  title="Редактор расписания KV3"
  "$EDITOR" & pid=$!
  if ! python3 "$X11" wait "$title" 30 >/dev/null; then
    echo "the window did not appear"; kill $pid; exit 1
  fi
  sizes=$(python3 "$X11" icon "$title" 10) || { echo "the window got no icon"; kill $pid; exit 1; }
  if [ "$sizes" != "16x16 24x24 32x32 48x48 64x64" ]; then
    echo "the window icon has the sizes $sizes"; kill $pid; exit 1
  fi
  python3 "$X11" close "$title" || { echo "no window to close"; kill $pid; exit 1; }
  for _ in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  if kill -0 $pid 2>/dev/null; then echo "the program did not end"; kill $pid; exit 1; fi
  wait $pid
  "$EDITOR" & pid=$!
  python3 "$X11" wait "$title" 30 >/dev/null || { echo "the window did not appear again"; kill $pid; exit 1; }
  kill -TERM $pid
  status=0; wait $pid || status=$?
  if [ $status -ne 143 ]; then echo "SIGTERM ended the program with $status, not through its clean-up (143)"; exit 1; fi
'
if [ -n "$(ls -A "$temp")" ]; then
  echo "SIGTERM left files in the temporary folder: $(ls -A "$temp")"
  exit 1
fi
after=$(cd "$work" && find . -type f ! -name "$(basename "$exe")" -exec md5sum {} + | sort)
if [ "$before" != "$after" ]; then
  echo "closing the window changed the card"
  exit 1
fi
echo "started, closed, exit code 0; ended by SIGTERM through its clean-up"
