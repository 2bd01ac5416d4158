// The cosine and sine tables over a whole turn and past it.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "gfx/trig.h"

namespace {

// One turn of 45 steps of 8 degrees, scaled by 1024.
constexpr std::array<int32_t, 45> COS_TURN = {
     1024,  1014,   984,   935,   868,   784,   685,   572,   448,   316,   117,     0,
     -117,  -316,  -448,  -572,  -685,  -784,  -868,  -935,  -984, -1014, -1024, -1014,
     -984,  -935,  -868,  -784,  -685,  -572,  -448,  -316,  -117,     0,     0,   117,
      316,   448,   572,   685,   784,   868,   935,   984,  1014,
};

constexpr std::array<int32_t, 45> SIN_TURN = {
        0,   117,   316,   448,   572,   685,   784,   868,   935,   984,  1014,  1024,
     1014,   984,   935,   868,   784,   685,   572,   448,   316,   117,     0,     0,
     -117,  -316,  -448,  -572,  -685,  -784,  -868,  -935,  -984, -1014, -1024, -1014,
     -984,  -935,  -868,  -784,  -685,  -572,  -448,  -316,  -117,
};

// Every index a caller can form (0 to 718 >> 3 = 89) and further turns beyond.
TEST(Trig, CosineRepeatsEveryTurn)
{
    for (int32_t turn = 0; turn < 20; ++turn) {
        for (int32_t r = 0; r < 45; ++r) {
            EXPECT_EQ(fast_cos(turn * 45 + r), COS_TURN[static_cast<size_t>(r)]) << "index " << turn * 45 + r;
        }
    }
}

TEST(Trig, SineRepeatsEveryTurn)
{
    for (int32_t turn = 0; turn < 20; ++turn) {
        for (int32_t r = 0; r < 45; ++r) {
            EXPECT_EQ(fast_sin(turn * 45 + r), SIN_TURN[static_cast<size_t>(r)]) << "index " << turn * 45 + r;
        }
    }
}

struct trig_case {
    int32_t index;
    int32_t cos;
    int32_t sin;
};

// The corners of the table's uneven quarters, and the largest index callers form.
constexpr trig_case CORNERS[] = {
    { 0,  1024,     0},
    { 1,  1014,   117},
    {11,     0,  1024},
    {12,  -117,  1014},
    {22, -1024,     0},
    {23, -1014,     0},
    {33,     0, -1014},
    {34,     0, -1024},
    {35,   117, -1014},
    {44,  1014,  -117},
    {45,  1024,     0},
    {89,  1014,  -117},
};

void PrintTo(const trig_case& c, std::ostream* os)
{
    *os << c.index;
}

class TrigCorner : public testing::TestWithParam<trig_case> {};

TEST_P(TrigCorner, GivesTheListedValues)
{
    EXPECT_EQ(fast_cos(GetParam().index), GetParam().cos);
    EXPECT_EQ(fast_sin(GetParam().index), GetParam().sin);
}

INSTANTIATE_TEST_SUITE_P(Indices, TrigCorner, testing::ValuesIn(CORNERS),
                         [](const testing::TestParamInfo<trig_case>& info) {
                             return "Index" + std::to_string(info.param.index);
                         });

TEST(Trig, WholeTurnsAreRemovedFirst)
{
    EXPECT_EQ(fast_cos(45), fast_cos(0));
    EXPECT_EQ(fast_cos(89), fast_cos(44));
    EXPECT_EQ(fast_sin(45), fast_sin(0));
    EXPECT_EQ(fast_sin(89), fast_sin(44));
}

// No caller passes a negative index; one that did gets the angle a whole turn up, not a read outside the table.
TEST(Trig, NegativeIndexWrapsLikeItsAngle)
{
    for (int32_t i = -900; i < 0; ++i) {
        EXPECT_EQ(fast_cos(i), fast_cos(i + 900)) << "index " << i;
        EXPECT_EQ(fast_sin(i), fast_sin(i + 900)) << "index " << i;
    }
}

}  // namespace
