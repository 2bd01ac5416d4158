// The volume keys: the level through SDL_mixer where the system mixer fails, and the hold-repeat.
#include "shell/volume.h"

#include <SDL_mixer.h>

#include "sound/sound.h"

int mixer_volume(int level)
{
    if (level < 0) {
        level = 0;
    } else if (level > 100) {
        level = 100;
    }
    return (level * MIX_MAX_VOLUME + 50) / 100;
}

bool set_volume(int level)
{
    if (dingux_setvolume(level) >= 0) {
        return true;
    }
    if (use_sound) {
        Mix_Volume(-1, mixer_volume(level));
        Mix_VolumeMusic(mixer_volume(level));
    }
    return false;
}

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
