// Outlines given as polar points around a centre.
#pragma once

#include <cstdint>

#include "gfx/screen.h"

// One edge between (r1, a1 + rot) and (r2, a2 + rot) around (cx, cy), angles in
// degrees counter-clockwise; any sum of angle and rotation, negative ones too, is
// drawn at its direction in 8-degree steps.
void draw_segment(int r1, int a1, rgb_color color, int r2, int a2, int cx, int cy, int rot);

// The same edge around a centre in sixteenths of a pixel, 16 p standing for pixel p as
// draw_segment's (cx, cy) does: drawn around pixel (cx16 >> 4, cy16 >> 4) as
// draw_segment draws it, and recorded with the centre's fraction kept and the corners
// where they fall before they are rounded to pixels.
void draw_fine_segment(int r1, int a1, rgb_color color, int r2, int a2, int32_t cx16, int32_t cy16,
                       int rot);
