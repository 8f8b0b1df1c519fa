#!/usr/bin/env bash
# Times `kv3card check` on the demo card: hyperfine when it is installed,
# otherwise the mean of RUNS plain runs. Usage: bench/kv3card-check.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build}
RUNS=${RUNS:-20}
cmake --build "$BUILD_DIR" --target kv3card demo-card -j2 >/dev/null
tool="$BUILD_DIR/tools/kv3card/kv3card"
card="$BUILD_DIR/demo-card"
"$tool" check "$card"  # a card with problems would time the wrong thing

if command -v hyperfine >/dev/null; then
  exec hyperfine --warmup 3 --runs "$RUNS" "$tool check $card"
fi
start=$(date +%s%N)
for _ in $(seq "$RUNS"); do "$tool" check "$card"; done
end=$(date +%s%N)
echo "kv3card check: $(( (end - start) / RUNS / 1000 )) µs per run (mean of $RUNS)"
