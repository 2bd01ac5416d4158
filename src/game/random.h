// The game's one random sequence: the same numbers on every platform for the same seed.
#pragma once

#include <cstdint>

// An additive feedback generator over a ring of 34 words, each new word the sum of
// the words 3 and 31 places back: the sequence of glibc's rand(), which the desktop
// always drew from, so that a seed plays as it did there, now in a browser too.
constexpr int RANDOM_RING = 34;

// The whole state: kept and restored as it stands, and written into a recording.
struct random_state {
    uint32_t ring[RANDOM_RING];
    uint32_t next;  // the ring's oldest word, 0..33: the one the next draw replaces
};
static_assert(sizeof(random_state) == 4 * (RANDOM_RING + 1));

extern random_state rng;

// Starts the sequence afresh; a seed of 0 acts as 1.
void seed_random(uint32_t seed);

// The next number of the sequence, 0..2147483647.
int next_random();
