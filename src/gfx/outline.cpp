// Outlines given as polar points: single edges and the shaded outlines of rocks.
#include "gfx/outline.h"

#include "gfx/line.h"
#include "gfx/trig.h"

void draw_segment(int r1, int a1, rgb_color color, int r2, int a2, int cx, int cy, int rot)
{
    const int32_t i1 = (a1 + rot) >> 3;
    const int32_t i2 = (a2 + rot) >> 3;
    // Arithmetic shifts: a small negative offset becomes -1, its positive mirror 0.
    const int x1 = cx + ((r1 * fast_cos(i1)) >> 10);
    const int y1 = cy - ((r1 * fast_sin(i1)) >> 10);
    const int x2 = cx + ((r2 * fast_cos(i2)) >> 10);
    const int y2 = cy - ((r2 * fast_sin(i2)) >> 10);
    draw_line(x1, y1, color, x2, y2);
}

void draw_asteroid(int size, int x, int y, int angle, const shape_point shape[SHAPE_POINTS])
{
    // Each corner's grey rises from 0 to 255 over the first 120 degrees of every
    // half turn and stays at 255 for the remaining 60, so bright and dark edges
    // move round the outline as the rock spins.
    int radius[SHAPE_POINTS];
    rgb_color shade[SHAPE_POINTS];
    for (int k = 0; k < SHAPE_POINTS; ++k) {
        radius[k] = size * (7 - shape[k].indent);
        const int grey = (angle + shape[k].angle) % 180 * 255 / 120;
        shade[k] = mkcolor(grey, grey, grey);
    }
    for (int k = 0; k < SHAPE_POINTS; ++k) {
        const int next = (k + 1) % SHAPE_POINTS;
        draw_segment(radius[k], shape[k].angle, shade[k], radius[next], shape[next].angle, x, y, angle);
    }
}
