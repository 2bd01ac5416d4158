// The scaled showing of the frame: the fit, the placing, clicks back into the frame, the copy.
#include "view/scale.h"

#include <algorithm>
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

uint8_t* pixel_row(const pixel_plane& p, int y)
{
    return p.pixels + static_cast<std::ptrdiff_t>(y) * p.pitch;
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
void scale_rows(const pixel_plane& frame, const pixel_plane& display, const frame_view& v)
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
            std::memcpy(first + static_cast<std::ptrdiff_t>(r) * display.pitch, first, row_bytes);
        }
    }
}

// Stores one pixel value in the display's size and in this machine's byte order, as SDL
// keeps pixels (three-byte pixels as the value's low three bytes).
void store_pixel(uint8_t* at, int bytes, uint32_t value)
{
    const auto v8 = static_cast<uint8_t>(value);
    const auto v16 = static_cast<uint16_t>(value);
    switch (bytes) {
    case 1: *at = v8; break;
    case 2: std::memcpy(at, &v16, 2); break;
    case 3: {
        const uint8_t b[3] = {v8, static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16)};
        std::memcpy(at, b, 3);
        break;
    }
    default: std::memcpy(at, &value, 4); break;
    }
}

// The rectangle clipped to the display, filled with the pixel value.
void fill(const pixel_plane& display, int x, int y, int w, int h, uint32_t value)
{
    const int x0 = std::max(x, 0);
    const int y0 = std::max(y, 0);
    const int x1 = std::min(x + w, display.w);
    const int y1 = std::min(y + h, display.h);
    for (int row = y0; row < y1; ++row) {
        uint8_t* at = pixel_row(display, row) + static_cast<std::ptrdiff_t>(x0) * display.bytes;
        for (int col = x0; col < x1; ++col, at += display.bytes) {
            store_pixel(at, display.bytes, value);
        }
    }
}

// The part of the frame, unscaled, that lands on a display smaller than it.
void copy_clipped(const pixel_plane& frame, const pixel_plane& display, const frame_view& v)
{
    const int x0 = std::max(v.x, 0);
    const int y0 = std::max(v.y, 0);
    const int x1 = std::min(v.x + SCREEN_W, display.w);
    const int y1 = std::min(v.y + SCREEN_H, display.h);
    if (x1 <= x0) {
        return;
    }
    const auto bytes = static_cast<std::size_t>(display.bytes);
    for (int row = y0; row < y1; ++row) {
        std::memcpy(pixel_row(display, row) + bytes * static_cast<std::size_t>(x0),
                    pixel_row(frame, row - v.y) + bytes * static_cast<std::size_t>(x0 - v.x),
                    bytes * static_cast<std::size_t>(x1 - x0));
    }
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

void show_scaled(const pixel_plane& frame, const pixel_plane& display, const frame_view& view)
{
    if (view.x < 0 || view.y < 0 || view.x + SCREEN_W * view.k > display.w ||
        view.y + SCREEN_H * view.k > display.h) {
        copy_clipped(frame, display, view);
        return;
    }
    switch (display.bytes) {
    case 1: scale_rows<uint8_t>(frame, display, view); break;
    case 2: scale_rows<uint16_t>(frame, display, view); break;
    case 3: scale_rows<pixel24>(frame, display, view); break;
    default: scale_rows<uint32_t>(frame, display, view); break;
    }
}

void paint_borders(const pixel_plane& display, const frame_view& view, uint32_t black)
{
    const int w = SCREEN_W * view.k;
    const int h = SCREEN_H * view.k;
    fill(display, 0, 0, display.w, view.y, black);
    fill(display, 0, view.y + h, display.w, display.h - view.y - h, black);
    fill(display, 0, view.y, view.x, h, black);
    fill(display, view.x + w, view.y, display.w - view.x - w, h, black);
}
