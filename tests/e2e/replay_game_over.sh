#!/usr/bin/env bash
# A game played with keys as a person plays it (turn, thrust, fire), then flown into the
# rocks until it is over, and the program left: the game is one recording in the
# recordings' folder, and starshards-replay verify plays it again to the score and the
# level that the state file keeps.
source "$(dirname "$0")/lib.sh"

e2e_start_xvfb
e2e_start_game
e2e_wait_window
e2e_await_title_frame "$E2E_TMP/title-1.png"
e2e_key space
e2e_await_game_frame "$E2E_TMP/game-1.png"
e2e_hold Left 0.3
e2e_hold Up 0.25
e2e_key space
sleep 0.1
e2e_key space
e2e_hold Right 0.2
e2e_key space
e2e_await_game_frame "$E2E_TMP/game-2.png"

# Thrust held, turning, and Return held so that the ship comes back at once: it flies
# into a rock again and again until the last ship is gone and the title screen returns.
e2e_keydown Up
e2e_keydown Return
e2e_keydown Left
E2E_AWAIT=60 e2e_await_title_frame "$E2E_TMP/title-2.png"
e2e_keyup Left
e2e_keyup Return
e2e_keyup Up
e2e_await_pixels "START after the game over" "$E2E_TMP/title-2.png" 20 400 "${E2E_START[@]}"
e2e_await_pixels "no CONTINUE after the game over" "$E2E_TMP/title-2.png" 0 0 "${E2E_CONTINUE[@]}"
e2e_key Escape
e2e_expect_clean_exit
e2e_saved_state "$E2E_TMP/saved.txt"

saved="$E2E_TMP/saved.txt"
e2e_expect_eq "game pending after the game over" "$(e2e_field "$saved" game_pending)" 0
e2e_expect_eq "lives after the game over" "$(e2e_field "$saved" lives)" 0
score="$(e2e_field "$saved" score)"
level="$(e2e_field "$saved" level)"
# Every ship lost breaks the rock it hit, which scores.
e2e_expect_range "the last score" "$score" 1 1000000

e2e_one_replay "after the game over"
e2e_log "recorded: $(basename "$E2E_REPLAY_FILE"), $(stat -c %s "$E2E_REPLAY_FILE") bytes"
[[ "$(basename "$E2E_REPLAY_FILE")" =~ ^[0-9]{8}-[0-9]{6}-[0-9]{3}\.replay$ ]] ||
    e2e_fail "the recording's name: $(basename "$E2E_REPLAY_FILE")"
e2e_expect_eq "parts of the recording" "$(e2e_replay_info "$E2E_REPLAY_FILE" parts)" 1
e2e_expect_eq "the recording's end" "$(e2e_replay_info "$E2E_REPLAY_FILE" state)" over
e2e_expect_eq "the recording's start" "$(e2e_replay_info "$E2E_REPLAY_FILE" start)" "a new game"
# Three ships lost: two respawns after 30 frames each, and the last fall of 100 frames.
e2e_expect_range "frames of the recording" "$(e2e_replay_info "$E2E_REPLAY_FILE" frames)" 160 1000000
e2e_expect_verified "$E2E_REPLAY_FILE" "$score" "$level"

e2e_pass
