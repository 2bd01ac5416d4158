// The beam look's background: the 320 x 240 picture scaled smoothly to the frame's place
// on the output, in the output's own pixel layout.
#pragma once

#include <cstdint>

#include "view/beam.h"

// Where a pixel of the output holds its colour: the bit at which its red, green and
// blue bytes start, and the fourth byte's bits (0 in 0x00RRGGBB, 255 in a canvas's bytes).
struct pixel_layout {
    int r, g, b;
    uint32_t opaque;
};

pixel_layout layout_of(pixel_order order);

// The picture (320 x 240 pixels of 0x00RRGGBB, black where null) as w x h pixels of the
// layout into `out`, by bilinear steps from the picture's pixel centres: the pixels beyond
// the outermost centres take the edge pixels themselves.
void scale_background(const uint32_t* picture, int w, int h, const pixel_layout& layout, uint32_t* out);
