#!/usr/bin/env bash
# CI's check of the Debian packages: builds both (scripts/package.sh: lintian must find no
# error), installs each into a scratch root with dpkg (its maintainer scripts run against that
# root, never the machine), starts the demonstration build from there under Xvfb until its main
# window is shown, and upgrades over a station's changed files, which must stay.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/package.sh
scratch="$(mktemp -d)"
program_pid=""
cleanup() {
    if [ -n "$program_pid" ]; then kill "$program_pid" 2>/dev/null || true; fi
    rm -rf "$scratch"
}
trap cleanup EXIT

# dpkg on a root of its own: its database there, scripts run with DPKG_ROOT set, the libraries
# the packages depend on are the machine's.
install_into() {
    local root="$1" deb="$2"
    mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
    touch "$root/var/lib/dpkg/status"
    dpkg --root="$root" --force-script-chrootless --force-depends --force-not-root \
        --log=/dev/null -i "$deb" >"$root.log" 2>&1 || { cat "$root.log" >&2; return 1; }
}

fail() {
    echo "package check: $*" >&2
    exit 1
}

for deb in build/packages/*.deb; do
    package="$(dpkg-deb -f "$deb" Package)"
    root="$scratch/$package"
    folder="$root/var/lib/$package"
    install_into "$root" "$deb"
    for file in NUKLIDY.DAT uzivatel.txt MCA.CFG OPAK.CFG KONTROLA.CFG test.spk cs137.spk pozadi.spk manual/index.html; do
        [ -f "$folder/$file" ] || fail "$package: $file missing in the program folder"
    done
    [ "$(stat -c %a "$folder")" = 2775 ] || fail "$package: program folder not group-writable"

    if [ "$package" = tavorin-2k-demo ]; then
        # The demonstration build from the scratch root on a virtual display, until its main
        # window "Tavorin" is on the screen (start-up then waits for the instrument warning's
        # "Ok").
        Xvfb -displayfd 3 -screen 0 1024x768x24 3>"$scratch/display" >/dev/null 2>&1 &
        xvfb_pid=$!
        for _ in $(seq 1 50); do [ -s "$scratch/display" ] && break; sleep 0.1; done
        display=":$(cat "$scratch/display")"
        DISPLAY="$display" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$scratch" \
            "$folder/Tavorin_2k_DEMO" >"$scratch/demo.log" 2>&1 &
        program_pid=$!
        shown=no
        for _ in $(seq 1 60); do
            if xwininfo -display "$display" -name Tavorin 2>/dev/null | grep -q IsViewable; then
                shown=yes
                break
            fi
            sleep 0.5
        done
        kill "$program_pid" 2>/dev/null || true
        wait "$program_pid" 2>/dev/null || true
        program_pid=""
        kill "$xvfb_pid"
        wait "$xvfb_pid" 2>/dev/null || true
        [ "$shown" = yes ] || { cat "$scratch/demo.log" >&2; fail "demo: no main window"; }
        [ -f "$folder/Results.mdb" ] && [ -f "$folder/kit.mdb" ] || fail "demo: no databases"
    fi

    # The station changes its files; an upgrade keeps them and lays only what is missing.
    printf 'zmeneno na stanici\r\n' >>"$folder/MCA.CFG"
    printf 'Novak\r\n1111\r\n' >>"$folder/uzivatel.txt"
    rm "$folder/OPAK.CFG"
    changed="$(cat "$folder/MCA.CFG" "$folder/uzivatel.txt" | md5sum)"
    databases="$( (ls "$folder"/*.mdb 2>/dev/null || true) | wc -l)"
    install_into "$root" "$deb"
    [ "$(cat "$folder/MCA.CFG" "$folder/uzivatel.txt" | md5sum)" = "$changed" ] ||
        fail "$package: the upgrade overwrote MCA.CFG or uzivatel.txt"
    [ -f "$folder/OPAK.CFG" ] || fail "$package: the upgrade did not lay a missing OPAK.CFG"
    [ "$( (ls "$folder"/*.mdb 2>/dev/null || true) | wc -l)" = "$databases" ] ||
        fail "$package: the upgrade touched the databases"
    echo "$package: installed into a scratch root, upgraded over a changed MCA.CFG: OK"
done
