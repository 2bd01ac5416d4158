// A player of the benchmarks of the recordings: one who plays as a person does, so that
// a recording of theirs holds what a person's holds.
#pragma once

#include <cstdint>
#include <vector>

#include "game/input.h"

// Looks at the field every few frames, as a person reacts: turns towards the rock that
// threatens most and fires in taps when it is ahead, turns away and thrusts when one
// comes too close. About ten key events a second.
struct typical_player {
    uint32_t luck;  // its own sequence, apart from the game's
    int turning = -1;
    bool firing = false;
    bool thrusting = false;
    int32_t next_look = 0;
    int32_t fire_release = 0;
    int32_t next_fire = 0;

    // The frame's input, from the world as the last frame left it.
    void input(int32_t frame, frame_input& in);
};

// Games of the typical player, recorded as the run records them and headless, on seeds
// 1, 2, ... until `frames` have been played in all; the last game is left with Escape
// there. Each recording's file bytes.
std::vector<std::vector<uint8_t>> record_typical_play(int32_t frames);
