#!/usr/bin/env bash
# Makes a 5-minute and a 60-minute 192 kbit/s MP3 in a temporary folder and
# compares `kv3card peaks` with bare ffmpeg on them (alternating whole
# processes, medians of PAIRS pairs), then the longest poll of a load and
# where the time of a first open goes.
# Usage: bench/audio_open/run.sh BUILD_FOLDER [PAIRS]
set -euo pipefail
build=$(cd "$1" && pwd)
pairs=${2:-7}
bench="$build/bench/audio_open/audio_open_bench"
kv3card="$build/tools/kv3card/kv3card"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for minutes in 5 60; do
  ffmpeg -hide_banner -loglevel error -nostdin \
    -f lavfi -i "sine=frequency=440:duration=$((minutes * 60)):sample_rate=44100" \
    -f lavfi -i "anoisesrc=duration=$((minutes * 60)):amplitude=0.1:sample_rate=44100" \
    -filter_complex "[0][1]amix=inputs=2,tremolo=f=0.5:d=0.7" \
    -ac 2 -c:a libmp3lame -b:a 192k "$work/track-$minutes.mp3"
done
for minutes in 5 60; do
  "$bench" pairs "$kv3card" "$work/track-$minutes.mp3" "$pairs"
done
for minutes in 5 60; do
  "$bench" polls "$work/track-$minutes.mp3"
  "$bench" phases "$kv3card" "$work/track-$minutes.mp3" 5
done
