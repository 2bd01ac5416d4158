// Busy frames for the beam benchmark, made from a fixed sequence, and the real background.
#include "beam_frames.h"

#include <SDL.h>

#include <cstdlib>

namespace {

beam_frame worst;
beam_frame title;

// A fixed sequence, the same in every run.
uint32_t next(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

void add(beam_frame& f, int x1, int y1, int x2, int y2, rgb_color c)
{
    if (f.count < MAX_BEAM_SEGMENTS) {
        f.segments[f.count++] = {BEAM_UNIT * x1 + 8, BEAM_UNIT * y1 + 8, BEAM_UNIT * x2 + 8, BEAM_UNIT * y2 + 8,
                                 c, 0};
    }
}

int clamp_x(int x) { return x < 0 ? 0 : x > SCREEN_W - 1 ? SCREEN_W - 1 : x; }
int clamp_y(int y) { return y < 0 ? 0 : y > SCREEN_H - 1 ? SCREEN_H - 1 : y; }

// Short strokes of 5 to 30 pixels all over the frame, in outlines of a few colours, and
// long strokes as the large letters draw them.
void make_busy(beam_frame& f, int strokes, int long_strokes, uint32_t seed)
{
    constexpr rgb_color colors[] = {{255, 255, 255}, {160, 160, 160}, {0, 255, 0}, {255, 128, 128}, {200, 120, 40}};
    f.count = 0;
    for (int i = 0; i < strokes; ++i) {
        const int x = static_cast<int>(next(seed) % SCREEN_W);
        const int y = static_cast<int>(next(seed) % SCREEN_H);
        const int len = 5 + static_cast<int>(next(seed) % 26);
        const int dx = static_cast<int>(next(seed) % (2 * len + 1)) - len;
        const int dy = static_cast<int>(next(seed) % (2 * len + 1)) - len;
        add(f, x, y, clamp_x(x + dx), clamp_y(y + dy), colors[next(seed) % 5]);
    }
    for (int i = 0; i < long_strokes; ++i) {
        const int x = static_cast<int>(next(seed) % SCREEN_W);
        const int y = static_cast<int>(next(seed) % SCREEN_H);
        add(f, x, y, static_cast<int>(next(seed) % SCREEN_W), y, colors[4]);
        add(f, x, y, x, static_cast<int>(next(seed) % SCREEN_H), colors[4]);
    }
}

} // namespace

const std::vector<uint32_t>& bench_background()
{
    static std::vector<uint32_t> pixels;
    if (pixels.empty()) {
        SDL_Surface* loaded = SDL_LoadBMP(BENCH_BACKGROUND);
        if (loaded == nullptr) {
            std::abort();
        }
        SDL_Surface* rgb = SDL_CreateRGBSurface(SDL_SWSURFACE, SCREEN_W, SCREEN_H, 32, 0xFF0000, 0xFF00, 0xFF, 0);
        SDL_BlitSurface(loaded, nullptr, rgb, nullptr);
        pixels.resize(std::size_t(SCREEN_W) * SCREEN_H);
        for (int y = 0; y < SCREEN_H; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(rgb->pixels) + y * rgb->pitch);
            for (int x = 0; x < SCREEN_W; ++x) {
                pixels[std::size_t(y * SCREEN_W + x)] = row[x] & 0xFFFFFF;
            }
        }
        SDL_FreeSurface(rgb);
        SDL_FreeSurface(loaded);
    }
    return pixels;
}

const beam_frame& bench_worst_beams()
{
    if (worst.count == 0) {
        make_busy(worst, 500, 10, 1);
        worst.over_background = 1;
    }
    return worst;
}

const beam_frame& bench_title_beams()
{
    if (title.count == 0) {
        make_busy(title, 150, 0, 2);
        title.over_background = 0;
    }
    return title;
}
