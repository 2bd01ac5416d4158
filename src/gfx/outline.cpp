// Outlines given as polar points: one edge at a time, turned and placed around a centre.
#include "gfx/outline.h"

#include "gfx/line.h"
#include "gfx/trig.h"

namespace {

// The cosine and sine are scaled by 1024: an offset in pixels is the product shifted
// right by 10, in sixteenths by 6.
constexpr int PIXEL_SHIFT = 10;
constexpr int FINE_SHIFT = 6;
constexpr int UNIT_SHIFT = PIXEL_SHIFT - FINE_SHIFT;
static_assert(1 << UNIT_SHIFT == SEGMENT_UNIT);

// The sixteenths of a position beyond its whole pixels.
int32_t fraction(int32_t sixteenths)
{
    return sixteenths & (SEGMENT_UNIT - 1);
}

// The edge around pixel (cx, cy), whose beams are centred (fx, fy) sixteenths beyond
// that pixel's centre. A corner's pixel rounds its offset down, the beam keeps the
// sixteenths that rounding drops, and the rows count down: a corner's beam lies that
// much to the right of its pixel's centre and above it. Inline: it runs for every edge.
inline void draw_edge(int r1, int a1, rgb_color color, int r2, int a2, int cx, int cy,
                      int32_t fx, int32_t fy, int rot)
{
    const int32_t i1 = (a1 + rot) >> 3;
    const int32_t i2 = (a2 + rot) >> 3;
    const int32_t dx1 = r1 * fast_cos(i1);
    const int32_t dy1 = r1 * fast_sin(i1);
    const int32_t dx2 = r2 * fast_cos(i2);
    const int32_t dy2 = r2 * fast_sin(i2);
    // Arithmetic shifts: a small negative offset becomes -1, its positive mirror 0.
    draw_fine_line(cx + (dx1 >> PIXEL_SHIFT), cy - (dy1 >> PIXEL_SHIFT), color,
                   cx + (dx2 >> PIXEL_SHIFT), cy - (dy2 >> PIXEL_SHIFT),
                   {fx + fraction(dx1 >> FINE_SHIFT), fy - fraction(dy1 >> FINE_SHIFT),
                    fx + fraction(dx2 >> FINE_SHIFT), fy - fraction(dy2 >> FINE_SHIFT)});
}

} // namespace

void draw_segment(int r1, int a1, rgb_color color, int r2, int a2, int cx, int cy, int rot)
{
    draw_edge(r1, a1, color, r2, a2, cx, cy, 0, 0, rot);
}

void draw_fine_segment(int r1, int a1, rgb_color color, int r2, int a2, int32_t cx16, int32_t cy16,
                       int rot)
{
    draw_edge(r1, a1, color, r2, a2, cx16 >> UNIT_SHIFT, cy16 >> UNIT_SHIFT, fraction(cx16),
              fraction(cy16), rot);
}
