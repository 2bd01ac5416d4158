// The first quadrant of the cosine, scaled by 1024, in 8-degree steps.
#include "gfx/trig.h"

#include <array>

namespace {

// Used exactly as listed: entry 10 is 117, not the true 177, and entry 11 is 0,
// not 35. Every outline, bullet path and thrust in the game is shaped by them.
constexpr std::array<int32_t, 12> trig = {
    1024, 1014, 984, 935, 868, 784,
     685,  572, 448, 316, 117,   0,
};

} // namespace

int32_t fast_cos(int32_t i)
{
    // A negative index wraps like its angle instead of reading before the table.
    int32_t r = i % 45;
    if (r < 0) {
        r += 45;
    }
    if (r <= 11) {
        return trig[r];
    }
    if (r <= 22) {
        return -trig[22 - r];
    }
    if (r <= 33) {
        return -trig[r - 22];
    }
    return trig[45 - r];
}

int32_t fast_sin(int32_t i)
{
    // 11 steps (88 degrees) stand for the quarter turn.
    return -fast_cos((i + 11) % 45);
}
