// The nine sound effects, synthesized as mono 16-bit samples at 22050 Hz.
#pragma once

#include <cstdint>
#include <iterator>
#include <vector>

#include "shell/data_paths.h"

namespace mkdata {

constexpr uint32_t EFFECT_RATE = 22050;
// One for each of the game's effect files, in its sound index order.
constexpr int NUM_EFFECTS = static_cast<int>(std::size(sound_names));

std::vector<int16_t> make_effect(int index);

} // namespace mkdata
