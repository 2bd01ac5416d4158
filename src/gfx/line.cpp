// Pixels and lines: one pixel, vertical runs with their shadow, segments and their wrapped
// copies, each segment drawn also recorded in the frame's beams.
#include "gfx/line.h"

#include <cfloat>
#include <cstring>

// Segments must hit the same pixels on every CPU, so every float operation
// has to round to single precision; a target that evaluates floats in wider
// registers would move pixels.
static_assert(FLT_EVAL_METHOD == 0, "float arithmetic must be evaluated in single precision");

namespace {

bool on_screen(int x, int y)
{
    return x >= 0 && y >= 0 && x < SCREEN_W && y < SCREEN_H;
}

// Stores one pixel of N bytes. A 3-byte pixel goes in the order SDL reads it: lowest
// byte first on a little-endian CPU (the handheld's), highest first on a big-endian one,
// where the other order would show red and blue exchanged.
template <int N>
void store(uint8_t* p, uint32_t pixel)
{
    if constexpr (N == 1) {
        *p = static_cast<uint8_t>(pixel);
    } else if constexpr (N == 2) {
        const auto word = static_cast<uint16_t>(pixel);
        std::memcpy(p, &word, sizeof word);
    } else if constexpr (N == 3) {
        constexpr bool big_endian = SDL_BYTEORDER == SDL_BIG_ENDIAN;
        p[big_endian ? 2 : 0] = static_cast<uint8_t>(pixel);
        p[1] = static_cast<uint8_t>(pixel >> 8);
        p[big_endian ? 0 : 2] = static_cast<uint8_t>(pixel >> 16);
    } else {
        std::memcpy(p, &pixel, sizeof pixel);
    }
}

// The caller has checked that (x, y) lies on the screen.
template <int N>
uint8_t* address(SDL_Surface* surface, int x, int y)
{
    return static_cast<uint8_t*>(surface->pixels) + y * surface->pitch + x * N;
}

template <int N>
void clipped_store(SDL_Surface* surface, int x, int y, uint32_t pixel)
{
    if (on_screen(x, y)) {
        store<N>(address<N>(surface, x, y), pixel);
    }
}

// One column from y1 to y2 inclusive, colour and shadow known to lie on the screen.
// On every row the shadow at (x + 1, y + 1) goes first, then the colour at (x, y).
template <int N>
void inside_run(SDL_Surface* surface, int x, int y1, int y2, uint32_t color, uint32_t shadow)
{
    const int top = y1 < y2 ? y1 : y2;
    const int bottom = y1 < y2 ? y2 : y1;
    const int pitch = surface->pitch;
    uint8_t* p = address<N>(surface, x, top);
    for (int y = top; y <= bottom; ++y) {
        store<N>(p + pitch + N, shadow);
        store<N>(p, color);
        p += pitch;
    }
}

// The same run anywhere; pixels off the screen are dropped.
template <int N>
void vert_run(SDL_Surface* surface, int x, int y1, int y2, uint32_t color, uint32_t shadow)
{
    const int top = y1 < y2 ? y1 : y2;
    const int bottom = y1 < y2 ? y2 : y1;
    if (x >= 0 && x + 1 < SCREEN_W && top >= 0 && bottom + 1 < SCREEN_H) {
        inside_run<N>(surface, x, top, bottom, color, shadow);
        return;
    }
    for (int y = top; y <= bottom; ++y) {
        clipped_store<N>(surface, x + 1, y + 1, shadow);
        clipped_store<N>(surface, x, y, color);
    }
}

// A horizontal segment's columns x1, x1 + step, ... up to x2 - step, one pixel each
// in row y, every shadow first, as one-row runs would store them; without a run's
// tests and address per pixel where the whole row and its shadow lie on the screen.
template <int N>
void horizontal_run(SDL_Surface* surface, int x1, int x2, int y, int step, uint32_t color, uint32_t shadow)
{
    const int last = x2 - step;
    if ((x1 > last ? x1 : last) + 1 < SCREEN_W && y + 1 < SCREEN_H) {
        uint8_t* p = address<N>(surface, x1, y);
        uint8_t* below = p + surface->pitch + N;
        const int stride = step * N;
        for (int x = x1; x != x2; x += step) {
            store<N>(below, shadow);
            store<N>(p, color);
            p += stride;
            below += stride;
        }
        return;
    }
    for (int x = x1; x != x2; x += step) {
        vert_run<N>(surface, x, y, y, color, shadow);
    }
}

// Row of the line at column x, truncated toward zero. The product is rounded to
// float before the sum, as a separate step: a fused multiply-add would round once
// and move pixels.
int row_at(int x, float m, float b)
{
    const float mx = static_cast<float>(x) * m;
    const float y = mx + b;
    return static_cast<int>(y);
}

// Whether every colour and shadow pixel of a segment with both end points on the
// screen lies on it too: the rightmost column and the lowest row leave room for the
// shadow. The float rows lie between the two end rows or one row above the upper
// one, as their rounding error is far below a row and truncation takes a value a
// hair below an end row to the row above it; but never above row 0, as truncation
// toward zero takes a value a hair below 0 to 0.
bool whole_on_screen(int x1, int y1, int x2, int y2)
{
    return (x1 > x2 ? x1 : x2) + 1 < SCREEN_W && (y1 > y2 ? y1 : y2) + 1 < SCREEN_H;
}

// The columns of a segment with both end points on the screen, one vertical run
// per column from x1 up to x2 - step; the last run reaches the row at x2. Run is
// the run of the segment's kind, with or without tests per pixel.
template <int N, void (*Run)(SDL_Surface*, int, int, int, uint32_t, uint32_t)>
void columns(SDL_Surface* surface, int x1, int y1, int x2, int y2, uint32_t color, uint32_t shadow)
{
    if (x1 == x2) {
        Run(surface, x1, y1, y2, color, shadow);
        return;
    }
    const int step = x2 > x1 ? 1 : -1;
    const int dx = x2 - x1;
    const int dy = y2 - y1;
    if (dy == 0) {
        // A slope of 0: the float formula gives row y1 in every column.
        horizontal_run<N>(surface, x1, x2, y1, step, color, shadow);
        return;
    }
    if (dy % dx == 0) {
        // A whole number of rows per column, as in diagonals and the slanted strokes
        // of the font: then the slope, every product and every sum of the float
        // formula are integers far below 2^24, exact in single precision, so integer
        // steps give the very same rows without one float operation (each of which
        // is a library call on a CPU without an FPU).
        const int rows_per_step = dy / dx * step;
        for (int x = x1, ya = y1; x != x2; x += step) {
            const int yb = ya + rows_per_step;
            Run(surface, x, ya, yb, color, shadow);
            ya = yb;
        }
        return;
    }
    const float m = static_cast<float>(dy) / static_cast<float>(dx);
    const float x1m = static_cast<float>(x1) * m;
    const float b = static_cast<float>(y1) - x1m;
    // Each run's end row is the next run's start row: the same formula at the same column.
    int ya = row_at(x1, m, b);
    for (int x = x1; x != x2; x += step) {
        const int yb = row_at(x + step, m, b);
        Run(surface, x, ya, yb, color, shadow);
        ya = yb;
    }
}

// What a segment's beam has beside its pixel ends: its colour, and how far each end
// lies from its pixel's centre.
struct beam_detail {
    fine_offsets offsets;
    rgb_color color;
};

// Adds a segment drawn between pixels (x1, y1) and (x2, y2), all on the screen, to the
// frame's beams, or counts it when they are full. Inline: it runs for every segment.
inline void record(int x1, int y1, int x2, int y2, const beam_detail& detail)
{
    if (frame_segments.count == MAX_SEGMENTS) {
        ++frame_segments.dropped;
        return;
    }
    const fine_offsets& o = detail.offsets;
    frame_segments.segments[frame_segments.count] = {pixel_centre(x1) + o.x1, pixel_centre(y1) + o.y1,
                                   pixel_centre(x2) + o.x2, pixel_centre(y2) + o.y2, detail.color, 0};
    ++frame_segments.count;
}

// A segment with both end points on the screen, recorded; otherwise nothing. Ends far
// off the screen are never multiplied into sixteenths, where they would overflow.
template <int N>
void segment(SDL_Surface* surface, int x1, int y1, int x2, int y2, uint32_t color, uint32_t shadow,
             const beam_detail& detail)
{
    if (!on_screen(x1, y1) || !on_screen(x2, y2)) {
        return;
    }
    record(x1, y1, x2, y2, detail);
    if (whole_on_screen(x1, y1, x2, y2)) {
        columns<N, inside_run<N>>(surface, x1, y1, x2, y2, color, shadow);
    } else {
        columns<N, vert_run<N>>(surface, x1, y1, x2, y2, color, shadow);
    }
}

// The segment and its wrapped copies: at most one shifted by the screen width,
// then at most one shifted by the screen height, from the unshifted x. Each copy's
// beam lies where its own pixels are.
template <int N>
void wrapped(SDL_Surface* surface, int x1, int y1, int x2, int y2, uint32_t color, uint32_t shadow,
             const beam_detail& detail)
{
    segment<N>(surface, x1, y1, x2, y2, color, shadow, detail);
    if (x1 < 0 || x2 < 0) {
        segment<N>(surface, x1 + SCREEN_W, y1, x2 + SCREEN_W, y2, color, shadow, detail);
    } else if (x1 >= SCREEN_W || x2 >= SCREEN_W) {
        segment<N>(surface, x1 - SCREEN_W, y1, x2 - SCREEN_W, y2, color, shadow, detail);
    }
    if (y1 < 0 || y2 < 0) {
        segment<N>(surface, x1, y1 + SCREEN_H, x2, y2 + SCREEN_H, color, shadow, detail);
    } else if (y1 >= SCREEN_H || y2 >= SCREEN_H) {
        segment<N>(surface, x1, y1 - SCREEN_H, x2, y2 - SCREEN_H, color, shadow, detail);
    }
}

// The colour and the black shadow as pixel values of the screen's format. Mapped
// once per call instead of once per pixel: the values are the same.
struct mapped_pair {
    uint32_t color;
    uint32_t shadow;
};

mapped_pair map_pair(rgb_color color)
{
    return {SDL_MapRGB(screen->format, color.r, color.g, color.b),
            SDL_MapRGB(screen->format, 0, 0, 0)};
}

// Runs the drawing for the screen's pixel size, chosen once per call. Other
// pixel sizes store nothing, as putpixel does.
template <typename Draw>
void for_pixel_size(Draw draw)
{
    switch (screen->format->BytesPerPixel) {
    case 1: draw.template operator()<1>(); break;
    case 2: draw.template operator()<2>(); break;
    case 3: draw.template operator()<3>(); break;
    case 4: draw.template operator()<4>(); break;
    default: break;
    }
}

} // namespace

void putpixel(SDL_Surface* surface, int x, int y, uint32_t pixel)
{
    if (!on_screen(x, y)) {
        return;
    }
    switch (surface->format->BytesPerPixel) {
    case 1: store<1>(address<1>(surface, x, y), pixel); break;
    case 2: store<2>(address<2>(surface, x, y), pixel); break;
    case 3: store<3>(address<3>(surface, x, y), pixel); break;
    case 4: store<4>(address<4>(surface, x, y), pixel); break;
    default: break;
    }
}

void drawvertline(int x, int y1, rgb_color color, int y2)
{
    if (screen == nullptr) {
        return;
    }
    const mapped_pair p = map_pair(color);
    for_pixel_size([&]<int N>() { vert_run<N>(screen, x, y1, y2, p.color, p.shadow); });
    // Only the rows on the screen: the pixel look drops the others.
    const int top = y1 < y2 ? y1 : y2;
    const int bottom = y1 < y2 ? y2 : y1;
    if (x >= 0 && x < SCREEN_W && top < SCREEN_H && bottom >= 0) {
        record(x, top > 0 ? top : 0, x, bottom < SCREEN_H - 1 ? bottom : SCREEN_H - 1, {{}, color});
    }
}

void sdl_drawline(int x1, int y1, rgb_color color, int x2, int y2)
{
    if (screen == nullptr) {
        return;
    }
    const mapped_pair p = map_pair(color);
    const beam_detail detail = {{}, color};
    for_pixel_size([&]<int N>() { segment<N>(screen, x1, y1, x2, y2, p.color, p.shadow, detail); });
}

void draw_line(int x1, int y1, rgb_color color, int x2, int y2)
{
    if (screen == nullptr) {
        return;
    }
    const mapped_pair p = map_pair(color);
    const beam_detail detail = {{}, color};
    for_pixel_size([&]<int N>() { wrapped<N>(screen, x1, y1, x2, y2, p.color, p.shadow, detail); });
}

void draw_fine_line(int x1, int y1, rgb_color color, int x2, int y2, const fine_offsets& offsets)
{
    if (screen == nullptr) {
        return;
    }
    const mapped_pair p = map_pair(color);
    const beam_detail detail = {offsets, color};
    for_pixel_size([&]<int N>() { wrapped<N>(screen, x1, y1, x2, y2, p.color, p.shadow, detail); });
}

void draw_thick_line(int x1, int y1, rgb_color color, int x2, int y2)
{
    if (screen == nullptr) {
        return;
    }
    const mapped_pair p = map_pair(color);
    const beam_detail detail = {{}, color};
    for_pixel_size([&]<int N>() {
        wrapped<N>(screen, x1, y1, x2, y2, p.color, p.shadow, detail);
        wrapped<N>(screen, x1 + 1, y1 + 1, x2 + 1, y2 + 1, p.color, p.shadow, detail);
    });
}
