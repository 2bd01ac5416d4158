// Tests of the game frame drawing: golden frames, texts and icons at their places, random draws.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include <SDL.h>

#include "game/random.h"
#include "case_name.h"
#include "fixture.h"
#include "game/draw.h"
#include "game/world.h"
#include "gfx/font.h"
#include "gfx/line.h"
#include "gfx/outline.h"
#include "pixels.h"

namespace {

// The fixture, the draw counter and the hand-built pictures all restart std::rand from this one
// value; a picture with random terms matches its copy only while they agree.
constexpr unsigned SEED = 2002;

SDL_Surface* canvas;    // the screen of these tests: 8 bits a component
SDL_Surface* gradient;  // a background on which shadows and colours all show
SDL_Surface* expected;  // a second picture to compare with

// Writes whole Uint32 pixels, so the surface must have 4 bytes a pixel. Each component drifts
// slowly: at (80, 40) the colour is red 20 + 10 = 30, green 10 + 5 = 15, blue 40 + 7 = 47.
void fill_gradient(SDL_Surface* s)
{
    for (int y = 0; y < SCREEN_H; ++y) {
        Uint32* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < SCREEN_W; ++x) {
            row[x] = SDL_MapRGB(s->format, static_cast<Uint8>(20 + x / 8), static_cast<Uint8>(10 + y / 8),
                                static_cast<Uint8>(40 + (x + y) / 16));
        }
    }
}

// A raw copy of from->pitch bytes a row: both surfaces must share size, pitch and pixel format, as
// those from make_surface(4) do.
void copy_picture(SDL_Surface* from, SDL_Surface* to)
{
    std::memcpy(to->pixels, from->pixels, static_cast<size_t>(from->pitch) * SCREEN_H);
}

// The lives icons' corner is left out where a picture is built by hand.
bool same_but_icons(SDL_Surface* a, SDL_Surface* b)
{
    // Two rectangles leave out just x >= 285 in the top 40 rows: everything from row 40 down, then
    // the top strip left of the icons.
    return same_pixels(a, b, 0, 40, SCREEN_W, SCREEN_H) && same_pixels(a, b, 0, 0, 285, 40);
}

// How many values the game drew from the sequence seeded with SEED.
int draws_since_seed()
{
    const int next = next_random();
    seed_random(SEED);
    for (int k = 0; k < 1000; ++k) {
        if (next_random() == next) {
            return k;
        }
    }
    return -1;
}

class DrawTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        if (canvas == nullptr) {
            canvas = make_surface(4);
            gradient = make_surface(4);
            expected = make_surface(4);
            ASSERT_NE(expected, nullptr) << SDL_GetError();
            fill_gradient(gradient);
        }
        screen = canvas;
        bkgd = gradient;
        // Spent slots: a fresh slot at 0 would be drawn, as in the frame a shot ends.
        for (bullet_rec& b : world.bullets) {
            b.timer = -1;
        }
        seed_random(SEED);
    }

    // The whole picture of the world as it stands, left on the canvas.
    void draw()
    {
        // The background has to come first: it wipes the previous picture, and the game picture
        // goes on top of it.
        draw_game_background();
        draw_game_picture(loop);
    }

    // The background with the score and level texts alone, as a start for a
    // picture built by hand.
    static void draw_texts(const char* score_text, const char* level_text)
    {
        // This overwrites the current screen, so a game frame left there must be copied away
        // before the call. Each text is drawn twice, the second time one pixel right and down.
        draw_game_background();
        draw_text(score_text, 3, 3, 10, WHITE);
        draw_text(score_text, 4, 4, 10, WHITE);
        draw_text(level_text, 153, 3, 10, WHITE);
        draw_text(level_text, 154, 4, 10, WHITE);
    }
};

// ---- golden frames ------------------------------------------------------------

void set_shape(asteroid_rec& a, const shape_point (&shape)[SHAPE_POINTS])
{
    // The parameter is a reference to an array, so sizeof gives the size of all SHAPE_POINTS
    // points; with a pointer parameter it would give that of the pointer.
    std::memcpy(a.shape, shape, sizeof(shape));
}

// Fixed outlines for the golden rocks. The second number of each point climbs from near 0 to near
// 360, in uneven steps, so that a turned or swapped shape shows.
constexpr shape_point SHAPE_A[SHAPE_POINTS] = {{0, 5}, {1, 70}, {2, 125}, {0, 190}, {1, 250}, {0, 310}};
constexpr shape_point SHAPE_B[SHAPE_POINTS] = {{1, 12}, {0, 64}, {0, 139}, {2, 185}, {0, 260}, {1, 301}};
constexpr shape_point SHAPE_C[SHAPE_POINTS] = {{2, 39}, {0, 99}, {1, 120}, {0, 219}, {2, 240}, {0, 339}};

// Angle and shape are written after place_rock, so that whatever it leaves in the slot cannot
// replace them.
void place_shaped_rock(int slot, int x, int y, int size, int angle, const shape_point (&shape)[SHAPE_POINTS])
{
    place_rock(slot, x, y, size);
    world.asteroids[slot].angle = angle;
    set_shape(world.asteroids[slot], shape);
}

// In play: a thrusting ship, three bullet slots (one spent), rocks of every size
// (one across the bottom right corner), debris, three lives and a zoom message.
void build_play_world(game_screen& loop)
{
    world.ship = {90 * 16 + 5, 190 * 16 + 9, 0, 0, 37};
    world.player_alive = 1;
    world.lives = 3;
    world.score = 12345;
    world.level = 7;
    world.player_die_timer = 0;
    world.bullets[0] = {12, 200, 60, 3, -4};
    world.bullets[1] = {0, 5, 100, -5, 1};
    world.bullets[2] = {-1, 250, 200, 2, 2};
    place_shaped_rock(0, 230, 150, 4, 10, SHAPE_A);
    place_shaped_rock(1, 60, 60, 3, 200, SHAPE_B);
    place_shaped_rock(2, 305, 228, 2, 95, SHAPE_C);
    place_shaped_rock(3, 150, 200, 1, 359, SHAPE_A);
    place_shaped_rock(4, 100, 100, 4, 0, SHAPE_B);
    world.asteroids[4].alive = 0;
    world.bits[0] = {10, 120, 100, 3, -2};
    world.bits[1] = {3, 121, 104, -2, -1};
    world.bits[2] = {1, 318, 30, 4, 1};
    world.bits[3] = {7, 50, 180, 0, 0};
    world.bits[4] = {0, 160, 160, 5, 5};
    text_zoom = 24;
    std::strcpy(zoom_str, "LEVEL 7");
    loop.frame_count = 3;
    loop.up_held = 1;
}

// The last fall: no ship, a shrinking icon, GAME OVER zooming in a random
// colour, a bullet still in flight and the message of a level cleared meanwhile.
void build_last_fall_world(game_screen& loop)
{
    world.ship = {200 * 16, 60 * 16, 12, -5, 300};
    world.player_alive = 0;
    world.lives = 0;
    world.player_die_timer = 20;
    world.score = 9990;
    world.level = 3;
    world.bullets[0] = {5, 140, 40, -2, -5};
    place_shaped_rock(0, 60, 170, 4, 100, SHAPE_C);
    place_shaped_rock(1, 250, 80, 2, 30, SHAPE_B);
    world.bits[0] = {12, 200, 190, -3, 2};
    world.bits[1] = {2, 10, 5, -4, -3};
    text_zoom = 10;
    std::strcpy(zoom_str, "LEVEL 3");
    loop.frame_count = 8;
    loop.up_held = 1;
}

struct golden_case {
    const char* file;
    void (*build)(game_screen&);
    int zoom_after;
};

constexpr golden_case GOLDEN[] = {
    // file                     build                   zoom after
    {"golden-play.ppm",         build_play_world,       24},
    {"golden-last-fall.ppm",    build_last_fall_world,  9 },
};

class GoldenFrame : public DrawTest, public testing::WithParamInterface<golden_case> {};
INSTANTIATE_TEST_SUITE_P(Golden, GoldenFrame, testing::ValuesIn(GOLDEN));

// The frames hold random sparks and colours, so the golden files depend on SEED, on the order of
// the draws and on the std::rand of the platform. A change to any of these calls for new golden
// files.
TEST_P(GoldenFrame, GoldenFramesMatchPixelForPixel)
{
    const golden_case& c = GetParam();
    c.build(loop);
    draw();
    // Drawing is not free of side effects: it is the draw itself that counts text_zoom down.
    EXPECT_EQ(text_zoom, c.zoom_after);
    const std::string path = std::string(GAME_TEST_DIR) + "/" + c.file;
    // In this mode the picture becomes the new golden file and the test ends without comparing
    // anything.
    if (writing_golden()) {
        ASSERT_TRUE(write_ppm(path.c_str(), canvas)) << path;
        std::printf("wrote %s\n", path.c_str());
        return;
    }
    const std::vector<rgb_color> golden = read_ppm(path.c_str());
    ASSERT_FALSE(golden.empty()) << "cannot read " << path;
    const std::string differences = diff_colors(canvas, golden);
    if (!differences.empty()) {
        // The failing picture goes to the working directory, not beside the golden file, which
        // stays untouched.
        write_ppm((std::string("actual-") + c.file).c_str(), canvas);
    }
    EXPECT_EQ(differences, "") << "this run's picture is actual-" << c.file;
}

// ---- texts --------------------------------------------------------------------

struct number_case {
    int score, level;
    const char* score_text;
    const char* level_text;
};

// Six digits are a minimum width, not a limit: 42 is padded to 000042, while 1234567 keeps its
// seven digits. The level is never padded.
constexpr number_case NUMBERS[] = {
    // score    level score_text  level_text
    {0,         1,    "000000",   "1"  },
    {42,        12,   "000042",   "12" },
    {999999,    3,    "999999",   "3"  },
    {1234567,   105,  "1234567",  "105"},
};

class Numbers : public DrawTest, public testing::WithParamInterface<number_case> {};
INSTANTIATE_TEST_SUITE_P(Numbers, Numbers, testing::ValuesIn(NUMBERS));

TEST_P(Numbers, ScoreHasSixDigitsOrMoreAndLevelItsOwn)
{
    const number_case& c = GetParam();
    // A dead ship keeps the ship out of the picture, and one life left keeps GAME OVER out, which
    // would appear with no lives.
    world.player_alive = 0;
    world.lives = 1;
    world.score = c.score;
    world.level = c.level;
    draw();
    // The roles are swapped here: the game's frame moves to expected, and the hand-built one is
    // then drawn on the canvas.
    copy_picture(canvas, expected);
    draw_texts(c.score_text, c.level_text);
    EXPECT_TRUE(same_but_icons(canvas, expected));
}

struct zoom_case {
    const char* text;
    int zoom, frame_count;
    bool drawn;
    int x, y, size;
    rgb_color color;
    int zoom_after;
};

// Characters are as wide as the size, and halves are cut: ten of size 43 start at (320 - 430) / 2
// = -55, at height (240 - 43) / 2 = 98. Red is six times the size, held at 255: 30 gives 180, and
// 43 would give 258. On even frames the zoom drops before drawing, so 41 is drawn at 40, and 1 at
// size 0; 0 stays 0.
constexpr zoom_case ZOOMS[] = {
    // text          zoom frame drawn  x    y    size color            after
    {"LEVEL 1",      40,  1,    true,  20,  100, 40,  {240, 128, 128}, 40},
    {"LEVEL 1",      41,  2,    true,  20,  100, 40,  {240, 128, 128}, 40},
    {"EXTRA LIFE",   40,  1,    true,  -40, 100, 40,  {240, 128, 128}, 40},
    {"EXTRA LIFE",   43,  5,    true,  -55, 98,  43,  {255, 128, 128}, 43},
    {"LEVEL 12",     30,  7,    true,  40,  105, 30,  {180, 128, 128}, 30},
    {"LEVEL 1",      1,   4,    true,  160, 120, 0,   {0,   128, 128}, 0 },
    {"LEVEL 1",      0,   4,    false, 0,   0,   0,   {0,   0,   0  }, 0 },
};

class Zoom : public DrawTest, public testing::WithParamInterface<zoom_case> {};
INSTANTIATE_TEST_SUITE_P(Zooms, Zoom, testing::ValuesIn(ZOOMS));

TEST_P(Zoom, ZoomMessageShrinksEverySecondFrameAndStaysCentred)
{
    const zoom_case& c = GetParam();
    world.player_alive = 0;
    world.lives = 1;
    text_zoom = c.zoom;
    std::strcpy(zoom_str, c.text);
    loop.frame_count = c.frame_count;
    draw();
    EXPECT_EQ(text_zoom, c.zoom_after);
    copy_picture(canvas, expected);
    draw_texts("000000", "1");
    if (c.drawn) {
        draw_text(c.text, c.x, c.y, c.size, c.color);
    }
    EXPECT_TRUE(same_but_icons(canvas, expected));
}

struct game_over_case {
    int timer;
    int x, y, size;
    rgb_color color;
};

// While it zooms, its colour is the first three draws from SEED.
constexpr rgb_color SEED_GAME_OVER = {113, 232, 58};

constexpr game_over_case GAME_OVERS[] = {
    // timer x     y    size color
    {100,   -290, 70,  100, SEED_GAME_OVER},
    {50,    -65,  95,  50,  SEED_GAME_OVER},
    {15,    92,   112, 15,  SEED_GAME_OVER},
    {14,    97,   113, 14,  WHITE         },
    {0,     97,   113, 14,  WHITE         },
};

class GameOver : public DrawTest, public testing::WithParamInterface<game_over_case> {};
INSTANTIATE_TEST_SUITE_P(GameOvers, GameOver, testing::ValuesIn(GAME_OVERS));

TEST_P(GameOver, GameOverZoomsInRandomColoursThenStandsStillInWhite)
{
    const game_over_case& c = GetParam();
    world.player_alive = 0;
    world.lives = 0;
    world.player_die_timer = c.timer;
    draw();
    copy_picture(canvas, expected);
    draw_texts("000000", "1");
    draw_text("GAME OVER", c.x, c.y, c.size, c.color);
    EXPECT_TRUE(same_but_icons(canvas, expected));
}

// ---- icons ----------------------------------------------------------------------

// An icon pointing up with its centre at (cx, 20), from its nose, short and wide
// radii; a whole one is 16, 4 and 8.
void icon_by_hand(int cx, int rn, int rs, int rw)
{
    // Each segment joins two points given as radius and angle round the centre. The first ends at
    // the short radius and the second starts at the wide one, both at 135 degrees, so a whole icon
    // is open from 4 to 8 pixels out on that side.
    draw_segment(rn, 0, WHITE, rs, 135, cx, 20, 90);
    draw_segment(rw, 135, WHITE, 0, 0, cx, 20, 90);
    draw_segment(0, 0, WHITE, rw, 225, cx, 20, 90);
    draw_segment(rw, 225, WHITE, rn, 0, cx, 20, 90);
}

// Each further life adds one icon ten pixels left of the last, drawn over it.
class LivesIcons : public DrawTest, public testing::WithParamInterface<int> {};
// With 33 lives the last icon is centred at 310 - 320 = -10, wholly past the left edge, and must
// leave the picture unchanged.
INSTANTIATE_TEST_SUITE_P(Lives, LivesIcons, testing::Values(1, 2, 4, 12, 33));

TEST_P(LivesIcons, LivesIconsStandInARowFromTheRightEdge)
{
    const int n = GetParam();
    // One life fewer gives the picture to start from; the hand-drawn icon on top of it must then
    // equal the game's frame with n lives.
    world.lives = n - 1;
    draw();
    copy_picture(canvas, expected);

    world.lives = n;
    draw();
    screen = expected;
    icon_by_hand(310 - 10 * (n - 1), 16, 4, 8);
    EXPECT_TRUE(same_pixels(canvas, expected, 0, 0, SCREEN_W, SCREEN_H));
}

struct dying_case {
    int lives, timer;
    bool drawn;
    int rn, rs, rw;  // nose, short and wide radii
};

// Radii are the whole icon's times timer / 30, cut to integers, and no larger than whole: 15
// halves them, 2 gives 16 * 2 / 30 = 1 and zeros, 100 counts as 30. At timer 1 all are 0, yet the
// icon still counts as drawn, as a point at its centre.
constexpr dying_case DYING[] = {
    // lives timer drawn  rn  rs  rw
    {1,     30,   true,  16, 4,  8},
    {1,     100,  true,  16, 4,  8},
    {2,     15,   true,  8,  2,  4},
    {3,     2,    true,  1,  0,  0},
    {2,     1,    true,  0,  0,  0},
    {2,     0,    false, 0,  0,  0},
    {2,     -1,   false, 0,  0,  0},
};

class DyingIcon : public DrawTest, public testing::WithParamInterface<dying_case> {};
INSTANTIATE_TEST_SUITE_P(Dying, DyingIcon, testing::ValuesIn(DYING));

TEST_P(DyingIcon, LostLifeIconShrinksWithTheCountdownLeftOfTheLivesLeft)
{
    const dying_case& c = GetParam();
    world.player_alive = 0;
    world.lives = c.lives;
    world.player_die_timer = 0;
    draw();
    copy_picture(canvas, expected);

    world.player_die_timer = c.timer;
    draw();
    screen = expected;
    if (c.drawn) {
        // Lives left fill the places from 310 leftwards, so with two left, at 310 and 300, the
        // shrinking icon stands at 290.
        icon_by_hand(310 - 10 * c.lives, c.rn, c.rs, c.rw);
    }
    EXPECT_TRUE(same_pixels(canvas, expected, 0, 0, SCREEN_W, SCREEN_H));
}

TEST_F(DrawTest, NoShipAndNoFlameWhileTheShipIsDead)
{
    world.player_alive = 0;
    world.lives = 1;
    loop.up_held = 0;
    draw();
    copy_picture(canvas, expected);

    loop.up_held = 1;
    draw();
    EXPECT_TRUE(same_pixels(canvas, expected, 0, 0, SCREEN_W, SCREEN_H));
    // Counts over both frames above: even with thrust held, a dead ship takes nothing from the
    // sequence.
    EXPECT_EQ(draws_since_seed(), 0);

    world.player_alive = 1;
    draw();
    EXPECT_FALSE(same_pixels(canvas, expected, 140, 100, 180, 140)) << "the live ship shows";
}

// ---- random draws -----------------------------------------------------------------

struct draw_count_case {
    const char* name;
    int alive, lives, die_timer, up_held;
    int bullet_timers[MAX_BULLETS];
    int draws;
};

// A bullet takes 28 draws: four lines, each with four for its end points and three for its colour.
// A flame takes 2 and a zooming GAME OVER 3, so three bullets and a flame make 3 * 28 + 2 = 86.
constexpr draw_count_case DRAW_COUNTS[] = {
    // name                         alive lives timer up  bullets         draws
    {"ship at rest",                1,    3,    0,    0,  {-1, -1, -1},   0 },
    {"flame",                       1,    3,    0,    1,  {-1, -1, -1},   2 },
    {"dead ship, thrust held",      0,    2,    10,   1,  {-1, -1, -1},   0 },
    {"bullet at its last frame",    1,    3,    0,    0,  {0, -1, -1},    28},
    {"three bullets and a flame",   1,    3,    0,    1,  {30, 0, 7},     86},
    {"zooming GAME OVER",           0,    0,    15,   0,  {-1, -1, -1},   3 },
    {"still GAME OVER",             0,    0,    14,   0,  {-1, -1, -1},   0 },
    {"bullet and GAME OVER",        0,    0,    60,   1,  {-1, 4, -1},    31},
};

class DrawCount : public DrawTest, public testing::WithParamInterface<draw_count_case> {};
INSTANTIATE_TEST_SUITE_P(DrawCounts, DrawCount, testing::ValuesIn(DRAW_COUNTS), case_name());

TEST_P(DrawCount, EachRandomTermIsOneDraw)
{
    const draw_count_case& c = GetParam();
    world.player_alive = c.alive;
    world.lives = c.lives;
    world.player_die_timer = c.die_timer;
    loop.up_held = c.up_held;
    for (int i = 0; i < MAX_BULLETS; ++i) {
        world.bullets[i] = {c.bullet_timers[i], 50 + 60 * i, 60, 2, -3};
    }
    draw();
    EXPECT_EQ(draws_since_seed(), c.draws);
}

// The ship, its flame and the bullet crosses drawn by hand from their outlines and
// the literal random terms of SEED. The flame's two draws come first in a frame: the
// shade of its green and blue, then its length.
constexpr int SEED_FLAME_SHADE = 152;
constexpr int SEED_FLAME_LENGTH = 17;

void ship_by_hand(int sx, int sy, int angle, bool flame)
{
    draw_segment(12, 0, {128, 128, 255}, 6, 135, sx, sy, angle);
    draw_segment(6, 135, {0, 0, 192}, 0, 0, sx, sy, angle);
    draw_segment(0, 0, {64, 64, 230}, 6, 225, sx, sy, angle);
    draw_segment(6, 225, {0, 0, 192}, 12, 0, sx, sy, angle);
    if (flame) {
        draw_segment(0, 0, mkcolor(255, SEED_FLAME_SHADE, SEED_FLAME_SHADE), SEED_FLAME_LENGTH, 180,
                     sx, sy, angle);
    }
}

// One line of a bullet's cross: each end leans off the cross's centre, and the three
// draws of its colour come between those of its two ends.
struct spark_terms {
    int x1, y1;
    rgb_color color;
    int x2, y2;
    bool thick;
};

void spark_by_hand(const spark_terms& s)
{
    if (s.thick) {
        draw_thick_line(s.x1, s.y1, s.color, s.x2, s.y2);
    } else {
        draw_line(s.x1, s.y1, s.color, s.x2, s.y2);
    }
}

// The lines of two cases below from SEED in drawing order: for each bullet in flight
// a thin cross round the point two steps behind it, then a thick one round the bullet.
// Behind a flame, the first line starts at the frame's third draw.
constexpr spark_terms FLAME_SPARKS[] = {
    //  x1    y1  color              x2    y2  thick
    {  243,   67, {128,   0, 128},  245,   69, false},  // bullet 0 at (250, 60)
    {  245,   67, {128, 255, 128},  244,   68, false},
    {  247,   58, {192,  64, 255},  253,   60, true },
    {  254,   56, { 64, 192, 255},  246,   60, true },
    {   49,   35, {255, 255,   0},   50,   36, false},  // bullet 1 at (40, 40)
    {   52,   34, {255, 128, 128},   50,   38, false},
    {   40,   38, {255, 192,  64},   43,   42, true },
    {   44,   39, {255,  64, 255},   38,   41, true },
};
constexpr spark_terms EDGE_SPARKS[] = {
    //  x1    y1  color              x2    y2  thick
    {   -9,   97, {128, 128, 128},   -7,   99, false},  // bullet 0 at (1, 100)
    {   -6,   97, {128, 128, 128},   -9,   99, false},
    {   -3,  100, {192,  64, 192},    3,  103, true },
    {    4,  100, {192, 192,  64},   -2,  102, true },
    {  204,  228, {128, 128, 255},  206,  228, false},  // bullet 2 at (200, 238)
    {  204,  228, {255, 255, 255},  203,  229, false},
    {  197,  237, {255,  64, 255},  200,  242, true },
    {  203,  236, { 64,  64, 255},  199,  240, true },
};

struct sprite_case {
    const char* name;
    int ship_x, ship_y, angle;  // pixels, degrees
    int up_held;
    std::span<const spark_terms> sparks;
    bullet_rec shots[MAX_BULLETS];
};

constexpr sprite_case SPRITES[] = {
    // name                  x    y    angle up  sparks
    //  bullets: timer, x, y, xm, ym
    {"ship at rest",         200, 150, 37,   0,  {},
     {{-1, 0, 0, 0, 0},     {-1, 0, 0, 0, 0},   {-1, 0, 0, 0, 0}}},
    {"thrusting ship",       120, 90,  200,  1,  {},
     {{-1, 0, 0, 0, 0},     {-1, 0, 0, 0, 0},   {-1, 0, 0, 0, 0}}},
    {"ship and bullets",     60,  180, 90,   1,  FLAME_SPARKS,
     {{12, 250, 60, 3, -4}, {0, 40, 40, -5, 2}, {-1, 0, 0, 0, 0}}},
    {"bullets on the edges", 160, 120, 300,  0,  EDGE_SPARKS,
     {{5, 1, 100, 4, 1},    {-1, 0, 0, 0, 0},   {29, 200, 238, -2, 5}}},
};

class Sprite : public DrawTest, public testing::WithParamInterface<sprite_case> {};
INSTANTIATE_TEST_SUITE_P(Sprites, Sprite, testing::ValuesIn(SPRITES), case_name());

TEST_P(Sprite, ShipFlameAndBulletsTakeTheirRandomTermsInOrder)
{
    const sprite_case& c = GetParam();
    world.lives = 0;
    world.ship = {c.ship_x * 16 + 7, c.ship_y * 16 + 3, 0, 0, c.angle};
    loop.up_held = c.up_held;
    std::memcpy(world.bullets, c.shots, sizeof(world.bullets));
    draw();

    screen = expected;
    draw_game_background();
    ship_by_hand(c.ship_x, c.ship_y, c.angle, c.up_held != 0);
    for (const spark_terms& s : c.sparks) {
        spark_by_hand(s);
    }
    draw_text("000000", 3, 3, 10, WHITE);
    draw_text("000000", 4, 4, 10, WHITE);
    draw_text("1", 153, 3, 10, WHITE);
    draw_text("1", 154, 4, 10, WHITE);
    EXPECT_TRUE(same_pixels(canvas, expected, 0, 0, SCREEN_W, SCREEN_H));
}

TEST_F(DrawTest, SpentBulletIsNotDrawn)
{
    world.bullets[1] = {-1, 100, 150, 3, 3};
    world.player_alive = 0;
    world.lives = 1;
    draw();
    // The box holds both crosses this bullet would have, round (94, 144) and (100, 150), and
    // nothing else, so it can be compared with the bare background.
    EXPECT_TRUE(same_pixels(canvas, gradient, 80, 120, 120, 170));
    // Only the timer changes, from -1 to 0, so the difference that follows can come from nothing
    // but this bullet being drawn.
    world.bullets[1].timer = 0;
    draw();
    EXPECT_FALSE(same_pixels(canvas, gradient, 80, 120, 120, 170));
}

} // namespace
