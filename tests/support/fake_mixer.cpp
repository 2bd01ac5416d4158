// A stand-in for the OSS mixer device, loaded with LD_PRELOAD, that records what a program asks of
// it, and of SDL_mixer's own volumes.
//
// Environment variables, read afresh on every call:
//   FAKE_MIXER_LOG       file to which each use of "/dev/mixer", and each volume set in SDL_mixer,
//                        is appended, one line each:
//                          "open flags=0x1"                        an open, with the flags as passed
//                          "open absent"                           an open refused (see below)
//                          "ioctl request=0xc0044d00 level=12850"  a request, with the int it points to
//                          "close"                                 the descriptor closed
//                          "mix_volume channel=-1 volume=64"       SDL_mixer's channel volume set
//                          "mix_volume_music volume=64"            SDL_mixer's music volume set
//                          "mix_play_music loops=-1"               SDL_mixer's music started
//                        (SDL_mixer's volumes are recorded only when set, not when asked for
//                        with -1; they, and the music, go on to SDL_mixer unchanged.)
//                        Unset: nothing is recorded, the device is still faked.
//   FAKE_MIXER_ABSENT    when set to anything but "" or "0", opening "/dev/mixer" fails with ENOENT,
//                        as on a system without the device.
//   FAKE_MIXER_REFUSE    when set to anything but "" or "0", every request on the device fails with
//                        EINVAL (recorded as usual), as from a driver that refuses it.
//   FAKE_MIXER_OPEN_LOG  file to which the path of every open, openat and fopen of the process
//                        (the mixer device included) is appended, one line each, exactly as the
//                        caller passed it.
//
// An open or openat of the real "/dev/mixer" hands out a descriptor of "/dev/null", requests
// on that descriptor succeed without reaching any driver, and its close is recorded. A stream
// that fopen makes of the device is not faked: the mixer guard behind the fake stops it.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "open_calls.h"
#include "preload_log.h"

namespace {

// Descriptors handed out for the mixer device and not yet closed.
constexpr int MAX_FAKE_FDS = 16;
int fake_fds[MAX_FAKE_FDS];
int fake_fd_count;

using open_fn = int (*)(const char*, int, ...);
using close_fn = int (*)(int);
using ioctl_fn = int (*)(int, unsigned long, ...);
using mix_volume_fn = int (*)(int, int);
using mix_volume_music_fn = int (*)(int);
using mix_play_music_fn = int (*)(void*, int);

void record_mixer(const char* format, ...)
{
    char line[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    append_line("FAKE_MIXER_LOG", line);
}

bool switched_on(const char* env_name)
{
    const char* value = std::getenv(env_name);
    return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}

bool is_fake_fd(int fd)
{
    for (int i = 0; i < fake_fd_count; ++i) {
        if (fake_fds[i] == fd) {
            return true;
        }
    }
    return false;
}

void forget_fake_fd(int fd)
{
    for (int i = 0; i < fake_fd_count; ++i) {
        if (fake_fds[i] == fd) {
            fake_fds[i] = fake_fds[--fake_fd_count];
            return;
        }
    }
}

} // namespace

void seen_open(const char* path)
{
    append_line("FAKE_MIXER_OPEN_LOG", path);
}

void fopen_mixer()
{
}

// A descriptor standing for the device.
int open_mixer(int flags)
{
    if (switched_on("FAKE_MIXER_ABSENT")) {
        record_mixer("open absent");
        errno = ENOENT;
        return -1;
    }
    static const open_fn real_open = real<open_fn>("open");
    const int fd = real_open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    if (fake_fd_count < MAX_FAKE_FDS) {
        fake_fds[fake_fd_count++] = fd;
    }
    record_mixer("open flags=0x%x", static_cast<unsigned>(flags));
    return fd;
}

extern "C" {

int ioctl(int fd, unsigned long request, ...) noexcept
{
    va_list args;
    va_start(args, request);
    void* argument = va_arg(args, void*);
    va_end(args);
    if (is_fake_fd(fd)) {
        const int level = argument != nullptr ? *static_cast<const int*>(argument) : -1;
        record_mixer("ioctl request=0x%lx level=%d", request, level);
        if (switched_on("FAKE_MIXER_REFUSE")) {
            errno = EINVAL;
            return -1;
        }
        return 0;
    }
    static const ioctl_fn real_ioctl = real<ioctl_fn>("ioctl");
    return real_ioctl(fd, request, argument);
}

int Mix_Volume(int channel, int volume)
{
    if (volume >= 0) {
        record_mixer("mix_volume channel=%d volume=%d", channel, volume);
    }
    static const mix_volume_fn real_mix_volume = real<mix_volume_fn>("Mix_Volume");
    return real_mix_volume(channel, volume);
}

int Mix_VolumeMusic(int volume)
{
    if (volume >= 0) {
        record_mixer("mix_volume_music volume=%d", volume);
    }
    static const mix_volume_music_fn real_mix_volume_music = real<mix_volume_music_fn>("Mix_VolumeMusic");
    return real_mix_volume_music(volume);
}

// The music is only handed on, so its type can stay SDL_mixer's business.
int Mix_PlayMusic(void* music, int loops)
{
    record_mixer("mix_play_music loops=%d", loops);
    static const mix_play_music_fn real_mix_play_music = real<mix_play_music_fn>("Mix_PlayMusic");
    return real_mix_play_music(music, loops);
}

int close(int fd)
{
    if (is_fake_fd(fd)) {
        forget_fake_fd(fd);
        record_mixer("close");
    }
    static const close_fn real_close = real<close_fn>("close");
    return real_close(fd);
}

} // extern "C"
