// The frames and the background the beam benchmark shows.
#pragma once

#include <cstdint>
#include <vector>

#include "gfx/segments.h"

// The game's background picture as 320 x 240 pixels of 0x00RRGGBB.
const std::vector<uint32_t>& bench_background();

// The lines of the frame benchmark's worst-case game frame and of its title frame.
const segment_list& bench_worst_beams();
const segment_list& bench_title_beams();
