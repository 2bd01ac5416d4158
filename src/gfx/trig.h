// Cosine and sine in 8-degree steps, scaled by 1024, from one constant table.
#pragma once

#include <cstdint>

// i is an angle index (degrees >> 3, 45 steps a turn) and must be 0 or more.
int32_t fast_cos(int32_t i);
int32_t fast_sin(int32_t i);
