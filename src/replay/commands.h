// The commands of starshards-replay, each given its arguments after the command's name;
// each returns the program's exit status.
#pragma once

#include "record/recording.h"

int verify_command(int argc, char** argv);
int info_command(int argc, char** argv);
int make_command(int argc, char** argv);
int watch_command(int argc, char** argv);
int submit_command(int argc, char** argv);

// A recording file read whole into the recording given (at most as many bytes as the
// largest recording has); nullptr, or what is wrong with it. "-" is standard input.
const char* read_recording(const char* path, recording& r);
