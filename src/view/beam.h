// The beam look: a finished frame's recorded lines shown as the glowing beams of a vector
// display, at the output's own resolution, over the background scaled smoothly.
#pragma once

#include <cstdint>

#include "gfx/segments.h"

// How a pixel of the output is laid out: a 32-bit word 0x00RRGGBB, or the bytes
// R, G, B, 255 in memory, as a browser's canvas takes them.
enum class pixel_order { xrgb, rgba };

// Where the frame lies on the output: the largest 4:3 rectangle that fits, centred.
struct beam_place {
    int x, y;
    int w, h;
};

beam_place place_beams(int w, int h);

// Sets the look up for an output of w x h pixels (each at least 4 x 3): the background,
// 320 x 240 pixels of 0x00RRGGBB (black where null), is scaled once for this size and
// kept. The only procedure that allocates.
void beam_setup(int w, int h, const uint32_t* background, pixel_order order);

// Draws the frame's beams over its background (or over black, where the frame was not
// drawn over the background) into `out`, the w x h pixels of the last set-up, `pitch`
// pixels from one row to the next; black around the frame. The same frame, background
// and size give the same pixels on every machine.
void draw_beams(const segment_list& frame, uint32_t* out, int pitch);
