#!/usr/bin/env bash
# Builds the game for a browser in build-web/; its site/ is the site alone, a folder of
# static files to serve as it is: python3 -m http.server -d build-web/site
# Beside the site, node/ holds the same build's starshards-replay for Node.js, whose
# headless commands check recordings: node build-web/node/starshards-replay.js verify FILE
#
#   scripts/web.sh [--assertions]
#
# --assertions builds the same site in build-web-debug/ with Emscripten's run-time
# checks on, which stop the page at a call its file layer or its runtime does not
# support: the suite runs some of its browser cases against that one too.
source "$(dirname "$0")/bootstrap.sh"

folder=build-web
options=()
if [ "${1:-}" = --assertions ]; then
    folder=build-web-debug
    options=(-DSTARSHARDS_WEB_ASSERTIONS=ON)
fi

install_packages $STARSHARDS_WEB_PACKAGES
install_node_modules

# Debian's Node.js does not look in Debian's own module folder, where the parser
# of Emscripten's optimiser lives.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
if [ ! -f "$STARSHARDS_ROOT/$folder/build.ninja" ]; then
    emcmake cmake -S "$STARSHARDS_ROOT" -B "$STARSHARDS_ROOT/$folder" -G Ninja \
        -DCMAKE_BUILD_TYPE=Release "${options[@]}" >/dev/null
fi
build "$folder"
