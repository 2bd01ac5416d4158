// Input for the frame loops under test: events pushed into SDL's queue, as a player makes them.
#pragma once

#include <SDL.h>

// Each returns whether SDL took the event into its queue.
bool push_key(Uint8 type, SDLKey key);
bool push_button(int x, int y, Uint8 button, Uint8 type);
bool push_quit();
