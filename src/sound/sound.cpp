// Effects and music through SDL_mixer; the master volume through the OSS mixer.
#include "sound/sound.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

int use_sound;
int volume = START_VOLUME;
int volume_in_mixer;
Mix_Chunk* sounds[NUM_SOUNDS];
Mix_Music* game_music;

namespace {

constexpr const char* MIXER_DEVICE = "/dev/mixer";

// SOUND_MIXER_WRITE_VOLUME: read-write request 'M' 0 with a 4-byte argument,
// the same code on MIPS and x86 Linux.
constexpr unsigned long MIXER_WRITE_VOLUME = 0xC0044D00ul;

} // namespace

void playsound(int index)
{
    if (!use_sound) {
        return;
    }
    Mix_PlayChannelTimed(-1, sounds[index], 0, -1);
}

void start_thrust_sound()
{
    // Channel 0 is free, so the lowest free channel the mixer picks is channel 0.
    if (use_sound && Mix_Playing(0) == 0) {
        Mix_PlayChannelTimed(-1, sounds[SND_THRUST], 0, -1);
    }
}

void start_music()
{
    if (use_sound && Mix_PlayingMusic() == 0) {
        Mix_PlayMusic(game_music, -1);
    }
}

int dingux_setvolume(int v)
{
    if (v > 100) {
        v = 100;
    } else if (v < 0) {
        v = 0;
    }
    int level = v + 256 * v;  // left in bits 0..7, right in bits 8..15

    const int fd = open(MIXER_DEVICE, O_WRONLY);
    if (fd < 0) {
        return -1;
    }
    const int rc = ioctl(fd, MIXER_WRITE_VOLUME, &level);
    close(fd);
    return rc < 0 ? -1 : v;
}

void volume_step(int delta)
{
    volume += delta;
    if (volume > 100) {
        volume = 100;
    } else if (volume < 0) {
        volume = 0;
    }
    set_volume(volume);
}

int mixer_volume(int level)
{
    if (level < 0) {
        level = 0;
    } else if (level > 100) {
        level = 100;
    }
    return (level * MIX_MAX_VOLUME + 50) / 100;
}

void set_volume(int level)
{
    const int was_in_mixer = volume_in_mixer;
    volume_in_mixer = dingux_setvolume(level) < 0;
    // SDL_mixer's volumes are left alone while the system mixer works, and given back
    // their full level should it work again. With sound off the mixer is not open.
    if (use_sound && (volume_in_mixer || was_in_mixer)) {
        const int mixer = volume_in_mixer ? mixer_volume(level) : MIX_MAX_VOLUME;
        Mix_Volume(-1, mixer);
        Mix_VolumeMusic(mixer);
    }
}
