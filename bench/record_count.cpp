// Runs frames of a typical player's games, drawn as the run draws them, with the recorder
// around each frame or not, for counting what recording costs under callgrind.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench_world.h"
#include "game/loop.h"
#include "game/random.h"
#include "game/world.h"
#include "gfx/segments.h"
#include "record/recorder.h"
#include "record/recording.h"
#include "sound/sound.h"
#include "typical_player.h"

namespace {

// Not inlined, so that callgrind can collect exactly these: a frame, and the end of a
// recorded game (its part's end and the file's bytes, once a game).
__attribute__((noinline)) void counted_frame(game_screen& loop, const frame_input& in, bool recorded)
{
    clear_segments();
    if (recorded) {
        record_input(in, loop);
    }
    game_frame(loop, in);
    if (recorded) {
        record_frame_done(loop);
    }
}

__attribute__((noinline)) size_t counted_game_end(const game_screen& loop, std::vector<uint8_t>& out)
{
    record_part_end(loop, false);
    return encode_recording(replay, out.data());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || (std::strcmp(argv[1], "plain") != 0 && std::strcmp(argv[1], "recorded") != 0)) {
        std::fprintf(stderr, "usage: record_count plain|recorded FRAMES\n");
        return 2;
    }
    const bool recorded = std::strcmp(argv[1], "recorded") == 0;
    const int32_t frames = std::atoi(argv[2]);
    open_display(16);
    use_sound = 0;
    std::vector<uint8_t> out(recording_file_limit());
    size_t bytes = 0;
    int32_t played = 0;
    for (uint32_t seed = 1; played < frames; ++seed) {
        reset_world();
        seed_random(seed);
        if (recorded) {
            record_part_begin("bench");
        }
        game_screen loop{};
        game_enter(loop);
        typical_player player{seed * 7919};
        frame_input in;
        for (int32_t f = 1; !loop.done && played < frames; ++f, ++played) {
            player.input(f, in);
            counted_frame(loop, in, recorded);
        }
        if (recorded) {
            bytes += counted_game_end(loop, out);
        }
    }
    std::printf("%d frames, %zu bytes of recordings\n", played, bytes);
    return 0;
}
