// Tests of the game loop, frame by frame, with key events pushed into SDL's queue.
#include <gtest/gtest.h>

#include <cstring>
#include <tuple>

#include <SDL_mixer.h>

#include "game/random.h"
#include "case_name.h"
#include "fixture.h"
#include "game/loop.h"
#include "game/world.h"
#include "sound/sound.h"

namespace {

// A rock far from the centre and from every path below, so that the field is
// never cleared by accident; slot 14 leaves the low slots to the test's rocks.
constexpr int SPARE_SLOT = 14;

void place_spare_rock()
{
    place_rock(SPARE_SLOT, 20, 200, 1);
}

// Counts timers above 0 only. A bullet at 0 is still drawn for that frame but can no longer hit,
// and one at -1 is spent, so neither counts.
int bullets_in_flight()
{
    int n = 0;
    for (const bullet_rec& b : world.bullets) {
        n += b.timer > 0 ? 1 : 0;
    }
    return n;
}

// The spare rock is included, so a test that keeps it must expect one more than the rocks it
// placed or split.
int rocks_alive()
{
    int n = 0;
    for (const asteroid_rec& a : world.asteroids) {
        n += a.alive ? 1 : 0;
    }
    return n;
}

// An exact match works on the 16-bit display too, because SDL_GetRGB stretches a full 5- or 6-bit
// component to 255.
bool is_white(SDL_Color c)
{
    return c.r == 255 && c.g == 255 && c.b == 255;
}

// The base SetUp must run first, since it resets the world and would wipe the spare rock. A test
// that needs the field to become empty has to clear SPARE_SLOT itself.
class LoopTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        place_spare_rock();
    }

    // True when the rectangle shows the background alone.
    static bool untouched(int x0, int y0, int x1, int y1)
    {
        return same_pixels(screen, bkgd, x0, y0, x1, y1);
    }
};

// ---- entry and exit ---------------------------------------------------------

TEST_F(LoopTest, NewGameStartsAtLevelOneWithTheShipAtTheCentre)
{
    // With no game pending, enter() starts a new one. The values below all differ from the
    // starting ones, so a field that is not reset shows up; only the high score has to survive.
    world.game_pending = 0;
    world.high = 700;
    world.score = 450;
    world.lives = 0;
    world.level = 9;
    world.ship = {100, 100, 30, -30, 10};
    loop.frame_count = 55;
    loop.up_held = 1;

    enter();

    EXPECT_EQ(world.ship.x, 2560);
    EXPECT_EQ(world.ship.y, 1920);
    EXPECT_EQ(world.ship.xm, 0);
    EXPECT_EQ(world.ship.ym, 0);
    EXPECT_EQ(world.ship.angle, 90);
    EXPECT_EQ(world.lives, 3);
    EXPECT_EQ(world.level, 1);
    EXPECT_EQ(world.score, 0);
    EXPECT_EQ(world.high, 700);
    EXPECT_EQ(world.player_alive, 1);
    EXPECT_EQ(world.player_die_timer, 0);
    EXPECT_EQ(world.game_pending, 1);
    // A level starts with one rock more than its number, here 1 + 1. The spare rock is gone, or
    // the count would be 3.
    EXPECT_EQ(rocks_alive(), 2);
    EXPECT_STREQ(zoom_str, "LEVEL 1");
    EXPECT_EQ(text_zoom, ZOOM_START);
    EXPECT_EQ(loop.frame_count, 0);
    EXPECT_EQ(loop.up_held, 0);

    frames(1);
    EXPECT_EQ(loop.frame_count, 1);
}

TEST_F(LoopTest, ContinuedGameKeepsTheWorldAndClearsTheKeyFlags)
{
    // Here the world comes from a real new game with random rocks, so the seed fixes their places
    // and makes the run repeatable.
    world.game_pending = 0;
    seed_random(7);
    enter();
    push_key(SDL_KEYDOWN, SDLK_LEFT);
    push_key(SDL_KEYDOWN, SDLK_UP);
    push_key(SDL_KEYDOWN, SDLK_RETURN);
    push_key(SDL_KEYDOWN, SDLK_SPACE);
    frames(10);
    push_key(SDL_KEYDOWN, SDLK_ESCAPE);
    frames(1);
    // These assertions guard the set-up: escape ended the loop while both keys were still down, so
    // the flags really have something to carry over into the second entry.
    ASSERT_EQ(loop.done, 1);
    ASSERT_EQ(loop.left_held, 1);
    ASSERT_EQ(loop.up_held, 1);
    EXPECT_EQ(game_exit(loop), 0);
    EXPECT_EQ(world.game_pending, 1);

    // Copies of the raw arrays are compared byte for byte after the second entry, so a change to
    // any field of any slot is caught, including slots not in use.
    asteroid_rec rocks_before[MAX_ASTEROIDS];
    bullet_rec bullets_before[MAX_BULLETS];
    bit_rec bits_before[MAX_BITS];
    std::memcpy(rocks_before, world.asteroids, sizeof(world.asteroids));
    std::memcpy(bullets_before, world.bullets, sizeof(world.bullets));
    std::memcpy(bits_before, world.bits, sizeof(world.bits));
    const ship_rec ship_before = world.ship;
    const int zoom_before = text_zoom;
    const int score_before = world.score;
    ASSERT_NE(ship_before.ym, 0) << "the ship should have been thrusting";

    game_screen again{};
    // A second loop record filled with stale values shows that game_enter itself clears the flags
    // and the counter, not the fresh record's zeros.
    again.left_held = again.up_held = again.return_held = again.right_held = 1;
    again.frame_count = 11;
    game_enter(again);

    EXPECT_EQ(std::memcmp(rocks_before, world.asteroids, sizeof(world.asteroids)), 0);
    EXPECT_EQ(std::memcmp(bullets_before, world.bullets, sizeof(world.bullets)), 0);
    EXPECT_EQ(std::memcmp(bits_before, world.bits, sizeof(world.bits)), 0);
    EXPECT_EQ(std::memcmp(&ship_before, &world.ship, sizeof(world.ship)), 0);
    EXPECT_EQ(text_zoom, zoom_before);
    EXPECT_EQ(world.score, score_before);
    EXPECT_EQ(world.level, 1);
    EXPECT_EQ(world.lives, 3);
    EXPECT_EQ(again.frame_count, 0);
    EXPECT_EQ(again.left_held + again.right_held + again.up_held + again.return_held, 0);
    EXPECT_EQ(again.done + again.quit, 0);

    // The held keys count only after a new press: no turning and no thrust.
    game_frame(again, queued_input());
    // The count restarts at 1, far from the 20th frame on which drag acts, so an unchanged speed
    // here means there was neither thrust nor drag.
    EXPECT_EQ(again.frame_count, 1);
    EXPECT_EQ(world.ship.angle, ship_before.angle);
    EXPECT_EQ(world.ship.xm, ship_before.xm);
    EXPECT_EQ(world.ship.ym, ship_before.ym);
}

// ---- input ------------------------------------------------------------------

struct flags {
    int left, right, up, ret;
};

// One row sends one event: before is loaded into the held flags, after is what one frame must
// leave in them, and the other columns are changes seen in the same frame.
struct input_case {
    const char* name;
    Uint8 type;
    SDLKey key;
    flags before;
    flags after;
    int done, quit;
    int volume_change;
    int bullets_fired;
};

constexpr flags NONE = {0, 0, 0, 0};
constexpr flags ALL = {1, 1, 1, 1};

// Left and right exclude each other: pressing one clears the flag of the other, as {1, 0, 0, 0}
// turning into {0, 1, 0, 0} shows. The release rows start from ALL, so that a release which clears
// more than its own flag is noticed.
constexpr input_case INPUTS[] = {
    // name             type            key           before        after         done quit vol shots
    {"quit",            SDL_QUIT,       SDLK_UNKNOWN, NONE,         NONE,          1,   1,   0,  0},
    {"escape",          SDL_KEYDOWN,    SDLK_ESCAPE,  NONE,         NONE,          1,   0,   0,  0},
    {"right down",      SDL_KEYDOWN,    SDLK_RIGHT,   {1, 0, 0, 0}, {0, 1, 0, 0},  0,   0,   0,  0},
    {"left down",       SDL_KEYDOWN,    SDLK_LEFT,    {0, 1, 0, 0}, {1, 0, 0, 0},  0,   0,   0,  0},
    {"up down",         SDL_KEYDOWN,    SDLK_UP,      NONE,         {0, 0, 1, 0},  0,   0,   0,  0},
    {"space down",      SDL_KEYDOWN,    SDLK_SPACE,   NONE,         NONE,          0,   0,   0,  1},
    {"return down",     SDL_KEYDOWN,    SDLK_RETURN,  NONE,         {0, 0, 0, 1},  0,   0,   0,  0},
    {"left shift down", SDL_KEYDOWN,    SDLK_LSHIFT,  NONE,         NONE,          0,   0,  +1,  0},
    {"right shift down",SDL_KEYDOWN,    SDLK_RSHIFT,  NONE,         NONE,          0,   0,  -1,  0},
    {"down arrow",      SDL_KEYDOWN,    SDLK_DOWN,    NONE,         NONE,          0,   0,   0,  0},
    {"right up",        SDL_KEYUP,      SDLK_RIGHT,   ALL,          {1, 0, 1, 1},  0,   0,   0,  0},
    {"left up",         SDL_KEYUP,      SDLK_LEFT,    ALL,          {0, 1, 1, 1},  0,   0,   0,  0},
    {"up up",           SDL_KEYUP,      SDLK_UP,      ALL,          {1, 1, 0, 1},  0,   0,   0,  0},
    {"return up",       SDL_KEYUP,      SDLK_RETURN,  ALL,          {1, 1, 1, 0},  0,   0,   0,  0},
    {"space up",        SDL_KEYUP,      SDLK_SPACE,   ALL,          ALL,           0,   0,   0,  0},
    {"escape up",       SDL_KEYUP,      SDLK_ESCAPE,  ALL,          ALL,           0,   0,   0,  0},
    {"shift up",        SDL_KEYUP,      SDLK_LSHIFT,  ALL,          ALL,           0,   0,   0,  0},
    {"mouse button",    SDL_MOUSEBUTTONDOWN, SDLK_UNKNOWN, NONE,    NONE,          0,   0,   0,  0},
};

class EventRow : public LoopTest, public testing::WithParamInterface<input_case> {};
INSTANTIATE_TEST_SUITE_P(Inputs, EventRow, testing::ValuesIn(INPUTS), case_name());

TEST_P(EventRow, EachEventHasExactlyTheEffectOfItsRow)
{
    const input_case& c = GetParam();
    enter();
    // The flags are set after enter(), which would clear them.
    loop.left_held = c.before.left;
    loop.right_held = c.before.right;
    loop.up_held = c.before.up;
    loop.return_held = c.before.ret;
    if (c.type == SDL_QUIT) {
        push_quit();
    } else if (c.type == SDL_MOUSEBUTTONDOWN) {
        push_button(0, 0, SDL_BUTTON_LEFT, SDL_MOUSEBUTTONDOWN);
    } else {
        push_key(c.type, c.key);
    }
    // Only the difference is compared, so the row does not depend on the volume the game happens
    // to start from.
    const int volume_before = volume;
    frames(1);
    EXPECT_EQ(loop.left_held, c.after.left);
    EXPECT_EQ(loop.right_held, c.after.right);
    EXPECT_EQ(loop.up_held, c.after.up);
    EXPECT_EQ(loop.return_held, c.after.ret);
    EXPECT_EQ(loop.done, c.done);
    EXPECT_EQ(loop.quit, c.quit);
    EXPECT_EQ(volume - volume_before, c.volume_change);
    EXPECT_EQ(bullets_in_flight(), c.bullets_fired);
    EXPECT_EQ(world.game_pending, 1);
}

// Two presses of the same key in one frame must give two bullets, so input has to be handled event
// by event and not from the state of the keys at the end of the frame.
TEST_F(LoopTest, EveryEventOfTheFrameTakesEffectInIt)
{
    enter();
    push_key(SDL_KEYDOWN, SDLK_SPACE);
    push_key(SDL_KEYDOWN, SDLK_SPACE);
    push_key(SDL_KEYDOWN, SDLK_LEFT);
    push_key(SDL_KEYDOWN, SDLK_UP);
    frames(1);
    EXPECT_EQ(bullets_in_flight(), 2);
    EXPECT_EQ(loop.left_held, 1);
    EXPECT_EQ(loop.up_held, 1);
}

// Bullets live long enough for all of them to overlap here: the first is fired with 30 frames to
// go and has used only 9 of them when the last press comes.
TEST_F(LoopTest, OneBulletPerKeyPressAndNoneWhileAllAreBusy)
{
    enter();
    push_key(SDL_KEYDOWN, SDLK_SPACE);
    frames(5);
    EXPECT_EQ(bullets_in_flight(), 1) << "holding the key fires once";
    push_key(SDL_KEYUP, SDLK_SPACE);
    frames(1);
    EXPECT_EQ(bullets_in_flight(), 1);
    push_key(SDL_KEYDOWN, SDLK_SPACE);
    frames(1);
    EXPECT_EQ(bullets_in_flight(), 2);
    push_key(SDL_KEYDOWN, SDLK_SPACE);
    frames(1);
    EXPECT_EQ(bullets_in_flight(), 3);

    // The timers are what tells a refused shot from a refired slot. The count stays at 3 either
    // way, but a refired slot would read 29 instead of one less than before.
    bullet_rec before[MAX_BULLETS];
    std::memcpy(before, world.bullets, sizeof(world.bullets));
    push_key(SDL_KEYDOWN, SDLK_SPACE);
    frames(1);
    EXPECT_EQ(bullets_in_flight(), 3);
    for (int i = 0; i < MAX_BULLETS; ++i) {
        EXPECT_EQ(world.bullets[i].timer, before[i].timer - 1) << "slot " << i << " was not refired";
    }
}

// ---- bullets ----------------------------------------------------------------

TEST_F(LoopTest, BulletMovesInItsFiringFrameAndIsDrawnForThirtyFrames)
{
    enter();
    push_key(SDL_KEYDOWN, SDLK_SPACE);
    frames(1);
    // The shot is fired with a timer of 30, then moved and counted down in the same frame: 30 - 1
    // = 29, and y goes from the ship's 120 to 115.
    EXPECT_EQ(world.bullets[0].timer, 29);
    EXPECT_EQ(world.bullets[0].x, 160);
    EXPECT_EQ(world.bullets[0].y, 115);

    for (int k = 2; k <= 30; ++k) {
        frames(1);
        ASSERT_EQ(world.bullets[0].timer, 30 - k) << "frame " << k;
    }
    // Frame 30: timer 0 at (160, 210), still drawn.
    EXPECT_EQ(world.bullets[0].y, 210);
    // same_pixels leaves out the far bounds, so this covers x 155 to 166 and y 205 to 216, with
    // the bullet's place (160, 210) inside.
    EXPECT_FALSE(untouched(155, 205, 167, 217));

    // The step from 0 to -1 still moves the bullet, from y 210 to 205. After that both timer and
    // position stand still, which the last frame of the test confirms.
    frames(1);
    EXPECT_EQ(world.bullets[0].timer, -1);
    EXPECT_EQ(world.bullets[0].y, 205);
    // The area takes in both the last drawn place at y 210 and the resting place at 205, so it
    // also shows that the old picture has been cleared.
    EXPECT_TRUE(untouched(150, 195, 172, 220)) << "a bullet at -1 is not drawn";

    frames(1);
    EXPECT_EQ(world.bullets[0].timer, -1) << "a spent bullet rests";
    EXPECT_EQ(world.bullets[0].y, 205);
}

// The rock stands on the bullet's column, so only rock_y decides the frame in which the two come
// within reach of each other.
struct bullet_hit_case {
    const char* name;
    int rock_y;
    int hit_frame;  // 0: never hit
};

// From the ship at the centre a bullet climbs 5 pixels a frame, wraps at the top
// and stands at y 215 in its 29th frame and at 210 in its 30th.
constexpr bullet_hit_case BULLET_HITS[] = {
    // name                          rock_y hit
    {"first frame",                  103,   1},
    {"twenty-ninth frame",           203,  29},
    {"reachable in the 30th only",   198,   0},
};

// A size-1 rock is hit up to 12 pixels away. At y 103 the bullet is 12 off in frame 1, at 115. At
// 203 it is 17 off in frame 28 and 12 off in frame 29, at 215. At 198 it is 17 off in frame 29 and
// gets to 12 only in frame 30, when its timer is already 0.
class BulletHit : public LoopTest, public testing::WithParamInterface<bullet_hit_case> {};
INSTANTIATE_TEST_SUITE_P(BulletHits, BulletHit, testing::ValuesIn(BULLET_HITS), case_name());

TEST_P(BulletHit, BulletCanHitInTheFirstTwentyNineFramesOnly)
{
    const bullet_hit_case& c = GetParam();
    place_rock(0, 160, c.rock_y, 1);
    enter();
    push_key(SDL_KEYDOWN, SDLK_SPACE);
    int hit = 0;
    // Running to frame 32 goes past the timer values 0 and -1, so a late hit by a spent bullet
    // would be caught in the row that expects none. The loop stops at the first hit, because the
    // checks inside hold for that frame.
    for (int k = 1; k <= 32 && hit == 0; ++k) {
        frames(1);
        if (!world.asteroids[0].alive) {
            hit = k;
            EXPECT_EQ(world.bullets[0].timer, 0) << "the hit stops the bullet";
            EXPECT_EQ(world.score, 50);
        }
    }
    EXPECT_EQ(hit, c.hit_frame);
}

// Positions are in pixels, for the ship as well; the test converts them to the ship's finer units.
struct box_case {
    const char* name;
    bool by_ship;    // false: a still bullet
    int x, y;        // the ship's or the bullet's pixel
    int rock_x, rock_y, size;
    bool hit;
};

// The ship's reach is 12 pixels on each axis whatever the rock's size, while a bullet's grows with
// it, from 12 at size 1 to 33 at size 4. Bounds are included and the axes are tested apart, so a
// corner 12 off both ways still hits. In the rows without wrap the two are 4 pixels apart across
// the edge, for example 2 + 320 - 318, but 316 apart on the screen, and must miss.
constexpr box_case BOXES[] = {
    // name                            ship   x    y    rock_x rock_y size hit
    {"ship: no wrap across",           true,    2, 120, 318,   120,   1,   false},
    {"ship: no wrap down",             true,  160,   2, 160,   238,   1,   false},
    {"ship: 12 right",                 true,  160, 120, 172,   120,   4,   true },
    {"ship: 13 right, size 4",         true,  160, 120, 173,   120,   4,   false},
    {"ship: 12 up",                    true,  160, 120, 160,   108,   4,   true },
    {"ship: 13 up",                    true,  160, 120, 160,   107,   1,   false},
    {"ship: corner",                   true,  160, 120, 148,   132,   2,   true },
    {"ship: 13 left",                  true,  160, 120, 147,   120,   3,   false},
    {"bullet: no wrap across",         false,   2, 100, 318,   100,   1,   false},
    {"bullet: no wrap down",           false, 100,   2, 100,   238,   1,   false},
    {"bullet: size 4 corner at 33",    false, 100, 100, 133,   133,   4,   true },
    {"bullet: size 4 at 34",           false, 100, 100, 134,   100,   4,   false},
    {"bullet: size 4 33 up",           false, 100, 100, 100,    67,   4,   true },
    {"bullet: size 1 at 12",           false, 100, 100, 112,   100,   1,   true },
    {"bullet: size 1 at 13",           false, 100, 100, 100,   113,   1,   false},
};

class HitBox : public LoopTest, public testing::WithParamInterface<box_case> {};
INSTANTIATE_TEST_SUITE_P(Boxes, HitBox, testing::ValuesIn(BOXES), case_name());

TEST_P(HitBox, ShipAndBulletBoxesHaveTheirBoundsAndDoNotWrap)
{
    const box_case& c = GetParam();
    if (c.by_ship) {
        // The ship's position counts 16 units to a pixel, so pixel 160 is 2560.
        world.ship.x = c.x * 16;
        world.ship.y = c.y * 16;
    } else {
        // The fields are timer, x, y, xm and ym. From 10 a bullet that misses counts down to 9,
        // while a hit sets it to 0, so the timer alone tells the two apart.
        world.bullets[0] = {10, c.x, c.y, 0, 0};
    }
    place_rock(0, c.rock_x, c.rock_y, c.size);
    enter();
    frames(1);
    if (c.by_ship) {
        EXPECT_EQ(world.player_alive, c.hit ? 0 : 1);
    } else {
        EXPECT_EQ(world.bullets[0].timer, c.hit ? 0 : 9);
        // The rocks of the bullet rows all lie more than 12 pixels from the ship at the centre, so
        // only the bullet can have hit them.
        EXPECT_EQ(world.player_alive, 1);
    }
    EXPECT_EQ(world.asteroids[0].alive, c.hit ? 0 : 1);
}

// A bullet's speed is in pixels per frame and the ship's in sixteenths of a pixel, while the
// halves move in pixels, so the ship's speed has to be scaled down on the way.
struct hit_velocity_case {
    const char* name;
    bool by_ship;
    int xm, ym;  // the bullet's pixels or the ship's units per frame
    int first_xm, first_ym, second_xm, second_ym;
    int bits_thrown;
};

// A still size-2 rock splits into halves that carry what hit it: the first with
// the x part halved, the second with the y part halved.
constexpr hit_velocity_case HIT_VELOCITIES[] = {
    // name       ship   xm   ym   1st xm 1st ym 2nd xm 2nd ym bits
    {"bullet",    false, 4,   -2,  2,     -2,    4,     -1,    6 },
    {"ship",      true,  -17, 40,  -1,    2,     -2,    1,     25},
};

// In the ship row -17 units become -2 pixels, rounded toward minus infinity, and 40 become 2. The
// first half then gets -2 / 2 = -1 and 2, the second -2 and 2 / 2 = 1. Cutting -17 / 16 to -1
// instead would give the second half -1.
class HitVelocity : public LoopTest, public testing::WithParamInterface<hit_velocity_case> {};
INSTANTIATE_TEST_SUITE_P(HitVelocities, HitVelocity, testing::ValuesIn(HIT_VELOCITIES), case_name());

TEST_P(HitVelocity, HitsPassTheVelocityOfWhatHitAndThrowTheirDebris)
{
    const hit_velocity_case& c = GetParam();
    if (c.by_ship) {
        world.ship.xm = c.xm;
        world.ship.ym = c.ym;
        place_rock(0, 160, 120, 2);
    } else {
        // The bullet starts one step back, because it moves before it is tested. With (4, -2) it
        // leaves (96, 62) and lands on the rock at (100, 60).
        world.bullets[0] = {10, 100 - c.xm, 60 - c.ym, c.xm, c.ym};
        place_rock(0, 100, 60, 2);
    }
    enter();
    frames(1);
    // The hit rock's slot is freed and the halves go to slots 1 and 2. The checks below read those
    // slots by number, so stop here if the halves are elsewhere.
    ASSERT_EQ(world.asteroids[0].alive, 0);
    ASSERT_EQ(world.asteroids[1].alive, 1);
    ASSERT_EQ(world.asteroids[2].alive, 1);
    EXPECT_EQ(world.asteroids[1].size, 1);
    EXPECT_EQ(world.asteroids[1].xm, c.first_xm);
    EXPECT_EQ(world.asteroids[1].ym, c.first_ym);
    EXPECT_EQ(world.asteroids[2].xm, c.second_xm);
    EXPECT_EQ(world.asteroids[2].ym, c.second_ym);
    int thrown = 0;
    for (const bit_rec& b : world.bits) {
        thrown += b.timer > 0 ? 1 : 0;
    }
    EXPECT_EQ(thrown, c.bits_thrown);
}

// ---- steering ---------------------------------------------------------------

struct turn_case {
    SDLKey key;
    int angle_before;
    int angle_after;
};

// A turn is 8 degrees a frame and the angle stays within 0 to 359: 352 + 8 = 360 becomes 0, 356 +
// 8 = 364 becomes 4, and 4 - 8 = -4 becomes 356.
constexpr turn_case TURNS[] = {
    // key         before after
    {SDLK_LEFT,    90,    98},
    {SDLK_LEFT,    352,   0},
    {SDLK_LEFT,    356,   4},
    {SDLK_RIGHT,   90,    82},
    {SDLK_RIGHT,   4,     356},
    {SDLK_RIGHT,   0,     352},
};

// Each turn with the ship alive (1) and dead (0).
class Turn : public LoopTest, public testing::WithParamInterface<std::tuple<int, turn_case>> {};
// Combine pairs both states with each of the six turns, which makes twelve cases.
INSTANTIATE_TEST_SUITE_P(AliveAndDead, Turn, testing::Combine(testing::Values(1, 0), testing::ValuesIn(TURNS)));

TEST_P(Turn, TurningWorksAliveAndDead)
{
    const auto& [alive, c] = GetParam();
    world.player_alive = alive;
    // With 50 frames left a dead ship does not respawn in this frame. A respawn would set the
    // angle back to 90 and hide the turn.
    world.player_die_timer = 50;
    world.lives = 2;
    world.ship.angle = c.angle_before;
    enter();
    push_key(SDL_KEYDOWN, c.key);
    frames(1);
    EXPECT_EQ(world.ship.angle, c.angle_after);
}

TEST_F(LoopTest, FullTurnTakesFortyFiveFrames)
{
    enter();
    push_key(SDL_KEYDOWN, SDLK_RIGHT);
    // 44 turns of 8 degrees make 352, so the ship stands at 98, one step short. The 45th completes
    // 360.
    frames(44);
    EXPECT_NE(world.ship.angle, 90);
    frames(1);
    EXPECT_EQ(world.ship.angle, 90);
}

// The three keys go down in one frame, and only the turn may show. Speed and place after it prove
// that the ship drifts on by its old 32 units a frame and gains nothing from the thrust key.
TEST_F(LoopTest, DeadShipTurnsDriftsAndSlowsButNeitherFiresNorThrusts)
{
    world.player_alive = 0;
    world.player_die_timer = 50;
    world.lives = 2;
    world.ship.xm = 32;
    enter();
    push_key(SDL_KEYDOWN, SDLK_LEFT);
    push_key(SDL_KEYDOWN, SDLK_UP);
    push_key(SDL_KEYDOWN, SDLK_SPACE);
    frames(1);
    EXPECT_EQ(world.ship.angle, 98);
    EXPECT_EQ(bullets_in_flight(), 0);
    EXPECT_EQ(world.ship.xm, 32);
    EXPECT_EQ(world.ship.ym, 0);
    EXPECT_EQ(world.ship.x, 2560 + 32);

    frames(18);
    EXPECT_EQ(world.ship.xm, 32);
    EXPECT_EQ(world.ship.x, 2560 + 19 * 32);
    // Drag leaves seven eighths, 32 * 7 / 8 = 28, and acts before the move, so this frame's step
    // is already 28. It applies although UP is still held, because a dead ship does not thrust.
    frames(1);
    EXPECT_EQ(world.ship.xm, 28) << "drag on the 20th frame";
    EXPECT_EQ(world.ship.x, 2560 + 19 * 32 + 28);
    EXPECT_EQ(world.player_die_timer, 30);
}

struct drag_case {
    int before;
    int after;
};

// Each result is seven eighths of the speed with the fraction cut off: 100 gives 87.5 and so 87,
// and -9 gives -7.875 and so -7. Rounding down would give -8 there, and would keep -1 at -1 for
// good instead of letting the ship come to rest.
constexpr drag_case DRAGS[] = {
    // before after
    {-1,      0},
    {7,       6},
    {1,       0},
    {8,       7},
    {-8,      -7},
    {-9,      -7},
    {0,       0},
    {100,     87},
    {-100,    -87},
};

class Drag : public LoopTest, public testing::WithParamInterface<drag_case> {};
INSTANTIATE_TEST_SUITE_P(Drags, Drag, testing::ValuesIn(DRAGS));

TEST_P(Drag, DragEveryTwentiethFrameTruncatesTowardZero)
{
    const drag_case& c = GetParam();
    world.ship.xm = c.before;
    // The opposite sign on the other axis makes each row check both directions at once.
    world.ship.ym = -c.before;
    enter();
    frames(19);
    EXPECT_EQ(world.ship.xm, c.before);
    EXPECT_EQ(world.ship.ym, -c.before);
    frames(1);
    EXPECT_EQ(world.ship.xm, c.after);
    EXPECT_EQ(world.ship.ym, -c.after);
    EXPECT_EQ(world.player_alive, 1);
}

// Change of speed per frame of thrust, in ship units. Since y grows downward, a ship pointing up
// at 90 gets a negative dym.
struct thrust_case {
    int angle;
    int dxm, dym;
};

// The shifts round toward minus infinity: -351 >> 10 is -1, +351 >> 10 is 0.
constexpr thrust_case THRUSTS[] = {
    // angle dxm dym
    {90,     0,  -3},
    {0,      3,   0},
    {180,   -3,   0},
    {270,    0,   3},
    {96,    -1,  -2},
    {84,     0,  -2},
};

class Thrust : public LoopTest, public testing::WithParamInterface<thrust_case> {};
INSTANTIATE_TEST_SUITE_P(Thrusts, Thrust, testing::ValuesIn(THRUSTS));

TEST_P(Thrust, ThrustAddsTheHeadingWithoutDrag)
{
    const thrust_case& c = GetParam();
    world.ship.angle = c.angle;
    enter();
    push_key(SDL_KEYDOWN, SDLK_UP);
    // Twenty frames are needed to reach the one on which drag would act. At 90 degrees the speed
    // must be 20 * -3 = -60; with drag in that frame it would be nearer zero.
    frames(20);
    EXPECT_EQ(world.ship.xm, 20 * c.dxm) << "no drag while thrusting";
    EXPECT_EQ(world.ship.ym, 20 * c.dym);
    push_key(SDL_KEYUP, SDLK_UP);
    // The next frame is the 21st, so letting go of the key brings no drag yet and the speed stays
    // as it was.
    frames(1);
    EXPECT_EQ(world.ship.xm, 20 * c.dxm);
}

TEST_F(LoopTest, ThrustSoundStartsOnceOnChannelZero)
{
    // The fixture switches sound off, so a test about sounds has to turn it on.
    use_sound = 1;
    enter();
    push_key(SDL_KEYDOWN, SDLK_UP);
    // Three frames of held thrust must leave one copy playing. Starting the sound anew in each
    // frame on a free channel would give three.
    frames(3);
    EXPECT_EQ(count_playing(SND_THRUST), 1);
    EXPECT_EQ(Mix_GetChunk(0), sounds[SND_THRUST]);
}

// ---- death and respawn --------------------------------------------------------

struct respawn_case {
    const char* name;
    bool return_held;
    int rock_x, rock_y;
    bool freed;       // the slot was emptied but keeps its place
    int alive_after;  // 0: blocked, or, with RETURN held, hit at once
    int lives_after;
    int timer_after;
};

// The box spans pixels 96..224 across and 72..168 down, bounds included. RETURN held
// respawns whatever lies in it, even a rock on the centre, which then takes the ship.
constexpr respawn_case RESPAWNS[] = {
    // name                        return rock_x rock_y freed  alive lives timer
    {"bottom right corner",        false, 224,   168,   false, 0,    2,    0 },
    {"top left corner",            false, 96,    72,    false, 0,    2,    0 },
    {"right of the box",           false, 225,   120,   false, 1,    2,    0 },
    {"left of the box",            false, 95,    120,   false, 1,    2,    0 },
    {"below the box",              false, 160,   169,   false, 1,    2,    0 },
    {"above the box",              false, 160,   71,    false, 1,    2,    0 },
    {"freed slot on centre",       false, 160,   120,   true,  1,    2,    0 },
    {"return, rock in the box",    true,  200,   120,   false, 1,    2,    0 },
    {"return, rock on the centre", true,  160,   120,   false, 0,    1,    30},
};

// The box reaches 64 pixels across and 48 down from the centre (160, 120). A rock at 224 is
// exactly 64 off and blocks, one at 225 does not. With RETURN held, the rock at 200 is 40 off,
// inside the box but beyond the ship's reach of 12, so the ship survives. The rock on the centre
// takes it in the same frame, which costs a life, 2 to 1, and starts a new timer of 30.
class Respawn : public LoopTest, public testing::WithParamInterface<respawn_case> {};
INSTANTIATE_TEST_SUITE_P(Respawns, Respawn, testing::ValuesIn(RESPAWNS), case_name());

TEST_P(Respawn, RespawnWaitsWhileARockCentreIsInTheBoxUnlessReturnIsHeld)
{
    const respawn_case& c = GetParam();
    world.player_alive = 0;
    world.player_die_timer = 1;
    world.lives = 2;
    // Place, speed and angle are all off their starting values, so the checks at the end can tell
    // that each was reset. They hold for the blocked rows too: the ship goes to the centre even
    // while it has to wait.
    world.ship = {800, 3000, 5, -7, 200};
    place_rock(0, c.rock_x, c.rock_y, 2);
    // place_rock marks the slot alive, so this has to come after it. A freed slot keeps its
    // coordinates and must not block.
    world.asteroids[0].alive = c.freed ? 0 : 1;
    enter();
    // Turning and thrust come before the respawn, which undoes them.
    push_key(SDL_KEYDOWN, SDLK_LEFT);
    push_key(SDL_KEYDOWN, SDLK_UP);
    if (c.return_held) {
        push_key(SDL_KEYDOWN, SDLK_RETURN);
    }
    frames(1);
    EXPECT_EQ(world.player_alive, c.alive_after);
    EXPECT_EQ(world.lives, c.lives_after);
    EXPECT_EQ(world.player_die_timer, c.timer_after);
    EXPECT_EQ(world.ship.x, 2560);
    EXPECT_EQ(world.ship.y, 1920);
    EXPECT_EQ(world.ship.xm, 0);
    EXPECT_EQ(world.ship.ym, 0);
    EXPECT_EQ(world.ship.angle, 90);
    EXPECT_EQ(loop.done, 0);
}

TEST_F(LoopTest, BlockedRespawnIsRetriedEveryFrame)
{
    world.player_alive = 0;
    world.player_die_timer = 1;
    world.lives = 1;
    // At (200, 100) the rock is 40 across and 20 down from the centre, well inside the box, yet
    // too far away to hit the ship.
    place_rock(0, 200, 100, 2);
    enter();
    frames(1);
    EXPECT_EQ(world.player_alive, 0);
    EXPECT_EQ(world.player_die_timer, 0);
    frames(1);
    EXPECT_EQ(world.player_alive, 0);
    // The timer stays at 0 while the ship waits and does not run on below it, so each later frame
    // tries again.
    EXPECT_EQ(world.player_die_timer, 0);
    // Moving the rock 140 pixels from the centre clears the box, and the very next frame brings
    // the ship back without taking a life.
    world.asteroids[0].x = 300;
    frames(1);
    EXPECT_EQ(world.player_alive, 1);
    EXPECT_EQ(world.player_die_timer, 0);
    EXPECT_EQ(world.lives, 1);
}

// The life is taken at the hit, not at the respawn. The rock is 5 pixels off on both axes, within
// the ship's reach.
TEST_F(LoopTest, ShipHitCostsALifeAndDiesForThirtyFrames)
{
    use_sound = 1;
    place_rock(0, 165, 125, 3);
    enter();
    frames(1);
    EXPECT_EQ(world.player_alive, 0);
    EXPECT_EQ(world.player_die_timer, 30);
    EXPECT_EQ(world.lives, 2);
    EXPECT_EQ(world.score, 25);
    EXPECT_EQ(count_playing(SND_EXPLODE), 1);
    EXPECT_EQ(count_playing(SND_GAMEOVER), 0);
    EXPECT_EQ(rocks_alive(), 3) << "two halves and the spare";
    // The death frame sets 30 without counting it down, so 29 more frames leave 1 and the ship is
    // still dead.
    frames(29);
    EXPECT_EQ(world.player_alive, 0);
    EXPECT_EQ(world.player_die_timer, 1);
}

TEST_F(LoopTest, LastFallPlaysThreeGameOverSoundsShowsGameOverAndEndsTheGame)
{
    use_sound = 1;
    // The hit takes the last life, which gives a timer of 100 instead of the usual 30, and the
    // game over sound on three channels at once.
    world.lives = 1;
    place_rock(0, 160, 120, 1);
    enter();
    frames(1);
    EXPECT_EQ(world.player_alive, 0);
    EXPECT_EQ(world.lives, 0);
    EXPECT_EQ(world.player_die_timer, 100);
    EXPECT_EQ(count_playing(SND_GAMEOVER), 3);
    EXPECT_EQ(count_playing(SND_EXPLODE), 1);
    EXPECT_EQ(count_playing(SND_AST1), 1);

    int frame = 1;
    // The bound of 200 keeps a loop that never ends the game from hanging the test; the count
    // after it then fails instead.
    while (!loop.done && frame < 200) {
        frames(1);
        ++frame;
        // In its last 15 frames GAME OVER stands still in white at (97, 113).
        if (world.player_die_timer < 15) {
            // The timer is 101 minus the frame number, so this runs for 14 down to 0, in frames 87
            // to 101.
            EXPECT_TRUE(is_white(pixel_at(screen, 100, 113))) << "frame " << frame;
        }
    }
    EXPECT_EQ(frame, 101) << "GAME OVER shows in the death frame and 100 more";
    EXPECT_EQ(world.player_die_timer, 0);
    EXPECT_EQ(world.game_pending, 0);
    EXPECT_EQ(game_exit(loop), 0);
    // The one small rock was worth 50 points, which beats the high score of the reset world.
    EXPECT_EQ(world.high, 50);
}

TEST_F(LoopTest, ExtraLifeDuringTheLastFallTurnsItsEndIntoARespawn)
{
    world.lives = 1;
    world.score = 9900;
    place_rock(0, 160, 120, 1);  // takes the last ship in frame 1
    place_rock(1, 30, 60, 1);    // the bullet reaches it in frame 6
    // The bullet climbs 5 pixels a frame from y 100. In frame 5 it is at 75, 15 pixels from the
    // rock at 60; in frame 6 it is at 70, within the 12 that hit.
    world.bullets[0] = {30, 30, 100, 0, -5};
    enter();
    frames(1);
    ASSERT_EQ(world.lives, 0);
    ASSERT_EQ(world.player_die_timer, 100);
    frames(4);
    EXPECT_EQ(world.score, 9950);
    frames(1);
    // 9900 plus 50 for each of the two rocks. Reaching 10000 grants the life while the ship is
    // still falling.
    EXPECT_EQ(world.score, 10000);
    EXPECT_EQ(world.lives, 1);
    EXPECT_STREQ(zoom_str, "EXTRA LIFE");

    // The timer stood at 100 in frame 1 and at 95 in frame 6, so 94 frames bring it to 1. When it
    // reaches 0 the lives decide: with one in hand the ship returns and the game goes on.
    frames(94);
    EXPECT_EQ(world.player_alive, 0);
    EXPECT_EQ(world.player_die_timer, 1);
    frames(1);
    EXPECT_EQ(world.player_alive, 1);
    EXPECT_EQ(loop.done, 0);
    EXPECT_EQ(world.game_pending, 1);
    EXPECT_EQ(world.lives, 1);
}

// ---- levels -----------------------------------------------------------------

TEST_F(LoopTest, LevelRisesAtTheEndOfTheFrameABulletClearedTheField)
{
    // Without the spare rock the one below is the last, and being of size 1 it leaves no halves,
    // so the hit empties the field.
    world.asteroids[SPARE_SLOT].alive = 0;
    world.player_alive = 0;  // no ship in the middle of the picture
    // The timer has to outlast the frame, or a respawn would put the ship back into the picture.
    world.player_die_timer = 50;
    world.lives = 2;
    place_rock(0, 60, 200, 1);
    world.bullets[0] = {10, 60, 200, 0, 0};
    enter();
    frames(1);
    EXPECT_EQ(world.level, 2);
    EXPECT_EQ(rocks_alive(), 3);
    EXPECT_STREQ(zoom_str, "LEVEL 2");
    EXPECT_EQ(text_zoom, ZOOM_START);
    // The new level clears bullets and debris in the world, although the hit has just thrown some.
    // The picture checks below look for what was drawn before that.
    for (const bullet_rec& b : world.bullets) {
        EXPECT_EQ(b.timer, 0);
    }
    for (const bit_rec& b : world.bits) {
        EXPECT_EQ(b.timer, 0);
    }
    // The frame was drawn before the new level: its fresh debris shows.
    bool debris_drawn = false;
    // The search covers 45 by 45 pixels around the rock's place at (60, 200), because the debris
    // flies off in directions the test does not fix.
    for (int y = 180; y < 225; ++y) {
        for (int x = 40; x < 85; ++x) {
            debris_drawn = debris_drawn || is_white(pixel_at(screen, x, y));
        }
    }
    EXPECT_TRUE(debris_drawn);
    EXPECT_TRUE(untouched(0, 90, SCREEN_W, 185)) << "the new level's message shows from the next frame";
}

// Here the ship itself takes the last rock. Its hit does not count toward the level in that frame,
// and the empty field is acted on in the next, even though the ship is dead.
TEST_F(LoopTest, LevelRisesOneFrameLaterWhenTheShipClearedTheField)
{
    world.asteroids[SPARE_SLOT].alive = 0;
    place_rock(0, 160, 120, 1);
    enter();
    frames(1);
    EXPECT_EQ(world.player_alive, 0);
    EXPECT_EQ(world.level, 1);
    frames(1);
    EXPECT_EQ(world.level, 2);
    EXPECT_EQ(rocks_alive(), 3);
}

TEST_F(LoopTest, RocksMoveEveryFourthFrameAndSpinEveryFrame)
{
    place_rock(0, 100, 50, 2);
    // The first rock turns down through 0 and the second up through 360, so both corrections of
    // the angle are used: 1 - 9 = -8 becomes 352, and 358 + 6 = 364 becomes 4.
    world.asteroids[0].xm = -3;
    world.asteroids[0].ym = 2;
    world.asteroids[0].angle = 1;
    world.asteroids[0].angle_m = -3;
    place_rock(1, 250, 30, 2);
    world.asteroids[1].xm = 1;
    world.asteroids[1].angle = 358;
    world.asteroids[1].angle_m = 2;
    enter();
    frames(3);
    EXPECT_EQ(world.asteroids[0].x, 100);
    EXPECT_EQ(world.asteroids[0].angle, 1 - 9 + 360);
    EXPECT_EQ(world.asteroids[1].angle, 358 + 6 - 360);
    // The fourth frame makes one whole step, 100 - 3 = 97, and not four of them.
    frames(1);
    EXPECT_EQ(world.asteroids[0].x, 97);
    EXPECT_EQ(world.asteroids[0].y, 52);
    EXPECT_EQ(world.asteroids[1].x, 251);
    // The two rocks of the test and the spare one.
    EXPECT_EQ(loop.live_asteroids, 3);
}

TEST_F(LoopTest, DebrisMovesForItsLifeAndIsDrawnWhileItLasts)
{
    // After k frames the particle is at (100 + 2k, 100 - k) with k taken off its timer. After 15
    // frames that is (130, 85) with 1 left, its last drawn frame.
    world.bits[0] = {BIT_LIFE, 100, 100, 2, -1};
    enter();
    frames(1);
    EXPECT_EQ(world.bits[0].timer, 15);
    EXPECT_EQ(world.bits[0].x, 102);
    EXPECT_EQ(world.bits[0].y, 99);
    frames(14);
    EXPECT_EQ(world.bits[0].timer, 1);
    EXPECT_EQ(world.bits[0].x, 130);
    EXPECT_EQ(world.bits[0].y, 85);
    EXPECT_FALSE(untouched(128, 82, 136, 88));
    frames(1);
    EXPECT_EQ(world.bits[0].timer, 0);
    // The particle still moves in the frame that ends it, to (132, 84). The area holds that place
    // and the one before it, so neither a late drawing nor a leftover goes unseen.
    EXPECT_TRUE(untouched(128, 78, 140, 88));
    frames(1);
    EXPECT_EQ(world.bits[0].timer, 0) << "a spent particle rests";
    EXPECT_EQ(world.bits[0].x, 132);
}

// ---- wrapping -----------------------------------------------------------------

enum object_kind { SHIP, BULLET, ROCK, BIT };

// pos and speed are in the object's own measure: ship units, 5120 by 3840 to the playfield, or
// pixels, 320 by 240, for the other kinds.
struct wrap_case {
    const char* name;
    object_kind kind;
    bool across;  // false: down
    int pos, speed;
    int expected;
};

// Below a whole playfield per step the result is the single correction; beyond
// it the object still lands inside.
constexpr wrap_case WRAPS[] = {
    // name                          kind    across pos    speed          expected
    {"ship right edge",              SHIP,   true,  5100,  100,           80  },
    {"ship left edge",               SHIP,   true,  10,    -20,           5110},
    {"ship one playfield",           SHIP,   true,  5119,  5120,          5119},
    {"ship one playfield back",      SHIP,   true,  0,     -5120,         0   },
    {"ship three playfields on",     SHIP,   true,  5100,  3 * 5120 + 40, 20  },
    {"ship two playfields back",     SHIP,   true,  10,    -2 * 5120 - 20, 5110},
    {"ship bottom edge",             SHIP,   false, 3800,  100,           60  },
    {"ship five playfields down",    SHIP,   false, 100,   5 * 3840 + 7,  107 },
    {"bullet right edge",            BULLET, true,  300,   30,            10  },
    {"bullet past a playfield",      BULLET, true,  300,   700,           40  },
    {"bullet back past a playfield", BULLET, true,  5,     -650,          315 },
    {"bullet bottom edge",           BULLET, false, 230,   20,            10  },
    {"bullet up past a playfield",   BULLET, false, 10,    -500,          230 },
    {"rock right edge",              ROCK,   true,  300,   30,            10  },
    {"rock past a playfield",        ROCK,   true,  300,   700,           40  },
    {"rock up past a playfield",     ROCK,   false, 10,    -500,          230 },
    {"debris top edge",              BIT,    false, 3,     -5,            238 },
    {"debris back past a playfield", BIT,    true,  10,    -1000,         290 },
    {"debris down past a playfield", BIT,    false, 200,   500,           220 },
};

// For a ship at 5100 with a speed of 15400 the sum is 20500, and four widths of 5120 off leave 20.
// For a bullet at 5 with -650 it is -645, and three widths of 320 added give 315. A single
// correction would leave both outside the playfield.
class Wrap : public LoopTest, public testing::WithParamInterface<wrap_case> {};
INSTANTIATE_TEST_SUITE_P(Wraps, Wrap, testing::ValuesIn(WRAPS), case_name());

// The switch places the object and points pos and speed at the axis under test, so the same steps
// serve every kind. The row's values are written through the pointers after that, as placing the
// object afterwards would overwrite them.
TEST_P(Wrap, EveryPositionWrapsIntoThePlayfield)
{
    const wrap_case& c = GetParam();
    int* pos = nullptr;
    int* speed = nullptr;
    switch (c.kind) {
    case SHIP:
        pos = c.across ? &world.ship.x : &world.ship.y;
        speed = c.across ? &world.ship.xm : &world.ship.ym;
        break;
    case BULLET:
        // The timers given here and to the debris outlast the one frame, as a spent object would
        // not move.
        world.bullets[0] = {10, 250, 100, 0, 0};
        pos = c.across ? &world.bullets[0].x : &world.bullets[0].y;
        speed = c.across ? &world.bullets[0].xm : &world.bullets[0].ym;
        break;
    case ROCK:
        place_rock(0, 250, 50, 1);
        pos = c.across ? &world.asteroids[0].x : &world.asteroids[0].y;
        speed = c.across ? &world.asteroids[0].xm : &world.asteroids[0].ym;
        break;
    case BIT:
        world.bits[0] = {5, 250, 100, 0, 0};
        pos = c.across ? &world.bits[0].x : &world.bits[0].y;
        speed = c.across ? &world.bits[0].xm : &world.bits[0].ym;
        break;
    }
    *pos = c.pos;
    *speed = c.speed;
    enter();
    // Rocks move on every fourth frame only.
    frames(c.kind == ROCK ? 4 : 1);
    EXPECT_EQ(*pos, c.expected);
}

TEST_F(LoopTest, ShipFasterThanAPlayfieldStaysInsideAndCanStillBeHit)
{
    // Six whole widths cancel out and leave 16 units a frame, so after five frames the ship is at
    // 2640, which is pixel 165.
    world.ship.xm = 6 * SHIP_UNITS_W + 16;  // one pixel a frame net
    enter();
    frames(5);
    EXPECT_EQ(world.ship.x, 2560 + 5 * 16);
    // Placed only now, the rock meets the ship in the sixth frame at pixel 166. The hit depends on
    // where the ship ends its step, not on how far it travelled.
    place_rock(0, 166, 120, 1);
    frames(1);
    EXPECT_EQ(world.player_alive, 0);
}

} // namespace
