// Outlines given as polar points: one edge at a time, turned and placed around a centre.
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
