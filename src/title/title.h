// The title screen with its menu: flying letters, the drifting rock, scores, START and CONTINUE.
#pragma once

#include <cstdint>

#include "game/input.h"

constexpr int TITLE_LETTERS = 10;
constexpr int TITLE_HOME_X = 90;     // home of letter i: x = TITLE_HOME_X + TITLE_HOME_STEP * i
constexpr int TITLE_HOME_STEP = 14;
constexpr int TITLE_HOME_Y = 100;
constexpr int TITLE_MAX_SPEED = 4;   // letters fly at -4..4 pixels per frame on each axis

// One letter of the name, top-left corner of its glyph and its speed.
struct title_letter {
    int32_t x, y;
    int32_t xm, ym;
};

// Everything the title screen keeps from its entry to its end; made afresh by title_enter.
struct title_screen {
    title_letter letters[TITLE_LETTERS];
    int letters_home;    // letters that have settled, 0..10
    int title_frame;     // frame counter, 1 in the first frame
    int rock_x, rock_y;  // centre of the drifting rock, pixels
    int rock_xm;         // 2..5 pixels per frame
    int rock_ym;         // -5..4 pixels per frame
    int rock_angle;      // degrees
    int rock_divisor;    // the rock's radii are divided by this: 40 down to 1
    int green_phase;
    int blue_phase;
    int done;            // leave after this frame
    int result;          // 0: go to the game, 1: quit the program
};

// Random letter and rock positions, counters at their start values.
void title_enter(title_screen& t);

// One frame: rock drift, input, letters and the picture in the screen; true when the
// title screen ends after it, with `result` 0 to go to the game and 1 to quit.
bool title_play_frame(title_screen& t, const frame_input& input);

// The counter updates that follow the pacing of a frame that did not end the screen.
void title_end_frame(title_screen& t);
