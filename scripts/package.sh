#!/usr/bin/env bash
# Builds the Debian packages tavorin-2k and tavorin-2k-demo from build/ (configured and built
# first when needed) into build/packages/, and runs lintian over each.
set -euo pipefail
cd "$(dirname "$0")/.."
export CMAKE_CXX_COMPILER_LAUNCHER="${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}"
if [ ! -f build/CMakeCache.txt ]; then
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build build -j"${JOBS:-2}" --target Tavorin_2k Tavorin_2k_DEMO tavorin-audit \
    tavorin-export mca-sim test_spk manual
rm -rf build/packages
(cd build && cpack -G DEB >/dev/null)
status=0
for deb in build/packages/*.deb; do
    echo "$(basename "$deb"):"
    # Errors fail; the warnings that remain are explained in README.md.
    if ! lintian --fail-on error "$deb"; then
        status=1
    fi
done
ls build/packages/*.deb
exit $status
