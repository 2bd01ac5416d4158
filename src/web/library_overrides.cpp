// The functions of Emscripten's SDL 1.2 and SDL_mixer that the browser build defines
// again, each with the reason. Emscripten's are JavaScript, and the linker takes these
// in their place. No other file defines a function of SDL's, SDL_mixer's or the C
// library's; the structure test holds this list to the definitions below and to calls
// that still use each one.
//
//   SDL_MapRGB         the one pixel format, without a call into the page's script per line
//   SDL_LockSurface    the surfaces stay in memory: there is nothing to lock
//   SDL_UnlockSurface  and nothing to copy back to a canvas
//   SDL_FillRect       in memory (the title screen's black)
//   SDL_UpperBlit      in memory (the background under a game frame)
//   SDL_DisplayFormat  the loaded background in the screen's format, in memory
//   Mix_VolumeMusic    the game's own level reaches the page's module player
//   listxattr          Emscripten's file system keeps no extended attributes
//
// Emscripten's SDL keeps each surface in a canvas and copies it to memory and back at
// every lock: two copies and a fresh 300 KB image a frame, whose collection stalls the
// page for milliseconds. Here the screen and the background stay in memory, as on the
// desktop, and only the showing of a frame copies it to the page's canvas. Emscripten's
// surfaces all have 4-byte pixels, rows of width * 4 bytes.
#include <algorithm>
#include <cstdint>

#include <sys/xattr.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include "web/web.h"

namespace {

uint32_t* pixel_row(SDL_Surface* s, int y)
{
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
}

// The part of rect (the whole surface when null) that lies on the surface.
SDL_Rect clipped(const SDL_Surface* s, const SDL_Rect* rect)
{
    SDL_Rect r = rect != nullptr ? *rect : SDL_Rect{0, 0, s->w, s->h};
    const int x0 = std::max(0, r.x);
    const int y0 = std::max(0, r.y);
    const int x1 = std::min(s->w, r.x + r.w);
    const int y1 = std::min(s->h, r.y + r.h);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

} // namespace

// Red in the lowest byte, opaque: the same value as Emscripten's own.
Uint32 SDL_MapRGB(const SDL_PixelFormat*, Uint8 r, Uint8 g, Uint8 b)
{
    return Uint32(r) | Uint32(g) << 8 | Uint32(b) << 16 | 0xff000000u;
}

int SDL_LockSurface(SDL_Surface*)
{
    return 0;
}

void SDL_UnlockSurface(SDL_Surface*) {}

int SDL_FillRect(SDL_Surface* dst, const SDL_Rect* rect, Uint32 color)
{
    const SDL_Rect r = clipped(dst, rect);
    for (int y = r.y; y < r.y + r.h; ++y) {
        std::fill_n(pixel_row(dst, y) + r.x, r.w, color);
    }
    return 0;
}

int SDL_UpperBlit(SDL_Surface* src, const SDL_Rect* srcrect, SDL_Surface* dst, SDL_Rect* dstrect)
{
    SDL_Rect from = clipped(src, srcrect);
    SDL_Rect to = {dstrect != nullptr ? dstrect->x : 0, dstrect != nullptr ? dstrect->y : 0,
                   from.w, from.h};
    const SDL_Rect on_dst = clipped(dst, &to);
    from.x += on_dst.x - to.x;
    from.y += on_dst.y - to.y;
    for (int y = 0; y < on_dst.h; ++y) {
        std::copy_n(pixel_row(src, from.y + y) + from.x, on_dst.w,
                    pixel_row(dst, on_dst.y + y) + on_dst.x);
    }
    if (dstrect != nullptr) {
        *dstrect = on_dst;
    }
    return 0;
}

// The loaded image's pixels, which Emscripten has read into memory, in a surface of the
// screen's format: the display format of the desktop's SDL.
SDL_Surface* SDL_DisplayFormat(SDL_Surface* surface)
{
    const SDL_PixelFormat* f = SDL_GetVideoSurface()->format;
    SDL_Surface* copy = SDL_CreateRGBSurface(SDL_SWSURFACE, surface->w, surface->h, 32,
                                             f->Rmask, f->Gmask, f->Bmask, f->Amask);
    if (copy != nullptr) {
        SDL_UpperBlit(surface, nullptr, copy, nullptr);
    }
    return copy;
}

// Where there is no system mixer the level is the game's own: the module player's gain,
// 0 to MIX_MAX_VOLUME. A negative volume only asks for the level.
int Mix_VolumeMusic(int volume)
{
    static int level = MIX_MAX_VOLUME;
    const int before = level;
    if (volume >= 0) {
        level = std::min(volume, MIX_MAX_VOLUME);
        set_music_gain(static_cast<double>(level) / MIX_MAX_VOLUME);
    }
    return before;
}

// Nothing to list: the saved game's writer finds no attributes that a fresh file lacks.
ssize_t listxattr(const char*, char*, size_t)
{
    return 0;
}
