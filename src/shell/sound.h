// Sound effects and music through SDL_mixer, and the system volume through OSS.
#pragma once

#include "game/world.h"

extern const char* const sound_names[NUM_SOUNDS];
extern const char* const mus_game_name;

// Plays an effect once on the lowest free channel, when sound is on.
void playsound(int index);

// Starts the thrust sound only while mixer channel 0 is idle, so copies never pile up.
void start_thrust_sound();

// Starts the looping music unless it already plays.
void start_music();

// Sets the master level of "/dev/mixer" to v, clamped to 0..100, on both channels.
// Returns the level applied, or -1 when the device is missing or refuses it.
int dingux_setvolume(int v);

// One volume step: delta +1 or -1; volume stays within 0..100.
void volume_step(int delta);
