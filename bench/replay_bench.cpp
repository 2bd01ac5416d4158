// Times the recordings: ten minutes of a typical player's play verified headless, as
// starshards-replay verify plays them, and the same play recorded against not recorded;
// counts what a minute of it takes in the file.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "game/loop.h"
#include "game/random.h"
#include "game/world.h"
#include "gfx/screen.h"
#include "record/play.h"
#include "record/recorder.h"
#include "record/recording.h"
#include "sound/sound.h"
#include "typical_player.h"

namespace {

constexpr int32_t TEN_MINUTES = 10 * 60 * 50;
constexpr double FRAME_SECONDS = 0.02;
constexpr double MINUTE_FRAMES = 60 * 50;

struct typical_play {
    std::vector<std::vector<uint8_t>> files;
    std::vector<std::unique_ptr<recording>> recordings;
    int32_t frames = 0;
    int32_t inputs = 0;
    size_t bytes = 0;
};

const typical_play& ten_minutes()
{
    static const typical_play play = [] {
        typical_play p;
        p.files = record_typical_play(TEN_MINUTES);
        for (const std::vector<uint8_t>& f : p.files) {
            p.recordings.push_back(std::make_unique<recording>());
            decode_recording(f.data(), f.size(), *p.recordings.back());
            p.frames += p.recordings.back()->frames;
            p.inputs += p.recordings.back()->inputs;
            p.bytes += f.size();
        }
        return p;
    }();
    return play;
}

void headless()
{
    screen = nullptr;
    use_sound = 0;
}

// Ten minutes of play verified, every recording in turn. x_real_time is the speed
// against playing them: seconds of play verified in a second.
void BM_verify_ten_minutes(benchmark::State& state)
{
    headless();
    const typical_play& play = ten_minutes();
    int verified = 0;
    for (auto _ : state) {
        verified = 0;
        for (const std::unique_ptr<recording>& r : play.recordings) {
            replay_player p;
            replay_all(p, *r);
            verified += p.status == REPLAY_VERIFIED ? 1 : 0;
        }
        benchmark::ClobberMemory();
    }
    if (verified != static_cast<int>(play.recordings.size())) {
        state.SkipWithError("a recording did not verify");
    }
    state.counters["frames"] = play.frames;
    state.counters["games"] = static_cast<double>(play.recordings.size());
    state.counters["x_real_time"] = benchmark::Counter(play.frames * FRAME_SECONDS, benchmark::Counter::kIsIterationInvariantRate);
}

// The size of the files of typical play: all ten minutes' files, each with its part's
// start (about 2 KB a game), and what each further minute adds (input and checks).
void BM_recording_size(benchmark::State& state)
{
    const typical_play& play = ten_minutes();
    const double minutes = play.frames / MINUTE_FRAMES;
    for (auto _ : state) {
        benchmark::DoNotOptimize(play.bytes);
    }
    const size_t starts = play.files.size() * (40 + 1988 + 4 + 4 + 16 + 24);
    state.counters["bytes_per_minute"] = static_cast<double>(play.bytes) / minutes;
    state.counters["more_per_minute"] = static_cast<double>(play.bytes - starts) / minutes;
    state.counters["events_per_second"] = play.inputs / (play.frames * FRAME_SECONDS);
    int32_t longest = 0;
    for (const std::unique_ptr<recording>& r : play.recordings) {
        longest = std::max(longest, r->frames);
    }
    state.counters["longest_game_frames"] = longest;
}

// The same ten minutes played headless from their recorded input, with the recorder
// around each frame (range 1) or not (range 0).
void BM_play_ten_minutes(benchmark::State& state)
{
    headless();
    const typical_play& play = ten_minutes();
    const bool recorded = state.range(0) != 0;
    frame_input in;
    for (auto _ : state) {
        for (const std::unique_ptr<recording>& r : play.recordings) {
            replay_player p;
            replay_begin(p, *r);
            if (recorded) {
                record_part_begin("bench");
            }
            while (p.status == REPLAY_PLAYING) {
                replay_input(p, in);
                if (recorded) {
                    record_input(in, p.loop);
                }
                game_frame(p.loop, in);
                if (recorded) {
                    record_frame_done(p.loop);
                }
                replay_frame_done(p);
            }
            if (recorded) {
                record_part_end(p.loop, false);
            }
        }
        benchmark::ClobberMemory();
    }
    state.counters["frames"] = play.frames;
}

} // namespace

BENCHMARK(BM_verify_ten_minutes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_recording_size)->Iterations(1);
BENCHMARK(BM_play_ten_minutes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
