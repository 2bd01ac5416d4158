#!/usr/bin/env bash
# A game played as a person plays it and left with Escape is kept: the title screen then
# offers CONTINUE, the state file holds the game, the next run's CONTINUE resumes that
# very game and START throws it away for a new one.
source "$(dirname "$0")/lib.sh"

# HIGH %.6d in (128, 255, 255), shown only once the letters are home.
HIGH=(105 5 200 16 'r >= 100 && r <= 150 && g >= 230 && b >= 230')

expect_clean_end() {
    e2e_expect_clean_exit
    e2e_saved_state "$1"
}

# The marks of one game that moving on does not change: score, level, and per rock
# slot whether it is alive, its size, speed, spin and outline.
game_identity() {
    awk '$1 == "score" || $1 == "level" { print }
         $1 == "asteroid" { print $1, $2, $3, $4, $7, $8, $10, $11, $12, $13, $14, $15, $16, $17, $18, $19, $20, $21, $22 }' "$1"
}

e2e_start_xvfb

# ---- run 1: a new game, played, left with Escape, then the program left too --------
e2e_start_game
e2e_wait_window
e2e_await_title_frame "$E2E_TMP/title-1.png"
e2e_await_pixels "HIGH once the letters are home" "$E2E_TMP/title-1.png" 20 1000 "${HIGH[@]}"
e2e_await_pixels "START on the first title" "$E2E_TMP/title-1.png" 20 400 "${E2E_START[@]}"
e2e_await_pixels "no CONTINUE on the first title" "$E2E_TMP/title-1.png" 0 0 "${E2E_CONTINUE[@]}"

e2e_key space
e2e_await_game_frame "$E2E_TMP/game-1.png"
e2e_hold Left 0.3
e2e_hold Up 0.25
e2e_key space
sleep 0.1
e2e_key space
sleep 0.1
e2e_await_game_frame "$E2E_TMP/game-2.png"
sleep 1.2   # twice a shot's life of 30 frames: none is in flight when the game is resumed
e2e_key Escape

e2e_await_title_frame "$E2E_TMP/title-2.png"
e2e_await_pixels "START after the game" "$E2E_TMP/title-2.png" 20 400 "${E2E_START[@]}"
e2e_await_pixels "CONTINUE after the game" "$E2E_TMP/title-2.png" 20 600 "${E2E_CONTINUE[@]}"
e2e_key Escape
expect_clean_end "$E2E_TMP/saved-1.txt"

saved="$E2E_TMP/saved-1.txt"
e2e_expect_eq "game pending after run 1" "$(e2e_field "$saved" game_pending)" 1
e2e_expect_eq "level after run 1" "$(e2e_field "$saved" level)" 1
e2e_expect_range "lives after run 1" "$(e2e_field "$saved" lives)" 2 3
# A ship lost to a rock comes back at the centre, pointing up.
if [ "$(e2e_field "$saved" lives)" = 3 ]; then
    [ "$(e2e_field "$saved" angle)" != 90 ] || e2e_fail "the ship did not turn"
    [ "$(e2e_field "$saved" x),$(e2e_field "$saved" y)" != "2560,1920" ] || e2e_fail "the ship did not move"
else
    e2e_log "the ship was hit, so its heading and place are not checked"
fi
[ "$(e2e_field "$saved" bullet 0 4),$(e2e_field "$saved" bullet 0 5)" != "0,0" ] ||
    e2e_fail "no shot was fired"
rocks="$(awk '$1 == "asteroid" && $3 == 1' "$saved" | wc -l)"
e2e_expect_range "rocks alive after run 1" "$rocks" 1 15

# ---- run 2: CONTINUE offered at once and clicked: the same game goes on --------------
e2e_start_game
e2e_wait_window
e2e_await_pixels "CONTINUE in run 2" "$E2E_TMP/title-3.png" 20 600 "${E2E_CONTINUE[@]}"
e2e_click 160 207
e2e_await_game_frame "$E2E_TMP/game-3.png"
e2e_key Escape
e2e_await_title_frame "$E2E_TMP/title-4.png"
e2e_key Escape
expect_clean_end "$E2E_TMP/saved-2.txt"
e2e_expect_eq "game pending after run 2" "$(e2e_field "$E2E_TMP/saved-2.txt" game_pending)" 1
lives_1="$(e2e_field "$saved" lives)"
lives_2="$(e2e_field "$E2E_TMP/saved-2.txt" lives)"
# The continued game runs for a few frames before its Escape, more on a loaded
# machine, and a rock that was near the ship may hit it then.
e2e_expect_range "lives of the continued game" "$lives_2" "$((lives_1 - 1))" "$lives_1"
hit_in_run_2=0
[ "$lives_2" = "$lives_1" ] || hit_in_run_2=1
# A shot still in flight (on a machine slow enough) may break a rock in run 2, and
# so does a rock that hits the ship.
if [ "$hit_in_run_2" = 1 ] ||
    awk '$1 == "bullet" && $3 > 0 { found = 1 } END { exit !found }' "$saved"; then
    e2e_log "a shot was still in flight or a rock hit the ship, so only the level is compared"
    e2e_expect_eq "level of the continued game" \
        "$(e2e_field "$E2E_TMP/saved-2.txt" level)" "$(e2e_field "$saved" level)"
else
    e2e_expect_eq "the continued game" "$(game_identity "$E2E_TMP/saved-2.txt")" "$(game_identity "$saved")"
fi

# ---- run 3: START clicked: a new game instead -----------------------------------------
e2e_start_game
e2e_wait_window
e2e_await_pixels "CONTINUE in run 3" "$E2E_TMP/title-5.png" 20 600 "${E2E_CONTINUE[@]}"
e2e_click 160 187
e2e_await_game_frame "$E2E_TMP/game-4.png"
e2e_key Escape
e2e_await_title_frame "$E2E_TMP/title-6.png"
e2e_key Escape
expect_clean_end "$E2E_TMP/saved-3.txt"
new="$E2E_TMP/saved-3.txt"
e2e_expect_eq "game pending after START" "$(e2e_field "$new" game_pending)" 1
e2e_expect_eq "level after START" "$(e2e_field "$new" level)" 1
e2e_expect_eq "lives after START" "$(e2e_field "$new" lives)" 3
e2e_expect_eq "score after START" "$(e2e_field "$new" score)" 0
e2e_expect_eq "heading after START" "$(e2e_field "$new" angle)" 90
e2e_expect_eq "ship after START" "$(e2e_field "$new" x),$(e2e_field "$new" y)" "2560,1920"
[ "$(game_identity "$new")" != "$(game_identity "$E2E_TMP/saved-2.txt")" ] ||
    e2e_fail "START went on with the old rocks"

e2e_pass
