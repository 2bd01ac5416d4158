#!/usr/bin/env bash
# Runs a score board with the game's site: installs what is missing, builds the board and
# starshards-replay in build/ and the browser build in build-web/, then serves the board
# on http://127.0.0.1:8080/ with the site under /play/, its runs in
# $XDG_DATA_HOME/starshards-board/board.sqlite. Options go on to the board, such as
#
#   scripts/board.sh --listen 0.0.0.0:8080 --database postgresql://board@/board
source "$(dirname "$0")/bootstrap.sh"

install_packages $STARSHARDS_BUILD_PACKAGES $STARSHARDS_BOARD_PACKAGES
configure build -DSTARSHARDS_BOARD=ON
cmake --build "$STARSHARDS_ROOT/build" --target starshards-board starshards-replay
"$STARSHARDS_ROOT/scripts/web.sh"
exec "$STARSHARDS_ROOT/build/starshards-board" --site "$STARSHARDS_ROOT/build-web/site" "$@"
