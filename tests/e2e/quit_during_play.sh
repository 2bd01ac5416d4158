#!/usr/bin/env bash
# A quit request in the middle of play, from the window manager (wm) or as SIGTERM
# (term): the program ends through its normal end, status 0, and keeps the game.
source "$(dirname "$0")/lib.sh"

how="${1:?wm or term}"

e2e_start_xvfb
e2e_start_game
e2e_wait_window
e2e_key space
e2e_await_game_frame "$E2E_TMP/play-1.png"
e2e_hold Left 0.2
e2e_await_game_frame "$E2E_TMP/play-2.png"

case "$how" in
wm)   "$E2E_BIN/e2e_wm_close" "$GAME_WIN" ;;
term) kill -TERM "$GAME_PID" ;;
*)    e2e_fail "unknown way to quit: $how" ;;
esac

e2e_expect_clean_exit
e2e_saved_state "$E2E_TMP/saved.txt"
e2e_expect_eq "game pending" "$(e2e_field "$E2E_TMP/saved.txt" game_pending)" 1
e2e_expect_eq "level" "$(e2e_field "$E2E_TMP/saved.txt" level)" 1
e2e_expect_range "lives" "$(e2e_field "$E2E_TMP/saved.txt" lives)" 2 3

e2e_pass
