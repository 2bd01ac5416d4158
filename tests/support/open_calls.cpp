// Every form of open, openat and fopen, for a library loaded with LD_PRELOAD: told to its
// hooks, the mixer device's opens given to it, anything else handed on.
#include "open_calls.h"

#include <fcntl.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

bool is_mixer(const char* path)
{
    return path != nullptr && std::strcmp(path, "/dev/mixer") == 0;
}

using open_fn = int (*)(const char*, int, ...);
using openat_fn = int (*)(int, const char*, int, ...);
using fopen_fn = FILE* (*)(const char*, const char*);

// The mode argument is there only when the flags ask for a file to be created.
mode_t mode_of(int flags, va_list args)
{
    const bool creates = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
    return creates ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

template <typename PassOn>
int open_or_take(const char* path, int flags, PassOn pass_on)
{
    if (path != nullptr) {
        seen_open(path);
    }
    if (is_mixer(path)) {
        return open_mixer(flags);
    }
    return pass_on();
}

FILE* fopen_or_tell(const char* path, const char* mode, fopen_fn pass_on)
{
    if (path != nullptr) {
        seen_open(path);
    }
    if (is_mixer(path)) {
        fopen_mixer();
    }
    return pass_on(path, mode);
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
    return open_or_take(path, flags, [&] { return real_open(path, flags, mode); });
}

int open64(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_of(flags, args);
    va_end(args);
    static const open_fn real_open64 = real<open_fn>("open64");
    return open_or_take(path, flags, [&] { return real_open64(path, flags, mode); });
}

int openat(int dirfd, const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_of(flags, args);
    va_end(args);
    static const openat_fn real_openat = real<openat_fn>("openat");
    return open_or_take(path, flags, [&] { return real_openat(dirfd, path, flags, mode); });
}

int openat64(int dirfd, const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_of(flags, args);
    va_end(args);
    static const openat_fn real_openat64 = real<openat_fn>("openat64");
    return open_or_take(path, flags, [&] { return real_openat64(dirfd, path, flags, mode); });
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
    static const fopen_fn real_fopen = real<fopen_fn>("fopen");
    return fopen_or_tell(path, mode, real_fopen);
}

FILE* fopen64(const char* path, const char* mode)
{
    static const fopen_fn real_fopen64 = real<fopen_fn>("fopen64");
    return fopen_or_tell(path, mode, real_fopen64);
}

} // extern "C"
