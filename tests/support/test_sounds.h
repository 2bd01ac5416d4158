// Effects observed on a real mixer with no sound card: chunks of silence in `sounds` and which of them play.
#pragma once

#include <vector>

// SDL's audio on its dummy driver and the test chunks, once per process; false when either fails.
bool open_test_audio();

// Puts the test chunks in `sounds`.
void use_test_sounds();

// The effects playing now, in channel order, as sound indices (-1: not one of ours).
std::vector<int> playing_sounds();
int count_playing(int index);
