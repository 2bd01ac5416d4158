// A test double loaded with LD_PRELOAD that records the program's start-up calls into SDL and
// SDL_mixer and can make the video calls fail, as on a display that offers no such mode.
//
// Environment variables, read afresh on every call:
//   FAKE_VIDEO_LOG     file to which each call the program makes is appended, one line each:
//                        "show_cursor 0"
//                        "init flags=0x20"
//                        "mode_ok 320x240x16 flags=0x0 gives 16"   (or "refused")
//                        "set_mode 320x240x16 flags=0x0"           (+ " refused")
//                        "display_format"                          (+ " refused")
//                        "open_audio 22050 format=0x8010 channels=2 chunk=512"
//                        "caption title=Starshards icon=Starshards"
//   FAKE_VIDEO_REFUSE  words, separated by commas, naming the calls that fail, each with an SDL
//                      error of its own:
//                        "fullscreen-mode"  SDL_VideoModeOK offers no depth for SDL_FULLSCREEN flags
//                        "any-mode"         SDL_VideoModeOK offers no depth for any flags
//                        "fullscreen-set"   SDL_SetVideoMode gives null for SDL_FULLSCREEN flags
//                        "any-set"          SDL_SetVideoMode gives null for any flags
//                        "convert"          SDL_DisplayFormat gives null
//   FAKE_VIDEO_DEPTH   a depth that SDL_VideoModeOK offers in place of the real answer.
//
// Calls that SDL makes into itself while one of these runs (SDL_SetVideoMode asks
// SDL_VideoModeOK again) go straight through, unrecorded and never refused.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <SDL.h>
#include <SDL_mixer.h>

namespace {

template <typename F>
F real(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// Above 0 while a recorded call is inside the real SDL.
thread_local int depth_inside;

struct inside {
    inside() { ++depth_inside; }
    ~inside() { --depth_inside; }
    inside(const inside&) = delete;
    inside& operator=(const inside&) = delete;
};

bool from_program()
{
    return depth_inside == 0;
}

void record(const char* format, ...)
{
    const char* path = std::getenv("FAKE_VIDEO_LOG");
    if (path == nullptr || *path == '\0') {
        return;
    }
    char line[256];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(line, sizeof line - 1, format, args);
    va_end(args);
    if (n <= 0) {
        return;
    }
    const size_t len = static_cast<size_t>(n) < sizeof line - 1 ? static_cast<size_t>(n) : sizeof line - 2;
    line[len] = '\n';
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(fd, line, len + 1);
        ::close(fd);
    }
}

bool refused(const char* word)
{
    const char* p = std::getenv("FAKE_VIDEO_REFUSE");
    const size_t n = std::strlen(word);
    while (p != nullptr && *p != '\0') {
        if (std::strncmp(p, word, n) == 0 && (p[n] == ',' || p[n] == '\0')) {
            return true;
        }
        p = std::strchr(p, ',');
        if (p != nullptr) {
            ++p;
        }
    }
    return false;
}

bool refused_for(const char* what, Uint32 flags)
{
    char word[32];
    std::snprintf(word, sizeof word, "any-%s", what);
    if (refused(word)) {
        return true;
    }
    std::snprintf(word, sizeof word, "fullscreen-%s", what);
    return (flags & SDL_FULLSCREEN) != 0 && refused(word);
}

} // namespace

extern "C" {

int SDL_ShowCursor(int toggle)
{
    static const auto real_fn = real<int (*)(int)>("SDL_ShowCursor");
    if (from_program()) {
        record("show_cursor %d", toggle);
    }
    const inside guard;
    return real_fn(toggle);
}

int SDL_Init(Uint32 flags)
{
    static const auto real_fn = real<int (*)(Uint32)>("SDL_Init");
    if (from_program()) {
        record("init flags=0x%x", static_cast<unsigned>(flags));
    }
    const inside guard;
    return real_fn(flags);
}

int SDL_VideoModeOK(int width, int height, int bpp, Uint32 flags)
{
    static const auto real_fn = real<int (*)(int, int, int, Uint32)>("SDL_VideoModeOK");
    if (!from_program()) {
        return real_fn(width, height, bpp, flags);
    }
    int offered = 0;
    if (refused_for("mode", flags)) {
        SDL_SetError("fake video: no such mode");
    } else {
        const inside guard;
        offered = real_fn(width, height, bpp, flags);
        const char* depth = std::getenv("FAKE_VIDEO_DEPTH");
        if (offered != 0 && depth != nullptr && *depth != '\0') {
            offered = std::atoi(depth);
        }
    }
    if (offered == 0) {
        record("mode_ok %dx%dx%d flags=0x%x refused", width, height, bpp, static_cast<unsigned>(flags));
    } else {
        record("mode_ok %dx%dx%d flags=0x%x gives %d", width, height, bpp, static_cast<unsigned>(flags),
               offered);
    }
    return offered;
}

SDL_Surface* SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags)
{
    static const auto real_fn = real<SDL_Surface* (*)(int, int, int, Uint32)>("SDL_SetVideoMode");
    if (!from_program()) {
        return real_fn(width, height, bpp, flags);
    }
    if (refused_for("set", flags)) {
        record("set_mode %dx%dx%d flags=0x%x refused", width, height, bpp, static_cast<unsigned>(flags));
        SDL_SetError("fake video: mode not set");
        return nullptr;
    }
    record("set_mode %dx%dx%d flags=0x%x", width, height, bpp, static_cast<unsigned>(flags));
    const inside guard;
    return real_fn(width, height, bpp, flags);
}

SDL_Surface* SDL_DisplayFormat(SDL_Surface* surface)
{
    static const auto real_fn = real<SDL_Surface* (*)(SDL_Surface*)>("SDL_DisplayFormat");
    if (!from_program()) {
        return real_fn(surface);
    }
    if (refused("convert")) {
        record("display_format refused");
        SDL_SetError("fake video: no conversion");
        return nullptr;
    }
    record("display_format");
    const inside guard;
    return real_fn(surface);
}

int Mix_OpenAudio(int frequency, Uint16 format, int channels, int chunksize)
{
    static const auto real_fn = real<int (*)(int, Uint16, int, int)>("Mix_OpenAudio");
    if (from_program()) {
        record("open_audio %d format=0x%x channels=%d chunk=%d", frequency, static_cast<unsigned>(format),
               channels, chunksize);
    }
    const inside guard;
    return real_fn(frequency, format, channels, chunksize);
}

void SDL_WM_SetCaption(const char* title, const char* icon)
{
    static const auto real_fn = real<void (*)(const char*, const char*)>("SDL_WM_SetCaption");
    if (from_program()) {
        record("caption title=%s icon=%s", title != nullptr ? title : "(null)", icon != nullptr ? icon : "(null)");
    }
    const inside guard;
    real_fn(title, icon);
}

} // extern "C"
