#!/usr/bin/env bash
# Takes the user manual's pictures again: the editor's window (the program
# manual_pictures, linked from the window's own objects) on a copy of the
# demo card under a private Xvfb of 1280x720, the size the window is laid
# out for on small screens. Writes BUILD_DIR/app/manual/pictures/*.png,
# replacing what was there. The build runs it whenever the window changes
# (`cmake --build build --target manual`).
# Usage: scripts/manual-pictures.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=$(realpath "${1:-build}")
program=$BUILD_DIR/manual/manual_pictures
pictures=$BUILD_DIR/app/manual/pictures
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$BUILD_DIR/demo-card" "$work/card"
mkdir -p "$work/config" "$work/data" "$work/tmp" "$work/runtime" "$work/pictures"
chmod 700 "$work/runtime"
# The card remembered, the backup of its first save and the audio tools'
# work folder stay in the run's own folder; the locale is fixed so that
# dates and numbers read the same in every run.
env -i PATH="$PATH" HOME="$work" LANG=C.UTF-8 QT_QPA_PLATFORM=xcb TMPDIR="$work/tmp" \
  XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/runtime" \
  xvfb-run -a -s "-screen 0 1280x720x24 -nolisten tcp" "$program" "$work/card" "$work/pictures" >/dev/null
rm -rf "$pictures"
mkdir -p "$(dirname "$pictures")"
mv "$work/pictures" "$pictures"
