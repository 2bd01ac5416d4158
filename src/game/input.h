// The input of one frame: the events the shell took from SDL's queue since the last frame.
#pragma once

#include <SDL.h>

// SDL 1.2 queues at most 127 events, so one frame's take fits; were more to come in
// while the queue is read, they would wait for the next frame.
constexpr int MAX_FRAME_EVENTS = 128;

// Oldest first; the title screen and the game read them and nothing else of SDL's input.
struct frame_input {
    int count;
    SDL_Event events[MAX_FRAME_EVENTS];
};
