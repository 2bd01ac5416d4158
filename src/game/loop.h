// The game: a new or continued game, played frame by frame until it is left.
#pragma once

#include "game/input.h"

// The countdown after the ship is hit while lives remain; the lost life's icon
// shrinks over it.
constexpr int DYING_FRAMES = 30;

// The game screen's variables, from a game's entry to its exit; the world lives in
// the globals.
struct game_screen {
    int quit;           // a quit arrived: the program ends after this game
    int done;           // the game ends after the frame that set it
    int frame_count;    // 1 in the first frame after each entry
    int left_held;      // key flags, as far as the key events since the entry tell
    int right_held;
    int up_held;
    int return_held;
    int live_asteroids; // rocks found alive by this frame's rock step
};

// Starts a new game unless one is pending and zeroes the screen's variables; the shell
// starts the music.
void game_enter(game_screen& loop);

// One whole frame from the input to the finished picture in the screen; true when
// the game ends after it.
bool game_frame(game_screen& loop, const frame_input& input);

// Keeps the better score as the high score; returns 1 when a quit request arrived,
// 0 to go back to the title screen.
int game_exit(game_screen& loop);
