// The run, one frame at a time: input, the frame of the screen that is on, showing, handing over.
#include "shell/run.h"

#include <SDL.h>

#include "gfx/screen.h"

run_state run;

namespace {

void hide_pointer()
{
    SDL_ShowCursor(0);
}

void enter_title()
{
    title_enter(run.title);
    hide_pointer();
    run.on = RUN_TITLE;
    run.ended = 0;
}

void enter_game()
{
    game_enter(run.game);
    hide_pointer();
    run.on = RUN_GAME;
    run.ended = 0;
}

// What follows the last frame: more of the same screen, the other one, or the end.
bool hand_over()
{
    switch (run.on) {
    case RUN_START:
        enter_title();
        return true;
    case RUN_TITLE:
        if (!run.ended) {
            title_frame_end(run.title);
        } else if (run.title.result != 0) {
            run.on = RUN_OVER;
        } else {
            enter_game();
        }
        break;
    case RUN_GAME:
        if (run.ended) {
            const int quit = game_exit(run.game);
            hide_pointer();
            if (quit != 0) {
                run.on = RUN_OVER;
            } else {
                enter_title();
            }
        }
        break;
    default:
        break;
    }
    return run.on != RUN_OVER;
}

} // namespace

bool run_frame()
{
    if (!hand_over()) {
        return false;
    }
    run.frame_start = SDL_GetTicks();
    read_input(run.input);
    run.ended = run.on == RUN_TITLE ? title_frame(run.title, run.input)
                                    : game_frame(run.game, run.input);
    show_frame();
    return true;
}

void pace(uint32_t frame_start)
{
    const uint32_t now = SDL_GetTicks();
    if (now < frame_start + FRAME_MS) {
        SDL_Delay(frame_start + FRAME_MS - now);
    }
}

void read_input(frame_input& in)
{
    in.count = 0;
    while (in.count < MAX_FRAME_EVENTS && SDL_PollEvent(&in.events[in.count])) {
        ++in.count;
    }
}

void show_frame()
{
    SDL_Flip(screen);
}
