#!/usr/bin/env bash
# Builds the Debian package from BUILD_DIR (default: build) and checks it the
# way Debian's tools and an ordinary user meet it: lintian reports no error
# and no warning; the package is at most 18 MB and its programs hold no copy
# of the audio tools; installed with its dependencies, the programs run from
# /usr/bin, and a user made for the test starts the installed editor
# (offscreen) on a copy of the demo card and runs `kv3card peaks` and `pdf`, writing
# nothing outside its home and its $TMPDIR; purged, the package leaves
# nothing behind. Needs root (or sudo): it installs, purges and adds a user.
# Usage: scripts/test-package.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build}
SUDO=""
[ "$(id -u)" = 0 ] || SUDO=sudo
package=kv3-schedule-editor
fail() { echo "test-package: $*" >&2; exit 1; }

rm -f "$BUILD_DIR"/${package}_*.deb
(cd "$BUILD_DIR" && cpack -G DEB >/dev/null 2>&1)
deb=$(realpath "$BUILD_DIR"/${package}_*.deb)
echo "package: $deb ($(du -h "$deb" | cut -f1), installed $(dpkg-deb -f "$deb" Installed-Size) KiB)"

# Debian's own checks; an override in the package names its reason.
lintian --fail-on error,warning "$deb"

# The tools once: the programs carry no archive of them.
[ "$(stat -c %s "$deb")" -le $((18 * 1024 * 1024)) ] || fail "the package is larger than 18 MB"
archive=$(stat -c %s "$BUILD_DIR/audio_engine/generated/FFMPEG_PAYLOAD")
contents=$(mktemp -d)
trap 'rm -rf "$contents"' EXIT
dpkg-deb -x "$deb" "$contents"
for program in Kv3ScheduleEditor kv3card; do
  [ "$(stat -c %s "$contents/usr/bin/$program")" -lt "$archive" ] || fail "$program holds the tool archive"
done

# Another installation on this machine may hold dpkg's lock for a while.
apt_get() { DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=600 -y -qq "$@" >/dev/null; }
apt_get install --no-install-recommends "$deb"
version=$(sed -n 's/^project(Kv3ScheduleEditor VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
test "$(/usr/bin/kv3card --version)" = "kv3card $version"
test "$(env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/Kv3ScheduleEditor --version)" = "Kv3ScheduleEditor $version"
for file in /usr/share/applications/org.kv3.ScheduleEditor.desktop \
            /usr/share/metainfo/org.kv3.ScheduleEditor.metainfo.xml \
            /usr/share/icons/hicolor/scalable/apps/org.kv3.ScheduleEditor.svg \
            /usr/share/icons/hicolor/48x48/apps/org.kv3.ScheduleEditor.png \
            /usr/share/doc/$package/copyright \
            /usr/share/doc/$package/changelog.Debian.gz \
            /usr/share/doc/$package/manual/index.html /usr/share/doc/$package/manual/pictures/schedule.png \
            /usr/share/man/man1/Kv3ScheduleEditor.1.gz /usr/share/man/man1/kv3card.1.gz \
            /usr/share/man/ru/man1/Kv3ScheduleEditor.1.gz /usr/share/man/ru/man1/kv3card.1.gz \
            /usr/lib/$package/ffmpeg/ffmpeg; do
  test -f "$file" || fail "not installed: $file"
done
[ -z "$(dpkg-query -W -f='${Conffiles}' $package)" ] || fail "the package has configuration files"
echo "installed kv3card and Kv3ScheduleEditor $version run from /usr/bin"

# An ordinary user, with a home and a temporary folder of its own.
user=kv3-package-test
home=/home/$user
if id "$user" >/dev/null 2>&1; then $SUDO userdel -r "$user" 2>/dev/null || true; fi
$SUDO useradd --create-home --home-dir "$home" --shell /bin/sh "$user"
tmp=$($SUDO mktemp -d /tmp/$user.XXXXXX)
$SUDO chown "$user:" "$tmp"
trap 'rm -rf "$contents"; $SUDO rm -rf "$tmp"; $SUDO userdel -r "$user" 2>/dev/null || true' EXIT
$SUDO cp -r "$BUILD_DIR/demo-card" "$home/card"
$SUDO chown -R "$user:" "$home/card"
# TMPDIR is $tmp unless user_tmp names another folder.
as_user() {
  $SUDO runuser -u "$user" -- env -i HOME="$home" USER="$user" LOGNAME="$user" PATH=/usr/bin:/bin \
    LANG=C.UTF-8 TMPDIR="${user_tmp:-$tmp}" QT_QPA_PLATFORM=offscreen "$@"
}

# The editor loads the card (and so remembers it), then TERM closes it as
# an ordinary exit does: 128 + 15.
settings=$home/.config/kv3/Kv3ScheduleEditor.conf
editor_loads_the_card() {
  $SUDO rm -f "$settings"
  as_user sh -c 'echo $$ > "$HOME/editor.pid" && exec /usr/bin/Kv3ScheduleEditor "$0"' "$home/card" &
  local runner=$! status=0
  for _ in $(seq 300); do
    $SUDO grep -qsx "LastCardFolder=$home/card" "$settings" && break
    kill -0 $runner 2>/dev/null || break
    sleep 0.1
  done
  $SUDO grep -qsx "LastCardFolder=$home/card" "$settings" || fail "the editor did not load the card $1"
  $SUDO kill -TERM "$($SUDO cat "$home/editor.pid")"
  wait $runner || status=$?
  [ "$status" = 143 ] || fail "the editor ended with $status $1"
}
editor_loads_the_card ""

# A temporary folder the user cannot write to costs only the audio
# commands: the window opens and loads the card, and kv3card peaks says why
# it cannot work.
readonly_tmp=$tmp/read-only
$SUDO mkdir -m 555 "$readonly_tmp"
user_tmp=$readonly_tmp editor_loads_the_card "with a read-only TMPDIR"
status=0
message=$(user_tmp=$readonly_tmp as_user /usr/bin/kv3card peaks "$home/card/KV_MUSIC/utro.mp3" 2>&1) || status=$?
[ "$status" = 1 ] && [[ "$message" == *"Нет рабочей папки для обработки звука"* ]] \
  || fail "kv3card peaks with a read-only TMPDIR ended with $status: $message"
[ -z "$($SUDO ls -A "$readonly_tmp")" ] || fail "written into the read-only TMPDIR"
$SUDO rm -rf "$readonly_tmp"

peaks=$(as_user /usr/bin/kv3card peaks "$home/card/KV_MUSIC/utro.mp3" --columns 8)
[[ "$peaks" == '{"durationMs":4000,'* ]] || fail "kv3card peaks printed: $peaks"
# The printed schedule needs no display: one page for each of the demo
# card's two zones with rows.
pdf=$(as_user env -u QT_QPA_PLATFORM /usr/bin/kv3card pdf "$home/card" "$home/schedule.pdf")
[ "$pdf" = "$home/schedule.pdf: 2 page(s)" ] || fail "kv3card pdf printed: $pdf"
# Their work folders go with them (Qt may leave its runtime folder, which a
# desktop session would give it elsewhere).
[ -z "$($SUDO find "$tmp" -mindepth 1 -name 'kv3-*')" ] || fail "left in TMPDIR: $($SUDO ls -A "$tmp")"

# Everything the user wrote is the user's: nothing may lie outside its home
# and its temporary folder (each file system searched on its own; files
# that others remove meanwhile make find complain, not fail the test).
written=$({ $SUDO find / /tmp /var/tmp /dev/shm /run -xdev \( -path "$home" -o -path "$tmp" \) -prune \
  -o -user "$user" -print 2>/dev/null || true; } | sort -u)
[ -z "$written" ] || fail "the user wrote outside its home and TMPDIR: $written"
echo "as user $user: the installed editor loaded a copy of the demo card; kv3card peaks and pdf ran"

# Purged, nothing of the package is left (it has no configuration in /etc).
files=$(dpkg-query -L $package)
apt_get purge $package
left=""
while read -r path; do
  if [ -e "$path" ] && ! dpkg-query -S "$path" >/dev/null 2>&1; then left="$left $path"; fi
done <<< "$files"
[ -z "$left" ] || fail "left after purging:$left"
! dpkg-query -W $package >/dev/null 2>&1 || fail "dpkg still knows $package"
echo "purged: nothing of $package is left"
