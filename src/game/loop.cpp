// The game loop: input, steering, motion, collisions, death and respawn, levels.
#include "game/loop.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "game/draw.h"
#include "game/rules.h"
#include "game/world.h"
#include "gfx/trig.h"
#include "sound/sound.h"

namespace {

constexpr int CENTRE_X = SHIP_UNITS_W / 2;  // pixel 160
constexpr int CENTRE_Y = SHIP_UNITS_H / 2;  // pixel 120
constexpr int START_ANGLE = 90;
constexpr int START_LIVES = 3;

constexpr int TURN_STEP = 8;
constexpr int THRUST = 3;
constexpr int DRAG_EVERY = 20;
constexpr int ROCK_MOVE_EVERY = 4;

// The frame counter is read only modulo 20, 4 and 2 (the drag, the rock moves, the
// zoom message): it wraps at the largest multiple of 20 an int holds, so that every
// cadence goes on as if it had counted on, however long one game runs.
constexpr int FRAME_COUNT_WRAP = INT_MAX / DRAG_EVERY * DRAG_EVERY;
static_assert(FRAME_COUNT_WRAP % ROCK_MOVE_EVERY == 0 && FRAME_COUNT_WRAP % 2 == 0);

constexpr int LAST_FALL_FRAMES = 100;
constexpr int SHIP_HIT_BITS = 25;

// A respawn waits while a rock centre lies within this box around the centre.
constexpr int SAFE_HALF_W = 64;
constexpr int SAFE_HALF_H = 48;
// A rock centre this close to the ship's along both axes kills it, whatever its size.
constexpr int SHIP_REACH = 12;
// A bullet hits within 7 * size + 5 along both axes.
constexpr int BULLET_REACH = 5;

// Brings a coordinate into 0..n-1 however far it went in one step; for any step
// shorter than n this is the same as adding or taking away n once.
int wrap(int v, int n)
{
    return ((v % n) + n) % n;
}

void handle_key_down(game_screen& loop, int key)
{
    switch (key) {
    case KEY_ESCAPE:
        loop.done = 1;
        break;
    case KEY_RIGHT:
        loop.right_held = 1;
        loop.left_held = 0;
        break;
    case KEY_LEFT:
        loop.left_held = 1;
        loop.right_held = 0;
        break;
    case KEY_UP:
        loop.up_held = 1;
        break;
    case KEY_SPACE:
        if (world.player_alive) {
            const ship_rec& s = world.ship;
            add_bullet(s.x >> 4, s.y >> 4, s.angle, s.xm, s.ym);
        }
        break;
    case KEY_RETURN:
        loop.return_held = 1;
        break;
    case KEY_VOLUME_UP:
        volume_step(+1);
        break;
    case KEY_VOLUME_DOWN:
        volume_step(-1);
        break;
    default:
        break;
    }
}

void handle_key_up(game_screen& loop, int key)
{
    switch (key) {
    case KEY_RIGHT:
        loop.right_held = 0;
        break;
    case KEY_LEFT:
        loop.left_held = 0;
        break;
    case KEY_UP:
        loop.up_held = 0;
        break;
    case KEY_RETURN:
        loop.return_held = 0;
        break;
    default:
        break;
    }
}

void take_input(game_screen& loop, const frame_input& input)
{
    for (int i = 0; i < input.count; ++i) {
        const input_event& event = input.events[i];
        switch (event.kind) {
        case INPUT_QUIT:
            loop.done = 1;
            loop.quit = 1;
            break;
        case INPUT_PRESS:
            handle_key_down(loop, event.key);
            break;
        case INPUT_RELEASE:
            handle_key_up(loop, event.key);
            break;
        default:
            break;
        }
    }
}

// Turning works dead or alive.
void turn_ship(const game_screen& loop)
{
    int& angle = world.ship.angle;
    if (loop.right_held) {
        angle -= TURN_STEP;
        if (angle < 0) {
            angle += 360;
        }
    } else if (loop.left_held) {
        angle += TURN_STEP;
        if (angle >= 360) {
            angle -= 360;
        }
    }
}

// Thrust holds the speed at its limit on each axis, weeks of thrust away.
int held_speed(int v)
{
    return std::clamp(v, -SHIP_SPEED_LIMIT, SHIP_SPEED_LIMIT);
}

// Drag divides truncating toward zero, so -1 becomes 0.
void thrust_or_drag(const game_screen& loop)
{
    ship_rec& ship = world.ship;
    if (loop.up_held && world.player_alive) {
        const int i = ship.angle >> 3;
        ship.xm = held_speed(ship.xm + ((THRUST * fast_cos(i)) >> 10));
        ship.ym = held_speed(ship.ym - ((THRUST * fast_sin(i)) >> 10));
        start_thrust_sound();
    } else if (loop.frame_count % DRAG_EVERY == 0) {
        ship.xm = (7 * ship.xm) / 8;
        ship.ym = (7 * ship.ym) / 8;
    }
}

// Rocks as left by the previous frame; the first centre in the box blocks.
bool respawn_blocked()
{
    const int sx = CENTRE_X >> 4;
    const int sy = CENTRE_Y >> 4;
    for (const asteroid_rec& a : world.asteroids) {
        if (a.alive && a.x >= sx - SAFE_HALF_W && a.x <= sx + SAFE_HALF_W
            && a.y >= sy - SAFE_HALF_H && a.y <= sy + SAFE_HALF_H) {
            return true;
        }
    }
    return false;
}

// A blocked respawn leaves the ship reset but dead, to be tried again next frame.
void count_down_death(game_screen& loop)
{
    if (world.player_alive) {
        return;
    }
    world.player_die_timer -= 1;
    if (world.player_die_timer > 0) {
        return;
    }
    if (world.lives <= 0) {
        world.game_pending = 0;
        loop.done = 1;
        return;
    }
    world.player_die_timer = 0;
    world.ship = {CENTRE_X, CENTRE_Y, 0, 0, START_ANGLE};
    world.player_alive = 1;
    if (!loop.return_held && respawn_blocked()) {
        world.player_alive = 0;
    }
}

// The ship drifts on while dead.
void move_ship()
{
    ship_rec& ship = world.ship;
    ship.x = wrap(ship.x + ship.xm, SHIP_UNITS_W);
    ship.y = wrap(ship.y + ship.ym, SHIP_UNITS_H);
}

bool within(int a, int b, int reach)
{
    return std::abs(a - b) <= reach;
}

// A bullet whose timer was 0 moves once more to -1 and hits nothing.
void move_bullets()
{
    for (bullet_rec& b : world.bullets) {
        if (b.timer < 0) {
            continue;
        }
        b.x = wrap(b.x + b.xm, SCREEN_W);
        b.y = wrap(b.y + b.ym, SCREEN_H);
        b.timer -= 1;
        for (int i = 0; i < MAX_ASTEROIDS && b.timer > 0; ++i) {
            const asteroid_rec& a = world.asteroids[i];
            if (!a.alive) {
                continue;
            }
            const int reach = 7 * a.size + BULLET_REACH;
            if (within(b.x, a.x, reach) && within(b.y, a.y, reach)) {
                b.timer = 0;
                hurt_asteroid(i, b.xm, b.ym, 3 * a.size);
            }
        }
    }
}

void kill_ship(int rock)
{
    hurt_asteroid(rock, world.ship.xm >> 4, world.ship.ym >> 4, SHIP_HIT_BITS);
    world.player_alive = 0;
    world.player_die_timer = DYING_FRAMES;
    playsound(SND_EXPLODE);
    world.lives -= 1;
    if (world.lives == 0) {
        playsound(SND_GAMEOVER);
        playsound(SND_GAMEOVER);
        playsound(SND_GAMEOVER);
        world.player_die_timer = LAST_FALL_FRAMES;
    }
}

// Rocks split during the walk are met later in it when their slot is higher.
void move_asteroids(game_screen& loop)
{
    const int sx = world.ship.x >> 4;
    const int sy = world.ship.y >> 4;
    loop.live_asteroids = 0;
    for (int i = 0; i < MAX_ASTEROIDS; ++i) {
        asteroid_rec& a = world.asteroids[i];
        if (!a.alive) {
            continue;
        }
        loop.live_asteroids += 1;
        if (loop.frame_count % ROCK_MOVE_EVERY == 0) {
            a.x += a.xm;
            a.y += a.ym;
        }
        a.x = wrap(a.x, SCREEN_W);
        a.y = wrap(a.y, SCREEN_H);
        a.angle += a.angle_m;
        if (a.angle < 0) {
            a.angle += 360;
        } else if (a.angle >= 360) {
            a.angle -= 360;
        }
        if (world.player_alive && within(a.x, sx, SHIP_REACH) && within(a.y, sy, SHIP_REACH)) {
            kill_ship(i);
        }
    }
}

void move_bits()
{
    for (bit_rec& b : world.bits) {
        if (b.timer <= 0) {
            continue;
        }
        b.timer -= 1;
        b.x = wrap(b.x + b.xm, SCREEN_W);
        b.y = wrap(b.y + b.ym, SCREEN_H);
    }
}

} // namespace

void game_enter(game_screen& loop)
{
    if (!world.game_pending) {
        world.ship = {CENTRE_X, CENTRE_Y, 0, 0, START_ANGLE};
        world.lives = START_LIVES;
        world.level = 1;
        world.player_alive = 1;
        world.score = 0;
        world.player_die_timer = 0;
        reset_level();
    }
    world.game_pending = 1;
    loop = {};
}

bool game_frame(game_screen& loop, const frame_input& input)
{
    loop.frame_count = loop.frame_count % FRAME_COUNT_WRAP + 1;
    take_input(loop, input);
    turn_ship(loop);
    thrust_or_drag(loop);
    count_down_death(loop);
    draw_game_background();
    move_ship();
    move_bullets();
    move_asteroids(loop);
    move_bits();
    draw_game_picture(loop);
    // The new level's rocks show from the next frame on. The level stops rising
    // at the largest an int holds, years of play away.
    if (loop.live_asteroids == 0) {
        if (world.level < INT_MAX) {
            world.level += 1;
        }
        reset_level();
    }
    return loop.done != 0;
}

int game_exit(game_screen& loop)
{
    if (world.score >= world.high) {
        world.high = world.score;
    }
    return loop.quit;
}
