// The input of one frame, as the title screen and the game read it: the game's own records,
// which the shell makes of whatever the platform delivers, and a recording holds.
#pragma once

#include <cstdint>

// SDL 1.2 queues at most 127 events, so one frame's take fits; were more to come in
// while the queue is read, they would wait for the next frame.
constexpr int MAX_FRAME_EVENTS = 128;

// The keys the screens read.
enum game_key : uint8_t {
    KEY_LEFT,
    KEY_RIGHT,
    KEY_UP,
    KEY_SPACE,
    KEY_RETURN,
    KEY_ESCAPE,
    KEY_VOLUME_UP,    // Left Shift, or the pad's button 5
    KEY_VOLUME_DOWN,  // Right Shift, or the pad's button 4
    GAME_KEYS
};

enum input_kind : uint8_t {
    INPUT_PRESS,
    INPUT_RELEASE,
    INPUT_CLICK,  // a mouse button pressed at a pixel of the frame
    INPUT_QUIT,   // the program is asked to end
};

struct input_event {
    uint8_t kind;  // input_kind
    uint8_t key;   // game_key, for a press or a release
    int16_t x, y;  // the frame's pixel, for a click
};
static_assert(sizeof(input_event) == 6);

// Oldest first.
struct frame_input {
    int count;
    input_event events[MAX_FRAME_EVENTS];
};

constexpr input_event key_input(input_kind kind, game_key key)
{
    return {kind, key, 0, 0};
}
