// The program's icon: the game's ship, pointing up, in its own colours on a dark tile.
#pragma once

#include <string>
#include <vector>

#include "png.h"

namespace mkicon {

// The icon at size x size pixels, anti-aliased, top row first.
std::vector<rgba8> paint_icon(int32_t size);

// The same picture as an SVG of size x size user units.
std::string icon_svg(int32_t size);

} // namespace mkicon
