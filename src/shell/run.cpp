// The run, one frame at a time: input, the frame of the screen that is on, showing, handing over.
#include "shell/run.h"

#include <SDL.h>

#include <cstdio>
#include <string>

#include "gfx/segments.h"
#include "gfx/font.h"
#include "gfx/screen.h"
#include "record/recorder.h"
#include "save/state.h"
#include "shell/platform.h"
#include "shell/replays.h"
#include "sound/sound.h"

run_state run;

namespace {

// The level, drawn last in the frame at the top centre, below the game's level number.
constexpr int VOLUME_Y = 40;
constexpr int VOLUME_SIZE = 5;
constexpr rgb_color VOLUME_COLOR = {255, 255, 128};

// Enters the title screen or the game; a game starts the music, which then plays on.
void enter(run_screen on)
{
    if (on == RUN_TITLE) {
        title_enter(run.title);
    } else {
        begin_recorded_part();
        game_enter(run.game);
        platform_start_music();
    }
    platform_show_pointer(on == RUN_TITLE);
    forget_held_keys(run.events);
    run.on = on;
    run.ended = 0;
}

void draw_volume()
{
    char text[16];
    std::snprintf(text, sizeof text, "VOL %d", volume);
    lock_screen();
    draw_centered_text(text, VOLUME_Y, VOLUME_SIZE, VOLUME_COLOR);
    unlock_screen();
}

// What follows the last frame: more of the same screen, the other one, or the end.
bool hand_over()
{
    switch (run.on) {
    case RUN_START:
        enter(RUN_TITLE);
        return true;
    case RUN_TITLE:
        if (!run.ended) {
            title_end_frame(run.title);
        } else if (run.title.result != 0) {
            run.on = RUN_OVER;
        } else {
            enter(RUN_GAME);
        }
        break;
    case RUN_WATCH:
        if (run.ended) {
            run.on = RUN_OVER;
        }
        break;
    case RUN_GAME:
        if (run.ended) {
            record_part_end(run.game, false);
            keep_recording();
            const int quit = game_exit(run.game);
            platform_show_pointer(false);
            if (quit != 0) {
                run.on = RUN_OVER;
            } else {
                enter(RUN_TITLE);
            }
        }
        break;
    default:
        break;
    }
    return run.on != RUN_OVER;
}

} // namespace

bool run_frame()
{
    if (!hand_over()) {
        return false;
    }
    run.frame_start = platform_ticks();
    read_input(run.input);
    if (run.on == RUN_WATCH) {
        // The watching clears the beams itself: a picture that stands keeps its own.
        run.ended = watch_frame(run.watch, run.input);
    } else if (run.on == RUN_TITLE) {
        clear_segments();
        run.ended = title_play_frame(run.title, run.input);
    } else {
        clear_segments();
        record_input(run.input, run.game);
        run.ended = game_frame(run.game, run.input);
        record_frame_done(run.game);
    }
    show_frame();
    return true;
}

void pace(uint32_t frame_start)
{
    // Unsigned, the difference is right across the clock's wrap after 49.7 days.
    const uint32_t done = platform_ticks() - frame_start;
    if (done < FRAME_MS) {
        platform_sleep(FRAME_MS - done);
    }
}

void read_input(frame_input& in)
{
    const bool in_game = run.on == RUN_GAME;
    in.count = 0;
    begin_input(run.events, in, in_game);
    SDL_Event event;
    while (in.count < MAX_FRAME_EVENTS && SDL_PollEvent(&event)) {
        take_event(run.events, in, event, in_game);
    }
    if (platform_end_input()) {
        append_input(in, {INPUT_QUIT, 0, 0, 0});
    }
}

void show_frame()
{
    if (run.events.volume_shown > 0) {
        --run.events.volume_shown;
        if (volume_in_mixer) {
            draw_volume();
        }
    }
    platform_show_frame();
}

const std::string& saved_game_path()
{
    static const std::string path = state_file_path();
    return path;
}

void restore_game()
{
    const std::string& path = saved_game_path();
    if (!path.empty()) {
        load_state(path.c_str());
    }
}

void save_game()
{
    const std::string& path = saved_game_path();
    // A game saved in play (a browser's page hidden or closed) is recorded up to here,
    // so that its recording ends in the world that the state file holds.
    if (recorder.open) {
        record_part_end(run.game, true);
        keep_recording();
    }
    if (!path.empty()) {
        save_state(path.c_str());
        platform_keep_state(path.c_str());
    }
}
