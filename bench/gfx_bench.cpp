// Timings of lines, text and rock outlines on a 16-bit 320 x 240 surface, the handheld's display format.
#include <benchmark/benchmark.h>

#include "game/draw.h"
#include "gfx/font.h"
#include "gfx/line.h"
#include "gfx/outline.h"

namespace {

struct test_screen {
    test_screen()
    {
        screen = SDL_CreateRGBSurface(SDL_SWSURFACE, SCREEN_W, SCREEN_H, 16, 0xF800, 0x07E0, 0x001F, 0);
    }
    ~test_screen()
    {
        SDL_FreeSurface(screen);
        screen = nullptr;
    }
};

const shape_point rock_shape[SHAPE_POINTS] = {{0, 5}, {1, 70}, {0, 128}, {2, 190}, {0, 245}, {1, 310}};

// A full playfield of rocks, all of size 4, spinning.
void BM_FifteenRocks(benchmark::State& state)
{
    test_screen s;
    int angle = 0;
    for (auto _ : state) {
        for (int i = 0; i < MAX_ASTEROIDS; ++i) {
            draw_asteroid(4, 20 + 19 * i, 40 + 11 * i, (angle + 24 * i) % 360, rock_shape);
        }
        angle = (angle + 1) % 360;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FifteenRocks);

// The score twice, as every game frame draws it.
void BM_Score(benchmark::State& state)
{
    test_screen s;
    for (auto _ : state) {
        draw_text("001230", 3, 3, 10, WHITE);
        draw_text("001230", 4, 4, 10, WHITE);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Score);

// The zoom message at its first, largest size, reaching past both side edges.
void BM_ZoomMessage(benchmark::State& state)
{
    test_screen s;
    for (auto _ : state) {
        draw_text("EXTRA LIFE", -40, 100, 40, {240, 128, 128});
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ZoomMessage);

// Long lines: the shallow ones cost one run per column, the steep ones one long run.
void BM_LongLines(benchmark::State& state)
{
    test_screen s;
    for (auto _ : state) {
        draw_line(0, 0, WHITE, 318, 238);
        draw_line(318, 0, WHITE, 0, 120);
        draw_line(100, 0, WHITE, 110, 238);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LongLines);

} // namespace

BENCHMARK_MAIN();
