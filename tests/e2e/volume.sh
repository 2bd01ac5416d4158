#!/usr/bin/env bash
# The system volume through the fake mixer device: 50 at start-up, one step per shift
# key press in the game (Left Shift up, Right Shift down), held within 0..100, and
# untouched by the shift keys on the title screen. The device works, so SDL_mixer's
# own volumes are never set.
source "$(dirname "$0")/lib.sh"

mixer_log="$E2E_TMP/mixer.log"

# The levels sent so far, one a line; each request carries the level in both bytes.
levels() {
    [ -f "$mixer_log" ] || return 0
    awk -F'level=' '/^ioctl/ { w = $2 + 0; l = w % 256; r = int(w / 256);
                                print (l == r ? l : "mismatched:" w) }' "$mixer_log"
}

# expect_levels WHAT LEVEL...: the whole sequence of levels sent up to now.
expect_levels() {
    local what="$1"
    shift
    e2e_expect_eq "$what" "$(levels | tr '\n' ' ')" "$(printf '%s ' "$@")"
}

# presses KEY N: N presses of one key in the game, each one of which sends a level.
# They go in batches of ten, each taken in before the next is sent: SDL drops events
# once 128 wait in its queue, which a stalled machine could otherwise reach.
presses() {
    local key="$1" left="$2" batch want end
    while [ "$left" -gt 0 ]; do
        batch=$((left < 10 ? left : 10))
        want=$(($(levels | wc -l) + batch))
        e2e_key_alone "$key" "$batch"
        end=$((SECONDS + 10))
        while [ "$(levels | wc -l)" -lt "$want" ]; do
            [ "$SECONDS" -lt "$end" ] || e2e_fail "$key: $((want - $(levels | wc -l))) presses not taken in"
            sleep 0.05
        done
        left=$((left - batch))
    done
}

# The presses go to a game that cannot move, resumed from the title screen: however
# slowly a loaded machine takes them in, no rock can end the game before they are all in.
"$E2E_BIN/e2e_statefile" still "$E2E_STATE"

e2e_start_xvfb
e2e_start_game FAKE_MIXER_LOG="$mixer_log"
e2e_wait_window
expect_levels "levels at start-up" 50

e2e_await_title_frame "$E2E_TMP/title-1.png"
e2e_key_alone Shift_L 2
e2e_key_alone Shift_R 1
sleep 0.5
expect_levels "levels after shift keys on the title screen" 50

e2e_key space
e2e_await_game_frame "$E2E_TMP/game.png"
presses Shift_L 3
presses Shift_R 5
sleep 0.2
expected=(50 51 52 53 52 51 50 49 48)
expect_levels "levels after a few steps" "${expected[@]}"

# Up past 100 and down past 0: every press is a step, the level stays within 0..100.
presses Shift_L 55
presses Shift_R 105
sleep 0.2
expected+=($(seq 49 100) 100 100 100 $(seq 99 -1 0) 0 0 0 0 0)
expect_levels "levels after running into both ends" "${expected[@]}"

e2e_expect_eq "mixer opens" "$(grep -c '^open flags=0x1$' "$mixer_log")" "${#expected[@]}"
e2e_expect_eq "mixer closes" "$(grep -c '^close$' "$mixer_log")" "${#expected[@]}"
e2e_expect_eq "other requests" "$(grep '^ioctl' "$mixer_log" | grep -vc 'request=0xc0044d00' || true)" 0
e2e_expect_eq "SDL_mixer volumes set where the system mixer works" "$(grep -c '^mix_volume' "$mixer_log" || true)" 0

e2e_key Escape
e2e_await_title_frame "$E2E_TMP/title-2.png"
e2e_key Escape
e2e_expect_clean_exit

e2e_pass
