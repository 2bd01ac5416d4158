// The command line and the start-up of video, audio and the data files.
#pragma once

#include <cstdio>

// Parses the command line (a printing option or a bad argument ends the process)
// and brings up everything the program needs; returns only when it can run.
void setup(int argc, char** argv);

// The start of a run, as each entry makes it: the pointer hidden before SDL starts,
// setup, then the scores and the pending game cleared, as they stay when no saved
// game is restored.
void start_program(int argc, char** argv);

void show_usage(FILE* stream, const char* name);
void show_version();
