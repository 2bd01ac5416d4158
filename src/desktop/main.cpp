// The desktop's entry, which is also the handheld's: start-up, restore, the run paced
// frame by frame, save.
#include <SDL.h>

#include "shell/run.h"
#include "shell/setup.h"

int main(int argc, char** argv)
{
    start_program(argc, argv);
    restore_game();
    while (run_frame()) {
        pace(run.frame_start);
    }
    save_game();
    SDL_Quit();
    return 0;
}
