// The title screen driven frame by frame on a real 320 x 240 dummy display.
#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include <SDL.h>

#include "game/random.h"
#include "game/world.h"
#include "gfx/font.h"
#include "gfx/line.h"
#include "pixels.h"
#include "sdl_events.h"
#include "title/title.h"

namespace {

// The five text colours stay distinct when rounded to 16 bits, so a text can be found by counting
// its colour within its band of rows.
constexpr rgb_color AUTHOR_GREY = {128, 128, 128};
constexpr rgb_color STUDIO_GREY = {96, 96, 96};
constexpr rgb_color HIGH_CYAN   = {128, 255, 255};
constexpr rgb_color SCORE_BLUE  = {128, 128, 255};
constexpr rgb_color MENU_GREEN  = {0, 255, 0};

// Rows of the screen that hold the high score, the score line and the credits,
// with their shadows and bold copies.
struct band {
    // Both rows belong to the band: {0, 20} covers 21 rows.
    int y0, y1;
};
constexpr band HIGH_BAND    = {0, 20};
constexpr band SCORE_BAND   = {21, 40};
constexpr band CREDITS_BAND = {135, 170};

// The window is made on the first call and shared by the tests after it. The driver name has to be
// in the environment before SDL_Init reads it. The surface belongs to SDL and must not be freed
// here; a null result, from either SDL call, is reported by SetUp.
SDL_Surface* display()
{
    static SDL_Surface* surface = [] {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) < 0) {
            return static_cast<SDL_Surface*>(nullptr);
        }
        std::atexit(SDL_Quit);
        return SDL_SetVideoMode(SCREEN_W, SCREEN_H, 16, SDL_SWSURFACE);
    }();
    return surface;
}

// The colour is mapped to the screen's pixel format first, because a 16-bit pixel can't hold all
// 24 bits of an rgb_color and is to be compared in its rounded form.
int count_in_band(band b, rgb_color c)
{
    const Uint32 value = map_color(screen, c);
    int n = 0;
    for (int y = b.y0; y <= b.y1; ++y) {
        for (int x = 0; x < SCREEN_W; ++x) {
            n += read_pixel(screen, x, y) == value ? 1 : 0;
        }
    }
    return n;
}

// One entry per pixel, row by row, so HIGH_BAND gives 21 x 320 = 6720 entries. Two masks can be
// compared entry by entry when they come from the same band.
std::vector<bool> band_mask(band b, rgb_color c)
{
    const Uint32 value = map_color(screen, c);
    std::vector<bool> mask;
    for (int y = b.y0; y <= b.y1; ++y) {
        for (int x = 0; x < SCREEN_W; ++x) {
            mask.push_back(read_pixel(screen, x, y) == value);
        }
    }
    return mask;
}

// The pixels a text leaves in its band when drawn alone on a black screen; a
// bold one is drawn again one pixel down and to the right.
std::vector<bool> text_mask(const char* text, int x, int y, rgb_color c, band b, bool bold)
{
    // This wipes the shared screen, so a test has to take its text masks before it plays the frame
    // it wants to look at.
    SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 0, 0, 0));
    lock_screen();
    draw_text(text, x, y, 5, c);
    if (bold) {
        draw_text(text, x + 1, y + 1, 5, c);
    }
    unlock_screen();
    return band_mask(b, c);
}

// Home points lie on one row, TITLE_HOME_Y, at a fixed step from the left; i runs from 0 to
// TITLE_LETTERS - 1.
int home_x(int i)
{
    return TITLE_HOME_X + TITLE_HOME_STEP * i;
}

// A failed ASSERT leaves this helper but not the test that called it, which goes on with the
// failure recorded. The same holds for the other void helpers that assert.
void queue_key(SDLKey key, Uint8 type)
{
    ASSERT_TRUE(push_key(type, key));
}

void queue_button(int x, int y, Uint8 button, Uint8 type)
{
    ASSERT_TRUE(push_button(x, y, button, type));
}

void push_motion(int x, int y)
{
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_MOUSEMOTION;
    e.motion.type = SDL_MOUSEMOTION;
    e.motion.x = static_cast<Uint16>(x);
    e.motion.y = static_cast<Uint16>(y);
    ASSERT_EQ(SDL_PushEvent(&e), 0);
}

void queue_quit()
{
    ASSERT_TRUE(push_quit());
}

// The queue outlives a test, so an event left behind would reach the next frame that calls
// queued_input.
void drain_events()
{
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
}

// The count is kept apart from the positions, so both are set together. Zero speeds complete the
// state that the settling test accepts as being at home.
void put_letters_home(title_screen& t)
{
    for (int i = 0; i < TITLE_LETTERS; ++i) {
        t.letters[i] = {home_x(i), TITLE_HOME_Y, 0, 0};
    }
    t.letters_home = TITLE_LETTERS;
}

// Keeps the rock along the bottom edge, away from the letters and the texts.
void park_rock(title_screen& t)
{
    // With no vertical drift the centre stays on row 228. The full-size rock reaches at most 45
    // pixels, up to row 183, which keeps it below the credits band that ends at row 170.
    t.rock_x = 0;
    t.rock_y = 228;
    t.rock_xm = 2;
    t.rock_ym = 0;
}

// Counts frames on without drawing them.
void skip_to_frame(title_screen& t, int frame)
{
    // title_end_frame moves on the frame number, the colour phases and the rock's size and angle,
    // but neither the letters nor the rock's centre, so positions set before the skip still hold
    // after it. The check on the counter also ends the loop should the counter ever stick.
    while (t.title_frame < frame) {
        const int before = t.title_frame;
        title_end_frame(t);
        ASSERT_EQ(t.title_frame, before + 1);
    }
}

// The fixture gives each test a reset world, the shared screen, an empty queue and a known random
// sequence. Tests that depend on particular draws seed again themselves.
class TitleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_world();
        // The display comes before drain_events because SDL must be running before its queue can
        // be polled.
        screen = display();
        ASSERT_NE(screen, nullptr) << SDL_GetError();
        drain_events();
        seed_random(1);
    }
};

// ---- entry -----------------------------------------------------------------

// Where title_enter puts the letters from ENTRY_SEED: two draws a letter, x then y,
// from the first letter to the last.
constexpr unsigned ENTRY_SEED = 4242;
// The speeds are zero at the entry; the letters pick up speed in the frames that follow.
constexpr title_letter ENTRY_LETTERS[TITLE_LETTERS] = {
    //  x    y  xm  ym
    {225, 103,  0,  0},
    {123,  11,  0,  0},
    {104,  10,  0,  0},
    { 86, 109,  0,  0},
    {167, 197,  0,  0},
    {137,  16,  0,  0},
    {253, 163,  0,  0},
    {136, 153,  0,  0},
    {  2,  54,  0,  0},
    {124, 166,  0,  0},
};
// Ten letters at two draws and the rock at four make 24.
constexpr int ENTRY_DRAWS = 2 * TITLE_LETTERS + 4;

// Checks the values the entry sets and also how many random numbers it uses up, since an extra
// draw would shift whatever is drawn from the sequence afterwards.
TEST_F(TitleTest, EntryDrawsLettersThenRockInOrder)
{
    title_screen t;
    // Fills the object with a pattern first, so that a field title_enter forgot to set would show
    // up as a strange value instead of a lucky zero.
    std::memset(&t, 0x55, sizeof t);
    seed_random(ENTRY_SEED);
    title_enter(t);
    // Taken straight after the entry: this is draw 25 of the seed, compared below with draw 25 of
    // a fresh run.
    const int next = next_random();

    for (int i = 0; i < TITLE_LETTERS; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(t.letters[i].x, ENTRY_LETTERS[i].x);
        EXPECT_EQ(t.letters[i].y, ENTRY_LETTERS[i].y);
        EXPECT_EQ(t.letters[i].xm, ENTRY_LETTERS[i].xm);
        EXPECT_EQ(t.letters[i].ym, ENTRY_LETTERS[i].ym);
    }
    // Nothing else draws a random number.
    seed_random(ENTRY_SEED);
    for (int i = 0; i < ENTRY_DRAWS; ++i) {
        next_random();
    }
    EXPECT_EQ(next_random(), next);

    struct start_value {
        const char* name;
        int value;
        int expected;
    };
    // The counters describe frame 1, not a frame 0: the angle is already at one step of 2 degrees
    // and the blue phase at one step of 5.
    const start_value starts[] = {
        {"letters_home", t.letters_home,   0},
        {"title_frame",  t.title_frame,    1},
        {"rock_angle",   t.rock_angle,     2},
        {"rock_divisor", t.rock_divisor,  40},
        {"green_phase",  t.green_phase,  258},
        {"blue_phase",   t.blue_phase,     5},
        {"done",         t.done,           0},
        {"result",       t.result,         0},
    };
    for (const start_value& s : starts) {
        EXPECT_EQ(s.value, s.expected) << s.name;
    }
}

// The rock's four draws follow the letters' twenty: its centre, then its drift.
struct rock_start_case {
    unsigned seed;
    int x, y, xm, ym;
};
// The first row uses the same seed as ENTRY_SEED, so its values are draws 21 to 24 of the sequence
// whose first twenty are in ENTRY_LETTERS.
constexpr rock_start_case ROCK_STARTS[] = {
    // seed  x    y   xm  ym
    {4242,  161, 210,  2,  3},
    {2024,  114, 197,  4,  1},
    {   1,   91,   8,  5,  4},
};

TEST_F(TitleTest, RockStartsFromTheDrawsAfterTheLetters)
{
    for (const rock_start_case& c : ROCK_STARTS) {
        SCOPED_TRACE(c.seed);
        seed_random(c.seed);
        title_screen t;
        title_enter(t);
        EXPECT_EQ(t.rock_x, c.x);
        EXPECT_EQ(t.rock_y, c.y);
        EXPECT_EQ(t.rock_xm, c.xm);
        EXPECT_EQ(t.rock_ym, c.ym);
    }
}

// The horizontal drift is at least 2, so the rock moves to the right from any seed, while the
// vertical drift may go either way or be 0. Other tests rely on this when they expect wraps at the
// right edge alone.
TEST_F(TitleTest, RockDriftStaysInItsRanges)
{
    for (unsigned seed = 1; seed <= 200; ++seed) {
        seed_random(seed);
        title_screen t;
        title_enter(t);
        ASSERT_GE(t.rock_xm, 2);
        ASSERT_LE(t.rock_xm, 5);
        ASSERT_GE(t.rock_ym, -5);
        ASSERT_LE(t.rock_ym, 4);
        ASSERT_GE(t.rock_x, 0);
        ASSERT_LT(t.rock_x, 320);
        ASSERT_GE(t.rock_y, 0);
        ASSERT_LT(t.rock_y, 240);
    }
}

// ---- letters ---------------------------------------------------------------

// Start positions given on the screen, or relative to each letter's home point.
struct settle_case {
    const char* name;
    // When true, x and y are offsets added to each letter's own home point; when false, all ten
    // letters start at the same screen position.
    bool from_home;
    int x, y;
    int letter0_frame;  // frame in which letter 0 settles
    int letter9_frame;  // frame in which letter 9 settles
    int all_frame;      // frame in which the last letter settles
};
// The rows around the home point fix the settling box: up to 8 pixels away on both axes a letter
// is home after one frame, so (8, -8) gives 1, while 9 pixels on either axis, as in (9, 0), takes
// a second frame.
constexpr settle_case SETTLE_CASES[] = {
    {"top left corner",             false,   0,   0, 26, 55, 55},
    {"top right corner",            false, 319,   0, 58, 27, 58},
    {"bottom left corner",          false,   0, 239, 36, 55, 55},
    {"bottom right corner",         false, 319, 239, 59, 36, 59},
    {"slowest start of letter 0",   false, 317,  34, 62, 26, 62},
    {"one pixel left of home",      true,   -1,   0,  1,  1,  1},
    {"one pixel right of home",     true,    1,   0,  1,  1,  1},
    {"one pixel above home",        true,    0,  -1,  1,  1,  1},
    {"one pixel below home",        true,    0,   1,  1,  1,  1},
    {"corner of the settling box",  true,    8,  -8,  1,  1,  1},
    {"just right of the box",       true,    9,   0,  2,  2,  2},
    {"just below the box",          true,    0,   9,  2,  2,  2},
    {"just outside, diagonally",    true,   -9,  -9,  2,  2,  2},
    {"far below and left",          true,  -90, 140, 36, 36, 36},
};

// Plays 80 frames from each start, well past the slowest at 62, so that a letter that settles and
// then moves again is caught too. The texts must appear in the very frame in which the last letter
// settles.
TEST_F(TitleTest, LettersSettleWithinSixtyTwoFramesAndStayHome)
{
    // The score is neither zero nor equal to the high score. A zero score would not be drawn and
    // an equal one would blink, and either would upset the check that the score line shows
    // whenever all letters are home.
    world.high = 123456;
    world.score = 654321;
    world.game_pending = 1;
    for (const settle_case& c : SETTLE_CASES) {
        SCOPED_TRACE(c.name);
        title_screen t;
        title_enter(t);
        // Comes after title_enter, which places the rock by random draws and would undo it.
        park_rock(t);
        for (int i = 0; i < TITLE_LETTERS; ++i) {
            t.letters[i].x = c.from_home ? home_x(i) + c.x : c.x;
            t.letters[i].y = c.from_home ? TITLE_HOME_Y + c.y : c.y;
        }
        // Holds the frame in which each letter settled. Frames count from 1, so 0 is free to mean
        // that the letter is still flying.
        std::array<int, TITLE_LETTERS> settled_in{};
        for (int frame = 1; frame <= 80; ++frame) {
            ASSERT_EQ(t.title_frame, frame);
            title_play_frame(t, queued_input());
            for (int i = 0; i < TITLE_LETTERS; ++i) {
                const title_letter& l = t.letters[i];
                // The speed has to be zero as well, or a letter passing over its home point would
                // be taken for one that has settled.
                const bool at_home = l.x == home_x(i) && l.y == TITLE_HOME_Y && l.xm == 0 && l.ym == 0;
                if (settled_in[i] != 0) {
                    ASSERT_TRUE(at_home) << "letter " << i << " moved after settling, frame " << frame;
                } else if (at_home) {
                    settled_in[i] = frame;
                } else {
                    ASSERT_GE(l.xm, -TITLE_MAX_SPEED);
                    ASSERT_LE(l.xm, TITLE_MAX_SPEED);
                    ASSERT_GE(l.ym, -TITLE_MAX_SPEED);
                    ASSERT_LE(l.ym, TITLE_MAX_SPEED);
                }
            }
            // The expected count is worked out from the positions seen so far, independently of
            // the screen's own counter, so a letter counted twice or missed fails in that frame.
            int expected_home = 0;
            for (int s : settled_in) {
                expected_home += s != 0 ? 1 : 0;
            }
            ASSERT_EQ(t.letters_home, expected_home) << "frame " << frame;

            const bool shown = t.letters_home == TITLE_LETTERS;
            EXPECT_EQ(count_in_band(CREDITS_BAND, AUTHOR_GREY) > 0, shown) << "frame " << frame;
            EXPECT_EQ(count_in_band(CREDITS_BAND, STUDIO_GREY) > 0, shown) << "frame " << frame;
            EXPECT_EQ(count_in_band(HIGH_BAND, HIGH_CYAN) > 0, shown) << "frame " << frame;
            EXPECT_EQ(count_in_band(SCORE_BAND, SCORE_BLUE) > 0, shown) << "frame " << frame;
            title_end_frame(t);
        }
        EXPECT_EQ(settled_in[0], c.letter0_frame);
        EXPECT_EQ(settled_in[9], c.letter9_frame);
        int last = 0;
        for (int i = 0; i < TITLE_LETTERS; ++i) {
            EXPECT_GE(settled_in[i], 1) << "letter " << i;
            EXPECT_LE(settled_in[i], 62) << "letter " << i;
            last = std::max(last, settled_in[i]);
        }
        // The last letter to settle may be at either end: from the top right corner letter 0 takes
        // 58 frames and letter 9 just 27, from the top left corner letter 9 is the late one with
        // 55.
        EXPECT_EQ(last, c.all_frame);
        EXPECT_EQ(t.letters_home, TITLE_LETTERS);
    }
}

// A letter that happens to start on its home point has no speed to settle with;
// it counts as home from the start, so the screen still reaches its second state.
// Seed 10709, the first to do so, puts letter 6 on its home point.
TEST_F(TitleTest, LetterStartingOnItsHomePointCountsAsHome)
{
    constexpr unsigned seed = 10709;
    constexpr int on_home = 6;
    seed_random(seed);
    title_screen t;
    title_enter(t);
    ASSERT_EQ(t.letters[on_home].x, home_x(on_home));
    ASSERT_EQ(t.letters[on_home].y, TITLE_HOME_Y);
    // Already 1 before any frame is played, so the entry itself counts the letter.
    EXPECT_EQ(t.letters_home, 1);
    for (int frame = 1; frame <= 62; ++frame) {
        title_play_frame(t, queued_input());
        ASSERT_EQ(t.letters[on_home].x, home_x(on_home));
        ASSERT_EQ(t.letters[on_home].y, TITLE_HOME_Y);
        // Guards against counting letter 6 a second time when the frames find it at home, which
        // would push the total past ten.
        ASSERT_LE(t.letters_home, TITLE_LETTERS);
        title_end_frame(t);
    }
    EXPECT_EQ(t.letters_home, TITLE_LETTERS);
}

// Letter colours: white while any letter flies, then cycling.
TEST_F(TitleTest, LetterColours)
{
    struct colour_case {
        const char* name;
        int frame;
        int letter;
        bool all_home;
        rgb_color expected;
    };
    // While all are home, letter i in frame n has red n + i, green 256 + 2n + 2i and blue 5n + 5i,
    // each modulo 255. Frame 100 and letter 9 give 109, 474 - 255 = 219 and 545 - 510 = 35.
    constexpr colour_case cases[] = {
        {"one letter still flying", 100, 0, false, {255, 255, 255}},
        {"frame 100, letter 0",     100, 0, true,  {100, 201, 245}},
        {"frame 100, letter 9",     100, 9, true,  {109, 219,  35}},
        {"frame 200, letter 0",     200, 0, true,  {200, 146, 235}},
        {"frame 300, letter 0",     300, 0, true,  { 45,  91, 225}},
    };
    for (const colour_case& c : cases) {
        SCOPED_TRACE(c.name);
        title_screen t;
        title_enter(t);
        park_rock(t);
        put_letters_home(t);
        if (!c.all_home) {
            // The last letter far off, swinging towards home the whole time.
            t.letters[9] = {319, 239, 0, 0};
            // The count has to agree with the positions; left at ten, the screen would take the
            // flying letter for one at home.
            t.letters_home = 9;
        }
        // The letters are not moved by the skip, so the far letter is still on its way in the
        // single frame that is drawn.
        skip_to_frame(t, c.frame);
        title_play_frame(t, queued_input());
        ASSERT_EQ(t.letters_home, c.all_home ? 10 : 9);
        // The top stroke of the S runs from its right edge to its left.
        EXPECT_EQ(read_pixel(screen, home_x(c.letter) + 5, TITLE_HOME_Y), map_color(screen, c.expected));
    }
}

// ---- input -----------------------------------------------------------------

enum class ev { none, key_down, key_up, button_down, button_up, motion, quit };
// One event of a table row, held as plain data so that the tables can be written out before SDL is
// running. Which members count depends on the kind; push reads just those.
struct test_event {
    ev kind;
    int a;  // key, or x
    int b;  // y
    int button;
};
// The builders below keep the table rows short and fill the members their kind doesn't use with 0.
constexpr test_event key(SDLKey k) { return {ev::key_down, k, 0, 0}; }
constexpr test_event key_up(SDLKey k) { return {ev::key_up, k, 0, 0}; }
constexpr test_event click(int x, int y, int button = SDL_BUTTON_LEFT) { return {ev::button_down, x, y, button}; }
constexpr test_event release(int x, int y) { return {ev::button_up, x, y, SDL_BUTTON_LEFT}; }
constexpr test_event motion(int x, int y) { return {ev::motion, x, y, 0}; }
constexpr test_event quit() { return {ev::quit, 0, 0, 0}; }

// Sends the event through SDL's real queue, so the table also exercises its translation into a
// frame's input by queued_input.
void push(const test_event& e)
{
    switch (e.kind) {
    case ev::none:
        break;
    case ev::key_down:
        queue_key(static_cast<SDLKey>(e.a), SDL_KEYDOWN);
        break;
    case ev::key_up:
        queue_key(static_cast<SDLKey>(e.a), SDL_KEYUP);
        break;
    case ev::button_down:
        queue_button(e.a, e.b, static_cast<Uint8>(e.button), SDL_MOUSEBUTTONDOWN);
        break;
    case ev::button_up:
        queue_button(e.a, e.b, static_cast<Uint8>(e.button), SDL_MOUSEBUTTONUP);
        break;
    case ev::motion:
        push_motion(e.a, e.b);
        break;
    case ev::quit:
        queue_quit();
        break;
    }
}

struct input_case {
    const char* name;
    int pending;
    // Slots a row leaves out are zero-initialised, which makes them ev::none, the first
    // enumerator, and push does nothing for them.
    std::array<test_event, 3> events;
    int done;
    int result;
    // Kept apart from done and result because START clears the pending game while SPACE and
    // CONTINUE leave it as it was.
    int pending_after;
};
// START accepts x 135 to 185 and y 180 to 195, CONTINUE x 120 to 200 and y 200 to 215, bounds
// included. Result 1 wins over 0 whatever the order of the events, and later events still count:
// quit followed by START ends with result 1 and no pending game.
const input_case INPUT_CASES[] = {
    {"no events",                     1, {},                                            0, 0, 1},
    {"SPACE, nothing pending",        0, {key(SDLK_SPACE)},                             1, 0, 0},
    {"SPACE keeps the pending game",  1, {key(SDLK_SPACE)},                             1, 0, 1},
    {"Escape",                        1, {key(SDLK_ESCAPE)},                            1, 1, 1},
    {"quit request",                  0, {quit()},                                      1, 1, 0},
    {"another key",                   1, {key(SDLK_RETURN), key(SDLK_a)},               0, 0, 1},
    {"SPACE released",                1, {key_up(SDLK_SPACE), key_up(SDLK_ESCAPE)},     0, 0, 1},
    {"SPACE and Escape",              0, {key(SDLK_SPACE), key(SDLK_ESCAPE)},           1, 1, 0},
    {"Escape and SPACE",              0, {key(SDLK_ESCAPE), key(SDLK_SPACE)},           1, 1, 0},
    {"START top left bound",          1, {click(135, 180)},                             1, 0, 0},
    {"START bottom right bound",      1, {click(185, 195)},                             1, 0, 0},
    {"START, nothing pending",        0, {click(160, 188)},                             1, 0, 0},
    {"START, right button",           1, {click(160, 188, SDL_BUTTON_RIGHT)},           1, 0, 0},
    {"START, middle button",          1, {click(160, 188, SDL_BUTTON_MIDDLE)},          1, 0, 0},
    {"wheel over START",              1, {click(160, 188, SDL_BUTTON_WHEELUP),
                                          click(160, 188, SDL_BUTTON_WHEELDOWN)},       0, 0, 1},
    {"side buttons over START",       1, {click(160, 188, SDL_BUTTON_X1),
                                          click(160, 188, SDL_BUTTON_X2)},              0, 0, 1},
    {"wheel over CONTINUE",           1, {click(160, 207, SDL_BUTTON_WHEELDOWN)},       0, 0, 1},
    {"right of START",                1, {click(186, 195)},                             0, 0, 1},
    {"left of START",                 1, {click(134, 180)},                             0, 0, 1},
    {"above START",                   1, {click(135, 179)},                             0, 0, 1},
    {"between START and CONTINUE",    1, {click(160, 196), click(160, 199)},            0, 0, 1},
    {"START released only",           1, {release(160, 188), motion(160, 188)},         0, 0, 1},
    {"CONTINUE bottom right bound",   1, {click(200, 215)},                             1, 0, 1},
    {"CONTINUE top left bound",       1, {click(120, 200)},                             1, 0, 1},
    {"below CONTINUE",                1, {click(200, 216)},                             0, 0, 1},
    {"right of CONTINUE",             1, {click(201, 215)},                             0, 0, 1},
    {"left of CONTINUE",              1, {click(119, 200)},                             0, 0, 1},
    {"CONTINUE, nothing pending",     0, {click(160, 207), click(200, 215)},            0, 0, 0},
    {"START then SPACE",              1, {click(160, 188), key(SDLK_SPACE)},            1, 0, 0},
    {"START then CONTINUE",           1, {click(160, 188), click(160, 207)},            1, 0, 0},
    {"quit and START",                1, {quit(), click(160, 188)},                     1, 1, 0},
    {"CONTINUE and Escape",           1, {click(160, 207), key(SDLK_ESCAPE)},           1, 1, 1},
    {"top left of the screen",        1, {click(0, 0), click(319, 239)},                0, 0, 1},
};

TEST_F(TitleTest, InputTable)
{
    for (const input_case& c : INPUT_CASES) {
        SCOPED_TRACE(c.name);
        title_screen t;
        title_enter(t);
        // Set anew for each row, since a row that clicks START leaves it at 0.
        world.game_pending = c.pending;
        for (const test_event& e : c.events) {
            push(e);
        }
        title_play_frame(t, queued_input());
        EXPECT_EQ(t.done, c.done);
        EXPECT_EQ(t.result, c.result);
        EXPECT_EQ(world.game_pending, c.pending_after);
        drain_events();
    }
}

// The second call gets an empty queue. A caller therefore has to look at done after each frame,
// because the next one wipes it.
TEST_F(TitleTest, DoneFlagIsClearedEveryFrame)
{
    title_screen t;
    title_enter(t);
    queue_key(SDLK_SPACE, SDL_KEYDOWN);
    title_play_frame(t, queued_input());
    ASSERT_EQ(t.done, 1);
    title_play_frame(t, queued_input());
    EXPECT_EQ(t.done, 0);
}

TEST_F(TitleTest, ContinueIsDrawnOnlyWhileAGameIsPending)
{
    // CONTINUE's rows lie below START's; only green pixels there tell.
    const band continue_band = {200, 216};
    const band start_band = {180, 196};
    for (int pending : {0, 1}) {
        SCOPED_TRACE(pending);
        world.game_pending = pending;
        title_screen t;
        title_enter(t);
        park_rock(t);
        title_play_frame(t, queued_input());
        EXPECT_GT(count_in_band(start_band, MENU_GREEN), 0);
        // Compares presence with the flag in both directions: green must be there for 1 and
        // missing for 0.
        EXPECT_EQ(count_in_band(continue_band, MENU_GREEN) > 0, pending != 0);
    }
}

// ---- the score line --------------------------------------------------------

enum class shown { never, always, blinking };
// The expected texts are written out in full and drawn by text_mask, so the test does not share
// the title screen's formatting.
struct score_case {
    const char* name;
    int score;
    int high;
    int pending;
    shown when;
    const char* score_text;
    const char* high_text;
};
// A score of 0 is never shown, one equal to the high score blinks, and others stay on. Numbers are
// padded to six digits but not cut, and "SCR" takes two spaces so that its digits begin at the
// same character as those after "LAST".
const score_case SCORE_CASES[] = {
    {"no score",                     0,        0, 0, shown::never,    "",                "HIGH 000000"},
    {"no score, high set",           0,     5000, 1, shown::never,    "",                "HIGH 005000"},
    {"score below high, pending",    1234,     5000, 1, shown::always,   "SCR  001234",     "HIGH 005000"},
    {"score below high, last game",  1234,     5000, 0, shown::always,   "LAST 001234",     "HIGH 005000"},
    {"score above high",             7000,     5000, 1, shown::always,   "SCR  007000",     "HIGH 005000"},
    {"score equal to high",          5000,     5000, 0, shown::blinking, "LAST 005000",     "HIGH 005000"},
    {"score equal to high, pending", 5000,     5000, 1, shown::blinking, "SCR  005000",     "HIGH 005000"},
    {"more than six digits",         1234567,  7654321, 0, shown::always, "LAST 1234567",  "HIGH 7654321"},
    {"largest values",               INT_MAX,  INT_MIN, 0, shown::always, "LAST 2147483647", "HIGH -2147483648"},
};

// Frames of a call in which a score equal to the high score is shown.
struct frame_range {
    int first, last;
    bool shown;
};
// The line shows while the frame number modulo 20 is below 10: 9 is shown, 10 and 19 are not, 20
// is again. The first range has nine frames because counting starts at 1.
constexpr frame_range BLINK_FRAMES[] = {
    { 1,  9, true},
    {10, 19, false},
    {20, 29, true},
    {30, 39, false},
    {40, 49, true},
    {50, 59, false},
};

TEST_F(TitleTest, ScoreLine)
{
    for (const score_case& c : SCORE_CASES) {
        SCOPED_TRACE(c.name);
        world.score = c.score;
        world.high = c.high;
        world.game_pending = c.pending;
        // The three masks are drawn before the first frame, as text_mask clears the screen each
        // time.
        const std::vector<bool> score_mask = text_mask(c.score_text, 105, 25, SCORE_BLUE, SCORE_BAND, true);
        // An empty text yields a mask with no pixel set, which is what the band must look like
        // while the score is hidden.
        const std::vector<bool> no_score = text_mask("", 105, 25, SCORE_BLUE, SCORE_BAND, true);
        const std::vector<bool> high_mask = text_mask(c.high_text, 105, 5, HIGH_CYAN, HIGH_BAND, true);

        title_screen t;
        title_enter(t);
        park_rock(t);
        put_letters_home(t);
        for (const frame_range& r : BLINK_FRAMES) {
            for (int frame = r.first; frame <= r.last; ++frame) {
                // The ranges must follow each other without a gap, since one title screen runs
                // through all of them with one title_end_frame per frame.
                ASSERT_EQ(t.title_frame, frame);
                title_play_frame(t, queued_input());
                const bool expected = c.when == shown::always || (c.when == shown::blinking && r.shown);
                // Comparing whole masks finds a shifted or wrong text as well as a missing one,
                // which counting pixels of the colour would not.
                EXPECT_TRUE(band_mask(SCORE_BAND, SCORE_BLUE) == (expected ? score_mask : no_score))
                    << "frame " << frame;
                EXPECT_TRUE(band_mask(HIGH_BAND, HIGH_CYAN) == high_mask) << "frame " << frame;
                title_end_frame(t);
            }
        }
    }
}

// Both lines lie within CREDITS_BAND and are told apart by their greys. They are drawn once,
// without the bold copy that the score lines have.
TEST_F(TitleTest, CreditsAreCentred)
{
    const std::vector<bool> author = text_mask("BY ARNO VESTLUND", 96, 140, AUTHOR_GREY, CREDITS_BAND, false);
    const std::vector<bool> studio = text_mask("GREYFERN SOFTWORKS", 88, 155, STUDIO_GREY, CREDITS_BAND, false);
    title_screen t;
    title_enter(t);
    park_rock(t);
    put_letters_home(t);
    title_play_frame(t, queued_input());
    EXPECT_TRUE(band_mask(CREDITS_BAND, AUTHOR_GREY) == author);
    EXPECT_TRUE(band_mask(CREDITS_BAND, STUDIO_GREY) == studio);
}

// ---- the rock --------------------------------------------------------------

struct rock_case {
    int frame;
    int divisor;
    int angle;
};
// The angle is twice the frame number modulo 360, so frame 400 gives 800 - 720 = 80. The divisor
// is 40 less a third of the frame number, rounded down, but at least 1: frame 60 gives 40 - 20 =
// 20 and frame 120 stays at 1.
constexpr rock_case ROCK_CASES[] = {
    {  1, 40,   2},
    {  2, 40,   4},
    {  3, 39,   6},
    {  5, 39,  10},
    {  6, 38,  12},
    { 60, 20, 120},
    {114,  2, 228},
    {116,  2, 232},
    {117,  1, 234},
    {120,  1, 240},
    {179,  1, 358},
    {180,  1,   0},
    {181,  1,   2},
    {400,  1,  80},
};

TEST_F(TitleTest, RockDivisorAngleAndDriftOverARun)
{
    seed_random(77);
    title_screen t;
    title_enter(t);
    int wraps_x = 0;
    size_t next_case = 0;
    for (int frame = 1; frame <= 400; ++frame) {
        // The position before the frame is kept so that the step and the wrap can be worked out
        // here and compared with what the frame did.
        const int x0 = t.rock_x;
        const int y0 = t.rock_y;
        title_play_frame(t, queued_input());
        ASSERT_EQ(t.title_frame, frame);
        int x = x0 + t.rock_xm;
        // There is no test for x below 0 because the horizontal drift is positive.
        if (x >= 320) {
            x -= 320;
            ++wraps_x;
        }
        int y = y0 + t.rock_ym;
        y = y >= 240 ? y - 240 : y < 0 ? y + 240 : y;
        ASSERT_EQ(t.rock_x, x) << "frame " << frame;
        ASSERT_EQ(t.rock_y, y) << "frame " << frame;
        // The table is in order of frames, so a single index walks through it. The check after the
        // loop makes sure that no row was passed over.
        if (next_case < std::size(ROCK_CASES) && ROCK_CASES[next_case].frame == frame) {
            EXPECT_EQ(t.rock_divisor, ROCK_CASES[next_case].divisor) << "frame " << frame;
            EXPECT_EQ(t.rock_angle, ROCK_CASES[next_case].angle) << "frame " << frame;
            ++next_case;
        }
        // The rock's radii are divided by this number, so it must not reach 0.
        ASSERT_GE(t.rock_divisor, 1);
        title_end_frame(t);
    }
    EXPECT_EQ(next_case, std::size(ROCK_CASES));
    // At the slowest drift of 2, 400 frames cover 800 columns, which is two full widths of 320 and
    // a part, so two wraps are certain.
    EXPECT_GE(wraps_x, 2);
}

TEST_F(TitleTest, RockWrapsAtTheEdges)
{
    struct wrap_case {
        const char* name;
        int x, y, xm, ym;
        int expected_x, expected_y;
    };
    // Wrapping keeps the remainder of the step instead of jumping to the edge: 318 + 5 = 323
    // becomes 3, and 2 - 5 = -3 becomes 237. Landing exactly on 320 or 240 gives 0.
    constexpr wrap_case cases[] = {
        {"right edge",          318, 100, 5,  0,   3, 100},
        {"onto 320",            315, 100, 5,  0,   0, 100},
        {"just short of 320",   314, 100, 5,  0, 319, 100},
        {"bottom edge",         100, 238, 2,  4, 102,   2},
        {"onto 240",            100, 236, 2,  4, 102,   0},
        {"just short of 240",   100, 235, 2,  4, 102, 239},
        {"top edge",            100,   2, 2, -5, 102, 237},
        {"from 0 upwards",      100,   0, 2, -1, 102, 239},
        {"onto 0 from below",   100,   5, 2, -5, 102,   0},
    };
    for (const wrap_case& c : cases) {
        SCOPED_TRACE(c.name);
        title_screen t;
        title_enter(t);
        t.rock_x = c.x;
        t.rock_y = c.y;
        t.rock_xm = c.xm;
        t.rock_ym = c.ym;
        title_play_frame(t, queued_input());
        EXPECT_EQ(t.rock_x, c.expected_x);
        EXPECT_EQ(t.rock_y, c.expected_y);
    }
}

// The farthest white pixel from the rock's centre, in a window free of other drawing.
int rock_reach(int cx, int cy, int* count)
{
    // Distance is the larger of the horizontal and vertical offsets. The window goes 47 pixels
    // each way, a little past the full reach of 45, so that a rock drawn slightly too large is
    // noticed. With no white pixel the result is -1.
    const Uint32 white = map_color(screen, WHITE);
    int reach = -1;
    *count = 0;
    for (int y = cy - 47; y <= cy + 47; ++y) {
        for (int x = cx - 47; x <= cx + 47; ++x) {
            // The window may hang over an edge, as around column 40, where it would start at -7,
            // so the bounds are tested before the pixel is read.
            if (x >= 0 && x < SCREEN_W && y >= 0 && y < SCREEN_H && read_pixel(screen, x, y) == white) {
                ++*count;
                reach = std::max(reach, std::max(std::abs(x - cx), std::abs(y - cy)));
            }
        }
    }
    return reach;
}

TEST_F(TitleTest, RockGrowsFromASpeck)
{
    struct growth_case {
        int frame;
        int min_reach, max_reach;
    };
    // The radii come from whole-number division: 25 and 45 divided by 40 give 0 and 1, and divided
    // by 20 they give 1 and 2.
    constexpr growth_case cases[] = {
        {  1,  0,  1},  // radii 1 and 0
        { 60,  1,  2},  // divisor 20: radii 1 and 2
        {117, 40, 45},  // full size: radii 25 to 45
    };
    for (const growth_case& c : cases) {
        SCOPED_TRACE(c.frame);
        title_screen t;
        title_enter(t);
        // Letters are white while any of them flies and could be mistaken for the rock if they
        // crossed the window.
        put_letters_home(t);
        // After this frame's drift the centre is at (40, 55), clear of all text.
        t.rock_x = 38;
        t.rock_y = 55;
        t.rock_xm = 2;
        t.rock_ym = 0;
        // The skip makes the rock grow without moving it, so the one frame played takes the centre
        // from 38 to 40.
        skip_to_frame(t, c.frame);
        title_play_frame(t, queued_input());
        ASSERT_EQ(t.rock_x, 40);
        int count = 0;
        const int reach = rock_reach(40, 55, &count);
        EXPECT_GT(count, 0);
        EXPECT_GE(reach, c.min_reach);
        EXPECT_LE(reach, c.max_reach);
    }
}

// ---- the whole screen ------------------------------------------------------

TEST_F(TitleTest, FrameWithLettersHomeMatchesTheExpectedImage)
{
    // The score is below the high score, so its line is steady and the picture does not depend on
    // the blink.
    world.high = 24680;
    world.score = 13579;
    world.game_pending = 1;
    seed_random(2024);
    title_screen t;
    title_enter(t);
    // Frame 120: all letters home and the rock at full size.
    for (int frame = 1; frame < 120; ++frame) {
        // The 119 frames are played in full, not skipped, because letters and rock have to travel
        // to their places. Frame 120 is drawn without title_end_frame, so the counters still
        // belong to the picture.
        title_play_frame(t, queued_input());
        title_end_frame(t);
    }
    title_play_frame(t, queued_input());
    ASSERT_EQ(t.title_frame, 120);
    ASSERT_EQ(t.letters_home, TITLE_LETTERS);
    // The stored picture holds colours as a 16-bit screen rounds them; another depth would give
    // differences that are no fault of the drawing.
    ASSERT_EQ(screen->format->BitsPerPixel, 16);

    // In this mode the current picture replaces the stored one and is then read back, so the
    // comparison below checks the writing and reading rather than the drawing.
    if (writing_golden()) {
        ASSERT_TRUE(write_ppm(TITLE_GOLDEN_PATH, screen)) << TITLE_GOLDEN_PATH;
    }
    const std::vector<rgb_color> expected = read_ppm(TITLE_GOLDEN_PATH);
    ASSERT_FALSE(expected.empty()) << "missing or damaged " << TITLE_GOLDEN_PATH;
    EXPECT_EQ(diff_colors(screen, expected), "");
}

// ---- a screen left on for months ---------------------------------------------

std::vector<Uint8> screen_bytes()
{
    // Takes whole rows by pitch, including any padding at their ends. The copy lets one frame be
    // kept while the next is drawn over it.
    const Uint8* p = static_cast<const Uint8*>(screen->pixels);
    return std::vector<Uint8>(p, p + screen->pitch * screen->h);
}

// The frame counter and the colour phases set where months on the title screen take
// them, just short of the largest int, then counted on past it: every frame is the one
// that small counters with the same remainders of 255 and 20 give, in the letters'
// colours and in the blink of a score equal to the high score.
TEST_F(TitleTest, ColoursAndBlinkGoOnPastTheLargestInt)
{
    // Kept in 64 bits so that the test's own counters can pass INT_MAX. In 250 frames all three
    // do: blue after about 40 frames, green after about 150 and the frame number after about 200.
    int64_t frame = INT_MAX - 200;
    int64_t green = INT_MAX - 300;
    int64_t blue = INT_MAX - 200;
    // Equal scores make the line blink, which brings the frame number's remainder of 20 into the
    // picture.
    world.score = 1234;
    world.high = 1234;
    title_screen t;
    title_enter(t);
    park_rock(t);
    put_letters_home(t);
    // The divisor has long been at 1 by such a frame, having reached it in frame 117.
    t.rock_divisor = 1;
    t.title_frame = static_cast<int>(frame);
    t.green_phase = static_cast<int>(green);
    t.blue_phase = static_cast<int>(blue);
    for (int n = 0; n < 250; ++n) {
        SCOPED_TRACE(frame);
        title_screen small = t;
        // 1020 is the least common multiple of 255 and 20, so reducing by it keeps both
        // remainders. Adding 1020 keeps the small counters between 1020 and 2039, clear of the
        // first frames.
        small.title_frame = static_cast<int>(frame % 1020 + 1020);
        small.green_phase = static_cast<int>(green % 1020 + 1020);
        small.blue_phase = static_cast<int>(blue % 1020 + 1020);
        title_play_frame(small, queued_input());
        // Has to be copied before the next call, which draws on the same screen. The small copy
        // started with the same letters and rock, so just the counters can make the two pictures
        // differ.
        const std::vector<Uint8> want = screen_bytes();
        title_play_frame(t, queued_input());
        ASSERT_TRUE(screen_bytes() == want);
        // Moves on t alone; the small copy is thrown away and made anew from t in the next round.
        // The steps of 1, 2 and 5 below mirror what this call does to the three counters.
        title_end_frame(t);
        frame += 1;
        green += 2;
        blue += 5;
    }
}

} // namespace
