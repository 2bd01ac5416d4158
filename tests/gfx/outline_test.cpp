// Polar edges: end points, arithmetic shifts and the rotation.
#include "gfx/line.h"
#include "gfx/outline.h"
#include "pixels.h"

namespace {

// Checks draw_segment, which takes its end points as radius and angle about a centre, by comparing
// its pixels with those of draw_line between end points worked out by hand. The expected numbers
// therefore fix the rounding, while how a line is rasterised is left to draw_line.
class OutlineTest : public GfxTest {};
INSTANTIATE_FOR_ALL_PIXEL_SIZES(OutlineTest);

struct line {
    int x1, y1, x2, y2;
};

TEST_P(OutlineTest, SegmentEndPoints)
{
    struct segment_case {
        const char* name;
        // Angles are in degrees. For radius 28, angle 0, rot 45 the table index is 45 >> 3 = 5, so
        // x = 50 + (28 * 784 >> 10) = 71 and y = 50 - (28 * 685 >> 10) = 32.
        int r1, a1, r2, a2, cx, cy, rot;
        // Coordinates may be negative, as in the last case; draw_line decides what happens at the
        // edge.
        line same_as;  // the draw_line it amounts to
    };
    // The sine product is shifted before it is subtracted: at 270 degrees, -10140 >> 10 = -10
    // gives y 110, where negating first would give 109.
    const segment_case cases[] = {
        {"across the centre",            10,   0, 10, 180, 100, 100,  0, {110, 100,  90, 100}},
        {"down through the centre",      10,  90, 10, 270, 100, 100,  0, {100,  90, 100, 110}},
        // 5 x -117 = -585, shifted right by 10: -1, not 0.
        {"small negative offset",         5,  96,  0,   0, 100, 100,  0, { 99,  96, 100, 100}},
        {"small positive offset",         5,  84,  0,   0, 100, 100,  0, {100,  96, 100, 100}},
        {"rotated by 45",                28,   0,  0,   0,  50,  50, 45, { 71,  32,  50,  50}},
        {"rotation turns both points",   10,   0, 10,  90, 100, 100, 90, {100,  90,  90, 100}},
        // The index is (4 + 4) >> 3 = 1, not (4 >> 3) + (4 >> 3) = 0.
        {"angle and rotation summed first", 100, 4, 0, 0, 150, 120,  4, {249, 109, 150, 120}},
        {"radius 0 at any angle",         0, 123,  0, 300,  50,  60, 17, { 50,  60,  50,  60}},
        {"wrapped past the left edge",   10, 180, 10, 150,   5,  50,  0, { -5,  50,  -4,  45}},
    };
    const rgb_color col = {90, 200, 255};
    for (const segment_case& c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        draw_segment(c.r1, c.a1, col, c.r2, c.a2, c.cx, c.cy, c.rot);
        draw_reference([&] { draw_line(c.same_as.x1, c.same_as.y1, col, c.same_as.x2, c.same_as.y2); });
        EXPECT_EQ(diff_surfaces(drawn, reference), "");
    }
}

} // namespace
