#!/usr/bin/env bash
# "--fullscreen" on a screen that offers no 320 x 240 mode (320 x 200: SDL can centre a
# small picture on a larger screen, but not on a smaller one) prints the fullscreen
# warning naming 320x240 and opens a window instead; on a 640 x 480 screen the same
# option gives no warning. SDL 1.2 on SDL 2 offers no window larger than the screen
# either: there the warning is followed by the display error and exit status 1.
source "$(dirname "$0")/lib.sh"

warning_line="Warning: I could not set up fullscreen video for 320x240 mode."

# ---- no 320 x 240 mode: the warning, then a window --------------------------------
e2e_start_xvfb 320x200x24
e2e_start_game -- --fullscreen
if e2e_on_sdl12_compat; then
    e2e_wait_exit 10
    e2e_expect_eq "exit status" "$GAME_RC" 1
    e2e_expect_empty "standard output" "$GAME_OUT"
    printf '\n%s\n%s\n\n\n\n%s\n%s\n\n\n' "$warning_line" "The Simple DirectMedia error that occured was:" \
        "Error: I could not open the display." "The Simple DirectMedia error that occured was:" \
        >"$E2E_TMP/expected.err"
    cmp "$E2E_TMP/expected.err" "$GAME_ERR" ||
        e2e_fail "standard error: $(od -c "$GAME_ERR" | head -n 20)"
    e2e_stop_xvfb
else
    e2e_wait_window

    info="$(xwininfo -id "$GAME_WIN")"
    e2e_expect_eq "window size" "$(awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }' <<<"$info")" 320x240
    e2e_expect_eq "override redirect" "$(awk -F': ' '/Override Redirect State/ { print $2 }' <<<"$info")" no

    # The window is taller than the screen, so the screen is what can be read back.
    E2E_SHOOTER=e2e_shot_screen e2e_await "START in the window" "$E2E_TMP/screen.png" 20 400 \
        e2e_count_pixels "${E2E_START[@]}"
    e2e_key Escape
    e2e_wait_exit 10
    e2e_expect_eq "exit status" "$GAME_RC" 0
    e2e_expect_empty "standard output" "$GAME_OUT"

    # The warning block: an empty line, the warning, the SDL error under its heading, an empty line.
    e2e_expect_eq "first line of standard error" "$(sed -n 1p "$GAME_ERR")" ""
    e2e_expect_eq "second line of standard error" "$(sed -n 2p "$GAME_ERR")" "$warning_line"
    e2e_expect_eq "third line of standard error" "$(sed -n 3p "$GAME_ERR")" \
        "The Simple DirectMedia error that occured was:"
    e2e_expect_eq "last line of standard error" "$(tail -n 1 "$GAME_ERR")" ""
    e2e_expect_eq "warnings printed" "$(grep -c '^Warning' "$GAME_ERR")" 1
    e2e_expect_eq "errors printed" "$(grep -c '^Error' "$GAME_ERR" || true)" 0
    e2e_stop_xvfb
fi

# ---- a screen that holds 320 x 240: no warning ------------------------------------
e2e_start_xvfb 640x480x24
e2e_start_game -- --fullscreen
sleep 1.5
kill -0 "$GAME_PID" 2>/dev/null || e2e_fail "the fullscreen run ended by itself"
kill -TERM "$GAME_PID"
e2e_wait_exit 10
e2e_expect_eq "exit status of the fullscreen run" "$GAME_RC" 0
e2e_expect_empty "standard error of the fullscreen run" "$GAME_ERR"

e2e_pass
