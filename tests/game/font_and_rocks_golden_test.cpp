// The whole font and a ring of rock outlines, compared pixel for pixel with a checked-in image.
#include <vector>

#include "game/draw.h"
#include "gfx/font.h"
#include "pixels.h"

namespace {

class GoldenTest : public GfxTest {};
INSTANTIATE_FOR_ALL_PIXEL_SIZES(GoldenTest);

constexpr rgb_color NIGHT = {16, 24, 72};

struct rock {
    int size, x, y, angle;
    int shape;
};

const shape_point shapes[2][SHAPE_POINTS] = {
    {{0, 5}, {1, 70}, {0, 128}, {2, 190}, {0, 245}, {1, 310}},
    {{1, 20}, {0, 95}, {2, 150}, {0, 215}, {1, 260}, {0, 335}},
};

// Six rocks round a seventh, each at its own rotation, and two at the side
// edges whose outer edges show at the opposite side.
const rock rocks[] = {
    {3, 160, 172, 200, 0},
    {2, 205, 172,   0, 1},
    {3, 183, 133,  45, 0},
    {2, 137, 133,  90, 1},
    {3, 115, 172, 135, 0},
    {2, 137, 211, 180, 1},
    {3, 183, 211, 270, 0},
    {4,   6, 160, 100, 1},
    {4, 316, 200, 330, 0},
};

void draw_scene(SDL_Surface* s)
{
    fill(s, NIGHT, SCREEN_W, SCREEN_H);
    draw_centered_text("0123456789", 6, 10, WHITE);
    draw_centered_text("ABCDEFGHIJKLM", 32, 10, {255, 140, 120});
    draw_centered_text("NOPQRSTUVWXYZ", 58, 10, {120, 255, 140});
    draw_centered_text("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ", 86, 5, {140, 180, 255});
    for (const rock& r : rocks) {
        draw_asteroid(r.size, r.x, r.y, r.angle, shapes[r.shape]);
    }
}

TEST_P(GoldenTest, FontAndRocksMatchTheImage)
{
    // The image is made on a 32-bit surface, whose pixels keep every colour whole.
    if (writing_golden()) {
        SDL_Surface* exact = make_surface(4);
        ASSERT_NE(exact, nullptr);
        screen = exact;
        draw_scene(exact);
        EXPECT_TRUE(write_ppm(FONT_AND_ROCKS_IMAGE, exact)) << FONT_AND_ROCKS_IMAGE;
        screen = drawn;
        SDL_FreeSurface(exact);
    }
    const std::vector<rgb_color> golden = read_ppm(FONT_AND_ROCKS_IMAGE);
    ASSERT_EQ(golden.size(), static_cast<size_t>(SCREEN_W * SCREEN_H)) << "cannot read " << FONT_AND_ROCKS_IMAGE;

    draw_scene(drawn);
    // Every surface must hold the pixel value its own format gives the image's colour.
    EXPECT_EQ(diff_colors(drawn, golden), "");
}

} // namespace
