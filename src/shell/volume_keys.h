// The volume keys where the level goes to SDL_mixer: held keys go on stepping, and the level
// shows for a while after a step.
#pragma once

// A volume key held this long (0.4 s) goes on stepping, one step every second frame.
constexpr int REPEAT_DELAY_FRAMES = 20;
constexpr int REPEAT_EVERY_FRAMES = 2;

// After a step the level stays on the screen for this long (1 s).
constexpr int VOLUME_SHOWN_FRAMES = 50;

// One held key: whether it is down and for how many frames since its press.
struct key_repeat {
    int held;
    int frames;
};

void repeat_press(key_repeat& r);
void repeat_release(key_repeat& r);

// Counts one frame; true in the frames in which a held key steps again.
bool repeat_due(key_repeat& r);
