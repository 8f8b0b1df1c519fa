#!/usr/bin/env bash
# Installs dependencies, builds, and starts the editor on the demo card. The
# editor proposes the folder of its own program file as the card root, so the
# executable is placed inside the demo card, as a technician would carry it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
card=build/demo-card
rm -rf "$card.run" && cp -r "$card" "$card.run"
cp build/app/Kv3ScheduleEditor "$card.run/"
exec "$card.run/Kv3ScheduleEditor"
