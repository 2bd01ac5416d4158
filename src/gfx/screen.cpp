// The frame surface and the background, and the frame's lock.
#include "gfx/screen.h"

#include <SDL.h>

SDL_Surface* screen;
SDL_Surface* bkgd;

void lock_screen()
{
    if (screen != nullptr && SDL_MUSTLOCK(screen)) {
        SDL_LockSurface(screen);
    }
}

void unlock_screen()
{
    if (screen != nullptr && SDL_MUSTLOCK(screen)) {
        SDL_UnlockSurface(screen);
    }
}
