// The frames the benchmarks and the instruction counts time: displays, worlds and one frame of each.
#pragma once

#include <vector>

#include "game/loop.h"
#include "title/title.h"

// Opens (or reopens) the 320 x 240 display at `bpp` bits per pixel on SDL's dummy
// driver and loads the real background converted to its format, as start-up does.
void open_display(int bpp);

// One frame as the run makes it: the frame's input taken from SDL's queue, the
// frame and its showing; a title frame is followed by its counter updates.
void game_step(game_screen& loop);
void title_step(title_screen& t);

// The least any game frame costs: the background copied over the screen.
void floor_frame();

// The busiest field the game can show: 15 rocks of size 4 spread out, three
// bullets, 25 debris streaks, 33 lives with the icon of a lost one shrinking,
// "EXTRA LIFE" at size 40. A frame number is chosen at which the rocks move.
void set_worst_case(game_screen& loop);

// GAME OVER needs no lives left, so no frame of the game shows it beside 33
// lives icons: the worst case adds its largest copy, at size 100, to the frame.
void worst_frame(game_screen& loop);

// Byte offsets into the display's pixels, one in each cache line that the worst
// frame stores into.
std::vector<int> worst_frame_lines();

// Level 3 as it starts: its few rocks, the ship alive and thrusting, one bullet,
// no message.
void set_typical(game_screen& loop);

// The ship alive at the centre and `rocks` rocks of size 4 spread over the field.
void set_rocks(game_screen& loop, int rocks);

// Puts the world and the loop back as the last set_* left them, so that every
// timed frame starts from the same state.
void restore_world(game_screen& loop);

// A title screen whose letters are home and whose rock has its full size.
void set_title_home(title_screen& t);
