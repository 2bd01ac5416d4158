// The game: a new or continued game, played frame by frame until it is left.
#pragma once

#include <SDL.h>

// The countdown after the ship is hit while lives remain; the lost life's icon
// shrinks over it.
constexpr int DYING_FRAMES = 30;

// The variables of one call of game(); the world itself lives in the globals.
struct game_loop {
    int quit;           // an SDL_QUIT arrived: the value game() returns
    int done;           // the loop ends after the frame that set it
    int frame_count;    // 1 in the first frame of each call
    Uint32 frame_start; // SDL_GetTicks() at the start of the frame
    int left_held;      // key flags, as far as this call's key events tell
    int right_held;
    int up_held;
    int return_held;
    int live_asteroids; // rocks found alive by this frame's rock step
};

// Starts a new game unless one is pending, starts the music, zeroes the loop.
void game_enter(game_loop& loop);

// One whole frame from taking in the input up to and including the flip;
// it never sleeps, the pacing is the caller's.
void game_frame(game_loop& loop);

// Keeps the better score as the high score; returns the loop's quit flag.
int game_exit(game_loop& loop);

// Returns 1 when a quit request arrived, 0 to go back to the title screen.
int game();
