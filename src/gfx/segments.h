// The lines and points of one frame as they were drawn, kept for showing the frame as
// beams at a display's own resolution; the pixel look ignores them.
#pragma once

#include <cstdint>

#include "gfx/screen.h"

// End points in sixteenths of a frame pixel: pixel n spans [16n, 16n + 16), so a line
// drawn between pixel centres (x1, y1) and (x2, y2) is kept as 16 * x + 8, 16 * y + 8.
constexpr int SEGMENT_UNIT = 16;

// One segment as drawn, each wrapped copy a segment of its own; a point has two equal
// ends. The colour is the segment's own; its black shadow is not kept.
struct line_segment {
    int32_t x1, y1, x2, y2;
    rgb_color color;
    uint8_t unused;
};
static_assert(sizeof(line_segment) == 20);

// More than the most a frame draws (measured on the worst-case frame); the rest of a
// frame that draws more is counted, not kept.
constexpr int MAX_SEGMENTS = 4096;

struct segment_list {
    int32_t count;
    int32_t dropped;
    int32_t over_background;  // the frame was drawn over the background picture
    line_segment segments[MAX_SEGMENTS];
};

// The frame being drawn, emptied at the start of each frame.
extern segment_list frame_segments;

void clear_segments();
