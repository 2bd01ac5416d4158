#!/usr/bin/env bash
# Takes the README's screenshots with the end-to-end harness: the title screen with its
# letters home, a game in play, and the ship at rest where it appears, on the background
# as a 16-bit screen shows it. Writes docs/title.png, docs/game.png and docs/respawn.png.
# SCREENSHOTS_BUILD names the build folder to use (default build).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${SCREENSHOTS_BUILD:-build}"
if [ -z "${E2E_BOUNDED:-}" ]; then
    source "$root/scripts/bootstrap.sh"
    # shellcheck disable=SC2086
    install_packages $STARSHARDS_BUILD_PACKAGES libgtest-dev googletest libx11-dev \
        xvfb xdotool x11-apps x11-utils imagemagick
    # The harness needs the test helpers and the fake mixer, so the tests are built too.
    configure "$build" -DSTARSHARDS_TESTS=ON
    build "$build" >&2
fi

source "$root/$build/e2e-environment.sh"
export E2E_LIMIT=60
source "$root/tests/e2e/lib.sh"

# Twice the size, each pixel a 2 x 2 block, so that the lines stay sharp.
keep() {
    convert "$1" -filter point -resize 200% "$root/docs/$2"
    e2e_log "wrote docs/$2"
}

mkdir -p "$root/docs"
# A high score, a last score and a game waiting, so that the title shows all it can.
"$E2E_BIN/e2e_statefile" still "$E2E_STATE"
e2e_start_xvfb
e2e_start_game
e2e_wait_window

# The letters are home after 62 frames at most and the rock is full grown at frame 117.
sleep 3
e2e_await_title_frame "$E2E_TMP/title.png"
keep "$E2E_TMP/title.png" title.png

# START: a new game, turned, thrust and fired at; the picture taken with thrust on.
e2e_click 160 187
e2e_await_game_frame "$E2E_TMP/game.png"
e2e_hold Left 0.2
e2e_keydown Up
sleep 0.3
e2e_key space
sleep 0.1
e2e_key space
sleep 0.05
e2e_await_game_frame "$E2E_TMP/game.png"
e2e_keyup Up
keep "$E2E_TMP/game.png" game.png

# A new game: the ship at the centre, where every life starts, once the level's message
# has shrunk away (80 frames); four times the size, the area round it.
e2e_key Escape
e2e_await_title_frame "$E2E_TMP/title.png"
e2e_click 160 187
e2e_await_game_frame "$E2E_TMP/respawn.png"
sleep 1.9
e2e_await_game_frame "$E2E_TMP/respawn.png"
convert "$E2E_TMP/respawn.png" -crop 96x72+112+84 +repage -filter point -resize 400% "$root/docs/respawn.png"
e2e_log "wrote docs/respawn.png"

e2e_key Escape
e2e_await_title_frame "$E2E_TMP/title.png"
e2e_key Escape
e2e_wait_exit 10
e2e_pass
