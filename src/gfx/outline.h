// Outlines given as polar points around a centre: ship shapes and rocks.
#pragma once

#include "game/world.h"

// One edge between (r1, a1 + rot) and (r2, a2 + rot) around (cx, cy).
// Angles in degrees, counter-clockwise, and a1 + rot, a2 + rot must be 0 or more.
void draw_segment(int r1, int a1, rgb_color color, int r2, int a2, int cx, int cy, int rot);

// A rock's six-cornered outline, every edge in a grey that follows the rotation.
void draw_asteroid(int size, int x, int y, int angle, const shape_point shape[SHAPE_POINTS]);
