// The whole state of the game and of the running program: records, constants and globals.
#pragma once

#include <cstdint>

#include <SDL.h>
#include <SDL_mixer.h>

// ---- constants -------------------------------------------------------------

constexpr int MAX_ASTEROIDS = 15;
constexpr int MAX_BULLETS   = 3;
constexpr int MAX_BITS      = 25;
constexpr int SHAPE_POINTS  = 6;
constexpr int SCREEN_W      = 320;
constexpr int SCREEN_H      = 240;
constexpr int FRAME_MS      = 20;
constexpr int BULLET_LIFE   = 30;
constexpr int BIT_LIFE      = 16;
constexpr int ZOOM_START    = 40;

// The ship keeps its position and velocity in sixteenths of a pixel.
constexpr int SHIP_UNITS_W = SCREEN_W * 16;
constexpr int SHIP_UNITS_H = SCREEN_H * 16;

constexpr int NUM_SOUNDS = 9;
enum sound_index : int {
    SND_BULLET    = 0,
    SND_AST1      = 1,
    SND_AST2      = 2,
    SND_AST3      = 3,
    SND_AST4      = 4,
    SND_THRUST    = 5,
    SND_EXPLODE   = 6,
    SND_GAMEOVER  = 7,
    SND_EXTRALIFE = 8,
};

// ---- records ---------------------------------------------------------------
// Field order and widths are also the layout of the saved-state file.

struct shape_point {
    int32_t indent;  // 0..2: the vertex lies at radius size * (7 - indent)
    int32_t angle;   // degrees, relative to the rock's own angle
};

struct asteroid_rec {
    int32_t alive;  // 0: the slot is free
    int32_t size;   // 1..4, 4 the largest
    int32_t x, y;   // centre, pixels
    int32_t xm, ym; // pixels per move step (every fourth frame)
    int32_t angle;  // rotation, degrees 0..359
    int32_t angle_m; // spin, degrees per frame, -3..2
    shape_point shape[SHAPE_POINTS];
};

// Bullets and debris particles share one layout.
struct bullet_rec {
    int32_t timer;  // > 0: in flight
    int32_t x, y;
    int32_t xm, ym;
};

struct bit_rec {
    int32_t timer;  // > 0: in use
    int32_t x, y;
    int32_t xm, ym;
};

static_assert(sizeof(shape_point) == 8);
static_assert(sizeof(asteroid_rec) == 80);
static_assert(sizeof(bullet_rec) == 20);
static_assert(sizeof(bit_rec) == 20);

// The ship's position, velocity and heading, in ship units and degrees.
struct ship_rec {
    int32_t x, y;    // 0..5119, 0..3839
    int32_t xm, ym;  // ship units per frame, -SHIP_SPEED_LIMIT..SHIP_SPEED_LIMIT
    int32_t angle;   // degrees 0..359, 90 points up
};

// Thrust adds at most 3 ship units a frame on each axis, and the speed is held here:
// three weeks of thrust, and seven times it (the drag) still fits an int.
constexpr int32_t SHIP_SPEED_LIMIT = 1 << 28;
static_assert(7LL * SHIP_SPEED_LIMIT <= INT32_MAX);

// The score is held here: weeks of play, and the most a saved game may hold.
constexpr int32_t SCORE_LIMIT = 2000000000;

struct rgb_color {
    uint8_t r, g, b;
};

// Components of 256 or more become 255; smaller values keep their low 8 bits.
constexpr rgb_color mkcolor(int r, int g, int b)
{
    auto clamp = [](int c) { return static_cast<uint8_t>(c >= 256 ? 255 : c); };
    return rgb_color{clamp(r), clamp(g), clamp(b)};
}

constexpr rgb_color WHITE = {255, 255, 255};

// ---- world: a new game sets these, the state file carries them ------------

extern asteroid_rec asteroids[MAX_ASTEROIDS];
extern bullet_rec bullets[MAX_BULLETS];
extern bit_rec bits[MAX_BITS];

extern ship_rec ship;
extern int player_alive;
extern int player_die_timer;
extern int lives;
extern int score;
extern int high;
extern int level;
extern int game_pending;

// The zooming message; not saved.
constexpr int ZOOM_STR_SIZE = 24;
extern int text_zoom;
extern char zoom_str[ZOOM_STR_SIZE];

// ---- program: set at start-up, live for the whole run ----------------------

extern int use_sound;
extern int fullscreen;
extern int volume;
extern SDL_Surface* screen;
extern SDL_Surface* bkgd;
extern Mix_Music* game_music;
extern Mix_Chunk* sounds[NUM_SOUNDS];

// Puts every world and program global back to its start value (all zero, volume 50).
void reset_globals();

// What a game leaves behind it, as the saved game carries it: a copy taken from the
// globals and put back whole, so that a file read in full can be checked before any of
// it reaches the world.
struct saved_world {
    int game_pending, lives, level, player_alive, player_die_timer;
    int score, high;
    ship_rec ship;
    bullet_rec bullets[MAX_BULLETS];
    asteroid_rec asteroids[MAX_ASTEROIDS];
    bit_rec bits[MAX_BITS];
};

saved_world gather_world();
void commit_world(const saved_world& w);
