// The saved-state file.
#include "shell/state.h"

// Holds the state file's texts; state.h's extern gives these constants external linkage.
const char* const STATE_HEADER = "Starshards State File\n";
const char* const STATE_VERSION = "2001.12.01e";

void load_state(const char*)
{
}

void save_state(const char*)
{
}
