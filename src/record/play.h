// A recording played again: each frame's input given back in turn, every check compared
// with what the game does with it. The caller runs each frame (game_frame), headless or
// shown, so that the same game plays whether or not anything is drawn.
#pragma once

#include <cstdint>

#include "game/input.h"
#include "game/loop.h"
#include "record/recording.h"

enum replay_status : int {
    REPLAY_PLAYING,      // a frame to run: its input is given
    REPLAY_VERIFIED,     // every frame played and every check held
    REPLAY_OUT_OF_SYNC,  // at bad_frame the game is not what the recording says
    REPLAY_REFUSED,      // the recording cannot be played here: why
};

struct replay_player {
    const recording* r;
    int status;         // replay_status
    int part;           // the part being played
    int32_t frame;      // frames played in it
    int32_t played;     // frames played in all
    int next_input;
    int next_check;
    game_screen loop;
    int32_t bad_frame;  // REPLAY_OUT_OF_SYNC: counted from the recording's first frame
    const char* why;    // REPLAY_REFUSED
};

// Puts the world, the sequence and the message where the first part found them and
// enters the game; the status says whether there is a frame to play.
void replay_begin(replay_player& p, const recording& r);

// The input of the next frame, which the caller then runs with game_frame(p.loop, in).
void replay_input(replay_player& p, frame_input& in);

// After that frame: its checks, and the next part entered at a part's end.
void replay_frame_done(replay_player& p);

// The whole recording played headless, as fast as it goes.
void replay_all(replay_player& p, const recording& r);
