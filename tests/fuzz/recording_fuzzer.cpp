// Fuzz target of the recording's reader: any bytes through decode_recording and, where they
// decode, the recording played headless for at most a few thousand frames, so that every
// input stays fast.
#include <cstddef>
#include <cstdint>

#include "game/input.h"
#include "game/loop.h"
#include "gfx/screen.h"
#include "record/play.h"
#include "record/recording.h"
#include "sound/sound.h"

namespace {

// A minute of play: a part's start, its checks and its end, and the next part entered.
constexpr int MOST_FRAMES = 3000;

recording decoded;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    screen = nullptr;
    use_sound = 0;
    // Its fixed game is played once, here, rather than in the first input.
    rules_identity();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (decode_recording(data, size, decoded) != nullptr) {
        return 0;
    }
    // Taken as made under these rules, so that the seeds, made under the rules of their
    // day, still reach the play after a rule has changed.
    decoded.rules = rules_identity();
    replay_player p;
    replay_begin(p, decoded);
    frame_input in;
    for (int f = 0; f < MOST_FRAMES && p.status == REPLAY_PLAYING; ++f) {
        replay_input(p, in);
        game_frame(p.loop, in);
        replay_frame_done(p);
    }
    return 0;
}
