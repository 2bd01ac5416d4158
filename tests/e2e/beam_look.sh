#!/usr/bin/env bash
# The two looks on a 1920 x 1080 desktop. The pixel look shows each frame pixel as a 4 x 4
# block of one colour; F10 switches to the beam look, drawn at the window's own resolution,
# on the title screen and in the game, fullscreen and in a resized window, black around
# the 4:3 frame. The choice is kept for the next run; STARSHARDS_LOOK chooses over it, and
# a kept file that names no look is ignored with one warning line.
source "$(dirname "$0")/lib.sh"

export XDG_CONFIG_HOME="$E2E_TMP/config"
kept="$XDG_CONFIG_HOME/starshards/look"

# e2e_unblocky FILE K: the pixels of a picture that differ from the top-left pixel of
# their K x K block: none for the pixel look at scale K, many for beams.
e2e_unblocky() {
    local w h
    read -r w h < <(identify -format '%w %h\n' "$1")
    convert "$1" -sample "$((w / $2))x$((h / $2))!" -sample "${w}x${h}!" "$E2E_TMP/blocks.png"
    printf '%.0f\n' "$(e2e_pixels_differ "$1" "$E2E_TMP/blocks.png")"
}

# e2e_framed_beams FILE K X0 Y0 X1 Y1: e2e_unblocky's count where nothing outside the box
# (bounds included) is lit, else 0: a picture that has its beams in that place.
e2e_framed_beams() {
    if [ "$(e2e_lit_outside "$1" "$3" "$4" "$5" "$6")" != 0 ]; then
        echo 0
    else
        e2e_unblocky "$1" "$2"
    fi
}

"$E2E_BIN/e2e_statefile" still "$E2E_STATE"

e2e_start_xvfb 1920x1080x24
e2e_start_game
e2e_wait_window
e2e_expect_eq "window size" "$(e2e_window_size)" 1280x960
E2E_VIEW=(4 0 0)
E2E_SHOOTER=e2e_shot_frame e2e_await_title_frame "$E2E_TMP/title.png"
e2e_shot "$E2E_TMP/pixels.png"
e2e_expect_eq "the pixel look by default: 4 x 4 blocks" "$(e2e_unblocky "$E2E_TMP/pixels.png" 4)" 0

# ---- F10 on the title screen: beams, kept ------------------------------------------
e2e_key F10
e2e_await "F10: beams on the title screen" "$E2E_TMP/beams-title.png" 5000 1228800 e2e_unblocky 4
e2e_expect_eq "the kept look" "$(cat "$kept")" beams

# ---- in the game, over the background -----------------------------------------------
e2e_key space
e2e_await "beams in the game" "$E2E_TMP/beams-game.png" 100000 1228800 e2e_unblocky 4

# ---- fullscreen and back, and a resized window: black around the 4:3 frame -------------
if ! e2e_on_sdl12_compat; then
    e2e_key F11
    E2E_SHOOTER=e2e_shot_screen e2e_await "fullscreen: beams, black around the 1440 x 1080 frame" \
        "$E2E_TMP/full.png" 100000 2073600 e2e_framed_beams 4 240 0 1679 1079
    e2e_key F11
    e2e_await_window_size "back in the window" 1280x960
fi
xdotool windowsize "$GAME_WIN" 1000 700
e2e_await_window_size "resized" 1000x700
# 933 x 700 is the largest 4:3 picture in 1000 x 700, centred: once it shows, black
# around it, its beams drawn at the new size.
e2e_await "resized: beams, black around the 933 x 700 frame" "$E2E_TMP/resized.png" 50000 700000 \
    e2e_framed_beams 2 33 0 966 699

# ---- F10 back to pixels in the game: blocks again, black around them ---------------------
e2e_key F10
e2e_await "F10: the pixel look again, black around the frame at k = 2" \
    "$E2E_TMP/pixels-window.png" 0 0 e2e_lit_outside 180 110 819 589
convert "$E2E_TMP/pixels-window.png" -crop 640x480+180+110 +repage "$E2E_TMP/pixels-frame.png"
e2e_expect_eq "the pixel look again: 2 x 2 blocks" "$(e2e_unblocky "$E2E_TMP/pixels-frame.png" 2)" 0
e2e_expect_range "the pixel look again: the game's picture" \
    "$(e2e_count_pixels "$E2E_TMP/pixels-frame.png" 0 0 639 479 "$E2E_LIT")" 100000 307200
e2e_expect_eq "the kept look" "$(cat "$kept")" pixels
e2e_key F10
e2e_key Escape
e2e_key Escape
e2e_expect_clean_exit

# ---- the next run starts in the kept look; STARSHARDS_LOOK chooses over it ---------------
e2e_start_game
e2e_wait_window
e2e_await "the kept beams at the start" "$E2E_TMP/kept.png" 5000 1228800 e2e_unblocky 4
e2e_key Escape
e2e_expect_clean_exit

e2e_start_game STARSHARDS_LOOK=pixels
e2e_wait_window
E2E_VIEW=(4 0 0)
E2E_SHOOTER=e2e_shot_frame e2e_await_title_frame "$E2E_TMP/title-2.png"
e2e_shot "$E2E_TMP/asked.png"
e2e_expect_eq "STARSHARDS_LOOK=pixels over the kept beams" "$(e2e_unblocky "$E2E_TMP/asked.png" 4)" 0
e2e_key Escape
e2e_expect_clean_exit
e2e_expect_eq "the kept look is left as it was" "$(cat "$kept")" beams

# ---- a kept file that names no look -------------------------------------------------------
printf 'glow\n' >"$kept"
e2e_start_game
e2e_wait_window
E2E_SHOOTER=e2e_shot_frame e2e_await_title_frame "$E2E_TMP/title-3.png"
e2e_shot "$E2E_TMP/ignored.png"
e2e_expect_eq "a damaged file: the pixel look" "$(e2e_unblocky "$E2E_TMP/ignored.png" 4)" 0
e2e_key Escape
e2e_wait_exit 10
e2e_expect_eq "exit status" "$GAME_RC" 0
e2e_expect_eq "one warning line" "$(wc -l <"$GAME_ERR")" 1
grep -q "$kept says neither \"beams\" nor \"pixels\"" "$GAME_ERR" ||
    e2e_fail "the warning names the file: $(cat "$GAME_ERR")"
e2e_pass
