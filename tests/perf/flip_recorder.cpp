// Records the time of every SDL_Flip of a program, loaded into it with LD_PRELOAD, and
// can make chosen flips slow.
//
// Environment variables, read once at the first call:
//   FLIP_LOG         file to which each flip appends one line "KIND NS FRAMES DONE":
//                      KIND    G when the background was copied since the previous flip
//                              (a game frame), T otherwise (a title frame);
//                      NS      CLOCK_MONOTONIC in nanoseconds as the flip is entered,
//                              the finished picture handed over;
//                      FRAMES  how many SDL_PollEvent calls so far found the queue empty:
//                              each frame of either loop makes exactly one;
//                      DONE    CLOCK_MONOTONIC in nanoseconds as the flip returns, a slow
//                              flip's delay included.
//                    Unset: nothing is recorded.
//   FLIP_SLOW_EVERY  N: every Nth game flip is slow, as an overrunning frame would be
//                    (1: every game frame takes that long);
//   FLIP_SLOW_MS     by this many milliseconds, spent after the picture is shown.
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <SDL.h>

namespace {

struct recorder {
    bool ready;
    int fd = -1;
    long slow_every;
    long slow_ms;
    long game_flips;
    bool blitted;
    long empty_polls;
};

recorder rec;

template <typename F>
F next(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

long env_number(const char* name)
{
    const char* v = std::getenv(name);
    return v != nullptr ? std::strtol(v, nullptr, 10) : 0;
}

void get_ready()
{
    if (rec.ready) {
        return;
    }
    rec.ready = true;
    if (const char* path = std::getenv("FLIP_LOG"); path != nullptr) {
        rec.fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    }
    rec.slow_every = env_number("FLIP_SLOW_EVERY");
    rec.slow_ms = env_number("FLIP_SLOW_MS");
}

long long now_ns()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

} // namespace

extern "C" {

int SDL_Flip(SDL_Surface* surface)
{
    static const auto real = next<int (*)(SDL_Surface*)>("SDL_Flip");
    get_ready();
    const long long t = now_ns();
    const bool game = rec.blitted;
    rec.blitted = false;
    const int result = real(surface);
    if (game && rec.slow_every > 0 && ++rec.game_flips % rec.slow_every == 0) {
        const timespec pause{rec.slow_ms / 1000, (rec.slow_ms % 1000) * 1000000};
        nanosleep(&pause, nullptr);
    }
    if (rec.fd >= 0) {
        char line[96];
        const int n = std::snprintf(line, sizeof line, "%c %lld %ld %lld\n", game ? 'G' : 'T', t, rec.empty_polls,
                                    now_ns());
        if (write(rec.fd, line, static_cast<size_t>(n)) != n) {
            close(rec.fd);
            rec.fd = -1;
        }
    }
    return result;
}

int SDL_UpperBlit(SDL_Surface* src, SDL_Rect* srcrect, SDL_Surface* dst, SDL_Rect* dstrect)
{
    static const auto real = next<int (*)(SDL_Surface*, SDL_Rect*, SDL_Surface*, SDL_Rect*)>("SDL_UpperBlit");
    rec.blitted = true;
    return real(src, srcrect, dst, dstrect);
}

int SDL_PollEvent(SDL_Event* event)
{
    static const auto real = next<int (*)(SDL_Event*)>("SDL_PollEvent");
    const int result = real(event);
    if (result == 0) {
        rec.empty_polls += 1;
    }
    return result;
}

} // extern "C"
