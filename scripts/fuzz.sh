#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UBSan on),
# replays each target's seed corpus and saved regression inputs, then fuzzes
# each target for FUZZ_SECONDS (default 30) and prints how many inputs it ran.
# A crash leaves its input in BUILD_DIR/fuzz-artifacts; copy it into
# fuzz/regressions/<target>/ so every later build replays it as a test.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${FUZZ_BUILD_DIR:-build-fuzz}
FUZZ_SECONDS=${FUZZ_SECONDS:-30}
targets=(fuzz_day_file fuzz_day_zone fuzz_settings_file fuzz_music_list fuzz_music_names fuzz_value_text
  fuzz_audio_length)

if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  CXX=clang++-14 cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV3_FUZZ=ON
fi
cmake --build "$BUILD_DIR" --target fuzz-targets -j2

artifacts="$BUILD_DIR/fuzz-artifacts"
mkdir -p "$artifacts"
failed=()
summary=()
for target in "${targets[@]}"; do
  program="$BUILD_DIR/fuzz/$target"
  inputs=("fuzz/corpus/$target")
  [ -d "fuzz/regressions/$target" ] && inputs+=("fuzz/regressions/$target")
  log="$BUILD_DIR/fuzz-$target.log"

  echo "== $target: replaying ${inputs[*]}"
  if ! "$program" -runs=0 "${inputs[@]}" >"$log" 2>&1; then
    tail -n 30 "$log"
    failed+=("$target (replay)")
    continue
  fi

  # New inputs go to a scratch folder, never into the checked-in corpus.
  work="$BUILD_DIR/fuzz-work/$target"
  rm -rf "$work" && mkdir -p "$work"
  echo "== $target: fuzzing for ${FUZZ_SECONDS}s"
  # Two frames of allocation stack: with the full default, recording every
  # allocation's stack took a quarter of the run time and grew with the run.
  # A found input replays with full stacks (the replay above runs without
  # this setting).
  if ! ASAN_OPTIONS=${FUZZ_ASAN_OPTIONS:-malloc_context_size=2} \
      "$program" -max_total_time="$FUZZ_SECONDS" -print_final_stats=1 \
      -artifact_prefix="$artifacts/$target-" "$work" "${inputs[@]}" >"$log" 2>&1; then
    tail -n 40 "$log"
    failed+=("$target")
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  grep '^stat::number_of_executed_units' "$log" | tail -n 1 | sed "s/^/$target: /" || true
  summary+=("$(printf '%-20s %10s executions  %8s per second' "$target" "${runs:-?}" "${rate:-?}")")
done

echo "== fuzzing summary"
printf '%s\n' "${summary[@]}"
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found problems in: ${failed[*]} (inputs in $artifacts)" >&2
  exit 1
fi
