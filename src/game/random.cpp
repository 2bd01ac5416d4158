// The game's random sequence, glibc's rand() written from its public description.
#include "game/random.h"

random_state rng;

namespace {

constexpr int SEEDED_WORDS = 31;
// The first 310 sums are thrown away, so that the seed's pattern is gone.
constexpr int WARM_UP_DRAWS = 310;
constexpr int64_t PARK_MILLER_MODULUS = 2147483647;
constexpr int64_t PARK_MILLER_MULTIPLIER = 16807;

} // namespace

void seed_random(uint32_t seed)
{
    // The seed's own bits as a signed word, each next one 16807 times the last
    // modulo 2^31 - 1, kept non-negative.
    int64_t word = static_cast<int32_t>(seed == 0 ? 1 : seed);
    rng.ring[0] = static_cast<uint32_t>(word);
    for (int i = 1; i < SEEDED_WORDS; ++i) {
        word = PARK_MILLER_MULTIPLIER * word % PARK_MILLER_MODULUS;
        if (word < 0) {
            word += PARK_MILLER_MODULUS;
        }
        rng.ring[i] = static_cast<uint32_t>(word);
    }
    for (int i = SEEDED_WORDS; i < RANDOM_RING; ++i) {
        rng.ring[i] = rng.ring[i - SEEDED_WORDS];
    }
    rng.next = 0;
    for (int i = 0; i < WARM_UP_DRAWS; ++i) {
        next_random();
    }
}

int next_random()
{
    // In a ring of 34, the word 31 places back is 3 places ahead, and the word 3
    // places back is 31 ahead; the new word takes the oldest one's place.
    const uint32_t i = rng.next;
    const uint32_t word = rng.ring[(i + 3) % RANDOM_RING] + rng.ring[(i + 31) % RANDOM_RING];
    rng.ring[i] = word;
    rng.next = (i + 1) % RANDOM_RING;
    return static_cast<int>(word >> 1);
}
