// The rules of the world: rocks, bullets and debris made and destroyed, score and lives.
#include "game/rules.h"

#include <cstdio>
#include <cstring>

#include "game/random.h"
#include "game/world.h"
#include "gfx/trig.h"
#include "sound/sound.h"

// Every random value below is one next_random() call; the order of the calls is
// part of the game, since the loop and the title screen share the sequence.

namespace {

// The sound of a destroyed rock, by its size 1..4: the smallest rock the first.
constexpr sound_index ROCK_SOUNDS[] = {SND_AST1, SND_AST2, SND_AST3, SND_AST4};

} // namespace

void add_asteroid(int x, int y, int xm, int ym, int size)
{
    int slot = 0;
    while (slot < MAX_ASTEROIDS && world.asteroids[slot].alive != 0) {
        ++slot;
    }

    // A rock never stands still across; this redraw happens even when no slot
    // is free, so a full field uses up the same draws.
    while (xm == 0) {
        xm = next_random() % 3 - 1;
    }

    if (slot == MAX_ASTEROIDS) {
        return;
    }

    asteroid_rec& rock = world.asteroids[slot];
    rock.alive = 1;
    rock.x = x;
    rock.y = y;
    rock.xm = xm;
    rock.ym = ym;
    rock.size = size;
    rock.angle = next_random() % 360;
    rock.angle_m = next_random() % 6 - 3;
    for (int k = 0; k < SHAPE_POINTS; ++k) {
        rock.shape[k].indent = next_random() % 3;
        rock.shape[k].angle = 60 * k + next_random() % 40;
    }
}

void reset_level()
{
    for (bullet_rec& bullet : world.bullets) {
        bullet.timer = 0;
    }
    for (asteroid_rec& rock : world.asteroids) {
        rock.alive = 0;
    }
    for (bit_rec& bit : world.bits) {
        bit.timer = 0;
    }

    // One more rock per level up to the cap; written so that no level overflows.
    const int rocks = world.level >= MAX_LEVEL_ROCKS ? MAX_LEVEL_ROCKS : world.level + 1;
    for (int i = 0; i < rocks; ++i) {
        const int x = next_random() % 320;
        // The top or the bottom band, never the middle where the ship starts.
        int y = next_random() % 40;
        y += 200 * (next_random() % 2);
        const int xm = 4 * (next_random() % 9 - 4);
        const int ym = next_random() % 9 - 4;
        const int size = next_random() % 3 + 2;
        add_asteroid(x, y, xm, ym, size);
    }

    std::snprintf(zoom_str, sizeof(zoom_str), "LEVEL %d", world.level);
    text_zoom = ZOOM_START;
}

void add_bullet(int x, int y, int angle, int xm, int ym)
{
    int slot = 0;
    while (slot < MAX_BULLETS && world.bullets[slot].timer > 0) {
        ++slot;
    }
    if (slot == MAX_BULLETS) {
        return;
    }

    bullet_rec& bullet = world.bullets[slot];
    bullet.timer = BULLET_LIFE;
    bullet.x = x;
    bullet.y = y;

    // The shooter's velocity comes in sixteenths of a pixel; every shift rounds down.
    const int cv = fast_cos(angle >> 3);
    const int sv = fast_sin(angle >> 3);
    bullet.xm = ((cv * BULLET_SPEED) >> 10) + (xm >> 4);
    bullet.ym = (ym >> 4) - ((sv * BULLET_SPEED) >> 10);

    playsound(SND_BULLET);
}

void add_bit(int x, int y, int xm, int ym)
{
    for (bit_rec& bit : world.bits) {
        if (bit.timer <= 0) {
            bit.timer = BIT_LIFE;
            bit.x = x;
            bit.y = y;
            bit.xm = xm;
            bit.ym = ym;
            return;
        }
    }
}

void hurt_asteroid(int index, int xm, int ym, int n_bits)
{
    asteroid_rec& rock = world.asteroids[index];

    // Scored first, so a life earned by this rock comes before anything else.
    add_score(100 / (rock.size + 1));

    // The children are made while the rock still holds its slot, so neither takes it.
    if (rock.size >= 2) {
        add_asteroid(rock.x, rock.y, (xm + rock.xm) / 2, ym + rock.ym, rock.size - 1);
        add_asteroid(rock.x, rock.y, xm + rock.xm, (ym + rock.ym) / 2, rock.size - 1);
    }

    rock.alive = 0;
    playsound(ROCK_SOUNDS[rock.size - 1]);

    // Four draws per particle, kept even when the particle finds no slot.
    const int spread = 3 * rock.size;
    for (int i = 0; i < n_bits; ++i) {
        const int bx = rock.x - 7 * rock.size + next_random() % 14;
        const int by = rock.y - 7 * rock.size + next_random() % 14;
        const int bxm = (xm + rock.xm) / 3 - rock.size + next_random() % spread;
        const int bym = (ym + rock.ym) / 3 - rock.size + next_random() % spread;
        add_bit(bx, by, bxm, bym);
    }
}

void add_score(int points)
{
    const int old = world.score;
    // Held at the limit, weeks of play away, so that the sum never overflows and
    // every score the game reaches loads again.
    const int sum = old > SCORE_LIMIT - points ? SCORE_LIMIT : old + points;
    // At most one life per call, however many multiples the points pass.
    if (old / EXTRA_LIFE_STEP < sum / EXTRA_LIFE_STEP) {
        ++world.lives;
        std::memcpy(zoom_str, "EXTRA LIFE", sizeof("EXTRA LIFE"));
        text_zoom = ZOOM_START;
        playsound(SND_EXTRALIFE);
    }
    world.score = sum;
}
