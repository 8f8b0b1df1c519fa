#!/usr/bin/env bash
# Interrupts `kv3card build day` at random moments and checks what it leaves:
# after each interruption the target must hold the old file or the new one
# (never a torn or mixed one), and the next complete build to the same
# target must leave no hidden temporary behind. Signals: mostly KILL, some
# TERM and INT.
# Usage: bench/kv3card-kill.sh KV3CARD [RUNS] [FOLDER]
#   FOLDER defaults to a new temporary folder; give a mounted FAT image to
#   test a card.
set -euo pipefail
kv3card=$(realpath "$1")
runs=${2:-300}
folder=${3:-$(mktemp -d)}
target="$folder/DAY0.BIN"

# Two days that differ in every zone; the payload (without the save-time
# stamp and the CRC) tells them apart.
day() {
  local rows="" h
  for h in $(seq 6 20); do rows+="${rows:+,}{\"start\":{\"time\":\"$(printf %02d "$h"):$1\",\"music\":\"$2.mp3\"}}"; done
  printf '{"zones":[{"zone":1,"rows":[%s]},{"zone":2,"rows":[%s]},{"zone":3,"rows":[%s]},{"zone":4,"rows":[%s]}]}' \
    "$rows" "$rows" "$rows" "$rows"
}
day 10 old >"$folder/old.json"
day 40 new >"$folder/new.json"
payload() { tail -c +9 "$1" | head -c 110032 | md5sum | cut -d' ' -f1; }
"$kv3card" build day "$folder/new.json" "$target"
newsum=$(payload "$target")
"$kv3card" build day "$folder/old.json" "$target"
oldsum=$(payload "$target")

# One uninterrupted build sets the range of the random delays.
start=$(date +%s%N)
"$kv3card" build day "$folder/old.json" "$target"
span_us=$(( ( $(date +%s%N) - start ) / 1000 * 12 / 10 ))

old=0 new=0 torn=0 left_by_interruptions=0 left_after_next=0
current=old
for i in $(seq "$runs"); do
  next=$([ "$current" = old ] && echo new || echo old)
  case $((RANDOM % 10)) in 8) sig=TERM ;; 9) sig=INT ;; *) sig=KILL ;; esac
  "$kv3card" build day "$folder/$next.json" "$target" 2>/dev/null &
  pid=$!
  sleep "$(printf '0.%06d' $((RANDOM * 32768 % (span_us + 1))))"
  kill -s "$sig" "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  sum=$(payload "$target")
  if [ "$sum" = "$oldsum" ]; then old=$((old + 1)); current=old
  elif [ "$sum" = "$newsum" ]; then new=$((new + 1)); current=new
  else torn=$((torn + 1)); fi
  left=$(find "$folder" -maxdepth 1 -name '.kv3-*' | wc -l)
  left_by_interruptions=$((left_by_interruptions + left))
  if [ "$left" -gt 0 ]; then
    # The next complete build to the same target removes what is left.
    "$kv3card" build day "$folder/$current.json" "$target"
    left_after_next=$((left_after_next + $(find "$folder" -maxdepth 1 -name '.kv3-*' | wc -l)))
  fi
done
echo "runs $runs (delays 0..${span_us} us): old $old, new $new, torn $torn;" \
     "hidden temporaries left by interruptions $left_by_interruptions, left after the next build $left_after_next"
[ "$torn" -eq 0 ] && [ "$left_after_next" -eq 0 ]
