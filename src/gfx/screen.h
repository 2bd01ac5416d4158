// The 320 x 240 frame that all drawing goes into, the background under a game frame, and colours.
#pragma once

#include <cstdint>

// SDL's surface, named here without SDL's headers so that the world and the tools can
// use the screen's size and colours without SDL.
struct SDL_Surface;

constexpr int SCREEN_W = 320;
constexpr int SCREEN_H = 240;

struct rgb_color {
    uint8_t r, g, b;
};

// Components of 256 or more become 255; smaller values keep their low 8 bits.
constexpr rgb_color mkcolor(int r, int g, int b)
{
    auto clamp = [](int c) { return static_cast<uint8_t>(c >= 256 ? 255 : c); };
    return rgb_color{clamp(r), clamp(g), clamp(b)};
}

constexpr rgb_color WHITE = {255, 255, 255};

// Set at start-up and live for the whole run: the frame every drawing operation
// draws into, and the background image in the frame's pixel format. Without a frame
// (a recording played headless) the drawing stores nothing and records no beams, but
// the game's drawing still makes every random draw it would.
extern SDL_Surface* screen;
extern SDL_Surface* bkgd;

// Lock the frame for the drawing where SDL requires it, and unlock it before it is shown.
void lock_screen();
void unlock_screen();
