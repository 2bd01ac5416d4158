#!/usr/bin/env bash
# One game over three runs of the program: started and left with Escape, then continued
# in the next run and left again, then continued once more and played to its end. It is
# one recording, one file that each run writes again with one part more, and after
# every run starshards-replay verify plays it to the score that the state file keeps.
source "$(dirname "$0")/lib.sh"

# play_a_little: turns, thrusts and fires, as a person plays.
play_a_little() {
    e2e_hold Left 0.3
    e2e_hold Up 0.2
    e2e_key space
    sleep 0.1
    e2e_hold Right 0.2
    e2e_key space
}

# after_run N STATE: the run ended cleanly and kept the game as STATE (pending: 1, or
# over: 0); its recording is still the one file, now of N parts, and verifies.
after_run() {
    local n="$1" pending="$2" saved="$E2E_TMP/saved-$1.txt"
    e2e_expect_clean_exit
    e2e_saved_state "$saved"
    e2e_expect_eq "game pending after run $n" "$(e2e_field "$saved" game_pending)" "$pending"
    e2e_one_replay "after run $n"
    if [ -n "${first_file:-}" ]; then
        e2e_expect_eq "the recording's file after run $n" "$E2E_REPLAY_FILE" "$first_file"
    fi
    first_file="$E2E_REPLAY_FILE"
    e2e_expect_eq "parts of the recording after run $n" "$(e2e_replay_info "$E2E_REPLAY_FILE" parts)" "$n"
    e2e_expect_eq "the recording's start after run $n" "$(e2e_replay_info "$E2E_REPLAY_FILE" start)" "a new game"
    e2e_expect_verified "$E2E_REPLAY_FILE" "$(e2e_field "$saved" score)" "$(e2e_field "$saved" level)"
}

e2e_start_xvfb

# ---- run 1: START, a little play, Escape, and Escape again to leave ------------------
e2e_start_game
e2e_wait_window
e2e_await_pixels "START on the first title" "$E2E_TMP/title-1.png" 20 400 "${E2E_START[@]}"
e2e_key space
e2e_await_game_frame "$E2E_TMP/game-1.png"
play_a_little
e2e_await_game_frame "$E2E_TMP/game-2.png"
e2e_key Escape
e2e_await_pixels "CONTINUE after run 1's game" "$E2E_TMP/title-2.png" 20 600 "${E2E_CONTINUE[@]}"
e2e_key Escape
after_run 1 1
e2e_expect_eq "the recording's end after run 1" "$(e2e_replay_info "$E2E_REPLAY_FILE" state)" \
    "waiting as CONTINUE"

# ---- run 2: CONTINUE clicked, a little play, left the same way ------------------------
e2e_start_game
e2e_wait_window
e2e_await_pixels "CONTINUE in run 2" "$E2E_TMP/title-3.png" 20 600 "${E2E_CONTINUE[@]}"
e2e_click 160 207
e2e_await_game_frame "$E2E_TMP/game-3.png"
play_a_little
e2e_await_game_frame "$E2E_TMP/game-4.png"
e2e_key Escape
e2e_await_title_frame "$E2E_TMP/title-4.png"
e2e_key Escape
after_run 2 1

# ---- run 3: CONTINUE with Space, played into the rocks to the game's end ---------------
e2e_start_game
e2e_wait_window
e2e_await_pixels "CONTINUE in run 3" "$E2E_TMP/title-5.png" 20 600 "${E2E_CONTINUE[@]}"
e2e_key space
e2e_await_game_frame "$E2E_TMP/game-5.png"
play_a_little
e2e_keydown Up
e2e_keydown Return
e2e_keydown Left
E2E_AWAIT=60 e2e_await_title_frame "$E2E_TMP/title-6.png"
e2e_keyup Left
e2e_keyup Return
e2e_keyup Up
e2e_await_pixels "START after the game over" "$E2E_TMP/title-6.png" 20 400 "${E2E_START[@]}"
e2e_await_pixels "no CONTINUE after the game over" "$E2E_TMP/title-6.png" 0 0 "${E2E_CONTINUE[@]}"
e2e_key Escape
after_run 3 0
e2e_expect_eq "the recording's end after run 3" "$(e2e_replay_info "$E2E_REPLAY_FILE" state)" over

e2e_pass
