// Input for the frames under test: events pushed into SDL's queue, as a player makes them,
// and taken from it into the input of a frame.
#pragma once

#include <SDL.h>

#include "game/input.h"

// Each returns whether SDL took the event into its queue.
bool push_key(Uint8 type, SDLKey key);
bool push_button(int x, int y, Uint8 button, Uint8 type);
bool push_quit();

// Every event queued now, taken into the one record these tests hand to a frame as the
// records they stand for on any screen (the shell's input_of_event); valid until the
// next call.
const frame_input& queued_input();
