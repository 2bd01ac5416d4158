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
//                        (SDL_mixer's volumes are recorded only when set, not when asked for
//                        with -1; they go on to SDL_mixer unchanged.)
//                        Unset: nothing is recorded, the device is still faked.
//   FAKE_MIXER_ABSENT    when set to anything but "" or "0", opening "/dev/mixer" fails with ENOENT,
//                        as on a system without the device.
//   FAKE_MIXER_REFUSE    when set to anything but "" or "0", every request on the device fails with
//                        EINVAL (recorded as usual), as from a driver that refuses it.
//   FAKE_MIXER_OPEN_LOG  file to which the path of every open, openat and fopen of the process
//                        (the mixer device included) is appended, one line each, exactly as the
//                        caller passed it.
//
// The real "/dev/mixer" is never touched: an open of it hands out a descriptor of "/dev/null",
// requests on that descriptor succeed without reaching any driver, and its close is recorded.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* MIXER_PATH = "/dev/mixer";

// Descriptors handed out for the mixer device and not yet closed.
constexpr int MAX_FAKE_FDS = 16;
int fake_fds[MAX_FAKE_FDS];
int fake_fd_count;

template <typename F>
F real(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

using open_fn = int (*)(const char*, int, ...);
using openat_fn = int (*)(int, const char*, int, ...);
using close_fn = int (*)(int);
using ioctl_fn = int (*)(int, unsigned long, ...);
using fopen_fn = FILE* (*)(const char*, const char*);
using mix_volume_fn = int (*)(int, int);
using mix_volume_music_fn = int (*)(int);

// Appends one line with a single write, so that lines from several threads never mix.
void append_line(const char* env_name, const char* line)
{
    const char* path = std::getenv(env_name);
    if (path == nullptr || *path == '\0') {
        return;
    }
    static const open_fn real_open = real<open_fn>("open");
    const int saved_errno = errno;
    const int fd = real_open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) {
        char buffer[4200];
        const int n = std::snprintf(buffer, sizeof buffer, "%s\n", line);
        if (n > 0) {
            const size_t len = static_cast<size_t>(n) < sizeof buffer ? static_cast<size_t>(n)
                                                                      : sizeof buffer - 1;
            [[maybe_unused]] const ssize_t written = write(fd, buffer, len);
        }
        static const close_fn real_close = real<close_fn>("close");
        real_close(fd);
    }
    errno = saved_errno;
}

void record_mixer(const char* format, ...)
{
    char line[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    append_line("FAKE_MIXER_LOG", line);
}

void record_open(const char* path)
{
    if (path != nullptr) {
        append_line("FAKE_MIXER_OPEN_LOG", path);
    }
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

// Returns a descriptor standing for the device, or -1 with errno set.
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

bool is_mixer(const char* path)
{
    return path != nullptr && std::strcmp(path, MIXER_PATH) == 0;
}

// The mode argument is there only when the flags ask for a file to be created.
mode_t mode_of(int flags, va_list args)
{
    const bool creates = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
    return creates ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

// Every form of open: the path recorded, the mixer device faked, anything else passed on.
template <typename PassOn>
int open_or_fake(const char* path, int flags, PassOn pass_on)
{
    record_open(path);
    if (is_mixer(path)) {
        return open_mixer(flags);
    }
    return pass_on();
}

} // namespace

extern "C" {

int open(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_of(flags, args);
    va_end(args);
    static const open_fn real_open = real<open_fn>("open");
    return open_or_fake(path, flags, [&] { return real_open(path, flags, mode); });
}

int open64(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_of(flags, args);
    va_end(args);
    static const open_fn real_open64 = real<open_fn>("open64");
    return open_or_fake(path, flags, [&] { return real_open64(path, flags, mode); });
}

int openat(int dirfd, const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_of(flags, args);
    va_end(args);
    static const openat_fn real_openat = real<openat_fn>("openat");
    return open_or_fake(path, flags, [&] { return real_openat(dirfd, path, flags, mode); });
}

int openat64(int dirfd, const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_of(flags, args);
    va_end(args);
    static const openat_fn real_openat64 = real<openat_fn>("openat64");
    return open_or_fake(path, flags, [&] { return real_openat64(dirfd, path, flags, mode); });
}

// The checked forms that _FORTIFY_SOURCE builds call instead of open.
int __open_2(const char* path, int flags)
{
    return open(path, flags);
}

int __open64_2(const char* path, int flags)
{
    return open64(path, flags);
}

FILE* fopen(const char* path, const char* mode)
{
    record_open(path);
    static const fopen_fn real_fopen = real<fopen_fn>("fopen");
    return real_fopen(path, mode);
}

FILE* fopen64(const char* path, const char* mode)
{
    record_open(path);
    static const fopen_fn real_fopen64 = real<fopen_fn>("fopen64");
    return real_fopen64(path, mode);
}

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
