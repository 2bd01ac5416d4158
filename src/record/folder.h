// The folder that keeps the recordings: one file a game, named by its start.
#pragma once

#include <string>

// $XDG_DATA_HOME/starshards/replays, or ~/.local/share/starshards/replays where that is
// unset or not absolute; empty where neither can be had.
std::string replay_folder();

// A recording's file name: its start in UTC to the millisecond, so that a listing sorts
// the games by their start: "20270103-231624-512.replay".
std::string replay_file_name(int64_t started_ms);

// Writes `replay` into the folder, made where missing: a temporary name, synced, then
// renamed over the game's file. Then removes the recordings beyond the newest 100 and
// the 10 best. Returns the path written, or empty where the folder cannot be written
// (one warning line in a run); removed says whether any file went.
std::string write_replay_file(const std::string& folder, bool& removed);

// Reads into `replay` the newest recording in the folder of a game left waiting in the
// world as it is now, under these rules; false where there is none.
bool find_continued_recording(const std::string& folder);
