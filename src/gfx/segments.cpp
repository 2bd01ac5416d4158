// The frame's recorded segments, emptied as each frame starts.
#include "gfx/segments.h"

segment_list frame_segments;

void clear_segments()
{
    frame_segments.count = 0;
    frame_segments.dropped = 0;
    frame_segments.over_background = 0;
}
