// The run, one frame at a time: the shell takes the frame's input from SDL, hands it to the
// screen that is on, has the platform show the frame, and hands over between the title
// screen and the game. Each platform's entry starts the program (shell/setup.h), restores
// the game, runs the frames at its own pace and saves the game.
#pragma once

#include <cstdint>
#include <string>

#include "game/input.h"
#include "game/loop.h"
#include "shell/input.h"
#include "shell/watch.h"
#include "title/title.h"

// One frame every 20 ms: 50 frames a second while the work of a frame fits.
constexpr int FRAME_MS = 20;

enum run_screen : int {
    RUN_START = 0,  // nothing entered yet: the first frame enters the title screen
    RUN_TITLE,
    RUN_GAME,
    RUN_OVER,       // a screen was left with a quit
    RUN_WATCH,      // a recording is watched, in place of both screens
};

// Which screen is on and all it keeps; a zeroed record starts a run.
struct run_state {
    int on;                // run_screen
    int ended;             // the last frame ended its screen: hand over before the next
    title_screen title;
    game_screen game;
    watch_state watch;
    uint32_t frame_start;  // platform_ticks() at the start of the frame, for the pacing
    frame_input input;     // the frame's events
    event_state events;    // what earlier frames' events leave: the pad, held volume keys
};

extern run_state run;

// One frame of the run. When the last frame ended its screen, the next screen is
// entered first (after that frame was paced, as the screens always followed each
// other). Then it takes the frame's input, runs the frame and shows it. False, with
// no frame run, once the run is over.
bool run_frame();

// Sleeps what is left of FRAME_MS after frame_start; a frame that ran long is not
// made up, the next one starts at once.
void pace(uint32_t frame_start);

// Every event queued since the last frame, oldest first, as far as the record holds,
// as what it stands for on the screen that is on (take_event).
void read_input(frame_input& in);

// Shows the finished frame, with the volume level over it for a while after a step.
void show_frame();

// The saved game: restored from the state file when the run starts, and written, then
// kept by the platform, when it ends (and in a browser whenever the page is left).
// Without a state file path (no HOME) both do nothing.
const std::string& saved_game_path();  // found once: one warning line without HOME
void restore_game();
void save_game();
