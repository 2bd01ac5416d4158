// Tells the tests whether the SDL 1.2 they run on is SDL 1.2 on SDL 2 (sdl12-compat).
#pragma once

#include <SDL.h>

// sdl12-compat calls itself version 1.2.50 or later; classic SDL 1.2 ended at 1.2.15.
// The program loads the same library as the test that asks.
inline bool on_sdl12_compat()
{
    const SDL_version* v = SDL_Linked_Version();
    return v->major == 1 && v->minor == 2 && v->patch >= 50;
}
