#!/usr/bin/env bash
# The installed game as a player starts it, in an Xvfb: the launcher of an install staged
# under a DESTDIR, and the desktop entry's program of an install into a prefix with a
# blank, each from an unrelated directory with a fresh HOME: the title screen shows,
# Escape quits with status 0, and the state file is written. The launcher of
# starshards-replay of each install, from another such directory, makes a recording
# there and watches it by its relative name: the program runs where the data is, shows
# the game and ends with status 0 on Escape.
# Usage: INSTALL_BUILD=BUILD_DIR installed_title.sh, with the environment of the end-to-end harness
source "$(dirname "$0")/../e2e/lib.sh"
source "$(dirname "$0")/install_lib.sh"

build="${INSTALL_BUILD:?set INSTALL_BUILD to the build directory}"
# Started from the root, which holds no data/.
E2E_ROOT=/

# title_and_escape PROGRAM ROOT: one run of PROGRAM, installed under ROOT (DESTDIR and
# prefix), as far as the title screen and out.
title_and_escape() {
    STARSHARDS="$1"
    local root
    root="$(readlink -f "$2")"   # as /proc shows it, should TMPDIR lead through a link
    rm -f "$E2E_STATE"
    e2e_start_game
    e2e_wait_window
    e2e_expect_eq "the program's working directory" "$(readlink "/proc/$GAME_PID/cwd")" \
        "$root/share/games/starshards"
    e2e_expect_eq "the program run" "$(readlink "/proc/$GAME_PID/exe")" \
        "$root/lib/games/starshards/starshards"
    e2e_await_title_frame "$E2E_TMP/title-$GAME_RUNS.png"
    e2e_key Escape
    e2e_expect_clean_exit
    e2e_saved_state "$E2E_TMP/saved-$GAME_RUNS.txt"
}

# watch_and_escape LAUNCHER ROOT: starshards-replay, installed under ROOT, makes a
# recording and watches it, both from a directory of their own by the file's name there.
watch_and_escape() {
    local launcher="$1" root here="$E2E_TMP/elsewhere-$GAME_RUNS"
    root="$(readlink -f "$2")"
    mkdir -p "$here"
    printf '1 press up\n100 release up\n' >"$here/keys"
    (cd "$here" && "$launcher" make --seed 5 --keys keys game.replay) || e2e_fail "make by $launcher"
    E2E_ROOT="$here" STARSHARDS="$launcher" e2e_start_game -- watch game.replay
    e2e_wait_window
    e2e_expect_eq "the watching's working directory" "$(readlink "/proc/$GAME_PID/cwd")" \
        "$root/share/games/starshards"
    e2e_expect_eq "the program run" "$(readlink "/proc/$GAME_PID/exe")" \
        "$root/lib/games/starshards/starshards-replay"
    # The background to tell a game frame by is the installed one.
    E2E_ROOT="$root/share/games/starshards" e2e_await_game_frame "$E2E_TMP/watch-$GAME_RUNS.png"
    e2e_key Escape
    e2e_expect_clean_exit
}

install_into "$build" "$E2E_TMP/stage" /usr
prefix="$E2E_TMP/pre fix"
install_into "$build" "" "$prefix"

e2e_start_xvfb
title_and_escape "$E2E_TMP/stage/usr/games/starshards" "$E2E_TMP/stage/usr"
title_and_escape "$(desktop_exec_path "$prefix/share/applications/starshards.desktop")" "$prefix"
watch_and_escape "$E2E_TMP/stage/usr/games/starshards-replay" "$E2E_TMP/stage/usr"
watch_and_escape "$prefix/games/starshards-replay" "$prefix"
e2e_pass
