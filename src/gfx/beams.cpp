// The frame's recorded segments, emptied as each frame starts.
#include "gfx/beams.h"

beam_frame beams;

void clear_beams()
{
    beams.count = 0;
    beams.dropped = 0;
    beams.over_background = 0;
}
