// The title screen: letters flying home, the drifting rock, the credits and scores, the menu.
#include "title/title.h"

#include <array>
#include <climits>
#include <cstdio>

#include <SDL.h>

#include "game/random.h"
#include "game/world.h"
#include "gfx/font.h"
#include "gfx/line.h"
#include "gfx/outline.h"

namespace {

constexpr char NAME[] = "STARSHARDS";
static_assert(sizeof(NAME) - 1 == TITLE_LETTERS);

constexpr int LETTER_SIZE = 10;
constexpr int TEXT_SIZE = 5;
// Letters settle anywhere within this many pixels of their home point.
constexpr int SETTLE_REACH = 8;

// The frame counter and the colour phases are read only as remainders of 255, 20 and 3
// (the colours, the blink, the rock's growth), after adding at most 45 (the last letter's
// blue offset). They wrap at the largest multiple of all three periods that leaves room
// for that and for a step: taking a multiple of the period away from a non-negative
// count leaves every such remainder as it was, and no sum overflows however long the
// screen runs. The first wrap comes after more than 99 days.
constexpr int PHASE_PERIOD = 1020;
constexpr int PHASE_WRAP = (INT_MAX - 5 * TITLE_LETTERS) / PHASE_PERIOD * PHASE_PERIOD;
static_assert(PHASE_PERIOD % 255 == 0 && PHASE_PERIOD % 20 == 0 && PHASE_PERIOD % 3 == 0);

// The drifting rock: radius numerators (divided by rock_divisor) and angles in degrees.
struct rock_corner {
    int radius;
    int angle;
};
constexpr std::array<rock_corner, 12> ROCK = {{
    {40,   0},
    {30,  30},
    {40,  55},
    {25,  90},
    {40, 120},
    {35, 130},
    {40, 160},
    {30, 200},
    {45, 220},
    {25, 265},
    {30, 300},
    {45, 335},
}};

constexpr rgb_color AUTHOR_GREY  = {128, 128, 128};
constexpr rgb_color STUDIO_GREY  = { 96,  96,  96};
constexpr rgb_color HIGH_CYAN    = {128, 255, 255};
constexpr rgb_color SCORE_BLUE   = {128, 128, 255};
constexpr rgb_color MENU_GREEN   = {  0, 255,   0};

// Click areas of the menu texts, bounds included.
struct click_area {
    int x1, y1, x2, y2;
};
constexpr click_area START_AREA    = {135, 180, 185, 195};
constexpr click_area CONTINUE_AREA = {120, 200, 200, 215};

bool inside(const click_area& a, int x, int y)
{
    return a.x1 <= x && x <= a.x2 && a.y1 <= y && y <= a.y2;
}

int home_x(int i)
{
    return TITLE_HOME_X + TITLE_HOME_STEP * i;
}

void count_on(int& counter, int step)
{
    counter += step;
    if (counter >= PHASE_WRAP) {
        counter -= PHASE_WRAP;
    }
}

void move_rock(title_screen& t)
{
    t.rock_x += t.rock_xm;
    if (t.rock_x >= SCREEN_W) {
        t.rock_x -= SCREEN_W;
    }
    t.rock_y += t.rock_ym;
    if (t.rock_y >= SCREEN_H) {
        t.rock_y -= SCREEN_H;
    } else if (t.rock_y < 0) {
        t.rock_y += SCREEN_H;
    }
}

void handle_event(title_screen& t, const input_event& event)
{
    switch (event.kind) {
    case INPUT_QUIT:
        t.done = 1;
        t.result = 1;
        break;
    case INPUT_PRESS:
        if (event.key == KEY_SPACE) {
            t.done = 1;
        } else if (event.key == KEY_ESCAPE) {
            t.done = 1;
            t.result = 1;
        }
        break;
    case INPUT_CLICK:
        if (inside(START_AREA, event.x, event.y)) {
            world.game_pending = 0;
            t.done = 1;
        } else if (inside(CONTINUE_AREA, event.x, event.y) && world.game_pending != 0) {
            t.done = 1;
        }
        break;
    default:
        break;
    }
}

// Speeds change by one per frame towards home, so the letter swings past it.
void steer(int32_t pos, int32_t& speed, int home)
{
    if (pos > home) {
        if (speed > -TITLE_MAX_SPEED) {
            --speed;
        }
    } else if (pos < home) {
        if (speed < TITLE_MAX_SPEED) {
            ++speed;
        }
    }
}

void move_letters(title_screen& t)
{
    for (int i = 0; i < TITLE_LETTERS; ++i) {
        title_letter& l = t.letters[i];
        const int hx = home_x(i);
        l.x += l.xm;
        l.y += l.ym;
        steer(l.x, l.xm, hx);
        steer(l.y, l.ym, TITLE_HOME_Y);
        // A settled letter has no speed left, so it never settles twice.
        const bool near = hx - SETTLE_REACH <= l.x && l.x <= hx + SETTLE_REACH &&
                          TITLE_HOME_Y - SETTLE_REACH <= l.y && l.y <= TITLE_HOME_Y + SETTLE_REACH;
        if (near && (l.xm != 0 || l.ym != 0)) {
            l.x = hx;
            l.y = TITLE_HOME_Y;
            l.xm = 0;
            l.ym = 0;
            ++t.letters_home;
        }
    }
}

void draw_scores(const title_screen& t)
{
    // Big enough for any 32-bit value behind either label.
    char text[32];
    std::snprintf(text, sizeof text, "HIGH %.6d", world.high);
    draw_bold_text(text, 105, 5, TEXT_SIZE, HIGH_CYAN);

    // A score equal to the high score blinks: 10 frames shown, 10 hidden.
    if (world.score != 0 && (world.score != world.high || t.title_frame % 20 < 10)) {
        std::snprintf(text, sizeof text, world.game_pending != 0 ? "SCR  %.6d" : "LAST %.6d",
                      world.score);
        draw_bold_text(text, 105, 25, TEXT_SIZE, SCORE_BLUE);
    }
}

void draw_letters(const title_screen& t)
{
    const bool home = t.letters_home >= TITLE_LETTERS;
    for (int i = 0; i < TITLE_LETTERS; ++i) {
        const rgb_color color = home ? mkcolor((t.title_frame + i) % 255,
                                               (t.green_phase + 2 * i) % 255,
                                               (t.blue_phase + 5 * i) % 255)
                                     : WHITE;
        draw_char(NAME[i], t.letters[i].x, t.letters[i].y, LETTER_SIZE, color);
    }
    if (home) {
        draw_centered_text("BY ARNO VESTLUND", 140, TEXT_SIZE, AUTHOR_GREY);
        draw_centered_text("GREYFERN SOFTWORKS", 155, TEXT_SIZE, STUDIO_GREY);
        draw_scores(t);
    }
}

void draw_rock(const title_screen& t)
{
    const int n = static_cast<int>(ROCK.size());
    for (int k = 0; k < n; ++k) {
        const rock_corner& a = ROCK[k];
        const rock_corner& b = ROCK[(k + 1) % n];
        draw_segment(a.radius / t.rock_divisor, a.angle, WHITE, b.radius / t.rock_divisor, b.angle,
                     t.rock_x, t.rock_y, t.rock_angle);
    }
}

void draw_title(const title_screen& t)
{
    SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 0, 0, 0));
    lock_screen();
    draw_letters(t);
    draw_text("START", 135, 180, TEXT_SIZE, MENU_GREEN);
    if (world.game_pending != 0) {
        draw_text("CONTINUE", 120, 200, TEXT_SIZE, MENU_GREEN);
    }
    draw_rock(t);
    unlock_screen();
}

} // namespace

void title_enter(title_screen& t)
{
    t = title_screen{};
    for (title_letter& l : t.letters) {
        l.x = next_random() % SCREEN_W;
        l.y = next_random() % SCREEN_H;
    }
    t.rock_x = next_random() % SCREEN_W;
    t.rock_y = next_random() % SCREEN_H;
    t.rock_xm = next_random() % 4 + 2;
    t.rock_ym = next_random() % 10 - 5;

    // A letter that starts on its home point has no speed to settle with:
    // it counts as home at once, or the screen would wait for it for ever.
    for (int i = 0; i < TITLE_LETTERS; ++i) {
        if (t.letters[i].x == home_x(i) && t.letters[i].y == TITLE_HOME_Y) {
            ++t.letters_home;
        }
    }
    t.title_frame = 1;
    t.rock_angle = 2;
    t.rock_divisor = 40;
    t.green_phase = 258;
    t.blue_phase = 5;
}

bool title_play_frame(title_screen& t, const frame_input& input)
{
    move_rock(t);

    t.done = 0;
    for (int i = 0; i < input.count; ++i) {
        handle_event(t, input.events[i]);
    }

    if (t.letters_home < TITLE_LETTERS) {
        move_letters(t);
    }

    draw_title(t);
    return t.done != 0;
}

void title_end_frame(title_screen& t)
{
    count_on(t.title_frame, 1);
    if (t.title_frame % 3 == 0 && t.rock_divisor >= 2) {
        --t.rock_divisor;
    }
    t.rock_angle = (t.rock_angle + 2) % 360;
    count_on(t.green_phase, 2);
    count_on(t.blue_phase, 5);
}
