// The world of the game: its records, constants and globals.
#pragma once

#include <cstdint>

#include "gfx/screen.h"

// ---- constants -------------------------------------------------------------

constexpr int MAX_ASTEROIDS = 15;
constexpr int MAX_BULLETS   = 3;
constexpr int MAX_BITS      = 25;
constexpr int SHAPE_POINTS  = 6;
constexpr int BULLET_LIFE   = 30;
constexpr int BIT_LIFE      = 16;
constexpr int ZOOM_START    = 40;

// The ship keeps its position and velocity in sixteenths of a pixel.
constexpr int SHIP_UNITS_W = SCREEN_W * 16;
constexpr int SHIP_UNITS_H = SCREEN_H * 16;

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

// A bullet in flight, or a particle of debris; debris shares the bullet's layout.
struct bullet_rec {
    int32_t timer;  // > 0: in flight, or in use
    int32_t x, y;   // pixels
    int32_t xm, ym; // pixels per frame; a particle is drawn along its velocity
};
using bit_rec = bullet_rec;

static_assert(sizeof(shape_point) == 8);
static_assert(sizeof(asteroid_rec) == 80);
static_assert(sizeof(bullet_rec) == 20);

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

// ---- the world: a new game sets it, the state file carries it ------------

// The saved part of the world, its fields in the order of the state file, which
// stores the first five in one byte each and every other field in four.
struct world_rec {
    int32_t game_pending;      // 1: a game is under way, which the title offers to continue
    int32_t lives;             // ships left, the one in play included
    int32_t level;             // 1 upwards
    int32_t player_alive;      // 0: the ship was hit and waits for its respawn or the end
    int32_t player_die_timer;  // frames left of the dying or of the last fall
    int32_t score;             // of the game under way or the last one
    int32_t high;
    ship_rec ship;
    bullet_rec bullets[MAX_BULLETS];
    asteroid_rec asteroids[MAX_ASTEROIDS];
    bit_rec bits[MAX_BITS];
};

// Nothing but 32-bit fields, so the record is its words in field order, with no padding.
constexpr int WORLD_WORDS = sizeof(world_rec) / sizeof(int32_t);
static_assert(sizeof(world_rec) == 1808);

extern world_rec world;

// The zooming message, not saved: a new level or an extra life sets it.
constexpr int ZOOM_STR_SIZE = 24;
extern int text_zoom;
extern char zoom_str[ZOOM_STR_SIZE];

// Puts the world back to its start values: all zero, every slot free, no message.
void reset_world();
