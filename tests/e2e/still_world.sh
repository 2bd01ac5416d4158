#!/usr/bin/env bash
# A world that cannot move: rocks at rest without spin, the ship at rest, no shots, no
# debris. Resumed with SPACE, its game frame stays the same from frame to frame and is,
# pixel for pixel, the picture that the game's own drawing code makes of the same state
# file in a surface of the window's format. The X server's depth is the argument: 24
# (the program then gets a 32-bit surface) or 16 (a 16-bit one, colours in RGB565).
# SDL 1.2 on SDL 2 shows the 16-bit surface through SDL 2, whose conversions for
# the display round the colours their own way: there each colour may lie one RGB565
# step away.
source "$(dirname "$0")/lib.sh"

xdepth="${1:?24 or 16}"
display_rounding=()
case "$xdepth" in
24) surface_depth=32 ;;
16) surface_depth=16 ;;
*)  e2e_fail "no surface depth known for an X server of depth $xdepth" ;;
esac
if [ "$xdepth" = 16 ] && e2e_on_sdl12_compat; then
    display_rounding=(565)
fi

"$E2E_BIN/e2e_statefile" still "$E2E_STATE"
cp "$E2E_STATE" "$E2E_TMP/still.state"

e2e_start_xvfb "320x240x$xdepth"
e2e_start_game
e2e_wait_window
e2e_key space
e2e_await_game_frame "$E2E_TMP/frame-1.ppm"
sleep 0.5
e2e_shot "$E2E_TMP/frame-2.ppm"
e2e_key Escape
e2e_await_title_frame "$E2E_TMP/title.ppm"
e2e_key Escape
e2e_expect_clean_exit

e2e_expect_eq "pixels changed from one frame to a later one" \
    "$(e2e_pixels_differ "$E2E_TMP/frame-1.ppm" "$E2E_TMP/frame-2.ppm")" 0

# Nothing moved, so the game went back into the file exactly as it came.
cmp "$E2E_TMP/still.state" "$E2E_STATE" || e2e_fail "the still world changed in play"

(cd "$E2E_ROOT" && "$E2E_BIN/e2e_still_world" "$E2E_TMP/still.state" "$surface_depth" \
    "$E2E_TMP/drawn.ppm" "$E2E_TMP/frame-1.ppm" "${display_rounding[@]}") >"$E2E_TMP/compare.txt" ||
    { cat "$E2E_TMP/compare.txt"; e2e_fail "the window differs from the drawing code's picture"; }
cat "$E2E_TMP/compare.txt"
e2e_expect_eq "pixels off the drawing code's picture" \
    "$(e2e_field "$E2E_TMP/compare.txt" pixels_differ)" 0
# Rocks, ship, score, level and lives: a picture, not a bare background.
e2e_expect_range "pixels drawn over the background" \
    "$(e2e_field "$E2E_TMP/compare.txt" pixels_drawn)" 1000 76800

e2e_pass
