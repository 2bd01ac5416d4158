// Every open, openat and fopen of a process, as a library loaded into it with LD_PRELOAD
// sees them: each call is told to the library, and any path but "/dev/mixer" is handed on.
//
// open_calls.cpp defines the calls themselves; the library built with it defines the
// three hooks below.
#pragma once

#include <dlfcn.h>

// Told the path of every open, openat and fopen, exactly as the caller passed it.
void seen_open(const char* path);

// Takes the place of an open or openat of "/dev/mixer": a descriptor, or -1 with errno set.
int open_mixer(int flags);

// Told of an fopen of "/dev/mixer", which is then handed on like any other.
void fopen_mixer();

// The next definition of a C library function after the preloaded library's own.
template <typename F>
F real(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}
