// The ship's outline, as the game draws it and as the icon generator paints it.
#pragma once

#include "gfx/screen.h"

// One edge of a polar outline: from (r1, a1) to (r2, a2), radii in pixels, angles in
// degrees counter-clockwise from the heading.
struct polar_edge {
    int r1, a1;
    int r2, a2;
    rgb_color color;
};

constexpr rgb_color SHIP_LIGHT = {128, 128, 255};
constexpr rgb_color SHIP_DARK  = {  0,   0, 192};
constexpr rgb_color SHIP_MID   = { 64,  64, 230};

// An arrowhead with a notch reaching back to the centre.
constexpr polar_edge SHIP_EDGES[] = {
    {12,   0,  6, 135, SHIP_LIGHT},
    { 6, 135,  0,   0, SHIP_DARK },
    { 0,   0,  6, 225, SHIP_MID  },
    { 6, 225, 12,   0, SHIP_DARK },
};
