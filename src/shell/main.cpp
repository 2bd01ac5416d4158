// The process entry: start-up, restore, the run paced frame by frame, save.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <SDL.h>

#include "game/world.h"
#include "shell/run.h"
#include "shell/setup.h"
#include "shell/state.h"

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

    while (run_frame()) {
        pace(run.frame_start);
    }

    if (home != nullptr) {
        save_state(state_path.c_str());
    }
    SDL_Quit();
    return 0;
}
