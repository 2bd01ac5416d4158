#!/usr/bin/env bash
# A HOME in which no state file can be made: the run goes on, the game's recording
# costs one warning line, the end prints exactly the one perror line
# "<path>: Permission denied" and the exit status is still 0. Root may
# write anywhere, so as root the program runs as the unprivileged uid 65534, from a copy
# of the program, its data, the fake mixer and any leak suppressions that this user can
# surely reach.
source "$(dirname "$0")/lib.sh"

chmod 0555 "$E2E_HOME"
if [ "$(id -u)" -eq 0 ]; then
    E2E_RUN_AS="setpriv --reuid=65534 --regid=65534 --clear-groups --"
    copy="$E2E_TMP/root"
    mkdir -p "$copy"
    cp -r "$E2E_ROOT/data" "$copy/"
    cp "$STARSHARDS" "$copy/starshards"
    cp "$E2E_FAKE_MIXER" "$copy/fake_mixer.so"
    # A sanitized program reads its leak suppressions as that user too.
    if [[ "${LSAN_OPTIONS:-}" =~ suppressions=([^:]+) ]]; then
        cp "${BASH_REMATCH[1]}" "$copy/lsan.supp"
        LSAN_OPTIONS="${LSAN_OPTIONS/"${BASH_REMATCH[1]}"/$copy/lsan.supp}"
    fi
    chmod -R a+rX "$copy"
    E2E_ROOT="$copy"
    STARSHARDS="$copy/starshards"
    E2E_FAKE_MIXER="$copy/fake_mixer.so"
    $E2E_RUN_AS "$STARSHARDS" --version >/dev/null || e2e_fail "cannot run the program as uid 65534"
fi
# Prove the premise: the program's user cannot create a file there.
${E2E_RUN_AS:-} sh -c ': >"$1"/probe' sh "$E2E_HOME" 2>/dev/null &&
    e2e_fail "$E2E_HOME can be written, the case proves nothing"

e2e_start_xvfb
e2e_start_game
e2e_wait_window
e2e_key space
e2e_await_game_frame "$E2E_TMP/play.png"
e2e_key Escape
e2e_await_title_frame "$E2E_TMP/title.png"
e2e_key Escape
e2e_wait_exit 10

e2e_expect_eq "exit status" "$GAME_RC" 0
e2e_expect_empty "standard output" "$GAME_OUT"
e2e_expect_eq "standard error" "$(cat "$GAME_ERR")" \
    "Warning: the game's recording cannot be kept in $E2E_REPLAYS: the folder cannot be made: Permission denied
$E2E_STATE: Permission denied"
e2e_expect_eq "lines on standard error" "$(wc -l <"$GAME_ERR")" 2
[ ! -e "$E2E_STATE" ] || e2e_fail "a state file appeared"

e2e_pass
