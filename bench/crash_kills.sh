#!/usr/bin/env bash
# Kills a process that stores results at random moments, again and again (1000 times unless a
# count is given), and checks the results database after every kill; prints the figures.
# Build first (scripts/build.sh); usage: bench/crash_kills.sh [kills]
set -euo pipefail
cd "$(dirname "$0")/.."
helper=build/tests/tavorin_db_helper
[ -x "$helper" ] || { echo "build the tests first ($helper is missing)" >&2; exit 2; }
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
"$helper" crash "$folder" "${1:-1000}"
