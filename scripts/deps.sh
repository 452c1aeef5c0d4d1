#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need, when any is missing.
set -euo pipefail

packages=(
    build-essential cmake pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-serialport-dev qt6-tools-dev libqt6sql6-sqlite
    libgl-dev libgtest-dev libgmock-dev googletest libbenchmark-dev libsodium-dev
    libsqlite3-dev sqlite3 libssl-dev
    libpq-dev postgresql openssl
    fonts-dejavu-core fonts-dejavu-extra poppler-utils libxcb1-dev libxcb-damage0-dev
    libxcb-xtest0-dev clang-format
    clang libclang-rt-14-dev llvm
    lintian xvfb x11-utils
    libcups2-dev qpdf cups printer-driver-cups-pdf qt6-translations-l10n
    ${TAVORIN_EXTRA_PACKAGES:-}
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo_cmd=""
    if [ "$(id -u)" -ne 0 ]; then sudo_cmd="sudo"; fi
    $sudo_cmd apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
