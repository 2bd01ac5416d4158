#!/usr/bin/env bash
# The window on a desktop. The argument is the screen: the window opens at the largest
# scale that leaves a tenth of it free (1920 x 1080: 1280 x 960; 1280 x 1024: 960 x 720;
# 640 x 480: 320 x 240) and can be resized. On 1920 x 1080, in the game, a resize re-fits
# the frame, and Alt+Enter and F11 switch to fullscreen and back while the game goes on.
source "$(dirname "$0")/lib.sh"

screen="${1:?1920x1080, 1280x1024 or 640x480}"
case "$screen" in
1920x1080) window=1280x960; k=4 ;;
1280x1024) window=960x720;  k=3 ;;
640x480)   window=320x240;  k=1 ;;
*)         e2e_fail "no window size known for a screen of $screen" ;;
esac

# The frame's pixels within its place on the window, or on the screen.
E2E_SHOOTER=e2e_shot_frame
E2E_VIEW=("$k" 0 0)

"$E2E_BIN/e2e_statefile" still "$E2E_STATE"
cp "$E2E_STATE" "$E2E_TMP/still.state"

e2e_start_xvfb "${screen}x24"
e2e_start_game
e2e_wait_window
e2e_expect_eq "window size" "$(e2e_window_size)" "$window"
# A window that cannot be resized has its smallest and largest size fixed at its size.
hints="$(xprop -id "$GAME_WIN" WM_NORMAL_HINTS)"
if grep -q "program specified maximum size: ${window/x/ by }" <<<"$hints"; then
    e2e_fail "the window cannot be resized: $hints"
fi
e2e_await_title_frame "$E2E_TMP/title-1.png"
e2e_await_pixels "START on the title" "$E2E_TMP/title-1.png" 20 400 "${E2E_START[@]}"

if [ "$screen" != 1920x1080 ]; then
    e2e_key Escape
    e2e_expect_clean_exit
    e2e_pass
fi

# ---- the game, resized: the frame re-fits, centred with black around it ------------------
e2e_key space
e2e_await_game_frame "$E2E_TMP/game-1.png"
xdotool windowsize "$GAME_WIN" 1000 700
e2e_await_window_size "resized" 1000x700
E2E_VIEW=(2 180 110)
e2e_await_game_frame "$E2E_TMP/game-2.png"
e2e_shot "$E2E_TMP/resized.png"
e2e_expect_eq "light around the re-fitted frame" "$(e2e_lit_outside "$E2E_TMP/resized.png" 180 110 819 589)" 0
e2e_expect_eq "the frame re-fitted at k = 2 from the window's own drawing" \
    "$(e2e_pixels_differ "$E2E_TMP/game-1.png" "$E2E_TMP/game-2.png")" 0

# ---- Alt+Enter and F11: fullscreen, at k = 4 in the middle of the screen, and back ----------
# SDL 1.2 on SDL 2 does not resize a window for fullscreen without a window manager, so
# there the switch is not judged.
switches=(alt+Return F11)
if e2e_on_sdl12_compat; then
    e2e_log "SDL 1.2 on SDL 2: fullscreen cannot be judged without a window manager"
    switches=()
fi
for keys in "${switches[@]}"; do
    e2e_key "$keys"
    E2E_FRAME_FROM=screen
    E2E_VIEW=(4 320 60)
    e2e_await "$keys: the game fullscreen" "$E2E_TMP/full.png" 0 0 e2e_pixels_differ "$E2E_TMP/game-1.png"
    e2e_shot_screen "$E2E_TMP/full-screen.png"
    e2e_expect_eq "$keys: light around the fullscreen frame" \
        "$(e2e_lit_outside "$E2E_TMP/full-screen.png" 320 60 1599 1019)" 0
    e2e_key "$keys"
    e2e_await_window_size "$keys: back in the window" 1000x700
    E2E_FRAME_FROM=window
    E2E_VIEW=(2 180 110)
    e2e_await "$keys: the game back in the window" "$E2E_TMP/back.png" 0 0 e2e_pixels_differ "$E2E_TMP/game-1.png"
done

# The game went on through it all, and waits as it was.
e2e_key Escape
e2e_await_title_frame "$E2E_TMP/title-2.png"
e2e_await_pixels "CONTINUE after the game" "$E2E_TMP/title-2.png" 20 600 "${E2E_CONTINUE[@]}"
e2e_key Escape
e2e_expect_clean_exit
cmp "$E2E_TMP/still.state" "$E2E_STATE" || e2e_fail "the still world changed across the switches"

e2e_pass
