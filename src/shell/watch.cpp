// A recording watched: the player's keys steer the showing, the recording the game.
#include "shell/watch.h"

#include <cstring>
#include <vector>

#include <SDL.h>

#include "gfx/segments.h"
#include "gfx/screen.h"
#include "shell/platform.h"
#include "shell/run.h"

namespace {

constexpr int FAST_STEPS = 4;

// The last frame drawn, put back while the picture stands (paused, or played out), so
// that what is shown over it (the volume level) leaves no trace.
std::vector<uint8_t> standing_frame;

void keep_frame()
{
    const size_t n = static_cast<size_t>(screen->pitch) * SCREEN_H;
    standing_frame.assign(static_cast<const uint8_t*>(screen->pixels),
                          static_cast<const uint8_t*>(screen->pixels) + n);
}

void restore_frame()
{
    if (standing_frame.size() == static_cast<size_t>(screen->pitch) * SCREEN_H) {
        std::memcpy(screen->pixels, standing_frame.data(), standing_frame.size());
    }
}

void take_keys(watch_state& w, const frame_input& input)
{
    for (int i = 0; i < input.count; ++i) {
        const input_event& e = input.events[i];
        if (e.kind == INPUT_QUIT) {
            w.done = 1;
        } else if (e.kind == INPUT_PRESS && (w.over || e.key == KEY_ESCAPE)) {
            w.done = 1;
        } else if (e.kind == INPUT_PRESS && e.key == KEY_SPACE) {
            w.paused = !w.paused;
        } else if (e.key == KEY_RIGHT && (e.kind == INPUT_PRESS || e.kind == INPUT_RELEASE)) {
            w.fast = e.kind == INPUT_PRESS;
        }
    }
}

// One of the recording's frames, drawn as the game drew it.
void play_one(watch_state& w)
{
    frame_input in;
    replay_input(w.player, in);
    clear_segments();
    game_frame(w.player.loop, in);
    replay_frame_done(w.player);
    if (w.player.status != REPLAY_PLAYING) {
        w.over = 1;
    }
}

} // namespace

bool start_watching(const recording& r, const char*& why)
{
    run.watch = {};
    replay_begin(run.watch.player, r);
    if (run.watch.player.status != REPLAY_PLAYING) {
        why = run.watch.player.why != nullptr ? run.watch.player.why : "it does not play";
        return false;
    }
    run.on = RUN_WATCH;
    run.ended = 0;
    platform_show_pointer(false);
    platform_start_music();
    return true;
}

bool watch_frame(watch_state& w, const frame_input& input)
{
    const bool was_over = w.over;
    take_keys(w, input);
    if (w.done) {
        return true;
    }
    if (w.paused || w.over) {
        restore_frame();
        return false;
    }
    for (int n = 0; n < (w.fast ? FAST_STEPS : 1) && !w.over; ++n) {
        play_one(w);
    }
    if (!was_over) {
        keep_frame();
    }
    return false;
}
