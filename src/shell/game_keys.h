// What SDL's events stand for to the screens, whichever screen is on.
#pragma once

#include <SDL.h>

#include "game/input.h"

// The record of a key of the game's set pressed or released, a click of a mouse
// button (the wheel and the side buttons are no clicks) at the event's own place, or a
// quit; false for an event that means nothing to the screens.
bool input_of_event(const SDL_Event& event, input_event& out);
