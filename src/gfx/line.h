// Pixels and lines on the display surface, each pixel with a black drop shadow.
#pragma once

#include <cstdint>

#include <SDL.h>

#include "gfx/screen.h"

// Stores one mapped pixel value; pixels outside 320 x 240 are dropped.
void putpixel(SDL_Surface* surface, int x, int y, uint32_t pixel);

// One column from y1 to y2, every row's shadow at (x + 1, y + 1) stored first.
void drawvertline(int x, int y1, rgb_color color, int y2);

// A segment whose two end points both lie on the screen; otherwise nothing.
void sdl_drawline(int x1, int y1, rgb_color color, int x2, int y2);

// A segment anywhere, with at most one horizontal and one vertical wrapped copy.
void draw_line(int x1, int y1, rgb_color color, int x2, int y2);

// The segment, then again one pixel down and to the right.
void draw_thick_line(int x1, int y1, rgb_color color, int x2, int y2);
