// The title screen with its menu.
#pragma once

// Returns 0 to go to the game, 1 to quit the program.
int title();
