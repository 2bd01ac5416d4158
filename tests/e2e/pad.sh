#!/usr/bin/env bash
# A game started and played with a gamepad alone, the fake one that SDL presents: Fire-A
# on the title screen starts a game, the stick turns, Fire-A thrusts, Fire-B fires, Back
# leaves the game (it waits as CONTINUE) and, on the title screen, the program.
source "$(dirname "$0")/lib.sh"
: "${E2E_FAKE_JOYSTICK:?set E2E_FAKE_JOYSTICK to the fake joystick library}"

pad_events="$E2E_TMP/pad-events"
pad_log="$E2E_TMP/pad.log"
: >"$pad_events"

# pad EVENT...: the pad's events, one a line, as the fake joystick reads them.
pad() {
    printf '%s\n' "$@" >>"$pad_events"
}

e2e_start_xvfb
e2e_start_game LD_PRELOAD="$E2E_FAKE_MIXER $E2E_FAKE_JOYSTICK" \
    FAKE_JOYSTICK_EVENTS="$pad_events" FAKE_JOYSTICK_LOG="$pad_log"
e2e_wait_window
e2e_await_title_frame "$E2E_TMP/title-1.png"
e2e_expect_eq "the pad as the program found and opened it" "$(sort -u "$pad_log" | tr '\n' ' ')" "count 1 open 0 "

pad "button 0 down" "button 0 up"
e2e_await_game_frame "$E2E_TMP/game-1.png"
pad "axis 0 -30000"
sleep 0.3
pad "axis 0 0" "button 0 down"
sleep 0.25
pad "button 0 up" "button 1 down" "button 1 up"
sleep 0.1
pad "button 1 down" "button 1 up"
sleep 1.2   # twice a shot's life: none is in flight when the game is left
pad "button 6 down" "button 6 up"
e2e_await_title_frame "$E2E_TMP/title-2.png"
e2e_await_pixels "CONTINUE after Back" "$E2E_TMP/title-2.png" 20 600 "${E2E_CONTINUE[@]}"
pad "button 6 down" "button 6 up"
e2e_expect_clean_exit

saved="$E2E_TMP/saved.txt"
e2e_saved_state "$saved"
e2e_expect_eq "game pending" "$(e2e_field "$saved" game_pending)" 1
e2e_expect_eq "level" "$(e2e_field "$saved" level)" 1
if [ "$(e2e_field "$saved" lives)" = 3 ]; then
    [ "$(e2e_field "$saved" angle)" != 90 ] || e2e_fail "the stick did not turn the ship"
    [ "$(e2e_field "$saved" x),$(e2e_field "$saved" y)" != "2560,1920" ] || e2e_fail "Fire-A did not thrust"
else
    e2e_log "the ship was hit, so its heading and place are not checked"
fi
[ "$(e2e_field "$saved" bullet 0 4),$(e2e_field "$saved" bullet 0 5)" != "0,0" ] || e2e_fail "Fire-B fired no shot"
e2e_expect_eq "pad events taken in" "$(grep -c "^event " "$pad_log")" 14

e2e_pass
