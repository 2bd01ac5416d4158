// starshards-replay for Node.js (the browser build's, cmake/web.cmake) has the headless
// commands alone: it has no window to watch a recording in.
#include <cstdio>

#include "replay/commands.h"

int watch_command(int, char**)
{
    std::fputs("starshards-replay: this build has no window: watch a recording with the desktop's "
               "starshards-replay, or in the game's page (index.html?replay=URL)\n",
               stderr);
    return 2;
}
