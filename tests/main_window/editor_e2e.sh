#!/usr/bin/env bash
# The real program, end to end: a copy of a card folder with the executable
# inside it, as a technician carries it, started under a bare X server. The
# window must appear, close when asked the way a window manager asks, end the
# program with exit code 0, and leave the card's files as they were.
# Usage: editor_e2e.sh EXECUTABLE CARD_FOLDER X11WINDOW_PY
set -euo pipefail
exe=$1
card=$2
x11=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -d "$card" ]; then
  cp -r "$card/." "$work/"
fi
cp "$exe" "$work/"
before=$(cd "$work" && find . -type f ! -name "$(basename "$exe")" -exec md5sum {} + | sort)

export QT_QPA_PLATFORM=xcb EDITOR="$work/$(basename "$exe")" X11="$x11"
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  title="Редактор расписания KV3"
  "$EDITOR" & pid=$!
  if ! python3 "$X11" wait "$title" 30 >/dev/null; then
    echo "the window did not appear"; kill $pid; exit 1
  fi
  python3 "$X11" close "$title" || { echo "no window to close"; kill $pid; exit 1; }
  for _ in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  if kill -0 $pid 2>/dev/null; then echo "the program did not end"; kill $pid; exit 1; fi
  wait $pid
'
after=$(cd "$work" && find . -type f ! -name "$(basename "$exe")" -exec md5sum {} + | sort)
if [ "$before" != "$after" ]; then
  echo "closing the window changed the card"
  exit 1
fi
echo "started, closed, exit code 0"
