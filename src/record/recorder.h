// The recording of the game in play, made as it is played: one part each time the game
// is entered, every frame's input, a check every 50th frame.
#pragma once

#include <cstdint>

#include "game/input.h"
#include "game/loop.h"
#include "record/recording.h"

// The recording of the game under way, or of the last one played in this run.
extern recording replay;

// Whether a part is open (a game is in play and recorded), and whether the recording
// is the game's from its start or what could be had of it.
struct recorder_state {
    int on;      // replay holds a recording
    int open;    // its last part is being played
    int full;    // it reached its bounds: the rest of the game is not recorded
    int serial;  // counts the recordings begun or read in this run: a new one, a new file
    int32_t frames_before;  // in the parts before the open one
};
extern recorder_state recorder;

// Just before the game is entered from the title screen, now: a new game starts a new recording, a game continued from this run's
// recording adds a part to it. A game continued from a state file continues the
// recording already in `replay` when its last part ended in this world (the caller
// reads it from the folder first, find_continued_recording); otherwise its recording
// starts here, from the game under way.
void record_part_begin(const char* version);

// Whether a game entered now continues the recording in `replay`: its last part ended
// in the world as it is.
bool record_continues();

// The frame's input, before the frame runs; the volume keys are not recorded. A game
// that outgrows the recording's bounds is recorded up to the frame before, after one
// warning line.
void record_input(const frame_input& in, const game_screen& loop);

// After the frame: every 50th one a check.
void record_frame_done(const game_screen& loop);

// The part's end as the game stands now, after its last frame: when the game is left,
// and (with the part still open) whenever it is saved.
void record_part_end(const game_screen& loop, bool still_open);
