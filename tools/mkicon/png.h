// A minimal PNG encoder: 8-bit RGBA, no filtering, fixed-code deflate.
#pragma once

#include <cstdint>
#include <vector>

#include "files.h"

namespace mkicon {

// One pixel, straight (not premultiplied) alpha.
struct rgba8 {
    uint8_t r, g, b, a;
};

uint32_t crc32_of(const uint8_t* data, std::size_t size);
uint32_t adler32_of(const uint8_t* data, std::size_t size);

// A PNG of the pixels, given top row first.
mkdata::bytes encode_png(const std::vector<rgba8>& pixels, int32_t width, int32_t height);

} // namespace mkicon
