// Outlines given as polar points around a centre.
#pragma once

#include "gfx/screen.h"

// One edge between (r1, a1 + rot) and (r2, a2 + rot) around (cx, cy), angles in
// degrees counter-clockwise; any sum of angle and rotation, negative ones too, is
// drawn at its direction in 8-degree steps.
void draw_segment(int r1, int a1, rgb_color color, int r2, int a2, int cx, int cy, int rot);
