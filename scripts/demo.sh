#!/usr/bin/env bash
# Installs what is missing, builds, and starts the demonstration build with its sample data.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
cd build/bin
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display: start it from a desktop session (or under Xvfb with DISPLAY set)." >&2
    exit 1
fi
exec ./Tavorin_2k_DEMO
