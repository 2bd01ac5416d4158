// The hold-repeat of the volume keys.
#include "shell/volume_keys.h"

void repeat_press(key_repeat& r)
{
    r = {1, 0};
}

void repeat_release(key_repeat& r)
{
    r = {0, 0};
}

bool repeat_due(key_repeat& r)
{
    if (!r.held) {
        return false;
    }
    r.frames += 1;
    // Past the delay the count runs round one repeat's length, so a key held for
    // days cannot overflow it.
    if (r.frames == REPEAT_DELAY_FRAMES + REPEAT_EVERY_FRAMES) {
        r.frames = REPEAT_DELAY_FRAMES;
    }
    return r.frames == REPEAT_DELAY_FRAMES;
}
