#!/usr/bin/env bash
# Installs dependencies, builds, and runs every test: the normal build under
# a private sound server and offscreen widgets, the package checked by
# lintian, installed, run by an ordinary user and purged, every test not
# bound to a clock under AddressSanitizer/UBSan, and a short libFuzzer run of
# every fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
# Paths relative to the checkout, so a fresh clone reuses the compiler cache.
export CCACHE_BASEDIR=$PWD
# Debug information names the build folder; without this ccache would key
# every object on it, and a checkout in another folder would hit nothing.
export CCACHE_NOHASHDIR=true
scripts/install-deps.sh

BUILD_DIR=build scripts/build.sh
source scripts/test-sound-server.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j2 --timeout 600
# The Debian package: lintian, installed, run by an ordinary user, purged.
scripts/test-package.sh build

if [ ! -f build-asan/build.ninja ]; then
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKV3_SANITIZE=ON
fi
# Every test that is not bound to a clock (playback measures against one)
# runs under the sanitizers too: the device files, the card model, kv3card,
# the audio engine with the real ffmpeg, the windows, and the fuzz corpora.
cmake --build build-asan -j"$(nproc)"
# Leaks inside system libraries (D-Bus, Wayland) that the real program
# loads are not ours; everything else LeakSanitizer finds fails the run.
LSAN_OPTIONS=suppressions=$PWD/scripts/lsan-suppressions.txt \
  ctest --test-dir build-asan --output-on-failure -j2 --timeout 600 \
  -L 'platform|device_files|card|tools|audio_engine|main_window|fuzz'

scripts/fuzz.sh
