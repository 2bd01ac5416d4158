// The process entry: start-up, restore, the run paced frame by frame, save.
#include <string>

#include <SDL.h>

#include "shell/run.h"
#include "shell/setup.h"
#include "shell/state.h"

int main(int argc, char** argv)
{
    start_program(argc, argv);

    const std::string state_path = state_file_path();
    if (!state_path.empty()) {
        load_state(state_path.c_str());
    }

    while (run_frame()) {
        pace(run.frame_start);
    }

    if (!state_path.empty()) {
        save_state(state_path.c_str());
    }
    SDL_Quit();
    return 0;
}
