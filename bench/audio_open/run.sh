#!/usr/bin/env bash
# Makes 5-, 20- and 60-minute recordings as 192 kbit/s MP3 and as WAV in a
# temporary folder and compares `kv3card peaks` with bare ffmpeg on them
# (alternating whole processes, medians of PAIRS pairs): the portable
# program, which unpacks its tools first, and the Debian package's, which
# runs them in place (the package is built from the build folder and
# unpacked into the temporary folder). Then a load decoded
# in one piece against one in segments side by side, the longest poll of a
# load, the peak memory of kv3card, and where the time of a first open goes.
# The machine should be quiet: other work takes the processors the segments
# decode on.
# Usage: bench/audio_open/run.sh BUILD_FOLDER [PAIRS]
set -euo pipefail
build=$(cd "$1" && pwd)
pairs=${2:-7}
bench="$build/bench/audio_open/audio_open_bench"
kv3card="$build/tools/kv3card/kv3card"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rm -f "$build"/kv3-schedule-editor_*.deb
(cd "$build" && cpack -G DEB >/dev/null 2>&1)
dpkg-deb -x "$build"/kv3-schedule-editor_*.deb "$work/package"
for minutes in 5 20 60; do
  ffmpeg -hide_banner -loglevel error -nostdin \
    -f lavfi -i "sine=frequency=440:duration=$((minutes * 60)):sample_rate=44100" \
    -f lavfi -i "anoisesrc=duration=$((minutes * 60)):amplitude=0.1:sample_rate=44100" \
    -filter_complex "[0][1]amix=inputs=2,tremolo=f=0.5:d=0.7" \
    -ac 2 -c:a libmp3lame -b:a 192k "$work/track-$minutes.mp3"
  ffmpeg -hide_banner -loglevel error -nostdin -i "$work/track-$minutes.mp3" -c:a pcm_s16le "$work/track-$minutes.wav"
done
for minutes in 5 20 60; do
  for kind in mp3 wav; do
    "$bench" pairs "$kv3card" "$work/track-$minutes.$kind" "$pairs"
    "$bench" pairs "$work/package/usr/bin/kv3card" "$work/track-$minutes.$kind" "$pairs"
  done
done
for minutes in 5 20 60; do
  for kind in mp3 wav; do
    "$bench" segments "$work/track-$minutes.$kind" "$pairs"
  done
done
for minutes in 5 60; do
  "$bench" polls "$work/track-$minutes.mp3"
  /usr/bin/time -f "track-$minutes.mp3: peak memory of kv3card peaks %M KB" "$kv3card" peaks "$work/track-$minutes.mp3" > /dev/null
  "$bench" phases "$kv3card" "$work/track-$minutes.mp3" 5
done
