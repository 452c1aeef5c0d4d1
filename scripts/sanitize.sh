#!/usr/bin/env bash
# Builds everything with clang, AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/
# (the benchmarks, and the fuzz targets whose coverage the same build carries) and runs every
# test there. Any report of either sanitizer, a leak included, fails the test that caused it.
# Warnings are held to errors by the gcc build of scripts/test.sh; here they are only shown.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
start=$(date +%s)
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DTAVORIN_SANITIZE=ON -DTAVORIN_FUZZ=ON -DTAVORIN_WERROR=OFF >/dev/null
cmake --build build-asan -j"$(nproc)"
built=$(date +%s)
source scripts/sanitizer-env.sh
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
ctest --test-dir build-asan --output-on-failure -j2 --timeout 600
echo "sanitizer build: $((built - start)) s, tests: $(($(date +%s) - built)) s"
