#!/usr/bin/env bash
# On a 1920 x 1080 screen, where the window shows the frame at k = 4: a click on the
# scaled START starts a game; in a window resized to leave a black border around the
# frame, a click on the border does nothing, nor does one a window pixel outside START on
# any side, and one on START's first or last window pixel, scaled and moved by the
# border, starts a game. A game whose window loses the input focus goes back to the title
# screen and waits there as CONTINUE, also in the state file and on the next run's title
# screen.
source "$(dirname "$0")/lib.sh"

E2E_SHOOTER=e2e_shot_frame
E2E_VIEW=(4 0 0)

# e2e_click in frame pixels, through the window's scale and border.
click_frame() {
    e2e_click $((E2E_VIEW[1] + 4 * $1 + 2)) $((E2E_VIEW[2] + 4 * $2 + 2))
}

# start_edges: START's first and last window columns and rows at the view, and its middle.
start_edges() {
    left=$((E2E_VIEW[1] + 4 * E2E_START[0]))
    top=$((E2E_VIEW[2] + 4 * E2E_START[1]))
    right=$((E2E_VIEW[1] + 4 * E2E_START[2] + 3))
    bottom=$((E2E_VIEW[2] + 4 * E2E_START[3] + 3))
    middle_x=$((E2E_VIEW[1] + 4 * 160 + 2))
    middle_y=$((E2E_VIEW[2] + 4 * 187 + 2))
}

# start_game_from_title N X Y: a click at window pixel (X, Y) starts a game, and Escape
# leaves it again.
start_game_from_title() {
    e2e_click "$2" "$3"
    e2e_await_game_frame "$E2E_TMP/game-edge-$1.png"
    e2e_key Escape
    e2e_await_title_frame "$E2E_TMP/title-edge-$1.png"
}

e2e_start_xvfb 1920x1080x24

# ---- run 1: the scaled START; then the focus lost in play -----------------------------
e2e_start_game
e2e_wait_window
e2e_await_title_frame "$E2E_TMP/title-1.png"
e2e_await_pixels "START on the title" "$E2E_TMP/title-1.png" 20 400 "${E2E_START[@]}"
click_frame 160 187
e2e_await_game_frame "$E2E_TMP/game-1.png"

# The focus goes to the root window, as when the player turns to another one.
root="$(xwininfo -root | awk '/Window id:/ { print $4 }')"
xdotool windowfocus "$root"
e2e_await_title_frame "$E2E_TMP/title-2.png"
e2e_await_pixels "CONTINUE once the focus is lost" "$E2E_TMP/title-2.png" 20 600 "${E2E_CONTINUE[@]}"
e2e_key Escape
e2e_expect_clean_exit
e2e_saved_state "$E2E_TMP/saved-1.txt"
e2e_expect_eq "game pending after the lost focus" "$(e2e_field "$E2E_TMP/saved-1.txt" game_pending)" 1

# ---- run 2: CONTINUE offered; a border around the frame, a click on it, then on START ---
e2e_start_game
e2e_wait_window
e2e_await_pixels "CONTINUE on the next run's title" "$E2E_TMP/title-3.png" 20 600 "${E2E_CONTINUE[@]}"
xdotool windowsize "$GAME_WIN" 1400 1000
e2e_await_window_size "resized" 1400x1000
E2E_VIEW=(4 60 20)
e2e_await_pixels "START in the resized window" "$E2E_TMP/title-4.png" 20 400 "${E2E_START[@]}"
# Left of START, on the border, on the row of START's middle; then one window pixel left
# of, right of, above and below START, where a click mapped off by one pixel, or moved by
# the border in only one direction, lands on it.
start_edges
e2e_click 30 "$middle_y"
e2e_click $((left - 1)) "$middle_y"
e2e_click $((right + 1)) "$middle_y"
e2e_click "$middle_x" $((top - 1))
e2e_click "$middle_x" $((bottom + 1))
sleep 0.5
e2e_await_pixels "still the title after clicks next to START" "$E2E_TMP/title-5.png" 20 400 "${E2E_START[@]}"
# START's first window column and row, and its last.
start_game_from_title 1 "$left" "$top"
start_game_from_title 2 "$right" "$bottom"
e2e_key Escape
e2e_expect_clean_exit
e2e_saved_state "$E2E_TMP/saved-2.txt"
e2e_expect_eq "a new game after START" "$(e2e_field "$E2E_TMP/saved-2.txt" score),$(e2e_field "$E2E_TMP/saved-2.txt" level)" 0,1

e2e_pass
