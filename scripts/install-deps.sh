#!/usr/bin/env bash
# Installs everything the editor and its tests need on Debian 12.
set -euo pipefail
SUDO=""
[ "$(id -u)" = 0 ] || SUDO=sudo
packages=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  ffmpeg libzip-dev libdeflate-dev
  pulseaudio pulseaudio-utils libpulse-dev libasound2-dev libasound2-plugins
  xvfb xauth
  clang-14 libclang-rt-14-dev
  dosfstools mtools fusefat
  hyperfine
  librsvg2-bin desktop-file-utils appstream dpkg-dev file lintian poppler-utils
  qt6-translations-l10n qt6-wayland weston
  python3
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
