// Cosine and sine in 8-degree steps, scaled by 1024, from one constant table.
#pragma once

#include <cstdint>

// i is an angle index (degrees >> 3, 45 steps a turn); any index, a negative one
// too, gives the value of its angle taken round the turn.
int32_t fast_cos(int32_t i);
int32_t fast_sin(int32_t i);
