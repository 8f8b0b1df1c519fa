#!/usr/bin/env bash
# The first `kv3card peaks` of a 5-minute 192 kbit/s MP3 (every run of
# kv3card is a first open): the portable program, which unpacks the bundled
# ffmpeg from its archive (stripped, as packages carried it before), against
# the Debian package's, which runs the package's copy in place. Alternating
# whole processes, medians of PAIRS pairs. The package is built from the
# build folder and unpacked into a temporary folder as it installs; its
# programs find the tools from their own folder, so nothing needs
# installing.
# Usage: bench/audio_open/package.sh BUILD_FOLDER [PAIRS]
set -euo pipefail
build=$(cd "$1" && pwd)
pairs=${2:-9}
bench="$build/bench/audio_open/audio_open_bench"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rm -f "$build"/kv3-schedule-editor_*.deb
(cd "$build" && cpack -G DEB >/dev/null 2>&1)
dpkg-deb -x "$build"/kv3-schedule-editor_*.deb "$work/package"
ffmpeg -hide_banner -loglevel error -nostdin \
  -f lavfi -i "sine=frequency=440:duration=300:sample_rate=44100" \
  -f lavfi -i "anoisesrc=duration=300:amplitude=0.1:sample_rate=44100" \
  -filter_complex "[0][1]amix=inputs=2,tremolo=f=0.5:d=0.7" \
  -ac 2 -c:a libmp3lame -b:a 192k "$work/track-5.mp3"
mkdir "$work/portable"
strip -o "$work/portable/kv3card" "$build/tools/kv3card/kv3card"
"$bench" versus "$work/portable/kv3card" "$work/package/usr/bin/kv3card" "$work/track-5.mp3" "$pairs"
