// The rules of the world: rocks, bullets and debris made and destroyed, score and lives.
#pragma once

constexpr int MAX_LEVEL_ROCKS = 10;
constexpr int EXTRA_LIFE_STEP = 10000;
constexpr int BULLET_SPEED = 5;

// Makes one rock in the lowest free slot; an xm of 0 is redrawn to -1 or +1.
void add_asteroid(int x, int y, int xm, int ym, int size);

// Frees every slot, places the rocks of `level` and shows "LEVEL %d".
void reset_level();

// Fires from a pixel position along a heading, adding the shooter's velocity
// given in ship units; nothing when all three slots are busy.
void add_bullet(int x, int y, int angle, int xm, int ym);

// Makes one debris particle if a slot is free.
void add_bit(int x, int y, int xm, int ym);

// Destroys the live rock in slot `index`: scores it, splits it, throws debris.
void hurt_asteroid(int index, int xm, int ym, int n_bits);

// Adds to the score, up to SCORE_LIMIT; reaching a further multiple of 10000 gives a life.
void add_score(int points);
