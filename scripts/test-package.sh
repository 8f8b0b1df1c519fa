#!/usr/bin/env bash
# Builds the Debian package from BUILD_DIR (default: build), installs it on
# this machine with its dependencies, and runs both programs from their
# installed paths. Usage: scripts/test-package.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build}
SUDO=""
[ "$(id -u)" = 0 ] || SUDO=sudo
rm -f "$BUILD_DIR"/kv3-schedule-editor_*.deb
(cd "$BUILD_DIR" && cpack -G DEB >/dev/null)
deb=$(ls "$BUILD_DIR"/kv3-schedule-editor_*.deb)
echo "package: $deb ($(du -h "$deb" | cut -f1))"
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "./$deb" >/dev/null
version=$(sed -n 's/^project(Kv3ScheduleEditor VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
test "$(/usr/bin/kv3card --version)" = "kv3card $version"
test "$(env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/Kv3ScheduleEditor --version)" = "Kv3ScheduleEditor $version"
for file in /usr/share/applications/org.kv3.ScheduleEditor.desktop \
            /usr/share/metainfo/org.kv3.ScheduleEditor.metainfo.xml \
            /usr/share/icons/hicolor/scalable/apps/org.kv3.ScheduleEditor.svg \
            /usr/share/icons/hicolor/48x48/apps/org.kv3.ScheduleEditor.png \
            /usr/share/doc/kv3-schedule-editor/copyright; do
  test -f "$file" || { echo "not installed: $file"; exit 1; }
done
echo "installed kv3card and Kv3ScheduleEditor $version run from /usr/bin"
