#!/usr/bin/env bash
# Makes a 5-minute and a 60-minute 192 kbit/s MP3 and runs the audio editor's
# figures on them. Usage: bench/audio_editor/run.sh BUILD_FOLDER
set -euo pipefail
bench="$1/bench/audio_editor/audio_editor_bench"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for minutes in 5 60; do
  ffmpeg -hide_banner -loglevel error -nostdin -f lavfi \
    -i "sine=frequency=440:duration=$((minutes * 60)):sample_rate=44100" \
    -af "volume=4,tremolo=f=0.5:d=0.7" -ac 2 -c:a libmp3lame -b:a 192k "$work/track-$minutes.mp3"
done
"$bench" open "$work/track-5.mp3"
"$bench" open "$work/track-60.mp3"
"$bench" paint "$work/track-5.mp3"
"$bench" memory "$work/track-60.mp3"
