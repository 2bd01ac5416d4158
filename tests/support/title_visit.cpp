// The title screen between two sittings of a game.
#include "title_visit.h"

#include "game/input.h"
#include "gfx/screen.h"
#include "title/title.h"

void visit_title(SDL_Surface* frame, int frames)
{
    SDL_Surface* const kept = screen;
    screen = frame;
    title_screen t;
    title_enter(t);
    const frame_input none{};
    for (int i = 0; i < frames; ++i) {
        title_play_frame(t, none);
        title_end_frame(t);
    }
    screen = kept;
}
