// Times the beam look's showing of a busy frame at 1280 x 960 and 2560 x 1920 against a
// memcpy of the same window's bytes, both in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "beam_frames.h"
#include "view/beam.h"

namespace {

// The output, a copy source of its size, and the frame, made once per size.
struct beam_window {
    explicit beam_window(int w, int h)
        : w(w), h(h), out(std::size_t(w) * std::size_t(h)), source(out.size(), 0x123456)
    {
        beam_setup(w, h, bench_background().data(), pixel_order::xrgb);
    }
    std::size_t bytes() const { return out.size() * sizeof(uint32_t); }

    int w, h;
    std::vector<uint32_t> out;
    std::vector<uint32_t> source;
};

// The showing, each time beside a memcpy of the same bytes, so that both are timed in
// the same moments of a machine whose load may change: "x_memcpy" is the showing's
// time over the memcpy's.
void time_beams(benchmark::State& state, const segment_list& frame)
{
    using clock = std::chrono::steady_clock;
    beam_window win(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    clock::duration copy_time{};
    clock::duration shown_time{};
    for (auto _ : state) {
        const clock::time_point start = clock::now();
        std::memcpy(win.out.data(), win.source.data(), win.bytes());
        benchmark::ClobberMemory();
        const clock::time_point copied = clock::now();
        draw_beams(frame, win.out.data(), win.w);
        benchmark::ClobberMemory();
        const clock::time_point shown = clock::now();
        copy_time += copied - start;
        shown_time += shown - copied;
        state.SetIterationTime(std::chrono::duration<double>(shown - copied).count());
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["memcpy_us"] = std::chrono::duration<double, std::micro>(copy_time).count() / iterations;
    state.counters["x_memcpy"] = std::chrono::duration<double>(shown_time).count() /
                                 std::chrono::duration<double>(copy_time).count();
    state.counters["segments"] = frame.count;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(win.bytes()));
}

void BM_beams_worst(benchmark::State& state)
{
    time_beams(state, bench_worst_beams());
}

void BM_beams_title(benchmark::State& state)
{
    time_beams(state, bench_title_beams());
}

void BM_beam_setup(benchmark::State& state)
{
    const int w = static_cast<int>(state.range(0));
    const int h = static_cast<int>(state.range(1));
    for (auto _ : state) {
        beam_setup(w, h, bench_background().data(), pixel_order::xrgb);
    }
}

BENCHMARK(BM_beams_worst)->Args({1280, 960})->Args({2560, 1920})->Args({960, 720})->Args({3840, 2160})
    ->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_beams_title)->Args({1280, 960})->Args({960, 720})->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_beam_setup)->Args({1280, 960})->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
