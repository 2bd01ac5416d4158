// The game: a new or continued game, played frame by frame until it is left.
#pragma once

// Returns 1 when a quit request arrived, 0 to go back to the title screen.
int game();
