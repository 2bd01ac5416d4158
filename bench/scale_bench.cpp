// Times the showing of the frame at k = 4 (a 1280 x 960 window) against a memset of the same bytes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "gfx/screen.h"
#include "view/scale.h"

namespace {

constexpr int K = 4;

// A window's pixels of SCREEN_W * K x SCREEN_H * K and a frame of the same pixel size,
// with a picture in it that is not all one value.
struct scaled_display {
    explicit scaled_display(int bpp)
        : bytes_per_pixel(bpp / 8),
          display_pixels(static_cast<std::size_t>(SCREEN_W * K * SCREEN_H * K * bytes_per_pixel)),
          frame_pixels(static_cast<std::size_t>(SCREEN_W * SCREEN_H * bytes_per_pixel))
    {
        for (std::size_t i = 0; i < frame_pixels.size(); ++i) {
            frame_pixels[i] = static_cast<uint8_t>(i * 7);
        }
        display = {display_pixels.data(), SCREEN_W * K, SCREEN_H * K, SCREEN_W * K * bytes_per_pixel,
                   bytes_per_pixel};
        frame = {frame_pixels.data(), SCREEN_W, SCREEN_H, SCREEN_W * bytes_per_pixel, bytes_per_pixel};
        view = place_frame(display.w, display.h);
    }
    std::size_t bytes() const
    {
        return display_pixels.size();
    }

    int bytes_per_pixel;
    std::vector<uint8_t> display_pixels;
    std::vector<uint8_t> frame_pixels;
    pixel_plane display{};
    pixel_plane frame{};
    frame_view view{};
};

// The least a showing can cost: every byte of the window's picture stored once.
void BM_memset(benchmark::State& state)
{
    scaled_display d(static_cast<int>(state.range(0)));
    int value = 0;
    for (auto _ : state) {
        std::memset(d.display.pixels, value++ & 0xFF, d.bytes());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(d.bytes()));
}

// The showing, each time beside a memset of the same bytes, so that both are timed in
// the same moments of a machine whose load may change: "x_memset" is the showing's
// time over the memset's.
void BM_show_scaled(benchmark::State& state)
{
    using clock = std::chrono::steady_clock;
    scaled_display d(static_cast<int>(state.range(0)));
    clock::duration memset_time{};
    clock::duration shown_time{};
    int value = 0;
    for (auto _ : state) {
        const clock::time_point start = clock::now();
        std::memset(d.display.pixels, value++ & 0xFF, d.bytes());
        benchmark::ClobberMemory();
        const clock::time_point set = clock::now();
        show_scaled(d.frame, d.display, d.view);
        benchmark::ClobberMemory();
        const clock::time_point shown = clock::now();
        memset_time += set - start;
        shown_time += shown - set;
        state.SetIterationTime(std::chrono::duration<double>(shown - set).count());
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["memset_us"] = std::chrono::duration<double, std::micro>(memset_time).count() / iterations;
    state.counters["x_memset"] = std::chrono::duration<double>(shown_time).count() /
                                 std::chrono::duration<double>(memset_time).count();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(d.bytes()));
}

BENCHMARK(BM_memset)->Arg(16)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_show_scaled)->Arg(16)->Arg(32)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
