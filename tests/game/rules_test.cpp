// Tests of the world rules: each rule runs from a known seed and meets that seed's literal values.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include <SDL.h>
#include <SDL_mixer.h>

#include "game/random.h"
#include "game/rules.h"
#include "game/world.h"
#include "sound/sound.h"
#include "test_sounds.h"

namespace {

// SEED_ROCKS holds literal results for this seed, so a new number here needs new rows there. The
// other tests that use it replay the draws and would follow a change by themselves.
constexpr unsigned SEED = 4242;

// Shared start for the rule tests. The rules work on globals (world, zoom_str, text_zoom, the
// mixer channels), so a test with several cases calls fresh_world again for each one; otherwise
// slots filled or sounds started by one case would be seen by the next.
class RulesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp makes GoogleTest skip the test body, so without an audio device
        // a test stops here and does not go on to report missing sounds.
        ASSERT_TRUE(open_test_audio()) << SDL_GetError();
        fresh_world();
    }

    // Start values everywhere, sound on with the test chunks, every channel quiet.
    static void fresh_world()
    {
        reset_world();
        // Channel -1 means all channels. playing_sounds is compared with exact lists, so a sound
        // left over from an earlier case would count as one started by the rule under test.
        Mix_HaltChannel(-1);
        use_test_sounds();
        use_sound = 1;
    }
};

// These empty subclasses add no state. They give each rule its own suite name, so a filter such as
// AddBit.* runs the tests of one rule.
class AddAsteroid : public RulesTest {};
class ResetLevel : public RulesTest {};
class AddBullet : public RulesTest {};
class AddBit : public RulesTest {};
class AddScore : public RulesTest {};
class HurtAsteroid : public RulesTest {};

// ---- seeded draws ----------------------------------------------------------

// Runs a rule on the freshly seeded sequence and returns the draw that follows it.
template <typename Rule>
int run_seeded(unsigned seed, Rule rule)
{
    seed_random(seed);
    rule();
    return next_random();
}

// `next`, the draw that followed a rule, must be the one after `draws` draws from the
// freshly seeded sequence: a missing or extra draw lands elsewhere.
void expect_draws(unsigned seed, int draws, int next)
{
    seed_random(seed);
    for (int i = 0; i < draws; ++i) {
        next_random();
    }
    EXPECT_EQ(next_random(), next) << "the rule made a different number of draws";
}

// Compares field by field, so a failure names the field and the corner that differ, which the byte
// comparison in same() cannot do.
void expect_rock(const asteroid_rec& got, const asteroid_rec& want)
{
    EXPECT_EQ(got.alive, want.alive);
    EXPECT_EQ(got.size, want.size);
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.y, want.y);
    EXPECT_EQ(got.xm, want.xm);
    EXPECT_EQ(got.ym, want.ym);
    EXPECT_EQ(got.angle, want.angle);
    EXPECT_EQ(got.angle_m, want.angle_m);
    for (int k = 0; k < SHAPE_POINTS; ++k) {
        EXPECT_EQ(got.shape[k].indent, want.shape[k].indent) << "vertex " << k;
        EXPECT_EQ(got.shape[k].angle, want.shape[k].angle) << "vertex " << k;
    }
}

void expect_bit(const bit_rec& got, const bit_rec& want)
{
    EXPECT_EQ(got.timer, want.timer);
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.y, want.y);
    EXPECT_EQ(got.xm, want.xm);
    EXPECT_EQ(got.ym, want.ym);
}

// Compares raw bytes, so a change in any field counts. It suits plain records without padding,
// since padding bytes would be compared too. A failure shows just "false", which is why some
// callers stream the fields after it.
template <typename T>
bool same(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Marks rock slots busy with recognisable contents; bit i of `mask` is slot i.
void fill_rocks(unsigned mask, int alive_value = 1)
{
    for (int i = 0; i < MAX_ASTEROIDS; ++i) {
        // A mask of 0x0005 fills slots 0 and 2. Slots whose bit is clear are left as they were, so
        // they are free only if the world was reset before.
        if ((mask >> i) & 1u) {
            world.asteroids[i] = asteroid_rec{};
            world.asteroids[i].alive = alive_value;
            // Size and position vary with the slot: slot 5 gets size 2 at (55, 35). A record that
            // was moved or overwritten therefore shows up in a comparison with the saved copy.
            world.asteroids[i].size = 1 + i % 4;
            world.asteroids[i].x = 11 * i;
            world.asteroids[i].y = 7 * i;
            world.asteroids[i].xm = 1;
        }
    }
}

// A live rock with a plain outline in `slot`.
void place_rock(int slot, int size, int x, int y, int xm, int ym)
{
    // Clears the whole record first, so angle, spin and outline are 0 whatever the slot held.
    // Tests that also use fill_rocks call it before this, or it would overwrite the placed rock.
    world.asteroids[slot] = asteroid_rec{};
    world.asteroids[slot].alive = 1;
    world.asteroids[slot].size = size;
    world.asteroids[slot].x = x;
    world.asteroids[slot].y = y;
    world.asteroids[slot].xm = xm;
    world.asteroids[slot].ym = ym;
}

// One bit for each slot: 15 slots would give 0x7FFF. The shift needs MAX_ASTEROIDS to be smaller
// than the number of bits in an unsigned.
constexpr unsigned ALL_ROCKS = (1u << MAX_ASTEROIDS) - 1;

// ---- add_asteroid -----------------------------------------------------------

// The rock add_asteroid(-7, 300, 5, 0, 4) stores from SEED: its fourteen draws are the
// turn, the spin and a corner's indent and angle six times, with none for its speed across.
constexpr asteroid_rec SEED_REQUEST_ROCK =
    // alive size  x    y   xm  ym angle spin  shape
    {1,    4,     -7, 300,  5,  0, 345,  -2,  {{1,  11}, {2,  70}, {1, 149}, {0, 217}, {2, 256}, {2, 303}}};
constexpr int DRAWS_PER_ROCK = 14;

TEST_F(AddAsteroid, TakesTheLowestFreeSlotAndStoresTheRequestUnchanged)
{
    struct Case {
        const char* name;
        unsigned busy;
        int busy_value;
        int slot;
    };
    constexpr Case cases[] = {
        {"all free",                  0x0000, 1,  0},
        {"first two busy",            0x0003, 1,  2},
        {"a gap at slot 1",           0x0005, 1,  1},
        {"only the last free",        0x3FFF, 1, 14},
        {"any non-zero alive is busy", 0x000F, -3, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_world();
        fill_rocks(c.busy, c.busy_value);
        asteroid_rec before[MAX_ASTEROIDS];
        std::memcpy(before, world.asteroids, sizeof(before));

        // Off-field position and a zero ym: neither is wrapped nor changed.
        const int next = run_seeded(SEED, [] { add_asteroid(-7, 300, 5, 0, 4); });

        expect_rock(world.asteroids[c.slot], SEED_REQUEST_ROCK);
        expect_draws(SEED, DRAWS_PER_ROCK, next);
        for (int i = 0; i < MAX_ASTEROIDS; ++i) {
            if (i != c.slot) {
                EXPECT_TRUE(same(world.asteroids[i], before[i])) << "slot " << i;
            }
        }
    }
}

TEST_F(AddAsteroid, ZeroXmIsRedrawnToMinusOneOrPlusOne)
{
    bool seen_minus = false;
    bool seen_plus = false;
    for (unsigned seed = 1; seed <= 64; ++seed) {
        SCOPED_TRACE(seed);
        fresh_world();
        seed_random(seed);
        add_asteroid(50, 60, 0, 0, 3);

        EXPECT_TRUE(world.asteroids[0].xm == -1 || world.asteroids[0].xm == 1) << world.asteroids[0].xm;
        EXPECT_EQ(world.asteroids[0].ym, 0);
        seen_minus = seen_minus || world.asteroids[0].xm == -1;
        seen_plus = seen_plus || world.asteroids[0].xm == 1;
    }
    EXPECT_TRUE(seen_minus);
    EXPECT_TRUE(seen_plus);
}

// The rock add_asteroid(50, 60, 0, 0, 3) stores from a seed: the redraws of its zero
// xm come first, one to six of them here, then the fourteen of its turn and outline.
struct zero_xm_case {
    unsigned seed;
    int draws;
    asteroid_rec rock;
};

constexpr zero_xm_case ZERO_XM_ROCKS[] = {
    // seed draws  alive size x   y   xm  ym angle spin shape
    { 2,  15,    {1,    3,   50, 60, -1,  0, 199,  -1, {{2,  21}, {0,  84}, {0, 145}, {0, 202}, {0, 269}, {2, 337}}}},
    {11,  15,    {1,    3,   50, 60,  1,  0,  14,   0, {{2,   3}, {1,  61}, {1, 129}, {1, 200}, {0, 278}, {2, 301}}}},
    { 4,  16,    {1,    3,   50, 60,  1,  0, 154,  -1, {{1,  17}, {0,  63}, {2, 145}, {2, 214}, {1, 244}, {1, 314}}}},
    { 8,  16,    {1,    3,   50, 60, -1,  0, 282,   2, {{0,  13}, {1,  81}, {0, 153}, {1, 201}, {1, 247}, {0, 314}}}},
    { 1,  17,    {1,    3,   50, 60, -1,  0, 115,   2, {{1,  26}, {0,  69}, {1, 122}, {1, 190}, {1, 243}, {1, 320}}}},
    {10,  17,    {1,    3,   50, 60,  1,  0, 125,  -3, {{2,  35}, {1,  87}, {2, 143}, {2, 188}, {0, 264}, {1, 300}}}},
    {39,  20,    {1,    3,   50, 60,  1,  0, 131,  -2, {{1,  11}, {1,  64}, {1, 132}, {1, 219}, {0, 241}, {0, 312}}}},
};

TEST_F(AddAsteroid, ARedrawnXmComesBeforeTheTurnAndTheOutline)
{
    for (const zero_xm_case& c : ZERO_XM_ROCKS) {
        SCOPED_TRACE(c.seed);
        fresh_world();
        const int next = run_seeded(c.seed, [] { add_asteroid(50, 60, 0, 0, 3); });

        expect_rock(world.asteroids[0], c.rock);
        expect_draws(c.seed, c.draws, next);
    }
}

TEST_F(AddAsteroid, FullFieldStoresNothingButStillRedrawsAZeroXm)
{
    struct Case {
        const char* name;
        unsigned seed;
        int xm;
        int draws;
    };
    constexpr Case cases[] = {
        // name                                seed  xm  draws
        {"zero xm: non-zero at the first draw",  2,   0,  1},
        {"zero xm: redrawn once",                4,   0,  2},
        {"zero xm: redrawn twice",               1,   0,  3},
        {"zero xm: redrawn five times",         39,   0,  6},
        {"non-zero xm: no draw at all",          1,  -8,  0},
        {"non-zero xm, another seed",           39,  -8,  0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_world();
        fill_rocks(ALL_ROCKS);
        asteroid_rec before[MAX_ASTEROIDS];
        std::memcpy(before, world.asteroids, sizeof(before));

        const int next = run_seeded(c.seed, [&] { add_asteroid(1, 2, c.xm, 3, 2); });

        EXPECT_EQ(std::memcmp(before, world.asteroids, sizeof(before)), 0);
        expect_draws(c.seed, c.draws, next);
    }
}

// ---- reset_level --------------------------------------------------------------

// The ten rocks reset_level places first from SEED, as add_asteroid stores them; a level
// of n rocks has the first n. Each takes twenty draws, six for its place, speed and size
// and fourteen for its turn and outline, as none has a speed across of 0 to draw again.
constexpr asteroid_rec SEED_ROCKS[MAX_LEVEL_ROCKS] = {
    // alive size  x    y    xm  ym angle spin  shape
    {1,    3,    225, 223,  -8,  4, 166,  -2,  {{0,  37}, {2,  76}, {2, 123}, {0, 213}, {1, 254}, {1, 306}}},
    {1,    4,    161,  10,  -8,  3, 169,  -1,  {{2,   2}, {2,  82}, {1, 159}, {2, 189}, {2, 271}, {2, 309}}},
    {1,    2,     21, 207,   4, -1, 180,   0,  {{0,  24}, {1,  68}, {2, 152}, {2, 213}, {2, 257}, {2, 315}}},
    {1,    4,    251, 225, -16,  3, 157,  -1,  {{1,  27}, {0,  78}, {2, 124}, {1, 201}, {1, 257}, {1, 336}}},
    {1,    4,     73,  21,  16,  2, 197,   0,  {{0,  26}, {0,  84}, {1, 131}, {1, 200}, {0, 249}, {2, 331}}},
    {1,    4,    188, 225,   8,  2, 307,   1,  {{2,   5}, {2,  69}, {0, 122}, {0, 204}, {0, 250}, {1, 319}}},
    {1,    2,    316, 214,  -4,  2, 181,   0,  {{2,  19}, {0,  96}, {1, 156}, {1, 198}, {2, 270}, {0, 310}}},
    {1,    4,    116, 235, -16,  4, 351,  -3,  {{2,  23}, {0,  82}, {2, 155}, {2, 204}, {0, 276}, {0, 311}}},
    {1,    2,    167,  22,  -4, -1, 263,  -3,  {{2,   4}, {2,  81}, {0, 137}, {2, 193}, {0, 252}, {1, 327}}},
    {1,    4,     27,  34,  12,  3, 193,  -1,  {{1,  21}, {1,  80}, {0, 156}, {2, 193}, {2, 272}, {1, 324}}},
};
// Holds for the rocks of SEED alone. With another seed a rock might draw a speed across of 0, and
// its redraws would come on top of the twenty.
constexpr int DRAWS_PER_SEED_ROCK = 20;

TEST_F(ResetLevel, FreesEverySlotAndPlacesTheLevelsRocks)
{
    struct Case {
        int level;
        int rocks;
        const char* message;
    };
    constexpr Case cases[] = {
        {1,        2,  "LEVEL 1"},
        {2,        3,  "LEVEL 2"},
        {0,        1,  "LEVEL 0"},
        {9,        10, "LEVEL 9"},
        {10,       10, "LEVEL 10"},
        {50,       10, "LEVEL 50"},
        {-1,       0,  "LEVEL -1"},
        {-7,       0,  "LEVEL -7"},
        {INT_MAX,  10, "LEVEL 2147483647"},
        {INT_MIN,  0,  "LEVEL -2147483648"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        fresh_world();
        world.level = c.level;
        fill_rocks(ALL_ROCKS);
        for (bullet_rec& bullet : world.bullets) {
            bullet = {12, 40, 50, 1, 2};
        }
        for (bit_rec& bit : world.bits) {
            bit = {9, 60, 70, 3, 4};
        }
        std::strcpy(zoom_str, "EXTRA LIFE");
        text_zoom = 3;

        const int next = run_seeded(SEED, [] { reset_level(); });

        for (int i = 0; i < c.rocks; ++i) {
            SCOPED_TRACE(i);
            expect_rock(world.asteroids[i], SEED_ROCKS[i]);
        }
        expect_draws(SEED, DRAWS_PER_SEED_ROCK * c.rocks, next);

        for (int i = c.rocks; i < MAX_ASTEROIDS; ++i) {
            EXPECT_EQ(world.asteroids[i].alive, 0) << "slot " << i;
        }
        // Freeing a slot clears its first field only.
        for (const bullet_rec& bullet : world.bullets) {
            EXPECT_TRUE(same(bullet, bullet_rec{0, 40, 50, 1, 2}));
        }
        for (const bit_rec& bit : world.bits) {
            EXPECT_TRUE(same(bit, bit_rec{0, 60, 70, 3, 4}));
        }
        EXPECT_STREQ(zoom_str, c.message);
        EXPECT_EQ(text_zoom, 40);
        EXPECT_TRUE(playing_sounds().empty());
    }
}

TEST_F(ResetLevel, RocksStartInTheTopOrBottomBandWithSizesTwoToFour)
{
    bool seen_top = false;
    bool seen_bottom = false;
    bool seen_size[5] = {};
    for (unsigned seed = 1; seed <= 20; ++seed) {
        fresh_world();
        world.level = 50;
        seed_random(seed);
        reset_level();
        for (int i = 0; i < MAX_LEVEL_ROCKS; ++i) {
            SCOPED_TRACE(seed);
            const asteroid_rec& rock = world.asteroids[i];
            ASSERT_EQ(rock.alive, 1);
            const bool top = rock.y >= 0 && rock.y <= 39;
            const bool bottom = rock.y >= 200 && rock.y <= 239;
            EXPECT_TRUE(top || bottom) << rock.y;
            seen_top = seen_top || top;
            seen_bottom = seen_bottom || bottom;
            ASSERT_GE(rock.size, 2);
            ASSERT_LE(rock.size, 4);
            seen_size[rock.size] = true;
            EXPECT_GE(rock.x, 0);
            EXPECT_LE(rock.x, 319);
            EXPECT_NE(rock.xm, 0);
            EXPECT_TRUE(rock.xm % 4 == 0 || rock.xm == 1 || rock.xm == -1) << rock.xm;
            EXPECT_GE(rock.xm, -16);
            EXPECT_LE(rock.xm, 16);
            EXPECT_GE(rock.ym, -4);
            EXPECT_LE(rock.ym, 4);
        }
    }
    EXPECT_TRUE(seen_top);
    EXPECT_TRUE(seen_bottom);
    EXPECT_TRUE(seen_size[2] && seen_size[3] && seen_size[4]);
}

// ---- add_bullet ----------------------------------------------------------------

TEST_F(AddBullet, VelocityIsTheHeadingTimesFivePlusTheShootersShiftedVelocity)
{
    struct Case {
        int angle;
        int ship_xm, ship_ym;  // ship units
        int xm, ym;            // pixels per frame
    };
    constexpr Case cases[] = {
        // angle ship_xm ship_ym   xm  ym
        {  90,     0,      0,      0,  -5},  // straight up
        {  90,    32,    -17,      2,  -7},  // -17 >> 4 is -2
        {  90,    -1,     -1,     -1,  -6},  // a sixteenth backwards is a whole pixel
        {  10,     0,      0,      4,   0},  // (1014 * 5) >> 10
        {   0,     0,      0,      5,   0},
        {   0,   -17,     15,      3,   0},
        { 100,     0,      0,     -1,  -4},  // (-117 * 5) >> 10 rounds down to -1
        { 180,     0,      0,     -5,   0},
        { 270,     0,      0,      0,   5},  // (-1014 * 5) >> 10 is -5
        { 359,     0,      0,      4,   1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        fresh_world();

        const int next = run_seeded(SEED, [&] { add_bullet(160, 120, c.angle, c.ship_xm, c.ship_ym); });

        EXPECT_TRUE(same(world.bullets[0], bullet_rec{BULLET_LIFE, 160, 120, c.xm, c.ym}))
            << world.bullets[0].timer << " " << world.bullets[0].x << " " << world.bullets[0].y << " "
            << world.bullets[0].xm << " " << world.bullets[0].ym;
        EXPECT_EQ(playing_sounds(), std::vector<int>{SND_BULLET});
        expect_draws(SEED, 0, next);
    }
}

TEST_F(AddBullet, TakesTheFirstSlotWhoseTimerIsZeroOrLess)
{
    struct Case {
        const char* name;
        int timers[MAX_BULLETS];
        int slot;  // -1: nothing fired
    };
    // A timer of 1 still counts as in flight, and 0 or below as free. In the row {-1, 30, 30} a
    // test for "timer == 0" would find no free slot and fire nothing.
    constexpr Case cases[] = {
        {"all free",                {0,  0,  0},  0},
        {"first free at -1",        {-1, 30, 30}, 0},
        {"second free",             {5,  -1, 7},  1},
        {"third free",              {1,  1,  0},  2},
        {"all in flight",           {30, 30, 30}, -1},
        {"all in their last frame", {1,  1,  1},  -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_world();
        for (int i = 0; i < MAX_BULLETS; ++i) {
            world.bullets[i] = {c.timers[i], 1, 2, 3, 4};
        }
        bullet_rec before[MAX_BULLETS];
        std::memcpy(before, world.bullets, sizeof(before));

        // Heading 0 from a ship at rest gives the velocity (5, 0) expected below.
        add_bullet(20, 30, 0, 0, 0);

        for (int i = 0; i < MAX_BULLETS; ++i) {
            if (i == c.slot) {
                EXPECT_TRUE(same(world.bullets[i], bullet_rec{BULLET_LIFE, 20, 30, 5, 0})) << "slot " << i;
            } else {
                EXPECT_TRUE(same(world.bullets[i], before[i])) << "slot " << i;
            }
        }
        const std::vector<int> expected = c.slot < 0 ? std::vector<int>{} : std::vector<int>{SND_BULLET};
        EXPECT_EQ(playing_sounds(), expected);
    }
}

TEST_F(AddBullet, AFourthShotDoesNothingAndPlaysNothing)
{
    add_bullet(10, 10, 0, 0, 0);
    add_bullet(20, 20, 90, 0, 0);
    add_bullet(30, 30, 180, 0, 0);
    EXPECT_EQ(playing_sounds(), (std::vector<int>{SND_BULLET, SND_BULLET, SND_BULLET}));
    bullet_rec before[MAX_BULLETS];
    std::memcpy(before, world.bullets, sizeof(before));
    // Silences the first three shots. Otherwise their sounds would still be listed after the
    // fourth call, and the check for silence could not tell them from a new one.
    Mix_HaltChannel(-1);

    add_bullet(40, 40, 270, 0, 0);

    EXPECT_EQ(std::memcmp(before, world.bullets, sizeof(before)), 0);
    EXPECT_TRUE(playing_sounds().empty());
}

// ---- add_bit -----------------------------------------------------------------------

TEST_F(AddBit, TakesTheLowestSlotWhoseTimerIsZeroOrLess)
{
    struct Case {
        const char* name;
        int busy;        // slots 0..busy-1 have a timer above 0
        int free_timer;  // the timer of the other slots
        int slot;        // -1: nothing made
    };
    constexpr Case cases[] = {
        {"all free",           0,  0,  0},
        {"three busy",         3,  0,  3},
        {"free at -1",         1,  -1, 1},
        {"only the last free", 24, 0,  24},
        {"all busy",           25, 0,  -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_world();
        for (int i = 0; i < MAX_BITS; ++i) {
            world.bits[i] = {i < c.busy ? 1 + i : c.free_timer, 5, 6, 7, 8};
        }
        bit_rec before[MAX_BITS];
        std::memcpy(before, world.bits, sizeof(before));

        const int next = run_seeded(SEED, [] { add_bit(-3, 250, -2, 9); });

        for (int i = 0; i < MAX_BITS; ++i) {
            if (i == c.slot) {
                EXPECT_TRUE(same(world.bits[i], bit_rec{BIT_LIFE, -3, 250, -2, 9})) << "slot " << i;
            } else {
                EXPECT_TRUE(same(world.bits[i], before[i])) << "slot " << i;
            }
        }
        expect_draws(SEED, 0, next);
        EXPECT_TRUE(playing_sounds().empty());
    }
}

// ---- add_score ---------------------------------------------------------------------

TEST_F(AddScore, AnExtraLifeOnReachingAFurtherMultipleOfTenThousand)
{
    struct Case {
        const char* name;
        int score, points;
        int new_score;
        bool life;
    };
    constexpr Case cases[] = {
        {"lands exactly on 10000",      9980,  20,    10000, true},
        {"one short of 10000",          9979,  20,    9999,  false},
        {"from 10000 itself",           10000, 20,    10020, false},
        {"one point over the line",     9999,  1,     10000, true},
        {"onto 20000",                  19999, 1,     20000, true},
        {"nothing added",               0,     0,     0,     false},
        {"no multiple reached",         25000, 33,    25033, false},
        {"two multiples, one life",     9990,  20020, 30010, true},
        // The limit is a multiple of 10000; points beyond it are not added.
        {"onto the limit",              SCORE_LIMIT - 20, 20, SCORE_LIMIT,     true},
        {"past the limit",              SCORE_LIMIT - 30, 50, SCORE_LIMIT,     true},
        {"at the limit",                SCORE_LIMIT,      50, SCORE_LIMIT,     false},
        {"just below the limit",        SCORE_LIMIT - 51, 50, SCORE_LIMIT - 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_world();
        world.score = c.score;
        world.lives = 2;
        std::strcpy(zoom_str, "LEVEL 7");
        text_zoom = 12;

        const int next = run_seeded(SEED, [&] { add_score(c.points); });

        EXPECT_EQ(world.score, c.new_score);
        EXPECT_EQ(world.lives, c.life ? 3 : 2);
        EXPECT_STREQ(zoom_str, c.life ? "EXTRA LIFE" : "LEVEL 7");
        EXPECT_EQ(text_zoom, c.life ? 40 : 12);
        const std::vector<int> expected = c.life ? std::vector<int>{SND_EXTRALIFE} : std::vector<int>{};
        EXPECT_EQ(playing_sounds(), expected);
        expect_draws(SEED, 0, next);
    }
}

// A player who scores on for months after the limit: the score stays there.
TEST_F(AddScore, PointsForMonthsPastTheLimitLeaveTheScoreThere)
{
    // One step below the limit, so exactly one more life can be earned. The calls offer 150
    // million points; once the limit is reached, the remaining calls must add neither points nor
    // lives.
    world.score = SCORE_LIMIT - EXTRA_LIFE_STEP;
    world.lives = 3;
    for (int i = 0; i < 3000000; ++i) {
        add_score(50);
    }
    EXPECT_EQ(world.score, SCORE_LIMIT);
    EXPECT_EQ(world.lives, 4);
}

TEST_F(AddScore, ExtraLifeMessageReplacesALongerOneWholly)
{
    // The old text has 17 characters and the new one 10. If the new text were written without its
    // terminating zero, the string would read "EXTRA LIFE7483648".
    std::strcpy(zoom_str, "LEVEL -2147483648");
    world.score = 9999;
    add_score(1);
    EXPECT_STREQ(zoom_str, "EXTRA LIFE");
}

// ---- hurt_asteroid -----------------------------------------------------------------

TEST_F(HurtAsteroid, ScoresSoundsAndSplitsBySize)
{
    // The children of a rock at (100, 80) moving (3, -2), hit at (2, 1), from SEED:
    // combined velocity (5, -1), so (5 / 2, -1) and (5, -1 / 2), with no redraw. Their
    // size, one less than the rock's, is set by each case.
    constexpr asteroid_rec children[2] = {
        // alive size  x    y   xm  ym angle spin  shape
        {1,    0,    100, 80,  2, -1, 345,  -2,  {{1,  11}, {2,  70}, {1, 149}, {0, 217}, {2, 256}, {2, 303}}},
        {1,    0,    100, 80,  5,  0, 336,   0,  {{1,  14}, {1,  66}, {0, 130}, {1, 188}, {1, 266}, {1, 304}}},
    };
    struct Case {
        int size;
        int points;
        int sound;
        int children;
        int draws;
    };
    constexpr Case cases[] = {
        // size points sound     children draws
        {1,    50,    SND_AST1, 0,       0 },
        {2,    33,    SND_AST2, 2,       28},
        {3,    25,    SND_AST3, 2,       28},
        {4,    20,    SND_AST4, 2,       28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        fresh_world();
        world.lives = 3;
        place_rock(0, c.size, 100, 80, 3, -2);
        asteroid_rec hit = world.asteroids[0];

        const int next = run_seeded(SEED, [] { hurt_asteroid(0, 2, 1, 0); });

        EXPECT_EQ(world.score, c.points);
        EXPECT_EQ(world.lives, 3);
        hit.alive = 0;
        EXPECT_TRUE(same(world.asteroids[0], hit)) << "only alive changes in the hit rock";
        EXPECT_EQ(playing_sounds(), std::vector<int>{c.sound});

        for (int k = 0; k < c.children; ++k) {
            SCOPED_TRACE(k);
            asteroid_rec child = children[k];
            child.size = c.size - 1;
            expect_rock(world.asteroids[1 + k], child);
        }
        expect_draws(SEED, c.draws, next);
        for (int i = 1 + c.children; i < MAX_ASTEROIDS; ++i) {
            EXPECT_EQ(world.asteroids[i].alive, 0) << "slot " << i;
        }
    }
}

TEST_F(HurtAsteroid, ChildrenGetTheHitAddedWithTruncatingHalves)
{
    // A rock of size 3 at (40, 220); its children from SEED. A zero xm is redrawn to
    // -1 or +1 before the child's turn and outline.
    struct Case {
        const char* name;
        int rock_xm, rock_ym;
        int hit_xm, hit_ym;
        int draws;
        asteroid_rec first, second;
    };
    constexpr Case cases[] = {
        //                              rock     hit    draws
        //   alive size  x    y   xm  ym angle spin  shape
        {"halving to zero is redrawn",  3,  1,  -4,  0,  29,
         {1,    2,    40, 220, -1,  1, 223,  -2,  {{2,  24}, {1,  66}, {1, 127}, {2, 197}, {1, 253}, {1, 316}}},
         {1,    2,    40, 220, -1,  0, 273,   1,  {{0,   4}, {1,  61}, {0, 148}, {2, 194}, {2, 249}, {2, 305}}}},
        {"negative halves truncate",   -5, -3,   0,  0,  28,
         {1,    2,    40, 220, -2, -3, 345,  -2,  {{1,  11}, {2,  70}, {1, 149}, {0, 217}, {2, 256}, {2, 303}}},
         {1,    2,    40, 220, -5, -1, 336,   0,  {{1,  14}, {1,  66}, {0, 130}, {1, 188}, {1, 266}, {1, 304}}}},
        {"hit adds to the rock",        7,  4,   2, -9,  28,
         {1,    2,    40, 220,  4, -5, 345,  -2,  {{1,  11}, {2,  70}, {1, 149}, {0, 217}, {2, 256}, {2, 303}}},
         {1,    2,    40, 220,  9, -2, 336,   0,  {{1,  14}, {1,  66}, {0, 130}, {1, 188}, {1, 266}, {1, 304}}}},
        {"half of one is zero",         1,  0,   0,  0,  29,
         {1,    2,    40, 220, -1,  0, 223,  -2,  {{2,  24}, {1,  66}, {1, 127}, {2, 197}, {1, 253}, {1, 316}}},
         {1,    2,    40, 220,  1,  0, 273,   1,  {{0,   4}, {1,  61}, {0, 148}, {2, 194}, {2, 249}, {2, 305}}}},
        {"both children redrawn",       0,  2,   0,  0,  30,
         {1,    2,    40, 220, -1,  2, 223,  -2,  {{2,  24}, {1,  66}, {1, 127}, {2, 197}, {1, 253}, {1, 316}}},
         {1,    2,    40, 220, -1,  1, 322,  -3,  {{1,   6}, {0,  70}, {1, 128}, {1, 206}, {1, 244}, {2, 302}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_world();
        place_rock(0, 3, 40, 220, c.rock_xm, c.rock_ym);

        const int next = run_seeded(SEED, [&] { hurt_asteroid(0, c.hit_xm, c.hit_ym, 0); });

        expect_rock(world.asteroids[1], c.first);
        expect_rock(world.asteroids[2], c.second);
        expect_draws(SEED, c.draws, next);
    }
}

TEST_F(HurtAsteroid, ChildrenTakeTheLowestFreeSlotsButNeverTheHitRocks)
{
    // The children of a rock of size 2 at (30, 20) moving (0, 2), hit at (0, 0), from
    // SEED when both find a slot: each redraws its zero xm once.
    constexpr asteroid_rec first =
        // alive size  x    y   xm  ym angle spin  shape
        {1,    1,     30, 20, -1,  2, 223,  -2,  {{2,  24}, {1,  66}, {1, 127}, {2, 197}, {1, 253}, {1, 316}}};
    constexpr asteroid_rec second =
        {1,    1,     30, 20, -1,  1, 322,  -3,  {{1,   6}, {0,  70}, {1, 128}, {1, 206}, {1, 244}, {2, 302}}};
    struct Case {
        const char* name;
        unsigned busy;  // besides the hit rock
        int rock_slot;
        int first_slot, second_slot;  // -1: not made
        int draws;
    };
    constexpr Case cases[] = {
        // name                        busy                   rock first second draws
        {"next two slots",            0x0000,                 0,   1,    2,     30},
        {"after busy slots",          0x0007,                 3,   4,    5,     30},
        {"around a busy slot",        0x0002,                 0,   2,    3,     30},
        // A child with no slot still redraws its zero xm, then draws nothing more.
        {"one free slot: first only", ALL_ROCKS & ~(1u << 9), 0,   9,    -1,    16},
        {"no free slot",              ALL_ROCKS,              4,   -1,   -1,    4 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_world();
        fill_rocks(c.busy);
        place_rock(c.rock_slot, 2, 30, 20, 0, 2);
        asteroid_rec before[MAX_ASTEROIDS];
        std::memcpy(before, world.asteroids, sizeof(before));

        const int next = run_seeded(SEED, [&] { hurt_asteroid(c.rock_slot, 0, 0, 0); });

        expect_draws(SEED, c.draws, next);
        EXPECT_EQ(world.asteroids[c.rock_slot].alive, 0);
        for (int i = 0; i < MAX_ASTEROIDS; ++i) {
            if (i == c.first_slot) {
                expect_rock(world.asteroids[i], first);
            } else if (i == c.second_slot) {
                expect_rock(world.asteroids[i], second);
            } else if (i != c.rock_slot) {
                EXPECT_TRUE(same(world.asteroids[i], before[i])) << "slot " << i;
            }
        }
    }
}

// The debris of each case below from SEED, four draws a particle: x, y, xm, ym.
constexpr bit_rec DEBRIS_SIZE_2[] = {
    // timer     x     y   xm  ym
    {BIT_LIFE,   91,   97,  1,  3},
    {BIT_LIFE,   88,   92,  4, -1},
    {BIT_LIFE,   91,   89,  5,  2},
    {BIT_LIFE,   95,   91,  0,  1},
    {BIT_LIFE,   86,   96,  4,  2},
    {BIT_LIFE,   91,   88,  4,  0},
};
constexpr bit_rec DEBRIS_SIZE_1[] = {
    // timer     x     y   xm  ym
    {BIT_LIFE,   98,  104,  0,  1},
    {BIT_LIFE,   95,   99,  0,  0},
    {BIT_LIFE,   98,   96,  1,  0},
};
constexpr bit_rec DEBRIS_SIZE_3[] = {
    // timer     x     y   xm  ym
    {BIT_LIFE,   34,  190, -1,  2},
    {BIT_LIFE,   31,  185, -1,  7},
    {BIT_LIFE,   34,  182,  0,  4},
    {BIT_LIFE,   38,  184, -2,  3},
    {BIT_LIFE,   29,  189,  2,  4},
    {BIT_LIFE,   34,  181, -1,  2},
    {BIT_LIFE,   31,  189,  2,  8},
    {BIT_LIFE,   32,  191,  0,  6},
    {BIT_LIFE,   38,  180,  3,  6},
};
constexpr bit_rec DEBRIS_SIZE_4[] = {
    // timer     x     y   xm  ym
    {BIT_LIFE,  -23,  -17,  3,  7},
    {BIT_LIFE,  -26,  -22,  6, -3},
    {BIT_LIFE,  -23,  -25,  1,  0},
    {BIT_LIFE,  -19,  -23, -4,  5},
    {BIT_LIFE,  -28,  -18,  0,  6},
    {BIT_LIFE,  -23,  -26,  0,  4},
    {BIT_LIFE,  -26,  -18, -3,  4},
    {BIT_LIFE,  -25,  -16,  4,  2},
    {BIT_LIFE,  -19,  -27,  1,  5},
    {BIT_LIFE,  -21,  -25, -2, -3},
    {BIT_LIFE,  -23,  -25,  5, -2},
    {BIT_LIFE,  -22,  -25, -4,  5},
};

TEST_F(HurtAsteroid, DebrisStartsAroundTheCentreWithAThirdOfTheCombinedVelocity)
{
    struct Case {
        int size;
        int x, y, rock_xm, rock_ym, hit_xm, hit_ym;
        int low_x, low_y, low_xm, low_ym;  // lowest start and velocity of a particle
        int spread;                        // velocities go up to low + spread - 1
        std::span<const bit_rec> debris;   // three particles a size unit
    };
    constexpr Case cases[] = {
        // size   x    y  rxm rym hxm hym   lx   ly  lxm lym spread debris
        {  2,   100, 100,  3,  0,  4,  0,   86,  86,  0, -2,   6,    DEBRIS_SIZE_2},
        {  1,   100, 100,  0,  0,  0,  0,   93,  93, -1, -1,   3,    DEBRIS_SIZE_1},
        {  3,    50, 200, -3,  2, -4,  8,   29, 179, -5,  0,   9,    DEBRIS_SIZE_3},  // -7 / 3 is -2
        {  4,     0,   0,  1, -1,  1, -1,  -28, -28, -4, -4,  12,    DEBRIS_SIZE_4},  // -2 / 3 is 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        fresh_world();
        // A full field, so the children take no draws and the debris draws come first.
        fill_rocks(ALL_ROCKS);
        place_rock(0, c.size, c.x, c.y, c.rock_xm, c.rock_ym);
        const int n_bits = static_cast<int>(c.debris.size());

        const int next = run_seeded(SEED, [&] { hurt_asteroid(0, c.hit_xm, c.hit_ym, n_bits); });

        for (int i = 0; i < n_bits; ++i) {
            SCOPED_TRACE(i);
            expect_bit(world.bits[i], c.debris[i]);
            EXPECT_GE(world.bits[i].x, c.low_x);
            EXPECT_LE(world.bits[i].x, c.low_x + 13);
            EXPECT_GE(world.bits[i].y, c.low_y);
            EXPECT_LE(world.bits[i].y, c.low_y + 13);
            EXPECT_GE(world.bits[i].xm, c.low_xm);
            EXPECT_LT(world.bits[i].xm, c.low_xm + c.spread);
            EXPECT_GE(world.bits[i].ym, c.low_ym);
            EXPECT_LT(world.bits[i].ym, c.low_ym + c.spread);
        }
        expect_draws(SEED, 4 * n_bits, next);
        for (int i = n_bits; i < MAX_BITS; ++i) {
            EXPECT_EQ(world.bits[i].timer, 0) << "slot " << i;
        }
    }
}

TEST_F(HurtAsteroid, TwentyFiveParticlesMakeAllHundredDrawsWithFewerFreeSlots)
{
    // The first five of the 25 particles from SEED, each in the next free slot; the
    // other twenty find none, but their draws are made all the same.
    struct stored_bit {
        int slot;
        bit_rec bit;
    };
    constexpr stored_bit stored[] = {
        // slot  timer      x    y  xm  ym
        { 2,    {BIT_LIFE,  58,  74,  1,  1}},
        { 7,    {BIT_LIFE,  55,  69,  1,  0}},
        {11,    {BIT_LIFE,  58,  66,  2,  0}},
        {20,    {BIT_LIFE,  62,  68,  0, -1}},
        {24,    {BIT_LIFE,  53,  73,  1,  0}},
    };
    for (int i = 0; i < MAX_BITS; ++i) {
        world.bits[i] = {3, i, i, 0, 0};
    }
    for (const stored_bit& s : stored) {
        world.bits[s.slot].timer = 0;
    }
    bit_rec before[MAX_BITS];
    std::memcpy(before, world.bits, sizeof(before));
    place_rock(0, 1, 60, 70, 2, -1);

    // The ship hitting at (1, 1) pixels per frame: combined (3, 0), a third (1, 0).
    const int next = run_seeded(SEED, [] { hurt_asteroid(0, 1, 1, 25); });

    for (const stored_bit& s : stored) {
        SCOPED_TRACE(s.slot);
        expect_bit(world.bits[s.slot], s.bit);
        before[s.slot] = world.bits[s.slot];
    }
    expect_draws(SEED, 100, next);
    EXPECT_EQ(std::memcmp(before, world.bits, sizeof(before)), 0) << "a busy slot changed";
}

TEST_F(HurtAsteroid, NoParticlesMeansNoDebrisDraws)
{
    constexpr int counts[] = {0, -1, -25};
    for (int n_bits : counts) {
        SCOPED_TRACE(n_bits);
        fresh_world();
        place_rock(3, 1, 10, 10, 1, 0);

        const int next = run_seeded(SEED, [&] { hurt_asteroid(3, 0, 0, n_bits); });

        expect_draws(SEED, 0, next);
        for (const bit_rec& bit : world.bits) {
            EXPECT_EQ(bit.timer, 0);
        }
        EXPECT_EQ(world.asteroids[3].alive, 0);
        EXPECT_EQ(world.score, 50);
    }
}

TEST_F(HurtAsteroid, ALifeEarnedByTheRockComesBeforeItsSound)
{
    fill_rocks(ALL_ROCKS);
    // A rock of size 4 is worth 20 points, which takes the score from 9980 to exactly 10000 and
    // earns the life within the same call.
    place_rock(0, 4, 160, 20, 4, 0);
    world.score = 9980;
    world.lives = 1;
    world.level = 3;
    std::strcpy(zoom_str, "LEVEL 3");
    text_zoom = 0;

    hurt_asteroid(0, 3, 0, 0);

    EXPECT_EQ(world.score, 10000);
    EXPECT_EQ(world.lives, 2);
    EXPECT_STREQ(zoom_str, "EXTRA LIFE");
    EXPECT_EQ(text_zoom, 40);
    // The lowest free channel goes to the first effect started.
    EXPECT_EQ(playing_sounds(), (std::vector<int>{SND_EXTRALIFE, SND_AST4}));
}

} // namespace
