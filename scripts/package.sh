#!/usr/bin/env bash
# Builds the editor and its Debian package: build/kv3-schedule-editor_*.deb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
BUILD_DIR=build scripts/build.sh
(cd build && cpack -G DEB)
ls -l build/*.deb
