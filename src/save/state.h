// The saved-state file: high score, last score and an unfinished game.
#pragma once

#include <string>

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
