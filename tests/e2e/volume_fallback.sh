#!/usr/bin/env bash
# Where the system mixer cannot be set (the fake device absent), the level goes to
# SDL_mixer's own channel and music volumes, from start-up on, on its scale of 0 to 128;
# in the game each press of a shift key is a step, a key held for 0.4 s goes on stepping
# every second frame, and the level shows over the frame for a second after a step.
# On the title screen the shift keys change nothing.
source "$(dirname "$0")/lib.sh"

mixer_log="$E2E_TMP/mixer.log"

# The SDL_mixer volumes set so far, "channels/music" a line, each pair as set together.
mixer_levels() {
    [ -f "$mixer_log" ] || return 0
    awk -F'volume=' '/^mix_volume channel=-1 / { c = $2 } /^mix_volume_music / { print c "/" $2 }' "$mixer_log"
}

# SDL_mixer's volume for a level of 0 to 100, rounded to the nearest.
on_mixer_scale() {
    echo $((($1 * 128 + 50) / 100))
}

# await_levels N: waits until N levels have been set.
await_levels() {
    local end=$((SECONDS + 10))
    until [ "$(mixer_levels | wc -l)" -ge "$1" ]; do
        [ "$SECONDS" -lt "$end" ] || e2e_fail "$1 levels expected, $(mixer_levels | wc -l) set"
        sleep 0.05
    done
}

# The level drawn over the frame, at the top centre, in (255, 255, 128).
VOL=(130 40 190 50 'r >= 230 && g >= 230 && b >= 100 && b <= 160')

"$E2E_BIN/e2e_statefile" still "$E2E_STATE"
e2e_start_xvfb
e2e_start_game FAKE_MIXER_LOG="$mixer_log" FAKE_MIXER_ABSENT=1
e2e_wait_window
await_levels 1
e2e_expect_eq "levels at start-up" "$(mixer_levels)" "64/64"

e2e_await_title_frame "$E2E_TMP/title-1.png"
e2e_key_alone Shift_L 2
e2e_key_alone Shift_R 1
sleep 0.5
e2e_expect_eq "levels after shift keys on the title screen" "$(mixer_levels)" "64/64"

e2e_key space
e2e_await_game_frame "$E2E_TMP/game-1.png"
e2e_await_pixels "no level shown before a step" "$E2E_TMP/game-1.png" 0 0 "${VOL[@]}"
e2e_key_alone Shift_L 3
await_levels 4
e2e_expect_eq "levels after three steps up" "$(mixer_levels | tail -n 3 | tr '\n' ' ')" \
    "$(for v in 51 52 53; do printf '%s/%s ' "$(on_mixer_scale $v)" "$(on_mixer_scale $v)"; done)"
e2e_await_pixels "the level shown after a step" "$E2E_TMP/game-2.png" 10 400 "${VOL[@]}"
sleep 1.3
e2e_await_pixels "the level gone a second after the step" "$E2E_TMP/game-3.png" 0 0 "${VOL[@]}"

# Held for 1.5 s: a step at once, then one every 40 ms from 0.4 s on, about 28 in all
# on an idle machine; the first of them comes only after the delay.
# (xdotool would press Shift_L with it: the key goes alone, held for 1.5 s.)
before="$(mixer_levels | wc -l)"
"$E2E_BIN/e2e_xkey" "$GAME_WIN" Shift_R 1 3000 &
holder=$!
sleep 0.25
e2e_expect_eq "steps within the delay" $(($(mixer_levels | wc -l) - before)) 1
wait "$holder" || e2e_fail "cannot hold Shift_R"
sleep 0.3
steps=$(($(mixer_levels | wc -l) - before))
e2e_expect_range "steps of the held key" "$steps" 10 40
sleep 0.5
e2e_expect_eq "steps after the key was let go" $(($(mixer_levels | wc -l) - before)) "$steps"
# One step down each, from 53.
expected=""
for i in $(seq 1 "$steps"); do
    v=$((53 - i))
    expected+="$(on_mixer_scale $v)/$(on_mixer_scale $v) "
done
e2e_expect_eq "levels of the held key" "$(mixer_levels | tail -n "$steps" | tr '\n' ' ')" "$expected"

e2e_key Escape
e2e_await_title_frame "$E2E_TMP/title-2.png"
e2e_key Escape
e2e_expect_clean_exit
e2e_expect_eq "system mixer requests" "$(grep -c '^ioctl' "$mixer_log" || true)" 0

e2e_pass
