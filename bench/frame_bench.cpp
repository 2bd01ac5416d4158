// Times whole game and title frames on 16- and 32-bit displays against the floor, the background copy alone.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <SDL.h>

#include "bench_world.h"
#include "game/loop.h"
#include "game/world.h"
#include "gfx/segments.h"
#include "title/title.h"

namespace {

constexpr int BPP_16 = 16;
constexpr int BPP_32 = 32;

void BM_floor(benchmark::State& state)
{
    open_display(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        floor_frame();
        benchmark::ClobberMemory();
    }
}

// The floor and one byte stored into each cache line of the display that the worst
// frame stores into, in address order: what the worst frame would cost if its
// drawing took no time, since SDL's copy leaves the whole display out of the cache.
void BM_worst_lines(benchmark::State& state)
{
    open_display(static_cast<int>(state.range(0)));
    const std::vector<int> lines = worst_frame_lines();
    auto* const pixels = static_cast<uint8_t*>(screen->pixels);
    for (auto _ : state) {
        floor_frame();
        for (const int offset : lines) {
            pixels[offset] = 0;
        }
        benchmark::ClobberMemory();
    }
    state.counters["lines"] = static_cast<double>(lines.size());
}

// Update and drawing together, up to and including the flip, from the same world
// every frame; restoring it copies about 2 KB, a few hundred instructions. The
// counter "beams" is the segments the frame recorded.
template <typename Frame>
void time_game_frames(benchmark::State& state, int bpp, void (*set_up)(game_screen&), Frame frame)
{
    open_display(bpp);
    game_screen loop;
    set_up(loop);
    for (auto _ : state) {
        restore_world(loop);
        frame(loop);
        benchmark::ClobberMemory();
    }
    state.counters["beams"] = frame_segments.count;
}

void BM_worst_game(benchmark::State& state)
{
    time_game_frames(state, static_cast<int>(state.range(0)), set_worst_case, worst_frame);
}

void BM_typical_game(benchmark::State& state)
{
    time_game_frames(state, static_cast<int>(state.range(0)), set_typical, game_step);
}

void BM_title(benchmark::State& state)
{
    open_display(static_cast<int>(state.range(0)));
    title_screen t;
    set_title_home(t);
    for (auto _ : state) {
        title_step(t);
        benchmark::ClobberMemory();
    }
    state.counters["beams"] = frame_segments.count;
}

// Cost against the number of size-4 rocks on the field, on the handheld's 16 bits.
void BM_rocks(benchmark::State& state)
{
    static int rocks;
    rocks = static_cast<int>(state.range(0));
    time_game_frames(state, BPP_16, [](game_screen& loop) { set_rocks(loop, rocks); }, game_step);
    state.counters["rocks"] = rocks;
}

// The floor of each depth runs before the frames of that depth.
BENCHMARK(BM_floor)->Arg(BPP_16)->Arg(BPP_32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_worst_lines)->Arg(BPP_16)->Arg(BPP_32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_worst_game)->Arg(BPP_16)->Arg(BPP_32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_typical_game)->Arg(BPP_16)->Arg(BPP_32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_title)->Arg(BPP_16)->Arg(BPP_32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_rocks)->DenseRange(0, 15, 3)->Unit(benchmark::kMicrosecond);

// Adds to every run a counter "x_floor": its time per frame over the floor's at
// the same depth (the rock series is at 16 bits), iterations against iterations and
// a mean or median of repetitions against the floor's. Runs of a filter that leaves
// the floor out get none.
template <typename Reporter>
class floor_ratio : public Reporter {
public:
    void ReportRuns(const std::vector<benchmark::BenchmarkReporter::Run>& runs) override
    {
        std::vector<benchmark::BenchmarkReporter::Run> with_ratio = runs;
        for (benchmark::BenchmarkReporter::Run& run : with_ratio) {
            const bool rocks = run.run_name.function_name == "BM_rocks";
            const std::string key = (rocks ? std::to_string(BPP_16) : run.run_name.args) + "/" + run.aggregate_name;
            if (run.run_name.function_name == "BM_floor") {
                floor_us_[key] = run.GetAdjustedRealTime();
            }
            const auto floor = floor_us_.find(key);
            const bool a_time = run.aggregate_name.empty() || run.aggregate_name == "mean"
                || run.aggregate_name == "median";
            if (floor != floor_us_.end() && a_time) {
                run.counters["x_floor"] = run.GetAdjustedRealTime() / floor->second;
            }
        }
        Reporter::ReportRuns(with_ratio);
    }

private:
    std::map<std::string, double> floor_us_;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    floor_ratio<benchmark::ConsoleReporter> console;
    // The file reporter only when a file is asked for: the library refuses one otherwise.
    floor_ratio<benchmark::JSONReporter> json;
    bool to_file = false;
    for (int i = 1; i < argc; ++i) {
        to_file = to_file || std::string_view(argv[i]).starts_with("--benchmark_out=");
    }
    benchmark::RunSpecifiedBenchmarks(&console, to_file ? &json : nullptr);
    benchmark::Shutdown();
    return 0;
}
