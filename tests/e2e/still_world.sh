#!/usr/bin/env bash
# A world that cannot move: rocks at rest without spin, the ship at rest, no shots, no
# debris. Resumed with SPACE, its game frame stays the same from frame to frame and is,
# pixel for pixel, the picture that the game's own drawing code makes of the same state
# file in a surface of the window's format. The X server's depth is the first argument:
# 24 (the program then gets a 32-bit surface) or 16 (a 16-bit one, colours in RGB565).
# SDL 1.2 on SDL 2 shows the 16-bit surface through SDL 2, whose conversions for
# the display round the colours their own way: there each colour may lie one RGB565
# step away.
#
# The second argument says how the frame is shown, on a screen of its own size:
#   window      a 320 x 240 screen: the 320 x 240 window, the frame itself (the default)
#   fit         a 640 x 480 screen: the window still fits the frame at k = 1
#   scale3      a 1280 x 1024 screen and STARSHARDS_SCALE=3: every 3 x 3 block of the
#               960 x 720 window is the frame's pixel
#   fullscreen  --fullscreen on a 1920 x 1080 screen: the frame at k = 4 in the middle,
#               black around it
source "$(dirname "$0")/lib.sh"

xdepth="${1:?24 or 16}"
showing="${2:-window}"
display_rounding=()
case "$xdepth" in
24) surface_depth=32 ;;
16) surface_depth=16 ;;
*)  e2e_fail "no surface depth known for an X server of depth $xdepth" ;;
esac
if [ "$xdepth" = 16 ] && e2e_on_sdl12_compat; then
    display_rounding=(565)
fi

run_env=()
run_args=()
view_args=()
case "$showing" in
window)     screen=320x240;   window=320x240 ;;
fit)        screen=640x480;   window=320x240 ;;
scale3)     screen=1280x1024; window=960x720; run_env=(STARSHARDS_SCALE=3); E2E_VIEW=(3 0 0) ;;
fullscreen) screen=1920x1080; window="";      run_args=(--fullscreen); E2E_VIEW=(4 320 60)
            E2E_FRAME_FROM=screen ;;
*)          e2e_fail "no such showing: $showing" ;;
esac
if [ "${E2E_VIEW[0]}" != 1 ]; then
    view_args=(--view "${E2E_VIEW[@]}")
fi

"$E2E_BIN/e2e_statefile" still "$E2E_STATE"
cp "$E2E_STATE" "$E2E_TMP/still.state"

e2e_start_xvfb "${screen}x$xdepth"
e2e_start_game "${run_env[@]}" -- "${run_args[@]}"
e2e_wait_window
if [ -n "$window" ]; then
    e2e_expect_eq "window size" "$(e2e_window_size)" "$window"
fi
# What is compared is the window, or the whole screen in fullscreen.
shoot() {
    if [ "${E2E_FRAME_FROM:-window}" = screen ]; then e2e_shot_screen "$1"; else e2e_shot "$1"; fi
}

E2E_SHOOTER=e2e_shot_frame
e2e_key space
e2e_await_game_frame "$E2E_TMP/frame-1.ppm"
shoot "$E2E_TMP/shown-1.ppm"
sleep 0.5
shoot "$E2E_TMP/shown-2.ppm"
e2e_key Escape
e2e_await_title_frame "$E2E_TMP/title.ppm"
e2e_key Escape
e2e_expect_clean_exit

e2e_expect_eq "pixels changed from one frame to a later one" \
    "$(e2e_pixels_differ "$E2E_TMP/shown-1.ppm" "$E2E_TMP/shown-2.ppm")" 0

# Nothing moved, so the game went back into the file exactly as it came.
cmp "$E2E_TMP/still.state" "$E2E_STATE" || e2e_fail "the still world changed in play"

(cd "$E2E_ROOT" && "$E2E_BIN/e2e_still_world" "$E2E_TMP/still.state" "$surface_depth" \
    "$E2E_TMP/drawn.ppm" "$E2E_TMP/shown-1.ppm" "${display_rounding[@]}" "${view_args[@]}") \
    >"$E2E_TMP/compare.txt" ||
    { cat "$E2E_TMP/compare.txt"; e2e_fail "the window differs from the drawing code's picture"; }
cat "$E2E_TMP/compare.txt"
e2e_expect_eq "pixels off the drawing code's picture" \
    "$(e2e_field "$E2E_TMP/compare.txt" pixels_differ)" 0
if [ ${#view_args[@]} -gt 0 ]; then
    e2e_expect_eq "pixels around the frame that are not black" \
        "$(e2e_field "$E2E_TMP/compare.txt" border_lit)" 0
fi
# Rocks, ship, score, level and lives: a picture, not a bare background.
e2e_expect_range "pixels drawn over the background" \
    "$(e2e_field "$E2E_TMP/compare.txt" pixels_drawn)" 1000 76800

e2e_pass
