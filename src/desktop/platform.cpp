// The desktop's platform, which is also the handheld's: SDL's window or fullscreen mode,
// SDL's clock, SDL_mixer's music, and the state file on the disk.
#include <cstdio>

#include <SDL.h>

#include "desktop/display.h"
#include "gfx/screen.h"
#include "shell/platform.h"
#include "sound/sound.h"

// A window at the scale that fits the desktop, or fullscreen where asked for and offered.
// A window that SDL refuses at a scale (SDL 2 offers none larger than the desktop) is
// tried at the smaller ones.
bool platform_open_display(bool fullscreen)
{
    note_desktop();
    int k = window_scale();
    display.window_w = SCREEN_W * k;
    display.window_h = SCREEN_H * k;
    SDL_Surface* surface = nullptr;
    if (fullscreen) {
        surface = open_fullscreen();
        if (surface == nullptr) {
            std::fprintf(stderr,
                         "\nWarning: I could not set up fullscreen video for %dx%d mode.\n"
                         "The Simple DirectMedia error that occured was:\n%s\n\n",
                         SCREEN_W, SCREEN_H, SDL_GetError());
        }
    }
    for (; surface == nullptr && k >= 1; --k) {
        surface = open_window(SCREEN_W * k, SCREEN_H * k);
    }
    return surface != nullptr && use_surface(surface);
}

void platform_show_frame()
{
    show_display();
}

uint32_t platform_ticks()
{
    return SDL_GetTicks();
}

void platform_sleep(uint32_t ms)
{
    SDL_Delay(ms);
}

// Only a window system has a pointer to show.
void platform_show_pointer(bool on_title)
{
    SDL_ShowCursor(on_title && display.window_system ? 1 : 0);
}

bool platform_load_music(const char* path)
{
    game_music = Mix_LoadMUS(path);
    return game_music != nullptr;
}

void platform_start_music()
{
    start_music();
}

// The state file is on the disk once it is written.
void platform_keep_state(const char*) {}

// The recordings are files on the disk already.
void platform_keep_replays(const char*, bool) {}

// A desktop player sends a game to a board with starshards-replay submit.
void platform_game_begun() {}
void platform_game_over(const char*) {}
