// Pixels and lines on the display surface, each pixel with a black drop shadow; every
// segment drawn on the screen is also recorded in the frame's beams.
#pragma once

#include <cstdint>

#include <SDL.h>

#include "gfx/segments.h"
#include "gfx/screen.h"

// Where the centre of pixel p lies in sixteenths of a pixel.
constexpr int32_t pixel_centre(int p)
{
    return SEGMENT_UNIT * p + SEGMENT_UNIT / 2;
}

// How far, in sixteenths of a pixel, each end of a segment known finer than its pixels
// lies from the centre of the pixel it is drawn from.
struct fine_offsets {
    int32_t x1, y1, x2, y2;
};

// Stores one mapped pixel value; pixels outside 320 x 240 are dropped. Records nothing:
// it stores into any surface, and a point of the game is a line of length 0.
void putpixel(SDL_Surface* surface, int x, int y, uint32_t pixel);

// One column from y1 to y2, every row's shadow at (x + 1, y + 1) stored first; its rows
// on the screen are recorded.
void drawvertline(int x, int y1, rgb_color color, int y2);

// A segment whose two end points both lie on the screen; otherwise nothing.
void sdl_drawline(int x1, int y1, rgb_color color, int x2, int y2);

// A segment anywhere, with at most one horizontal and one vertical wrapped copy.
void draw_line(int x1, int y1, rgb_color color, int x2, int y2);

// The segment, then again one pixel down and to the right.
void draw_thick_line(int x1, int y1, rgb_color color, int x2, int y2);

// draw_line's pixels, each wrapped copy recorded with its ends that much off its end
// pixels' centres: for a position known to a fraction of a pixel.
void draw_fine_line(int x1, int y1, rgb_color color, int x2, int y2, const fine_offsets& offsets);
