// The background picture: a dim star field with a nebula and a red-spotted gas giant.
#pragma once

#include <vector>

#include "files.h"

namespace mkdata {

constexpr int32_t BACKGROUND_W = 320;
constexpr int32_t BACKGROUND_H = 240;

// BACKGROUND_W x BACKGROUND_H pixels, top row first.
std::vector<rgb8> paint_background();

} // namespace mkdata
