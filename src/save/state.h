// The saved-state file: high score, last score and an unfinished game.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "game/world.h"

extern const char* const STATE_HEADER;
extern const char* const STATE_VERSION;

// Restores the world from the file, or nothing at all: an absent file is
// silent, a file of another version and a damaged file each print one message.
void load_state(const char* path);

// Replaces a plain file of the user's own whole, or leaves the old one as it
// was; anything else (a device, a FIFO, a file with other names or another
// owner) is written into as it stands. A failure prints one perror line naming
// the path. A symbolic link is kept and its target written.
void save_state(const char* path);

// The state file's path, "$HOME/.starshards-state"; without HOME there is nowhere to
// keep the game: empty, after one warning line.
std::string state_file_path();

// The world as the file holds it: the fields before the score one byte each, every
// other one a 32-bit little-endian word.
constexpr int SAVED_FLAG_FIELDS = 5;
constexpr size_t SAVED_WORLD_BYTES = SAVED_FLAG_FIELDS + 4 * (WORLD_WORDS - SAVED_FLAG_FIELDS);
static_assert(SAVED_WORLD_BYTES == 1793);
void encode_world(const world_rec& w, uint8_t* p);

// Whether every value the game will use lies where the game itself keeps it, so that
// no rule overflows on it: what a world read from outside must be.
bool plausible(const world_rec& w);
