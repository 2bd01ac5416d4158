#!/usr/bin/env bash
# Frame pacing of the real program in an Xvfb: the flip of every frame timed by the flip
# recorder over 500 game frames (or PACING_FRAMES), then a run with overrunning frames,
# then one whose every frame takes most of its 20 ms.
# usage: pacing.sh strict|loose [beams]  (strict for an idle machine; loose for the suite)
# With beams, only the first run, in the beam look in a 1280 x 960 window on a 1920 x 1080
# screen: the beams drawn at the window's resolution still leave every frame its 20 ms.
# PACING_OUT, when set, names a file that receives the periods of the first run in ms.
# Besides lib.sh's variables it needs FLIP_RECORDER, the recorder library.
source "$(dirname "$0")/../e2e/lib.sh"
: "${FLIP_RECORDER:?set FLIP_RECORDER to the flip recorder library}"

mode="${1:?strict or loose}"
look="${2:-pixels}"
frames="${PACING_FRAMES:-500}"
stats="$(dirname "$0")/pacing_stats.py"

# Until the recorder has written its first line there is no log: no flips yet.
game_flips() {
    if [ -f "$1" ]; then
        grep -c '^G' "$1" || true
    else
        echo 0
    fi
}

# record_game LOG COUNT [NAME=VALUE...]: a run of the program into a game (again when a
# game ends meanwhile) until COUNT game frames have been shown; then a quit request.
record_game() {
    local log="$1" count="$2"
    shift 2
    e2e_start_game LD_PRELOAD="$E2E_FAKE_MIXER $FLIP_RECORDER" FLIP_LOG="$log" "$@"
    e2e_wait_window
    e2e_key space
    while [ "$(game_flips "$log")" -lt "$count" ]; do
        sleep 0.5
        kill -0 "$GAME_PID" 2>/dev/null || e2e_fail "the program ended during the recording"
        # Back on the title screen: the game ended; start another.
        if [ -f "$log" ] && [ "$(tail -n 1 "$log" | cut -c1)" = T ]; then
            e2e_key space
        fi
    done
    kill -TERM "$GAME_PID"
    e2e_wait_exit 10
    e2e_expect_eq "exit status" "$GAME_RC" 0
}

if [ "$look" = beams ]; then
    e2e_start_xvfb 1920x1080x24
    e2e_log "recording $frames game frames in the beam look at 1280 x 960"
    record_game "$E2E_TMP/flips.log" $((frames + 2)) STARSHARDS_LOOK=beams
    /usr/bin/python3 "$stats" "$E2E_TMP/flips.log" "$frames" "$mode" ${PACING_OUT:+--periods-out "$PACING_OUT"} ||
        e2e_fail "the pacing of the game frames in the beam look"
    e2e_pass
fi

e2e_start_xvfb 640x480x24

e2e_log "recording $frames game frames"
record_game "$E2E_TMP/flips.log" $((frames + 2))
/usr/bin/python3 "$stats" "$E2E_TMP/flips.log" "$frames" "$mode" ${PACING_OUT:+--periods-out "$PACING_OUT"} ||
    e2e_fail "the pacing of the game frames"

# Every 40th game frame overruns by 35 ms: it still shows, and no later frame is cut short.
e2e_log "recording overrunning frames"
record_game "$E2E_TMP/slow.log" 202 FLIP_SLOW_EVERY=40 FLIP_SLOW_MS=35
/usr/bin/python3 "$stats" "$E2E_TMP/slow.log" 200 "$mode" --slow 40 35 ||
    e2e_fail "the overrunning frames"

# Every game frame takes 15 ms: the loop sleeps the 5 ms left, and the pace holds.
e2e_log "recording long frames"
record_game "$E2E_TMP/long.log" 252 FLIP_SLOW_EVERY=1 FLIP_SLOW_MS=15
/usr/bin/python3 "$stats" "$E2E_TMP/long.log" 250 "$mode" --stalled 15 ||
    e2e_fail "the long frames"
e2e_pass
