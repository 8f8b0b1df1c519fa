#!/usr/bin/env bash
# Measures the loudness of 40 three-minute MP3 files with `kv3card loudness`
# (the music page's engine: one ffmpeg ebur128 child per file, as many side
# by side as there are processors) against the bare ffmpeg ebur128 filter
# over the same files one after another, and prints both measurements side
# by side. The runs alternate ROUNDS times; the goal is at most 0.6 of the
# bare wall time on two cores.
# Usage: bench/kv3card-loudness.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build}
ROUNDS=${ROUNDS:-3}
FILES=${FILES:-40}
cmake --build "$BUILD_DIR" --target kv3card -j2 >/dev/null
tool="$(realpath "$BUILD_DIR/tools/kv3card/kv3card")"
music="$BUILD_DIR/bench-loudness"
mkdir -p "$music"

# Generated once and kept: tones and noise at a different level in each
# file, so that the values differ from file to file.
for i in $(seq -w 1 "$FILES"); do
  file="$music/track$i.mp3"
  [ -s "$file" ] && continue
  ffmpeg -nostdin -loglevel error -y -f lavfi -i "sine=frequency=$((200 + 10#$i * 37)):duration=180" \
    -f lavfi -i "anoisesrc=duration=180:amplitude=0.$((10#$i % 9 + 1)):seed=$i" \
    -filter_complex "[0][1]amix=inputs=2,volume=-$((10#$i % 20))dB,aformat=channel_layouts=stereo" \
    -c:a libmp3lame -b:a 192k "$file"
done
files=("$music"/track*.mp3)

bare() {
  for file in "${files[@]}"; do
    ffmpeg -nostdin -hide_banner -nostats -i "$file" -af ebur128=peak=true:framelog=verbose -f null - 2>&1 \
      | awk -v f="$file" '/Summary:/ {s=1} s && $1=="I:" {i=$2} s && $1=="Peak:" {p=$2} END {print f, i, p}'
  done
}

now() { date +%s%N; }
bare_ms=()
tool_ms=()
for round in $(seq "$ROUNDS"); do
  start=$(now); bare >"$music/bare.txt"; bare_ms+=($(( ($(now) - start) / 1000000 )))
  start=$(now); "$tool" loudness "${files[@]}" >"$music/kv3card.txt"; tool_ms+=($(( ($(now) - start) / 1000000 )))
  echo "round $round: bare ffmpeg ebur128 one after another ${bare_ms[-1]} ms, kv3card loudness ${tool_ms[-1]} ms," \
       "ratio $(awk -v a="${tool_ms[-1]}" -v b="${bare_ms[-1]}" 'BEGIN {printf "%.2f", a / b}')"
done

echo
echo "file                      bare I  kv3card I   bare TP  kv3card TP"
paste -d' ' "$music/bare.txt" "$music/kv3card.txt" | awk '{
  n = split($1, p, "/"); printf "%-24s %7s %10s %9s %11s\n", p[n], $2, $5, $3, $7
  if ($2 != $5 || $3 != $7) differ++ }
  END { print (differ ? differ " files measured differently" : "every file measured alike") }'
