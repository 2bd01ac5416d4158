// The nine sound effects, synthesized as mono 16-bit samples at 22050 Hz.
#pragma once

#include <cstdint>
#include <vector>

namespace mkdata {

constexpr uint32_t EFFECT_RATE = 22050;
constexpr int NUM_EFFECTS = 9;

// File names under the data directory, in the game's sound index order.
extern const char* const EFFECT_PATHS[NUM_EFFECTS];

std::vector<int16_t> make_effect(int index);

} // namespace mkdata
