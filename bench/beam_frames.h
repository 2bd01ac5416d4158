// The frames and the background the beam benchmark shows.
#pragma once

#include <cstdint>
#include <vector>

#include "gfx/beams.h"

// The game's background picture as 320 x 240 pixels of 0x00RRGGBB.
const std::vector<uint32_t>& bench_background();

// The lines of the frame benchmark's worst-case game frame and of its title frame.
const beam_frame& bench_worst_beams();
const beam_frame& bench_title_beams();
