// The scaled showing of the frame: the fit, the placing, clicks back into the frame, the copy.
#include "shell/scale.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "gfx/screen.h"

namespace {

// The window leaves this share of the desktop free, in tenths, across and down.
constexpr long long DESKTOP_USED_TENTHS = 9;

// A pixel of three bytes, copied as a whole.
struct pixel24 {
    uint8_t b[3];
};
static_assert(sizeof(pixel24) == 3);

uint8_t* pixel_row(SDL_Surface* s, int y)
{
    return static_cast<uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch;
}

const uint8_t* pixel_row(const SDL_Surface* s, int y)
{
    return static_cast<const uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch;
}

// Widens one frame row into k copies of each pixel; a K above 0 fixes k when compiling,
// so that the copies of the usual scales are unrolled.
template <typename Pixel, int K>
void widen_row(const Pixel* __restrict in, Pixel* __restrict out, int k)
{
    const int n = K > 0 ? K : k;
    for (int x = 0; x < SCREEN_W; ++x) {
        const Pixel p = in[x];
        for (int i = 0; i < n; ++i) {
            out[i] = p;
        }
        out += n;
    }
}

// Each frame row is widened once into the first of its k display rows, which the
// other k - 1 then copy while it is still in the cache.
template <typename Pixel>
void scale_rows(const SDL_Surface* frame, SDL_Surface* display, const frame_view& v)
{
    const int k = v.k;
    const std::size_t row_bytes = sizeof(Pixel) * SCREEN_W * static_cast<std::size_t>(k);
    for (int y = 0; y < SCREEN_H; ++y) {
        const auto* in = reinterpret_cast<const Pixel*>(pixel_row(frame, y));
        uint8_t* first = pixel_row(display, v.y + k * y) + sizeof(Pixel) * v.x;
        auto* out = reinterpret_cast<Pixel*>(first);
        switch (k) {
        case 1: std::memcpy(out, in, row_bytes); break;
        case 2: widen_row<Pixel, 2>(in, out, k); break;
        case 3: widen_row<Pixel, 3>(in, out, k); break;
        case 4: widen_row<Pixel, 4>(in, out, k); break;
        default: widen_row<Pixel, 0>(in, out, k); break;
        }
        for (int r = 1; r < k; ++r) {
            std::memcpy(first + static_cast<std::ptrdiff_t>(r) * display->pitch, first, row_bytes);
        }
    }
}

void fill_black(SDL_Surface* display, int x, int y, int w, int h)
{
    if (w <= 0 || h <= 0) {
        return;
    }
    SDL_Rect r{static_cast<Sint16>(x), static_cast<Sint16>(y), static_cast<Uint16>(w), static_cast<Uint16>(h)};
    SDL_FillRect(display, &r, SDL_MapRGB(display->format, 0, 0, 0));
}

} // namespace

int scale_for_desktop(int desktop_w, int desktop_h)
{
    const long long across = DESKTOP_USED_TENTHS * desktop_w / (10LL * SCREEN_W);
    const long long down = DESKTOP_USED_TENTHS * desktop_h / (10LL * SCREEN_H);
    const long long k = across < down ? across : down;
    return k < 1 ? 1 : static_cast<int>(k);
}

int scale_to_fit(int w, int h)
{
    const int across = w / SCREEN_W;
    const int down = h / SCREEN_H;
    const int k = across < down ? across : down;
    return k < 1 ? 1 : k;
}

int parse_scale(const char* text)
{
    if (text == nullptr || *text == '\0') {
        return 0;
    }
    int k = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') {
            return 0;
        }
        k = k * 10 + (*c - '0');
        if (k > MAX_SCALE) {
            return 0;
        }
    }
    return k;
}

frame_view place_frame(int w, int h)
{
    const int k = scale_to_fit(w, h);
    // On a display smaller than the frame the corner lies off it, and the middle shows.
    return frame_view{k, (w - SCREEN_W * k) / 2, (h - SCREEN_H * k) / 2};
}

bool display_to_frame(const frame_view& view, int x, int y, int& fx, int& fy)
{
    if (x < view.x || y < view.y || x >= view.x + SCREEN_W * view.k || y >= view.y + SCREEN_H * view.k) {
        return false;
    }
    fx = (x - view.x) / view.k;
    fy = (y - view.y) / view.k;
    return true;
}

bool same_pixel_format(const SDL_Surface* frame, const SDL_Surface* display)
{
    const SDL_PixelFormat* a = frame->format;
    const SDL_PixelFormat* b = display->format;
    return a->BytesPerPixel >= 1 && a->BytesPerPixel <= 4 && a->BitsPerPixel == b->BitsPerPixel &&
           a->BytesPerPixel == b->BytesPerPixel && a->Rmask == b->Rmask && a->Gmask == b->Gmask &&
           a->Bmask == b->Bmask;
}

SDL_Surface* make_frame_surface(const SDL_Surface* display)
{
    const SDL_PixelFormat* f = display->format;
    SDL_Surface* frame = SDL_CreateRGBSurface(SDL_SWSURFACE, SCREEN_W, SCREEN_H, f->BitsPerPixel, f->Rmask,
                                              f->Gmask, f->Bmask, 0);
    if (frame != nullptr && f->palette != nullptr && frame->format->palette != nullptr) {
        SDL_SetPalette(frame, SDL_LOGPAL, f->palette->colors, 0, f->palette->ncolors);
    }
    return frame;
}

void show_scaled(const SDL_Surface* frame, SDL_Surface* display, const frame_view& view)
{
    // A display smaller than the frame gets the part that lands on it, through SDL's
    // own clipping copy.
    if (view.x < 0 || view.y < 0 || view.x + SCREEN_W * view.k > display->w ||
        view.y + SCREEN_H * view.k > display->h) {
        SDL_Rect at{static_cast<Sint16>(view.x), static_cast<Sint16>(view.y), 0, 0};
        SDL_BlitSurface(const_cast<SDL_Surface*>(frame), nullptr, display, &at);
        return;
    }
    const bool lock = SDL_MUSTLOCK(display);
    if (lock && SDL_LockSurface(display) < 0) {
        return;
    }
    switch (display->format->BytesPerPixel) {
    case 1: scale_rows<uint8_t>(frame, display, view); break;
    case 2: scale_rows<uint16_t>(frame, display, view); break;
    case 3: scale_rows<pixel24>(frame, display, view); break;
    default: scale_rows<uint32_t>(frame, display, view); break;
    }
    if (lock) {
        SDL_UnlockSurface(display);
    }
}

void paint_borders(SDL_Surface* display, const frame_view& view)
{
    const int w = SCREEN_W * view.k;
    const int h = SCREEN_H * view.k;
    fill_black(display, 0, 0, display->w, view.y);
    fill_black(display, 0, view.y + h, display->w, display->h - view.y - h);
    fill_black(display, 0, view.y, view.x, h);
    fill_black(display, view.x + w, view.y, display->w - view.x - w, h);
}
