// Games left running for weeks: the world set where months of play would leave it, then
// driven through the real frames, saved and loaded again.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

#include "fixture.h"
#include "game/world.h"
#include "save/state.h"
#include "test_files.h"

namespace {

// What a saved game may hold on each axis: a bullet, and what one hit adds to a rock;
// a rock by size, one hit faster for each split from the largest; debris.
constexpr int32_t BULLET_TOP = 1 << 27;
constexpr int32_t ROCK_TOP[5] = {0, 4 * BULLET_TOP, 3 * BULLET_TOP, 2 * BULLET_TOP, BULLET_TOP};

// The slot of a far rock that keeps the field from being cleared.
constexpr int SPARE_SLOT = 14;

// Where a move by v from p lands on a wrapping axis of n, worked out in 64 bits.
int land(int p, int64_t v, int n)
{
    return static_cast<int>(((p + v) % n + n) % n);
}

class LongRunTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        place_rock(SPARE_SLOT, 20, 200, 1);
    }

    // Saves the world, loads it back over a cleared one and expects it whole and
    // without a word on standard error.
    void expect_saved_and_loaded(const char* when)
    {
        SCOPED_TRACE(when);
        test_files::temp_dir home;
        const std::string path = (home.path / ".starshards-state").string();
        const world_rec before = world;
        save_state(path.c_str());
        world = {};
        testing::internal::CaptureStderr();
        load_state(path.c_str());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the game refused its own file";
        const world_rec after = world;
        EXPECT_EQ(std::memcmp(&after, &before, sizeof before), 0) << "the loaded world differs";
    }
};

// ---- the ship's speed ---------------------------------------------------------

struct hold_case {
    int angle;
    int32_t ship_rec::*axis;
    int sign;
};

constexpr hold_case HOLDS[] = {
    {0,   &ship_rec::xm, +1},
    {180, &ship_rec::xm, -1},
    {90,  &ship_rec::ym, -1},
    {270, &ship_rec::ym, +1},
};

// Three ship units a frame short of the limit, thrust still adds as ever; from there
// the speed stays at the limit for as long as thrust is held, and the drag after it
// works on the limit without overflowing.
TEST_F(LongRunTest, ThrustHeldForWeeksKeepsTheSpeedAtTheLimit)
{
    for (const hold_case& c : HOLDS) {
        SCOPED_TRACE(c.angle);
        SetUp();
        world.ship.angle = c.angle;
        world.ship.*c.axis = c.sign * (SHIP_SPEED_LIMIT - 4);
        enter();
        push_key(SDL_KEYDOWN, SDLK_UP);
        frames(1);
        EXPECT_EQ(world.ship.*c.axis, c.sign * (SHIP_SPEED_LIMIT - 1));
        frames(18);
        EXPECT_EQ(world.ship.*c.axis, c.sign * SHIP_SPEED_LIMIT);
        expect_saved_and_loaded("thrusting at the limit");
        push_key(SDL_KEYUP, SDLK_UP);
        frames(1);
        ASSERT_EQ(loop.frame_count, 20);
        EXPECT_EQ(world.ship.*c.axis, c.sign * (7 * SHIP_SPEED_LIMIT / 8)) << "the drag of frame 20";
    }
}

// ---- the frame counter -----------------------------------------------------------

// Past the largest count an int holds, the drag still comes every 20th frame, the
// rocks still move every 4th and the zoom message still shrinks every 2nd.
TEST_F(LongRunTest, FrameCountKeepsEveryCadencePastTheLargestInt)
{
    constexpr int64_t FIRST = INT_MAX - 30;
    world.asteroids[SPARE_SLOT].xm = 1;
    world.ship.xm = 1 << 20;
    text_zoom = ZOOM_START;
    enter();
    loop.frame_count = static_cast<int>(FIRST - 1);
    for (int64_t frame = FIRST; frame < FIRST + 60; ++frame) {
        SCOPED_TRACE(frame);
        const int xm = world.ship.xm;
        const int rock_x = world.asteroids[SPARE_SLOT].x;
        const int zoom = text_zoom;
        frames(1);
        ASSERT_GE(loop.frame_count, 1);
        EXPECT_EQ(world.ship.xm, frame % 20 == 0 ? 7 * xm / 8 : xm);
        EXPECT_EQ(world.asteroids[SPARE_SLOT].x, frame % 4 == 0 ? rock_x + 1 : rock_x);
        EXPECT_EQ(text_zoom, frame % 2 == 0 ? zoom - 1 : zoom);
    }
}

// ---- the level ------------------------------------------------------------------------

TEST_F(LongRunTest, LevelStopsRisingAtTheLargestInt)
{
    world.level = INT_MAX - 1;
    world.asteroids[SPARE_SLOT].alive = 0;
    enter();
    for (int clear = 0; clear < 3; ++clear) {
        SCOPED_TRACE(clear);
        for (asteroid_rec& a : world.asteroids) {
            a.alive = 0;
        }
        frames(1);
        EXPECT_EQ(world.level, INT_MAX);
        int rocks = 0;
        for (const asteroid_rec& a : world.asteroids) {
            rocks += a.alive ? 1 : 0;
        }
        EXPECT_EQ(rocks, 10);
        EXPECT_STREQ(zoom_str, "LEVEL 2147483647");
    }
}

// ---- the score ------------------------------------------------------------------------

// A bullet just fired at a still size-1 rock right ahead, which it hits in its first step.
void shoot_small_rock(int slot)
{
    place_rock(slot, 160, 110, 1);
    world.bullets[0] = {BULLET_LIFE, 160, 115, 0, -5};
}

TEST_F(LongRunTest, ScoreStopsAtTheLimitAndLoadsAgain)
{
    world.score = SCORE_LIMIT - 30;
    enter();
    shoot_small_rock(0);
    frames(1);
    EXPECT_EQ(world.score, SCORE_LIMIT);
    EXPECT_EQ(world.lives, 4) << "the limit is a multiple of 10000";
    shoot_small_rock(0);
    frames(1);
    EXPECT_EQ(world.score, SCORE_LIMIT);
    EXPECT_EQ(world.lives, 4);
    expect_saved_and_loaded("the score at the limit");
}

// ---- the world at every limit -----------------------------------------------------------

// Everything that moves at the limit a saved game allows it: the ship thrusting at
// its limit into a largest rock, bullets at theirs into a size-2 and a size-1 rock at
// theirs. The hits make rocks and debris of the largest speeds the rules give, and
// each frame's world is one the next start accepts.
TEST_F(LongRunTest, AWorldAtEveryLimitStaysWithinThemFrameAfterFrame)
{
    world.ship = {2560, 1920, SHIP_SPEED_LIMIT, -SHIP_SPEED_LIMIT, 0};
    const int ship_x = land(world.ship.x, world.ship.xm, SHIP_UNITS_W) >> 4;
    const int ship_y = land(world.ship.y, world.ship.ym, SHIP_UNITS_H) >> 4;
    place_rock(0, ship_x, ship_y, 4);
    world.asteroids[0].xm = ROCK_TOP[4];
    world.asteroids[0].ym = -ROCK_TOP[4];

    world.bullets[0] = {BULLET_LIFE, 10, 10, BULLET_TOP, -BULLET_TOP};
    place_rock(1, land(10, BULLET_TOP, SCREEN_W), land(10, -BULLET_TOP, SCREEN_H), 2);
    world.asteroids[1].xm = ROCK_TOP[2];
    world.asteroids[1].ym = -ROCK_TOP[2];

    world.bullets[1] = {BULLET_LIFE, 300, 220, -BULLET_TOP, BULLET_TOP};
    place_rock(2, land(300, -BULLET_TOP, SCREEN_W), land(220, BULLET_TOP, SCREEN_H), 1);
    world.asteroids[2].xm = -ROCK_TOP[1];
    world.asteroids[2].ym = ROCK_TOP[1];

    enter();
    push_key(SDL_KEYDOWN, SDLK_UP);
    frames(1);
    ASSERT_EQ(world.player_alive, 0) << "the ship should have hit the largest rock";
    ASSERT_EQ(world.bullets[0].timer, 0) << "the first bullet should have hit";
    ASSERT_EQ(world.bullets[1].timer, 0) << "the second bullet should have hit";
    // The size-2 rock's second child: the hit and the rock together on both axes.
    bool fastest = false;
    for (const asteroid_rec& a : world.asteroids) {
        fastest = fastest || (a.alive && a.size == 1 && a.xm == ROCK_TOP[1]);
    }
    EXPECT_TRUE(fastest) << "no size-1 rock at its limit";
    expect_saved_and_loaded("after the hits");
    for (int frame = 2; frame <= 24; ++frame) {
        frames(1);
        expect_saved_and_loaded(("frame " + std::to_string(frame)).c_str());
    }
}

} // namespace
