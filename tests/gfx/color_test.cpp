// Colours built from computed components: the upper clamp and the low 8 bits below it.
#include <climits>

#include <gtest/gtest.h>

#include "gfx/screen.h"

namespace {

TEST(Mkcolor, ClampsAt256AndKeepsTheLowBitsBelow)
{
    struct color_case {
        int r, g, b;
        int want_r, want_g, want_b;
    };
    constexpr color_case cases[] = {
        //      r      g        b   want: r    g    b
        {    300,   128,       0,     255, 128,   0},
        {    256,   255,       0,     255, 255,   0},
        {      0,     1,     254,       0,   1, 254},
        {   1000,   511,     257,     255, 255, 255},
        {INT_MAX,     0,       0,     255,   0,   0},
        // No lower clamp: a negative component keeps its low 8 bits.
        {     -1,  -255,    -256,     255,   1,   0},
        {   -300,     0, INT_MIN,     212,   0,   0},
    };
    for (const color_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mkcolor(" << c.r << ", " << c.g << ", " << c.b << ")");
        const rgb_color got = mkcolor(c.r, c.g, c.b);
        EXPECT_EQ(got.r, c.want_r);
        EXPECT_EQ(got.g, c.want_g);
        EXPECT_EQ(got.b, c.want_b);
    }
}

} // namespace
