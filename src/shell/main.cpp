// The process entry: start-up, restore, the title screen and the game in turn, save.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/loop.h"
#include "game/world.h"
#include "shell/setup.h"
#include "shell/state.h"
#include "title/title.h"

int main(int argc, char** argv)
{
    SDL_ShowCursor(0);
    setup(argc, argv);

    world.high = 0;
    world.score = 0;
    world.game_pending = 0;

    // Without HOME there is nowhere to keep the game: play on, save nothing.
    const char* home = std::getenv("HOME");
    std::string state_path;
    if (home == nullptr) {
        std::fputs("Warning: HOME is not set, so the game will not be saved.\n", stderr);
    } else {
        state_path = std::string(home) + "/.starshards-state";
        load_state(state_path.c_str());
    }

    while (title() == 0 && game() == 0) {
    }

    if (home != nullptr) {
        save_state(state_path.c_str());
    }
    SDL_Quit();
    return 0;
}
