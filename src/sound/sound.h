// Sound effects and music through SDL_mixer, and the system volume through the OSS mixer.
#pragma once

#include <SDL_mixer.h>

constexpr int NUM_SOUNDS = 9;
enum sound_index : int {
    SND_BULLET    = 0,
    SND_AST1      = 1,
    SND_AST2      = 2,
    SND_AST3      = 3,
    SND_AST4      = 4,
    SND_THRUST    = 5,
    SND_EXPLODE   = 6,
    SND_GAMEOVER  = 7,
    SND_EXTRALIFE = 8,
};

// The master level, in percent, that every run starts at; it is not saved.
constexpr int START_VOLUME = 50;

// Set at start-up and live for the whole run; the sound handles are loaded only
// while sound is on.
extern int use_sound;
extern int volume;
extern Mix_Chunk* sounds[NUM_SOUNDS];
extern Mix_Music* game_music;

// Plays an effect once on the lowest free channel, when sound is on.
void playsound(int index);

// Starts the thrust sound only while mixer channel 0 is idle, so copies never pile up.
void start_thrust_sound();

// Starts the looping music unless it already plays.
void start_music();

// Sets the master level of "/dev/mixer" to v, clamped to 0..100, on both channels.
// Returns the level applied, or -1 when the device is missing or refuses it.
int dingux_setvolume(int v);

// Set while the system mixer cannot be set (the last try failed): the level then
// goes to SDL_mixer's own volumes instead, and the screens show it after a step.
extern int volume_in_mixer;

// SDL_mixer's channel and music volume (0..128) for a level of 0..100.
int mixer_volume(int level);

// Sets the system mixer to the level, and where it cannot be set, SDL_mixer's own
// volumes too, so that the level is heard all the same.
void set_volume(int level);

// One volume step: delta +1 or -1; volume stays within 0..100.
void volume_step(int delta);
