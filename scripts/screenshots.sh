#!/usr/bin/env bash
# Takes the manual's screenshots (docs/manual/*.png) from the demonstration build's real screens
# under Xvfb. Usage: scripts/screenshots.sh [display number, default 99]
set -euo pipefail
cd "$(dirname "$0")/.."
display=":${1:-99}"
cmake --build build -j2 --target test_shell manual
Xvfb "$display" -screen 0 1024x768x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb' EXIT
sleep 1
DISPLAY="$display" QT_QPA_PLATFORM=xcb TAVORIN_SCREENSHOTS="$PWD/docs/manual" \
    build/tests/test_shell --gtest_filter='ScreenshotTour.*'
