// The saved-state file: high score, last score and an unfinished game.
#pragma once

extern const char* const STATE_HEADER;
extern const char* const STATE_VERSION;

void load_state(const char* path);
void save_state(const char* path);
