// The title screen between two sittings of a game, as the run shows it: its entry and
// frames draw from the random sequence, so that the next sitting starts elsewhere in it.
#pragma once

#include <SDL.h>

// Enters the title screen and runs `frames` of its frames with no input, each followed by
// its counter updates, drawn into `frame` (the title screen always draws); `screen` is
// put back as it was.
void visit_title(SDL_Surface* frame, int frames);
