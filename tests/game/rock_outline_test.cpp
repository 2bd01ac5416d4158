// Rock outlines: which corner shades each edge, and edges lost where they cross the screen's edge.
#include "game/draw.h"
#include "gfx/line.h"
#include "gfx/outline.h"
#include "pixels.h"

namespace {

class RockOutlineTest : public GfxTest {};
INSTANTIATE_FOR_ALL_PIXEL_SIZES(RockOutlineTest);

rgb_color grey(int level)
{
    const auto v = static_cast<uint8_t>(level);
    return {v, v, v};
}

TEST_P(RockOutlineTest, RockEdgesAreShadedByTheirFirstCorner)
{
    // Corners at 60 x k with indents 0, 1, 2, 0, 1, 2; the rotation is the sum
    // for corner 0, so its shade is the first one listed.
    const shape_point shape[SHAPE_POINTS] = {{0, 0}, {1, 60}, {2, 120}, {0, 180}, {1, 240}, {2, 300}};
    struct shade_case {
        int rotation;
        int shade[SHAPE_POINTS];
    };
    const shade_case cases[] = {
        {  0, {  0, 127, 255,   0, 127, 255}},
        {  1, {  2, 129, 255,   2, 129, 255}},
        { 60, {127, 255,   0, 127, 255,   0}},
        {119, {252, 255, 125, 252, 255, 125}},
        {120, {255,   0, 127, 255,   0, 127}},
        {121, {255,   2, 129, 255,   2, 129}},
        {179, {255, 125, 252, 255, 125, 252}},
        {180, {  0, 127, 255,   0, 127, 255}},
        {240, {127, 255,   0, 127, 255,   0}},
        {300, {255,   0, 127, 255,   0, 127}},
    };
    const int size = 3;
    for (const shade_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rotation " << c.rotation);
        clear();
        draw_asteroid(size, 160, 120, c.rotation, shape);
        draw_reference([&] {
            for (int k = 0; k < SHAPE_POINTS; ++k) {
                const int n = (k + 1) % SHAPE_POINTS;
                draw_segment(size * (7 - shape[k].indent), shape[k].angle, grey(c.shade[k]),
                             size * (7 - shape[n].indent), shape[n].angle, 160, 120, c.rotation);
            }
        });
        EXPECT_EQ(diff_surfaces(drawn, reference), "");
    }
}

TEST_P(RockOutlineTest, RockAtTheLeftEdgeLosesTheEdgesThatCrossIt)
{
    // Size 4 at (10, 120), corners (35, 108), (10, 96), (-14, 105), (-7, 129),
    // (10, 148), (30, 134); shades 63, 191, 255, 63, 191, 255.
    const shape_point shape[SHAPE_POINTS] = {{0, 30}, {1, 90}, {0, 150}, {2, 210}, {0, 270}, {1, 330}};
    draw_asteroid(4, 10, 120, 0, shape);
    draw_reference([] {
        sdl_drawline(35, 108, grey(63), 10, 96);
        // (10, 96) to (-14, 105) crosses the edge: missing.
        sdl_drawline(306, 105, grey(255), 313, 129);  // wholly beyond: shown at the right
        // (-7, 129) to (10, 148) crosses the edge: missing.
        sdl_drawline(10, 148, grey(191), 30, 134);
        sdl_drawline(30, 134, grey(255), 35, 108);
    });
    EXPECT_EQ(diff_surfaces(drawn, reference), "");
}

} // namespace
