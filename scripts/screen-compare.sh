#!/usr/bin/env bash
# Shoots the screens of ScreenshotTour.ScreensToCompareBetweenBuilds from two builds under Xvfb
# and compares them pixel by pixel (the clock masked): a change that must keep every screen as it
# was. Usage: scripts/screen-compare.sh OLD_BUILD_DIR NEW_BUILD_DIR [display number, default 98]
# Both build folders need test_shell built. The shots and the differences land in
# NEW_BUILD_DIR/screen-compare/.
set -euo pipefail
old="$1"
new="$2"
display=":${3:-98}"
out="$new/screen-compare"
rm -rf "$out"
mkdir -p "$out/old" "$out/new" "$out/diff"
# An X server already running on the display is used as it is.
if ! DISPLAY="$display" xdpyinfo >/dev/null 2>&1; then
    Xvfb "$display" -screen 0 1024x768x24 >/dev/null 2>&1 &
    xvfb=$!
    trap 'kill $xvfb' EXIT
    sleep 1
fi
for side in old new; do
    build="$old"
    [ "$side" = new ] && build="$new"
    DISPLAY="$display" QT_QPA_PLATFORM=xcb TAVORIN_SCREEN_COMPARE="$out/$side" \
        "$build/tests/test_shell" --gtest_filter='ScreenshotTour.ScreensToCompareBetweenBuilds' \
        >"$out/$side.log" 2>&1
done
status=0
for shot in "$out"/old/*.png; do
    name=$(basename "$shot")
    # The clock (Cas_R, top right of the title area) is masked on both sides.
    for side in old new; do
        convert "$out/$side/$name" -fill black -draw "rectangle 520,40 690,60" \
            "$out/$side/masked-$name"
    done
    pixels=$(compare -metric AE "$out/old/masked-$name" "$out/new/masked-$name" \
        "$out/diff/$name" 2>&1 || true)
    echo "$name: $pixels differing pixels"
    [ "$pixels" = 0 ] || status=1
done
exit $status
