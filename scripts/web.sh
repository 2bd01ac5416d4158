#!/usr/bin/env bash
# Builds the game for a browser in build-web/; its site/ is the site alone, a folder of
# static files to serve as it is: python3 -m http.server -d build-web/site
source "$(dirname "$0")/bootstrap.sh"

install_packages $STARSHARDS_WEB_PACKAGES
install_node_modules

# Debian's Node.js does not look in Debian's own module folder, where the parser
# of Emscripten's optimiser lives.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
if [ ! -f "$STARSHARDS_ROOT/build-web/build.ninja" ]; then
    emcmake cmake -S "$STARSHARDS_ROOT" -B "$STARSHARDS_ROOT/build-web" -G Ninja \
        -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
build build-web
