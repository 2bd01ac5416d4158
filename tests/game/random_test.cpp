// Tests of the game's random sequence: glibc's rand() on every platform, and a state that
// can be kept and restored.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "case_name.h"
#include "game/random.h"

namespace {

struct sequence_case {
    const char* name;
    uint32_t seed;
    int first[5];
};

// The first draws after srand(seed) on glibc 2.36.
constexpr sequence_case SEQUENCES[] = {
    // name            seed         first draws
    {"seed 0",         0,           {1804289383, 846930886, 1681692777, 1714636915, 1957747793}},
    {"seed 1",         1,           {1804289383, 846930886, 1681692777, 1714636915, 1957747793}},
    {"seed 42",        42,          {71876166, 708592740, 1483128881, 907283241, 442951012}},
    {"seed 2^31 - 1",  2147483647u, {1065668062, 2142264300, 1066566375, 1064012770, 2141034222}},
    {"seed 2^31",      2147483648u, {1336741213, 1210407648, 1447044896, 337392383, 82502902}},
    {"seed 2^32 - 1",  4294967295u, {254925627, 1205188300, 366127624, 1401405153, 76053476}},
};

class Sequence : public testing::TestWithParam<sequence_case> {};
INSTANTIATE_TEST_SUITE_P(Seeds, Sequence, testing::ValuesIn(SEQUENCES), case_name());

TEST_P(Sequence, FirstDrawsAreGlibcs)
{
    const sequence_case& c = GetParam();
    seed_random(c.seed);
    for (const int expected : c.first) {
        EXPECT_EQ(next_random(), expected);
    }
}

#ifdef __GLIBC__
// Where the C library is glibc, its own rand() is the reference, far into the sequence.
TEST_P(Sequence, AMillionDrawsEqualTheSystemsRand)
{
    const sequence_case& c = GetParam();
    seed_random(c.seed);
    std::srand(c.seed);
    int differing = 0;
    for (int k = 0; k < 1000000; ++k) {
        differing += next_random() != std::rand() ? 1 : 0;
    }
    EXPECT_EQ(differing, 0);
}
#endif

TEST(Random, RestoredStateGoesOnAsTheKeptOne)
{
    seed_random(2027);
    for (int k = 0; k < 1000; ++k) {
        next_random();
    }
    const random_state kept = rng;
    int expected[100];
    for (int& e : expected) {
        e = next_random();
    }
    seed_random(9);
    next_random();
    rng = kept;
    for (const int e : expected) {
        EXPECT_EQ(next_random(), e);
    }
}

TEST(Random, DrawsCoverTheirRangeAndTheLowBits)
{
    seed_random(5);
    int odd = 0;
    int top_half = 0;
    for (int k = 0; k < 10000; ++k) {
        const int r = next_random();
        ASSERT_GE(r, 0);
        odd += r & 1;
        top_half += r >= (1 << 30) ? 1 : 0;
    }
    EXPECT_NEAR(odd, 5000, 300);
    EXPECT_NEAR(top_half, 5000, 300);
}

} // namespace
