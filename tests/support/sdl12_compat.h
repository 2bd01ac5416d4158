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

// SDL's own words for three of the start-up failures, which SDL 1.2 on SDL 2 words otherwise.
struct sdl_words {
    const char* no_background;
    const char* no_video;
    const char* no_audio;
};
constexpr sdl_words CLASSIC_SDL_WORDS = {
    "Couldn't open data/images/redspot-e.bmp", "No available video device", "No available audio device"};
constexpr sdl_words SDL12_COMPAT_WORDS = {
    "Parameter 'src' is invalid", "x11 not available", "Audio target 'nonexistent' not available"};

inline const sdl_words& sdl_error_words()
{
    return on_sdl12_compat() ? SDL12_COMPAT_WORDS : CLASSIC_SDL_WORDS;
}
