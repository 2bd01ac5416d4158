#!/usr/bin/env bash
# Takes the README's screenshots with the end-to-end harness, as a desktop player sees
# the game on a 1920 x 1080 screen: the title screen with its letters home and a game in
# play, in the 1280 x 960 window the game opens there, the game fullscreen, and the ship
# at rest where it appears, and one frame of the still world in both looks. Writes
# docs/title.png, docs/game.png, docs/fullscreen.png, docs/respawn.png, docs/looks.png
# (the pixel look and the beam look of the same frame at 1280 x 960, side by side) and
# docs/looks-close.png (a part of each at its own size).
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

keep() {
    cp "$1" "$root/docs/$2"
    e2e_log "wrote docs/$2"
}

# The measures of the harness look at the frame itself, one pixel for each of its pixels.
E2E_SHOOTER=e2e_shot_frame
E2E_VIEW=(4 0 0)

mkdir -p "$root/docs"
# A high score, a last score and a game waiting, so that the title shows all it can.
"$E2E_BIN/e2e_statefile" still "$E2E_STATE"
e2e_start_xvfb 1920x1080x24
e2e_start_game
e2e_wait_window
[ "$(e2e_window_size)" = 1280x960 ] || e2e_fail "the window is $(e2e_window_size), not 1280x960"

# The letters are home after 62 frames at most and the rock is full grown at frame 117.
sleep 3
e2e_await_title_frame "$E2E_TMP/title-frame.png"
e2e_shot "$E2E_TMP/title.png"
keep "$E2E_TMP/title.png" title.png

# START, clicked where the window shows it: a new game, turned, thrust and fired at;
# the picture taken with thrust on.
e2e_click $((4 * 160)) $((4 * 187))
e2e_await_game_frame "$E2E_TMP/game-frame.png"
e2e_hold Left 0.2
e2e_keydown Up
sleep 0.3
e2e_key space
sleep 0.1
e2e_key space
sleep 0.05
e2e_await_game_frame "$E2E_TMP/game-frame.png"
e2e_shot "$E2E_TMP/game.png"
e2e_keyup Up
keep "$E2E_TMP/game.png" game.png

# Alt+Enter: the same game fullscreen, the frame at k = 4 in the middle of the screen.
e2e_key alt+Return
E2E_FRAME_FROM=screen
E2E_VIEW=(4 320 60)
e2e_await_game_frame "$E2E_TMP/full-frame.png"
e2e_shot_screen "$E2E_TMP/fullscreen.png"
keep "$E2E_TMP/fullscreen.png" fullscreen.png
e2e_key alt+Return
E2E_FRAME_FROM=window
E2E_VIEW=(4 0 0)

# A new game: the ship at the centre, where every life starts, once the level's message
# has shrunk away (80 frames); the area round it from the frame itself, each pixel a
# 4 x 4 block, as in the window.
e2e_key Escape
e2e_await_title_frame "$E2E_TMP/title-frame.png"
e2e_click $((4 * 160)) $((4 * 187))
e2e_await_game_frame "$E2E_TMP/respawn.png"
sleep 1.9
e2e_await_game_frame "$E2E_TMP/respawn.png"
convert "$E2E_TMP/respawn.png" -crop 96x72+112+84 +repage -filter point -resize 400% "$root/docs/respawn.png"
e2e_log "wrote docs/respawn.png"

e2e_key Escape
e2e_await_title_frame "$E2E_TMP/title-frame.png"
e2e_key Escape
e2e_wait_exit 10

# The still world, whose every frame is the same, in the pixel look, then after F10 in
# the beam look; the look is kept in a settings folder of this run's own.
"$E2E_BIN/e2e_statefile" still "$E2E_STATE"
e2e_start_game XDG_CONFIG_HOME="$E2E_TMP/config" STARSHARDS_LOOK=pixels
e2e_wait_window
e2e_await_title_frame "$E2E_TMP/title-frame.png"
e2e_key space
e2e_await_game_frame "$E2E_TMP/still-frame.png"
sleep 0.5
e2e_shot "$E2E_TMP/pixels.png"
e2e_key F10
until [ "$(e2e_pixels_differ "$E2E_TMP/pixels.png" "$E2E_TMP/beams.png" 2>/dev/null || echo 0)" != 0 ]; do
    sleep 0.2
    e2e_shot "$E2E_TMP/beams.png"
done
sleep 0.5
e2e_shot "$E2E_TMP/beams.png"
convert "$E2E_TMP/pixels.png" "$E2E_TMP/beams.png" +append "$root/docs/looks.png"
e2e_log "wrote docs/looks.png"
convert \( "$E2E_TMP/pixels.png" -crop 480x360+440+300 +repage \) \
    \( "$E2E_TMP/beams.png" -crop 480x360+440+300 +repage \) +append "$root/docs/looks-close.png"
e2e_log "wrote docs/looks-close.png"
e2e_key Escape
e2e_await_title_frame "$E2E_TMP/title-frame.png"
e2e_key Escape
e2e_wait_exit 10
e2e_pass
